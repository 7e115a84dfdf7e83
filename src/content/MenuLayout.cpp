/*
 * Gives the main menu's authored objects their places, plates, labels and drawing order in one
 * pass. AuthorMenuLayout needs the canvas, its panels and the MainManager; it lays out the screens
 * and dialogs, then the guides and the coin bar, and last lets FillUnplaced cover what is left.
 * Objects are looked up by name, and Place and Type accept null for a missing one. The layer
 * decides what draws on top, then sibling order, which is why pieces are brought to the front
 * after a plate is added beside them. Hints, arrows and dialog parts keep their parent but follow
 * another object.
 */
#include "content/MenuLayout.h"

#include <array>
#include <string>

#include "content/LayoutKit.h"
#include "menu/MainManager.h"
#include "menu/MenuTables.h"
#include "platform/object.h"
#include "platform/widgets.h"
#include "platform/world.h"

namespace {

using engine::Object;
using engine::RectLayout;
using engine::TextAlign;
using engine::Vec2;
using engine::World;
using namespace look;

constexpr float kColumnX = 40;        // the main menu's column of actions, from the left edge
constexpr float kDialogWidth = 600;   // dialogs over the menu
constexpr Vec2 kLevelCard{190, 270};  // one mission in the list
// The card's 190 and a gap of 20, so a wider card needs a wider pitch too.
constexpr float kLevelPitch = 210;
constexpr float kStatRowPitch = 82;  // the hangar's stat rows
constexpr float kUpgradeCardWidth = 470;
// Drawing layers: the guides over the screens, dialogs over both.
constexpr int kGuideLayer = 1;
constexpr int kDialogLayer = 2;

// Indexed by tank number less one. The size comes from menu::kTanks, so if that grows, the new
// places hold null pointers until they are given names, and a null cannot become a label's text.
constexpr std::array<const char*, menu::kTanks> kTankNames = {"RANGER",  "BADGER", "WARDEN", "VIPER",
                                                              "MAMMOTH", "HORNET", "TITAN",  "NOMAD"};
constexpr std::array<const char*, menu::kStats> kStatTitles = {"ARMOUR", "ATTACK", "SPEED", "FIRE SPEED"};
// Names of the row objects under an upgrade panel, in the same order as kStatTitles: one index
// reads both.
constexpr std::array<const char*, menu::kStats> kStatObjects = {"Armour", "Attack", "Speed", "FireSpeed"};

// What each mission's briefing card says the task is.
constexpr std::array<const char*, 15> kBriefings = {
    "Training: learn to drive, aim and fire",
    "Training: turn the turret and use the gun sight",
    "Training: collect supplies and repair your tank",
    "Destroy the gun line guarding the valley",
    "Clear the enemy outpost",
    "Escort the convoy safely to its destination",
    "Storm the castle and raise our flag",
    "Break through the armoured column",
    "Escort the convoy through the ambush",
    "Thin out the defenders, then reach the extraction zone",
    "Destroy every tank in the desert",
    "Strike the base before the countdown runs out",
    "Wipe out the fortified base",
    "Destroy the heavy armour division",
    "The final battle: destroy every target",
};

// What each hint of the menu guides tells the player, by its place in the list (17 and 23
// are the level screen's shop and settings buttons and say nothing of their own).
constexpr std::array<const char*, menu::kHintCount> kHintTexts = {
    "Tap PLAY to choose your first mission",
    "Tap a mission to read its briefing",
    "Tap PLAY to roll out",
    "New coins to spend: open the hangar",
    "Tap + beside a stat to upgrade it",
    "Armour: every enemy hit takes less health",
    "Buy the first armour level",
    "Armour upgraded!",
    "Now tap + beside Attack",
    "Attack: every shell does more damage. Buy it",
    "Attack upgraded!",
    "Now tap + beside Speed",
    "Speed: a faster tank. Buy it",
    "Speed upgraded!",
    "Now tap + beside Fire speed",
    "Fire speed: reload sooner. Buy it",
    "Your tank is ready for the next mission",
    "",
    "Swipe the list to see every mission",
    "Your upgraded tank is waiting: pick the next mission",
    "Buy stronger tanks and upgrades in the hangar",
    "Win missions to earn coins",
    "Hangar training: follow the arrows",
    "",
};

// Where each hint shows: on the screen of the step it belongs to, in one of a few slots.
enum class Screen { Main, Levels, Hangar, Everywhere };
struct HintPlace {
  Screen screen;
  int slot;  // from the top of the screen's hint column
};
// Ordered like the hints in MainManager's list. Hint 5, for example, is slot 1 of the hangar,
// which LayoutGuides turns into 210 below the top.
constexpr std::array<HintPlace, menu::kHintCount> kHintPlaces = {{
    {Screen::Main, 0},   {Screen::Levels, 0}, {Screen::Levels, 0},     {Screen::Main, 0},
    {Screen::Hangar, 0}, {Screen::Hangar, 1}, {Screen::Hangar, 2},     {Screen::Hangar, 0},
    {Screen::Hangar, 1}, {Screen::Hangar, 2}, {Screen::Hangar, 0},     {Screen::Hangar, 1},
    {Screen::Hangar, 2}, {Screen::Hangar, 0}, {Screen::Hangar, 1},     {Screen::Hangar, 2},
    {Screen::Hangar, 0}, {Screen::Levels, 0}, {Screen::Levels, 1},     {Screen::Levels, 1},
    {Screen::Main, 1},   {Screen::Main, 2},   {Screen::Everywhere, 0}, {Screen::Levels, 0},
}};

// What each arrow points at, as a path under the canvas, and from which side it points.
enum class Side { Above, Left, Right, Below, Inside };  // inside: over its top, in a scrolled list
struct ArrowPlace {
  const char* target;
  Side side;
};
// Ordered like MainManager's arrows. LayoutGuides skips an arrow whose path finds nothing, so a
// renamed object loses its arrow without an error.
constexpr std::array<ArrowPlace, menu::kArrowCount> kArrowPlaces = {{
    {"Panels/MainMenu/LevelsButton", Side::Right},
    {"Panels/LevelSelection/LevelList/Levels/Level1", Side::Inside},
    {"Panels/LevelSelection/Cards", Side::Left},  // the card's Play, the same on every card
    {"Panels/MainMenu/HangarButton", Side::Right},
    {"Panels/Hangar/UpgradePanelT1/Armour/Plus", Side::Right},
    {"Panels/Hangar/UpgradePanelT1/Armour/Popup/Buy1", Side::Left},
    {"Panels/Hangar/UpgradePanelT1/Attack/Plus", Side::Right},
    {"Panels/Hangar/UpgradePanelT1/Attack/Popup/Buy1", Side::Left},
    {"Panels/Hangar/UpgradePanelT1/Speed/Plus", Side::Right},
    {"Panels/Hangar/UpgradePanelT1/Speed/Popup/Buy1", Side::Left},
    {"Panels/Hangar/UpgradePanelT1/FireSpeed/Plus", Side::Right},
    {"Panels/Hangar/UpgradePanelT1/FireSpeed/Popup/Buy1", Side::Left},
    {"Tutorial/Hint16/ToMissionsButton", Side::Below},
    {"Panels/LevelSelection/LevelList/Levels/Level2", Side::Inside},
}};

// A dialog: the menu dimmed behind it, a card in the middle that takes every press.
Object* Dialog(World& world, Object* panel, Vec2 size, const std::string& title) {
  if (!panel) return nullptr;
  // The dimmed panel spans its parent and blocks, so a press beside the card does not reach the
  // menu behind.
  Place(world, panel, RectLayout::fill(), {kDim, 0, std::nullopt, true});
  panel->get<engine::Layout>()->layer = kDialogLayer;
  Object& card = AddPlate(world, *panel, "Card", At(kCentre, {}, size), kCard, 18);
  // Set after AddPlate, because that places the card with a style that does not block and would
  // overwrite an earlier value.
  card.get<engine::Layout>()->blocks_pointer = true;
  AddText(world, card, "Title", At(kTop, {0, -42}, {size.x - 40, 48}), {title, kTitle, kAmber});
  return &card;
}

// Puts an authored object on a dialog's card (it keeps its place in the hierarchy, which
// scripts and the logic know it by) and draws it over the card.
Object* Into(Object* card, Object* o) {
  // The object comes back even without a card, and null stays null, so callers can pass the result
  // straight to Place.
  if (!card || !o) return o;
  auto* layout = o->get<engine::Layout>();
  if (!layout) layout = &o->add<engine::Layout>();
  // From here the object's rect is measured against the card. Place changes the rect and the
  // blocking but not what is followed, so Into can run before it.
  layout->follow = engine::Ref<Object>(card);
  // The card was added after the authored objects and would otherwise cover them.
  BringToFront(*o);
  return o;
}

void LayoutTopBar(World& world, Object& canvas) {
  Object* bar = canvas.find("TopBar");
  if (!bar) return;
  Place(world, bar, At(kTopRight, {-200, -40}, {360, 52}));
  bar->get<engine::Layout>()->layer = kGuideLayer;  // over every screen, so the coins always show
  for (const auto& [name, x, icon] : {std::tuple{"Coins", -95.f, kAmber}, std::tuple{"Gems", 95.f, kGreen}}) {
    Object* o = bar->find(name);
    const std::string board_name = std::string(name) + "Board";
    // An existing board means this value is done, so a second run leaves it alone.
    if (!o || bar->find(board_name)) continue;
    // The board behind, its icon at the left; the value drawn over it ends clear of the
    // board's rounded right end.
    Object& board = AddPlate(world, *bar, board_name, At(kCentre, {x, 0}, {170, 52}), kPanel, 26);
    Place(world, &AddPlate(world, board, "Icon", At(kLeft, {28, 0}, {30, 30}), icon, 15),
          At(kLeft, {28, 0}, {30, 30}));
    // The value's right edge is at x - 7 + 73 = x + 66 and the board's at x + 85, which leaves 19
    // units for the rounding.
    Place(world, o, At(kCentre, {x - 7, 0}, {146, 52}));
    Type(o, kHeading, true, kText, TextAlign::kRight);
    BringToFront(*o);
  }
}

void LayoutMainMenu(World& world, Object* panel) {
  if (!panel) return;
  AddText(world, *panel, "GameTitle", At(kTop, {0, -64}, {640, 76}), {"TANK BATTLE", kDisplay, kAmber});
  struct Action {
    const char* name;
    const char* label;
    bool main;
  };
  const Action column[] = {{"LevelsButton", "PLAY", true},
                           {"HangarButton", "HANGAR", false},
                           {"ShopButton", "SHOP", false},
                           {"SettingsButton", "SETTINGS", false}};
  float y = 470;
  for (const Action& a : column) {
    const float h = a.main ? 80 : 62;
    Place(world, panel->find(a.name), RectLayout::at(kBottomLeft, {kColumnX, y}, {300, h}, {0, 0.5f}),
          a.main ? MainButton(a.label, kTitle) : Button(a.label));
    // y is a button's middle, so the step is half of this one, a gap of 12 and half of the next,
    // which is 62 high. That gives 470, 387, 313 and 239. A missing button still uses up its step,
    // and another height for the lower buttons needs the 31 changed as well.
    y -= h / 2 + 12 + 31;
  }
  // The badge that tells an upgrade is affordable sits on the hangar button's corner.
  if (Object* badge = panel->find("HangarButton/UpgradeBadge"))
    Place(world, badge, At(kTopRight, {-8, -8}, {40, 40}), Round(kRed, 40, "!", kHeading));
  // Above PLAY, whose top is at 470 + 40 = 510; the badge starts at 525.
  Place(world, panel->find("FirstPlayBadge"),
        RectLayout::at(kBottomLeft, {kColumnX, 545}, {300, 40}, {0, 0.5f}), Plate());
  Type(panel->find("FirstPlayBadge"), kBody, true, kAmber);

  // The quieter actions in a row along the bottom.
  const Action row[] = {{"RateButton", "RATE US", false},
                        {"MoreGamesButton", "MORE GAMES", false},
                        {"PrivacyPolicyButton", "PRIVACY", false},
                        {"ExitButton", "EXIT", false}};
  float x = kColumnX;
  for (const Action& a : row) {
    Place(world, panel->find(a.name), RectLayout::at(kBottomLeft, {x, 40}, {170, 52}, {0, 0}),
          Button(a.label, kBody));
    // 170 for the button and 12 between: the buttons start at 40, 222, 404 and 586.
    x += 182;
  }
  if (Object* glow = panel->find("RateButton/RateGlow"))
    Place(world, glow, At(kTopRight, {-10, -10}, {14, 14}), Round(kAmber, 14));
  // Sits below the coin bar, which ends 66 from the top; this starts at 86.
  Place(world, panel->find("FreeCoinsButton"), At(kTopRight, {-125, -112}, {210, 52}),
        MainButton("+1000 FREE", kBody));
}

void LayoutLevelSelection(World& world, Object* panel, Object& canvas) {
  if (!panel) return;
  Place(world, panel, RectLayout::fill(), Plate(kScreen, 0));
  AddText(world, *panel, "ScreenTitle", At(kTop, {0, -40}, {520, 52}), {"SELECT MISSION", kTitle, kAmber});
  // Both ways back get the same spot, so they would cover each other if shown together.
  for (const char* back : {"BackToMenuButton", "BackToHangarButton"})
    Place(world, panel->find(back), RectLayout::at(kTopLeft, {kColumnX, -40}, {150, 52}, {0, 0.5f}),
          Button("BACK", kBody));

  // The list scrolls sideways inside its own frame.
  Object* list = Place(world, panel->find("LevelList"),
                       RectLayout{{0, 0}, {1, 0}, {0.5f, 0}, {0, 170}, {-80, 300}}, Plate(kPanel, 16));
  // Cuts off the cards beyond the frame. On a 1280 canvas the frame is 1200 wide and holds five
  // whole cards, the fifth ending at 20 + 4 * 210 + 190 = 1050.
  if (list) list->get<engine::Layout>()->mask = true;
  if (Object* levels = Place(world, panel->find("LevelList/Levels"), RectLayout::fill())) {
    // x is a card's middle: the first is at 20 + 95 = 115, the next at 325.
    float x = 20 + kLevelCard.x / 2;
    for (Object* level : levels->children()) {
      Place(world, level, At(kLeft, {x, 0}, kLevelCard), {std::nullopt, 14, std::nullopt, false});
      if (auto* image = level->get<engine::Image>()) image->corner_radius = 14;
      x += kLevelPitch;
      if (level->name() == "ComingSoon") {
        // x has already moved on to the next card, so one pitch is taken off again. This second
        // Place adds the plate and label that the mission cards do not get here.
        Place(world, level, At(kLeft, {x - kLevelPitch, 0}, kLevelCard),
              {look::kButton, 14, Label{"MORE SOON", kHeading, kMuted}, false});
        continue;
      }
      AddText(world, *level, "Caption", At(kTop, {0, -30}, {170, 28}), {"MISSION", kSmall, kMuted});
      Place(world, level->find("Number"), At(kCentre, {0, 6}, {170, 80}));
      // Type always writes a colour, so the number's own is read and handed back to keep it.
      Type(level->find("Number"), kDisplay, true, level->find("Number")->get<engine::Text>()->color);
      // A lock drawn from plates: the shackle over the body.
      if (Object* lock = level->find("Lock")) {
        Place(world, lock, At(kBottom, {0, 44}, {44, 56}));
        // The lock keeps its image but turns it transparent, since the plates below draw the
        // shape. They are added from back to front: the hole over the round shackle leaves a bow,
        // and the body covers the lower end of both.
        if (auto* image = lock->get<engine::Image>()) image->color = kNone;
        AddPlate(world, *lock, "Shackle", At(kTop, {0, -14}, {28, 28}), kMuted, 14);
        AddPlate(world, *lock, "Hole", At(kTop, {0, -20}, {14, 18}), look::kButton, 7);
        AddPlate(world, *lock, "Body", At(kBottom, {0, 14}, {44, 30}), kMuted, 6);
      }
    }
  }
  Place(world, panel->find("MoreMissionsButton"), At(kBottomRight, {-120, 130}, {160, 52}),
        Button("MORE \u203a", kBody));
  // The list's frame ends at 170 + 300 = 470 and the swipe notes begin at 477, just above it.
  Place(world, panel->find("ScrollHintLeft"), At(kBottomLeft, {110, 492}, {140, 30}));
  Place(world, panel->find("ScrollHintRight"), At(kBottomRight, {-110, 492}, {140, 30}));
  for (const char* hint : {"ScrollHintLeft", "ScrollHintRight"})
    if (Object* o = panel->find(hint)) {
      AddText(world, *o, "Arrow", RectLayout::fill(),
              {hint == std::string("ScrollHintLeft") ? "\u2039 swipe" : "swipe \u203a", kSmall, kMuted});
    }

  // The chosen mission's ribbon, with its title and the way to close its briefing.
  Place(world, panel->find("RedRibbon"), At(kTop, {0, -108}, {300, 52}), Plate(kRed, 10));
  // The title shares the ribbon's spot, so it has to be the later sibling to be read.
  if (Object* title = panel->find("CardTitle")) BringToFront(*title);
  Place(world, panel->find("CardTitle"), At(kTop, {0, -108}, {240, 52}));
  Type(panel->find("CardTitle"), kHeading, true);
  if (Object* close = panel->find("CardCloseButton")) {
    BringToFront(*close);
    // The ribbon reaches 150 from the middle and the button starts at 160, so the two do not
    // touch.
    Place(world, close, At(kTop, {186, -108}, {52, 52}), Round(look::kButton, 52, "\u00d7", kHeading));
  }

  // A mission's briefing: a card over the list with its Play.
  if (Object* cards =
          Place(world, panel->find("Cards"), RectLayout{{0, 0}, {1, 0}, {0.5f, 0}, {0, 170}, {-80, 300}})) {
    for (Object* card : cards->children()) {
      Place(world, card, At(kCentre, {}, {560, 280}), {kCard, 18, std::nullopt, true});
      AddText(world, *card, "Heading", At(kTop, {0, -36}, {500, 40}), {"BRIEFING", kHeading, kAmber});
      Place(world, card->find("Briefing"), At(kCentre, {0, 20}, {500, 90}));
      Type(card->find("Briefing"), kHeading, false);
      const std::string name = card->name();
      if (name.starts_with("Card") && name != "CardCloseButton")
        if (auto* text = card->find("Briefing") ? card->find("Briefing")->get<engine::Text>() : nullptr) {
          // "Card7" gives 7 and so the seventh briefing. The close button is excluded above
          // because std::stoi throws on a name with no digits after "Card"; other children named
          // so must carry a number.
          const int n = std::stoi(name.substr(4));
          if (n >= 1 && n <= static_cast<int>(kBriefings.size()))
            text->text = kBriefings[static_cast<size_t>(n - 1)];
        }
      Place(world, card->find("PlayButton"), At(kBottom, {0, 56}, {260, 72}), MainButton("PLAY", kTitle));
    }
  }

  // The shop and the settings, from the list too.
  Place(world, panel->find("ShopButton"), RectLayout::at(kBottomLeft, {kColumnX, 40}, {170, 56}, {0, 0}),
        Button("SHOP", kBody));
  Place(world, panel->find("SettingsButton"),
        RectLayout::at(kBottomLeft, {kColumnX + 182, 40}, {170, 56}, {0, 0}), Button("SETTINGS", kBody));
  (void)canvas;
}

// tank counts from 1. The card hangs from the right edge, 64 in, and its height follows the
// window: 720 - 300 = 420, raised by 50, so it spans 200 to 620 and leaves the bottom free for the
// mission and buy buttons.
void LayoutUpgradePanel(World& world, Object& panel, int tank) {
  // The tank's card along the right edge: its name, then one row per stat.
  Place(world, &panel, RectLayout{{1, 0}, {1, 1}, {1, 0.5f}, {-64, 50}, {kUpgradeCardWidth, -300}},
        {kCard, 18, std::nullopt, false});
  AddText(world, panel, "TankName", At(kTop, {0, -38}, {kUpgradeCardWidth - 40, 48}),
          {kTankNames[static_cast<size_t>(tank - 1)], kTitle, kAmber});
  for (int s = 0; s < menu::kStats; ++s) {
    Object* stat = panel.find(kStatObjects[static_cast<size_t>(s)]);
    if (!stat) continue;
    // Row middles are at -104, -186, -268 and -350. Rows are 70 high, so 12 is left between them,
    // and the last ends at 385 of the card's 420.
    const float y = -104 - kStatRowPitch * static_cast<float>(s);
    Place(world, stat, RectLayout{{0, 1}, {1, 1}, {0.5f, 0.5f}, {0, y}, {-24, 70}});
    AddText(world, *stat, "Name", RectLayout::at(kTopLeft, {14, -16}, {220, 24}, {0, 0.5f}),
            {kStatTitles[static_cast<size_t>(s)], kSmall, kMuted}, TextAlign::kLeft);
    AddPlate(world, *stat, "BarBack", RectLayout::at(kBottomLeft, {14, 18}, {270, 18}, {0, 0.5f}), kTrack, 9);
    if (Object* bar = stat->find("Bar")) {
      // The bar has the same rect as its background, which was added later, so without this move
      // the background would lie over it.
      BringToFront(*bar);
      Place(world, bar, RectLayout::at(kBottomLeft, {14, 18}, {270, 18}, {0, 0.5f}));
      bar->get<engine::Image>()->color = kGreen;
      bar->get<engine::Image>()->corner_radius = 9;
    }
    Place(world, stat->find("Value"), RectLayout::at(kRight, {-70, 0}, {90, 40}, {1, 0.5f}));
    Type(stat->find("Value"), kHeading, true, kText, TextAlign::kRight);
    Place(world, stat->find("Plus"), At(kRight, {-32, 0}, {56, 56}), MainButton("+", kTitle));
    // The pop-up with the next level's buy control, beside the card over the view.
    if (Object* popup = stat->find("Popup")) {
      // The pop-up lies over the row's title and bar, from 4 to 280. The value starts at 446 - 70
      // - 90 = 286, so it and the plus stay in view.
      BringToFront(*popup);
      Place(world, popup, RectLayout::at(kLeft, {4, 0}, {276, 66}, {0, 0.5f}),
            {kCard, 14, std::nullopt, true});
      for (int level = 1; level <= menu::kUpgradeLevels; ++level) {
        Object* buy = popup->find("Buy" + std::to_string(level));
        if (!buy) continue;
        // The levels' buy buttons share one spot in the pop-up. The empty label clears any caption
        // in "Label", because the level and the price are separate texts at either end.
        Place(world, buy, At(kCentre, {}, {262, 52}), MainButton("", kBody));
        // Level 3 and above read III, so a fourth level would need its own case.
        AddText(world, *buy, "Caption", RectLayout::at(kLeft, {12, 0}, {130, 40}, {0, 0.5f}),
                {"LEVEL " + std::string(level == 1   ? "I"
                                        : level == 2 ? "II"
                                                     : "III"),
                 kBody, kAmberText},
                TextAlign::kLeft);
        Place(world, buy->find("Price"), RectLayout::at(kRight, {-12, 0}, {100, 40}, {1, 0.5f}));
        Type(buy->find("Price"), kBody, true, kAmberText, TextAlign::kRight);
      }
    }
  }
}

void LayoutHangar(World& world, Object* panel) {
  // The panel gets no rect of its own here: FillUnplaced stretches it later if it has none. It
  // also gets no full-screen plate, unlike the mission list's screen.
  if (!panel) return;
  Place(world, panel->find("BackButton"), RectLayout::at(kTopLeft, {kColumnX, -40}, {150, 52}, {0, 0.5f}),
        Button("BACK", kBody));
  AddText(world, *panel, "ScreenTitle", At(kTopLeft, {380, -40}, {300, 52}), {"HANGAR", kTitle, kAmber});
  // Stepping through the tanks, either side of the one on show.
  Place(world, panel->find("PrevTankButton"), At(kLeft, {76, 10}, {72, 110}), Button("\u2039", kDisplay));
  // The upgrade card's left edge is 64 + 470 = 534 from the right; the button's nearer edge is at
  // 604 - 36 = 568, which keeps 34 between them.
  Place(world, panel->find("NextTankButton"), At(kRight, {-kUpgradeCardWidth - 134, 10}, {72, 110}),
        Button("\u203a", kDisplay));
  Place(world, panel->find("TankNamePlate"), RectLayout::at(kBottomLeft, {kColumnX, 40}, {150, 52}, {0, 0}),
        Button("STATUS", kBody));
  Place(world, panel->find("ClearViewButton"),
        RectLayout::at(kBottomLeft, {kColumnX + 162, 40}, {170, 52}, {0, 0}), Button("CLEAR VIEW", kBody));

  // Owned: ready, and on to the missions. Locked: the price and the buy control.
  Place(world, panel->find("OwnedTank"), At(kBottomRight, {-170, 130}, {300, 40}), Plate());
  Type(panel->find("OwnedTank"), kBody, true, kGreen);
  Place(world, panel->find("MissionsButton"), At(kBottomRight, {-170, 68}, {300, 72}),
        MainButton("MISSIONS", kTitle));
  // Starts at 2, so the first tank gets no price or buy button. These stand from 650 to 350 off
  // the right edge and MISSIONS from 320 to 20, so both fit side by side.
  for (int tank = 2; tank <= menu::kTanks; ++tank) {
    const std::string id = std::to_string(tank);
    if (Object* locked =
            Place(world, panel->find("LockT" + id), At(kBottomRight, {-500, 130}, {300, 40}), Plate())) {
      Place(world, locked->find("Price"), RectLayout::fill({16, 0}));
      Type(locked->find("Price"), kBody, true, kAmber);
    }
    Place(world, panel->find("BuyT" + id), At(kBottomRight, {-500, 68}, {300, 72}),
          MainButton("BUY", kTitle));
  }
  Place(world, panel->find("UnlockFirstNotice"), At(kBottomLeft, {405, 190}, {kUpgradeCardWidth, 44}),
        Plate({0.35f, 0.08f, 0.06f, 0.92f}, 10));
  Type(panel->find("UnlockFirstNotice"), kBody, true);
  for (int tank = 1; tank <= menu::kTanks; ++tank)
    if (Object* upgrades = panel->find("UpgradePanelT" + std::to_string(tank)))
      LayoutUpgradePanel(world, *upgrades, tank);
}

void LayoutSettings(World& world, Object* panel) {
  Object* card = Dialog(world, panel, {kDialogWidth, 380}, "SETTINGS");
  if (!card) return;
  for (const auto& [name, label, y] :
       {std::tuple{"MusicSlider", "MUSIC", 40.f}, std::tuple{"EffectsSlider", "EFFECTS", -50.f}}) {
    AddText(world, *card, std::string(name) + "Label", RectLayout::at(kLeft, {40, y}, {150, 40}, {0, 0.5f}),
            {label, kBody, kMuted}, TextAlign::kLeft);
    // The label ends at 190 and the slider begins at 600 - 40 - 360 = 200.
    Place(world, Into(card, panel->find(name)), RectLayout::at(kRight, {-40, y}, {360, 48}, {1, 0.5f}));
  }
  Place(world, Into(card, panel->find("CloseButton")), At(kBottom, {0, 52}, {240, 60}), MainButton("DONE"));
}

void LayoutSmallDialogs(World& world, Object& panels) {
  if (Object* card = Dialog(world, panels.find("Shop"), {kDialogWidth, 340}, "SHOP")) {
    // Dialog returned a card, so the panel exists and needs no check of its own.
    Object* shop = panels.find("Shop");
    AddText(world, *card, "Offer", At(kCentre, {0, 30}, {520, 60}),
            {"Watch a short video to support the game", kBody, kText, false});
    // With middles at -130 and 130 and a width of 240, the pair leaves 20 between and 50 at each
    // side.
    Place(world, Into(card, shop->find("WatchAdButton")), At(kBottom, {-130, 52}, {240, 60}),
          MainButton("WATCH VIDEO", kBody));
    Place(world, Into(card, shop->find("BackButton")), At(kBottom, {130, 52}, {240, 60}), Button("CLOSE"));
  }
  if (Object* card = Dialog(world, panels.find("ExitConfirm"), {kDialogWidth, 300}, "LEAVE THE GAME?")) {
    Object* exit = panels.find("ExitConfirm");
    AddText(world, *card, "Question", At(kCentre, {0, 20}, {520, 40}),
            {"Your progress is saved.", kBody, kText, false});
    Place(world, Into(card, exit->find("YesButton")), At(kBottom, {-130, 52}, {240, 60}), Button("QUIT"));
    Place(world, Into(card, exit->find("NoButton")), At(kBottom, {130, 52}, {240, 60}), MainButton("STAY"));
  }
  if (Object* card = Dialog(world, panels.find("WelcomeReward"), {kDialogWidth, 340}, "WELCOME, COMMANDER")) {
    AddText(world, *card, "Gift", At(kCentre, {0, 30}, {520, 60}),
            {"3000 coins to start your campaign", kHeading, kText, false});
    Place(world, Into(card, panels.find("WelcomeReward/ClaimButton")), At(kBottom, {0, 56}, {300, 72}),
          MainButton("CLAIM", kTitle));
  }
  // The loading screen covers everything; its two stages fill the bar in two steps.
  if (Object* loading =
          Place(world, panels.find("Loading"), RectLayout::fill(), {kScreen, 0, std::nullopt, true})) {
    loading->get<engine::Layout>()->layer = kDialogLayer + 1;  // over everything
    Place(world, loading->find("Tip"), At(kCentre, {0, 60}, {600, 60}));
    Type(loading->find("Tip"), kTitle, true, kAmber);
    AddPlate(world, *loading, "BarBack", At(kCentre, {0, -20}, {600, 22}), kTrack, 11);
    const std::pair<const char*, const char*> stages[] = {{"Stage1", "Briefing the crew..."},
                                                          {"Stage2", "Rolling out..."}};
    for (size_t i = 0; i < 2; ++i) {
      Object* stage = loading->find(stages[i].first);
      if (!stage) continue;
      BringToFront(*stage);  // over the bar's track
      Place(world, stage, RectLayout::fill());
      const float share = i == 0 ? 0.5f : 1.f;
      // Both fills start at the bar's left end, 300 from the middle, and grow right: 300 wide for
      // the first stage, 600 for the second. The second therefore covers the first, whether or not
      // that is still shown.
      AddPlate(world, *stage, "Fill", RectLayout::at(kCentre, {-300, -20}, {600 * share, 22}, {0, 0.5f}),
               kAmber, 11);
      AddText(world, *stage, "Caption", At(kCentre, {0, -70}, {600, 36}),
              {stages[i].second, kBody, kMuted, false});
    }
  }
}

void LayoutRating(World& world, Object& canvas) {
  Object* rate = canvas.find("RateUs");
  Object* card = Dialog(world, rate, {680, 400}, "ENJOYING TANK BATTLE?");
  if (!card) return;
  for (int i = 1; i <= 5; ++i) {
    Object* star = Into(card, rate->find("Star" + std::to_string(i)));
    // Star 3 is in the middle: the offsets are -184, -92, 0, 92 and 184, with 12 between the 80
    // wide circles.
    Place(world, star, At(kCentre, {static_cast<float>(i - 3) * 92.f, 40}, {80, 80}),
          Round({1, 1, 1, 0.06f}, 80, "\u2605", kDisplay));
    if (star) {
      // Round labels the star in the normal text colour; the unlit star is muted instead, and the
      // amber one lies in "Filled".
      if (Object* l = star->find("Label")) Type(l, kDisplay, true, kMuted);
      if (Object* filled = star->find("Filled")) {
        // Place may just have added the label as a later child, so the filled star is moved in
        // front of it.
        BringToFront(*filled);
        Place(world, filled, RectLayout::fill(), Round(kNone, 80));
        AddText(world, *filled, "Star", RectLayout::fill(), {"\u2605", kDisplay, kAmber});
      }
    }
  }
  const std::tuple<const char*, const char*, const char*, bool> follow[] = {
      {"LowRating", "NoThanksButton", "NO THANKS", false},
      {"HighRating", "RateLinkButton", "RATE NOW", true}};
  for (const auto& [name, button, label, main] : follow) {
    // Both follow-ups can be up at once (three stars, then five): each is a piece of the
    // card that covers the one under it.
    Object* o = Into(card, rate->find(name));
    // Into brings each to the front in table order, so HighRating lies over LowRating, and its
    // opaque plate hides the one below. The strip is 140 high and 18 in from each side of the
    // card.
    Place(world, o, RectLayout{{0, 0}, {1, 0}, {0.5f, 0}, {0, 20}, {-36, 140}},
          {kCard, 12, std::nullopt, true});
    if (!o) continue;
    Place(world, o->find("Message"), At(kTop, {0, -24}, {600, 36}));
    Type(o->find("Message"), kBody, false);
    Place(world, o->find(button), At(kBottom, {0, 46}, {260, 60}), main ? MainButton(label) : Button(label));
  }
  Place(world, Into(card, rate->find("CloseButton")), At(kTopRight, {-34, -34}, {52, 52}),
        Round(look::kButton, 52, "\u00d7", kHeading));

  // The connection notice: a short note near the top.
  if (Object* notice = Place(world, canvas.find("NoConnection"), At(kTop, {0, -180}, {520, 52}),
                             Plate({0.35f, 0.08f, 0.06f, 0.92f}, 12)))
    notice->get<engine::Layout>()->layer = kDialogLayer;
  Type(canvas.find("NoConnection"), kBody, true);
}

// Null stands for a hint that belongs to no single screen; LayoutGuides then sets nothing for it
// to follow.
Object* ScreenOf(Object& panels, Screen screen) {
  switch (screen) {
    case Screen::Main:
      return panels.find("MainMenu");
    case Screen::Levels:
      return panels.find("LevelSelection");
    case Screen::Hangar:
      return panels.find("Hangar");
    case Screen::Everywhere:
      return nullptr;
  }
  return nullptr;
}

// The hints move onto the screen they speak of, so that each shows only there; the
// arrows onto what they point at, so that they follow it (and its scrolling).
void LayoutGuides(World& world, Object& canvas, MainManager& mm) {
  Object* panels = canvas.find("Panels");
  Object* tutorial = canvas.find("Tutorial");
  if (!panels || !tutorial) return;
  for (size_t h = 0; h < mm.ObjsForMainTut.size() && h < kHintPlaces.size(); ++h) {
    Object* hint = mm.ObjsForMainTut[h].get();
    // These two have empty texts, so they get neither place nor plate here.
    if (!hint || h == menu::guide::kLevelsShopHint || h == menu::guide::kLevelsSettingsHint) continue;
    const HintPlace where = kHintPlaces[h];
    auto& layout = hint->get<engine::Layout>() ? *hint->get<engine::Layout>() : hint->add<engine::Layout>();
    layout.layer = kGuideLayer;
    if (Object* screen = ScreenOf(*panels, where.screen)) layout.follow = engine::Ref<Object>(screen);
    // Slots 0, 1 and 2 give -160, -210 and -260, and the main menu goes 50 lower. The conditions
    // below exclude one another, and the mission screen only tells slot 0 from the rest.
    const float y = -160 - 50 * static_cast<float>(where.slot);
    RectLayout rect = At(kTop, {0, y}, {600, 44});
    if (where.screen == Screen::Hangar) rect = At(kTopLeft, {360, y}, {600, 44});
    if (where.screen == Screen::Main) rect = RectLayout::at(kTopLeft, {400, y - 50}, {560, 44}, {0, 0.5f});
    // The level screen's second hint sits under the cards, from the bottom: on a taller
    // window a place from the top would fall on them.
    if (where.screen == Screen::Levels)
      rect = where.slot == 0 ? At(kTop, {0, -162}, {700, 44}) : At(kBottom, {0, 120}, {700, 44});
    if (where.screen == Screen::Everywhere)
      rect = RectLayout::at(kBottomLeft, {kColumnX, 126}, {520, 40}, {0, 0.5f});
    Place(world, hint, rect, Plate({0.05f, 0.06f, 0.05f, 0.85f}, 12));
    // kHintPlaces and kHintTexts have the same size, so the loop's bound covers both. A hint
    // without a text component gets no words.
    if (auto* t = Type(hint, kBody, true, kText)) t->text = kHintTexts[h];
    if (h == menu::guide::kToLevelsHint) {
      // Replaces the rect from above: this hint is 140 high to hold a button, which takes up the
      // strip from 8 to 60 over its bottom edge.
      Place(world, hint, At(kTopLeft, {360, -200}, {600, 140}), Plate({0.05f, 0.06f, 0.05f, 0.85f}, 12));
      Place(world, hint->find("ToMissionsButton"), At(kBottom, {0, 34}, {240, 52}),
            MainButton("MISSIONS", kBody));
    }
  }
  for (size_t a = 0; a < mm.ArrowsForTut.size() && a < kArrowPlaces.size(); ++a) {
    Object* arrow = mm.ArrowsForTut[a].get();
    Object* target = canvas.find(kArrowPlaces[a].target);
    if (!arrow || !target) continue;
    auto& layout =
        arrow->get<engine::Layout>() ? *arrow->get<engine::Layout>() : arrow->add<engine::Layout>();
    layout.layer = kGuideLayer;
    layout.follow = engine::Ref<Object>(target);
    const char* glyph = "";
    RectLayout rect;
    // The side says where the arrow stands, and the glyph points back at the target: on the right
    // it points left. The middle is 30 outside the edge and the arrow 48 wide, so 6 stays free,
    // except for Inside, which lies on the target.
    switch (kArrowPlaces[a].side) {
      case Side::Above:
        glyph = "\u25bc";
        rect = At(kTop, {0, 30}, {48, 48});
        break;
      case Side::Inside:
        // Between the card's caption and its number, covering neither.
        glyph = "\u25bc";
        rect = At(kTop, {0, -72}, {48, 48});
        break;
      case Side::Below:
        glyph = "\u25b2";
        rect = At(kBottom, {0, -30}, {48, 48});
        break;
      case Side::Left:
        glyph = "\u25b6";
        rect = At(kLeft, {-30, 0}, {48, 48});
        break;
      case Side::Right:
        glyph = "\u25c0";
        rect = At(kRight, {30, 0}, {48, 48});
        break;
    }
    // Arrow 2 targets the frame around all cards, as wide as the list, so its left edge would be
    // far from the button. Counted from the middle, the arrow ends at -170 + 24 = -146 and Play
    // starts at -130.
    if (a == 2) rect = At(kCentre, {-170, -100}, {48, 48});  // beside the card's Play
    Place(world, arrow, rect, Round(kAmber, 48, glyph, kHeading));
    if (Object* l = arrow->find("Label")) Type(l, kHeading, true, kAmberText);
  }
}

}  // namespace

void AuthorMenuLayout(World& world) {
  world.build([&] {
    Object* canvas = world.find_path("Canvas");
    Object* root = world.find_path("MainManager");
    MainManager* mm = root ? root->get<MainManager>() : nullptr;
    if (!canvas || !mm) return;
    Place(world, canvas, RectLayout::fill());
    Object* panels = canvas->find("Panels");
    if (!panels) return;
    LayoutMainMenu(world, panels->find("MainMenu"));
    LayoutLevelSelection(world, panels->find("LevelSelection"), *canvas);
    LayoutHangar(world, panels->find("Hangar"));
    LayoutSettings(world, panels->find("Settings"));
    LayoutSmallDialogs(world, *panels);
    LayoutRating(world, *canvas);
    LayoutGuides(world, *canvas, *mm);
    LayoutTopBar(world, *canvas);
    // Dialogs over everything else: the welcome reward, settings, shop and exit above the
    // screens, the loading screen above all.
    for (const char* dialog : {"Settings", "Shop", "ExitConfirm", "WelcomeReward", "Loading"})
      if (Object* o = panels->find(dialog)) BringToFront(*o);
    // By now whatever still lacks a layout was placed by no function above, the main menu and
    // hangar panels among them unless the scene gave them one.
    FillUnplaced(*canvas);
  });
}
