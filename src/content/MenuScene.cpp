/*
 * Builds the whole menu scene as a tree of objects and hands the controller, MainManager,
 * references to what it needs to reach. BuildMenuScene creates the audio objects, the controller
 * and the panels first, then a Build function fills each larger part. Much of the result sits in
 * the controller's lists, where an object's position is its meaning, so several functions fill
 * different positions of the same list and some must size it before others write. Buttons send the
 * player's clicks back to the controller, mostly as text commands. Layout and looks are applied at
 * the end, once the objects exist.
 */
#include "content/MenuScene.h"

#include "content/MenuLayout.h"
#include "content/MenuLooks.h"

#include "ads/DeploymentConfig.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "audio/BGMusicScript.h"
#include "audio/SoundMenager.h"
#include "audio/VolumeValueChange.h"
#include "audio/othersound.h"
#include "menu/MainManager.h"
#include "menu/MenuTables.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/widgets.h"
#include "platform/world.h"

namespace {

using engine::Object;
using engine::Ref;
using engine::World;
using Manager = Ref<MainManager>;

// Missions that have a level button and a card. Several controller lists get one entry per
// mission, so mission n sits at index n - 1 in them.
constexpr int kMissions = 15;
constexpr int kCards = menu::kComingSoonLevel;  // card n - 1 for mission n, 21 last

// The menu's panels by their place in the list.
constexpr std::array<const char*, menu::kPanelCount> kPanelNames = [] {
  // The braces start each name as null, so a panel position that gets no name here stays null and
  // the static_assert below stops the build.
  std::array<const char*, menu::kPanelCount> names{};
  names[menu::kMainMenuPanel] = "MainMenu";
  names[menu::kLevelsPanel] = "LevelSelection";
  names[menu::kHangarPanel] = "Hangar";
  names[menu::kSettingsPanel] = "Settings";
  names[menu::kLoadingPanel] = "Loading";
  names[menu::kExitPanel] = "ExitConfirm";
  names[menu::kShopPanel] = "Shop";
  names[menu::kSettingsTab] = "SettingsTab";
  names[menu::kSettingsTabIdle] = "SettingsTabIdle";
  names[menu::kWelcomePanel] = "WelcomeReward";
  return names;
}();
static_assert(std::ranges::none_of(kPanelNames, [](const char* name) { return name == nullptr; }),
              "every panel position has its object");

// The order is the stat index s used in this file: it picks the group of four in kShownValues, the
// column in kBaseFill, and the commands and pop-ups of each tank. Reordering one of them alone
// would show the numbers of one stat under another's name.
constexpr std::array<const char*, menu::kStats> kStatNames = {"Armour", "Attack", "Speed", "FireSpeed"};

// The numbers each tank's upgrade panel shows, by stat (armour, attack, speed, fire
// speed) and level 0 to 3.
constexpr int kShownValues[menu::kTanks][16] = {
    {100, 125, 150, 175, 40, 50, 60, 70, 35, 37, 39, 41, 15, 18, 21, 24},
    {120, 145, 170, 195, 50, 60, 70, 80, 36, 38, 40, 42, 17, 20, 23, 26},
    {140, 165, 190, 215, 60, 70, 80, 90, 37, 39, 41, 43, 19, 22, 25, 28},
    {160, 185, 210, 235, 70, 80, 90, 100, 38, 40, 42, 44, 21, 24, 27, 30},
    {180, 205, 230, 255, 80, 90, 100, 110, 39, 41, 43, 45, 23, 26, 29, 32},
    {200, 225, 250, 275, 90, 100, 110, 120, 40, 42, 44, 46, 25, 28, 31, 34},
    {220, 245, 270, 295, 100, 110, 120, 130, 41, 43, 45, 47, 27, 30, 33, 36},
    {240, 265, 290, 315, 110, 120, 130, 140, 42, 44, 46, 48, 29, 32, 35, 38},
};

// How full each bar is before any upgrade, below every tank's first-level fill.
constexpr float kBaseFill[menu::kTanks][menu::kStats] = {
    {0.2f, 0.4f, 0.5f, 0.2f}, {0.4f, 0.4f, 0.6f, 0.5f}, {0.6f, 0.6f, 0.5f, 0.5f}, {0.6f, 0.6f, 0.5f, 0.5f},
    {0.6f, 0.6f, 0.5f, 0.5f}, {0.6f, 0.6f, 0.5f, 0.5f}, {0.6f, 0.6f, 0.5f, 0.5f}, {0.6f, 0.6f, 0.5f, 0.5f},
};

// Hints that start shown; the guides switch the rest on. The shop and settings hints are
// buttons of level selection and are authored there.
constexpr std::array<int, 3> kHintsShownAtStart = {18, 20, 21};

// Sets the active state before the caller adds a component. Callers pass a null parent for the
// scene's top-level objects, and the returned reference lets them chain add.
Object& Make(World& world, std::string name, Object* parent, bool active = true) {
  Object& o = world.create(std::move(name), parent);
  o.set_active(active);
  return o;
}

// Puts an authored object at its named position of a list, growing the list to reach it.
Object& Place(MainManager::ObjectList& list, int position, Object& entry) {
  // The position must be 0 or more, since the cast would turn a negative one into a huge size.
  const auto at = static_cast<size_t>(position);
  // The list only grows here, so entries placed earlier stay, and positions skipped on the way
  // hold empty references until something is placed there. Placing at position 4 of a list of 2
  // makes it 5 long, with 2 and 3 empty.
  if (list.size() <= at) list.resize(at + 1);
  list[at] = Ref<Object>(entry);
  return entry;
}

// Returns the text component rather than its object, because the controller's text fields refer to
// the component. Callers that need the object call object() on the result.
engine::Text& MakeText(World& world, std::string name, Object& parent, std::string text, bool active = true) {
  auto& t = Make(world, std::move(name), &parent, active).add<engine::Text>();
  t.text = std::move(text);
  return t;
}

// A button that calls the controller, recorded as "MainManager.<method>" with its
// argument; the bare method name, as scripts first knew it, still finds it.
engine::Button& Bind(Object& o, const Manager& mm, std::string method, std::string argument,
                     std::function<void(MainManager&)> call) {
  auto& b = o.add<engine::Button>();
  // The method name is copied, not moved, because this one call reads it twice and C++ does not
  // fix the order in which arguments are evaluated.
  b.bind(
      "MainManager." + method, std::move(argument),
      [mm, call = std::move(call)] {
        // The click goes through the reference and does nothing when that no longer leads to a
        // controller.
        if (MainManager* m = mm.get()) call(*m);
      },
      method);
  return b;
}

// The one command string serves twice: as the argument recorded with the button and as the value
// passed to AllPannelBtns. The lambda keeps its own copy, as the parameter is a reference that may
// be gone by the time of a click.
Object& PanelButton(World& world, std::string name, Object& parent, const Manager& mm,
                    const std::string& command, bool active = true) {
  Object& o = Make(world, std::move(name), &parent, active);
  o.add<engine::Image>();
  Bind(o, mm, "AllPannelBtns", command, [command](MainManager& m) { m.AllPannelBtns(command); });
  return o;
}

// For controller methods without parameters. The handler text and the method pointer are given
// separately and nothing compares them, so a renamed method needs both changed at the call.
Object& CallButton(World& world, std::string name, Object& parent, const Manager& mm, std::string handler,
                   void (MainManager::*method)(), bool active = true) {
  Object& o = Make(world, std::move(name), &parent, active);
  o.add<engine::Image>();
  Bind(o, mm, std::move(handler), "", [method](MainManager& m) { (m.*method)(); });
  return o;
}

// Creates the two volume objects but leaves their controls to BuildSettings, since these need the
// sliders. The out parameters come effects first, while BuildSettings takes music first; within
// each function both have the same type, so the compiler would not notice a swap.
void BuildAudio(World& world, Object*& effects_volume, Object*& music_volume) {
  Object& music = Make(world, "BackgroundMusic", nullptr);
  music.set_tag("music");
  auto& source = music.add<engine::AudioSource>();
  source.clip = engine::make_clip("menu_theme", 120.0);
  source.loop = true;
  // The same level the music slider shows at the start, set in BuildSettings; change both
  // together.
  source.set_volume(0.5f);
  music.add<BGMusicScript>();

  Object& sounds = Make(world, "Sounds", nullptr);
  auto& manager = sounds.add<SoundMenager>();
  // Pairs a field of SoundMenager with its clip, so that one loop can create each source and store
  // it through the member pointer.
  struct Effect {
    SoundMenager::Source SoundMenager::*member;
    const char* name;
    double seconds;
  };
  for (const Effect& e :
       {Effect{&SoundMenager::main1, "main1", 2.0}, Effect{&SoundMenager::buttonclick, "buttonclick", 0.2},
        Effect{&SoundMenager::tankupgrade, "tankupgrade", 1.0}}) {
    auto& src = Make(world, e.name, &sounds).add<engine::AudioSource>();
    src.clip = engine::make_clip(e.name, e.seconds);
    // Off, so that starting the menu does not set off the effects at once.
    src.play_on_awake = false;
    manager.*(e.member) = Ref<engine::AudioSource>(src);
  }

  // The volume controls start with the menu, not with the settings panel: the stored
  // effects level then gates the very first click sounds of a run.
  Object& volume = Make(world, "Volume", nullptr);
  music_volume = &Make(world, "MusicVolume", &volume);
  effects_volume = &Make(world, "EffectsVolume", &volume);
  auto& preview = effects_volume->add<engine::AudioSource>();
  preview.clip = engine::make_clip("effects_preview", 0.5);
  preview.play_on_awake = false;
}

// The main camera stands on its own, while the hangar camera is a child of the hangar scenery,
// which starts inactive. The two sceneries go to named positions so that the controller can tell
// them apart.
void BuildScenery(World& world, MainManager& mm) {
  Object& cam = Make(world, "MainMenuCamera", nullptr);
  cam.set_tag("MainCamera");
  cam.add<engine::Camera>();
  mm.MainMenuCam = Ref<Object>(cam);

  Object& menu_scenery = Make(world, "MainMenuScenery", nullptr);
  Object& hangar_scenery = Make(world, "HangarScenery", nullptr, false);
  Make(world, "HangarCamera", &hangar_scenery).add<engine::Camera>();
  Place(mm.ObjectsForHangerandMainMenu, menu::kMainMenuScenery, menu_scenery);
  Place(mm.ObjectsForHangerandMainMenu, menu::kHangarScenery, hangar_scenery);
  // Builds each tank twice, once per scenery, so both lists hold tank n at index n - 1 and the
  // same index means the same tank. Only tank 1 starts active in either place.
  for (int n = 1; n <= menu::kTanks; ++n) {
    const std::string id = std::to_string(n);
    Object& in_menu = Make(world, "MenuTank" + id, &menu_scenery, n == 1);
    in_menu.add<engine::Renderer>().set_material(engine::make_material("Tank" + id));
    mm.TanksInMainMenu.emplace_back(in_menu);
    Object& in_hangar = Make(world, "HangarTank" + id, &hangar_scenery, n == 1);
    in_hangar.add<engine::Renderer>().set_material(engine::make_material("Tank" + id));
    mm.TanksInHanger.emplace_back(in_hangar);
  }
}

void BuildTopBar(World& world, Object& canvas, MainManager& mm) {
  Object& bar = Make(world, "TopBar", &canvas);
  mm.coinsText = Ref<engine::Text>(MakeText(world, "Coins", bar, "0"));
  mm.gemsText = Ref<engine::Text>(MakeText(world, "Gems", bar, "0"));
}

// The commands are plain text that no compiler checks, so they must match letter by letter what
// AllPannelBtns looks for, odd spellings such as "hanger" included.
void BuildMainMenu(World& world, Object& panel, MainManager& mm, const Manager& ref) {
  PanelButton(world, "LevelsButton", panel, ref, "levels");
  Object& hangar = PanelButton(world, "HangarButton", panel, ref, "hanger");
  mm.upgradeIcon = Ref<Object>(Make(world, "UpgradeBadge", &hangar, false));
  PanelButton(world, "ShopButton", panel, ref, "shop");
  PanelButton(world, "SettingsButton", panel, ref, "settings");
  PanelButton(world, "ExitButton", panel, ref, "exit");
  PanelButton(world, "MoreGamesButton", panel, ref, "moregames");
  PanelButton(world, "PrivacyPolicyButton", panel, ref, "privacypolicy");
  CallButton(world, "FreeCoinsButton", panel, ref, "Rewarded", &MainManager::Rewarded);

  // The rate button, and the glow that draws the eye to it until the first rating.
  Object& rate = PanelButton(world, "RateButton", panel, ref, "rate");
  Object& glow = Make(world, "RateGlow", &rate);
  auto& tween = glow.add<engine::Tween>();
  tween.id = "rate_glow";
  tween.duration = 1.2;
  tween.loop = true;
  // Sized to its full count here, though only the button and its glow exist yet. BuildDialogs
  // fills the low-rating, store-link and close positions later; until then those hold empty
  // references.
  mm.rateOptions.resize(menu::kRateOptionCount);
  Place(mm.rateOptions, menu::kRateButton, rate);
  Place(mm.rateOptions, menu::kRateGlow, glow);
}

void BuildLevelSelection(World& world, Object& panel, MainManager& mm, const Manager& ref) {
  Object& list = Make(world, "LevelList", &panel);
  auto& scroll = list.add<engine::ScrollView>();
  mm.scrollbar = Ref<engine::ScrollView>(scroll);
  Object& levels = Make(world, "Levels", &list);
  // Each pass adds one image, one number and one lock to three parallel lists, so the same index
  // means the same mission in all of them. Mission 5 has its parts at index 4.
  for (int n = 1; n <= kMissions; ++n) {
    const std::string id = std::to_string(n);
    Object& level = Make(world, "Level" + id, &levels);
    auto& image = level.add<engine::Image>();
    // As authored: mission 1 open, the others behind their locks.
    image.color = (n == 1 ? menu::kNextLevel : menu::kLockedLevel).background.color();
    // Bind gives back the button so that its interactable state can be set at once: true for
    // mission 1 and false for the rest, in line with the colours and the lock.
    Bind(level, ref, "levelLoad", id, [n](MainManager& m) { m.levelLoad(n); }).interactable = n == 1;
    auto& attention = level.add<engine::Animation>();
    attention.add_clip("attention", 0.8, true);
    // The attention clip is ready on each level but switched off, so no level animates as the
    // scene starts.
    attention.set_enabled(false);
    auto& number = MakeText(world, "Number", level, id);
    number.color = (n == 1 ? menu::kNextLevel : menu::kLockedLevel).label.color();
    // Mission 1 gets a lock object too, only hidden, which keeps the locks list without gaps.
    Object& lock = Make(world, "Lock", &level, n != 1);
    lock.add<engine::Image>();
    mm.allLevelImg.emplace_back(image);
    mm.allLevelNotxts.emplace_back(number);
    mm.locks.emplace_back(lock);
  }
  // Built outside the loop because it has no number text and no lock, and it enters none of the
  // three lists. A loop over those lists never meets it, although it sends its number to levelLoad
  // like the others.
  Object& soon = Make(world, "ComingSoon", &levels);
  soon.add<engine::Image>();
  Bind(soon, ref, "levelLoad", std::to_string(menu::kComingSoonLevel),
       [](MainManager& m) { m.levelLoad(menu::kComingSoonLevel); });

  // The first-play badge is authored with the main menu, at the end.
  mm.objs_deactiveForTut.resize(menu::kTutorialObjectCount);
  Place(mm.objs_deactiveForTut, menu::kLevelList, list);
  Place(mm.objs_deactiveForTut, menu::kScrollHandle, Make(world, "ScrollHandle", &panel));
  Object& more =
      Place(mm.objs_deactiveForTut, menu::kMoreMissionsButton, Make(world, "MoreMissionsButton", &panel));
  more.add<engine::Image>();
  // This button drives the scroll view itself instead of going through the controller, so it is
  // recorded under the scroll view's own method name.
  more.add<engine::Button>().bind("ScrollView.set_horizontal_position", "1",
                                  [s = Ref<engine::ScrollView>(scroll)] {
                                    if (engine::ScrollView* v = s.get()) v->set_horizontal_position(1.f);
                                  });
  Place(mm.objs_deactiveForTut, menu::kScrollHintLeft, Make(world, "ScrollHintLeft", &panel, false));
  Place(mm.objs_deactiveForTut, menu::kScrollHintRight, Make(world, "ScrollHintRight", &panel, false));

  // One title for all cards: it belongs to the panel, not to a card, and starts empty.
  mm.levelNoTxt = Ref<engine::Text>(MakeText(world, "CardTitle", panel, ""));
  Object& ribbon = Make(world, "RedRibbon", &panel);
  auto& ribbon_image = ribbon.add<engine::Image>();
  // Only the image is switched off. The ribbon object stays active, so enabling the image is
  // enough to bring it up with the panel.
  ribbon_image.set_enabled(false);
  mm.red_ribbon = Ref<engine::Image>(ribbon_image);

  // One card per number a level button sends; numbers 16 to 20 have no mission.
  Object& cards = Make(world, "Cards", &panel);
  // Sized up to the coming-soon number, so a level number finds its card at index n - 1 without
  // translation. Mission 15 is at index 14, the coming-soon card at 20, and indices 15 to 19 stay
  // empty references that users of the list must expect.
  mm.alllevelDetail.resize(kCards);
  for (int n = 1; n <= kCards; ++n) {
    if (n > kMissions && n < kCards) continue;
    const bool soon_card = n == kCards;
    Object& card =
        Make(world, soon_card ? std::string("ComingSoonCard") : "Card" + std::to_string(n), &cards, false);
    auto& tween = card.add<engine::Tween>();
    tween.id = "card_pop";
    tween.duration = 0.35;
    MakeText(world, "Briefing", card,
             soon_card ? "More missions are on the way" : "Mission " + std::to_string(n));
    Object& play = CallButton(world, "PlayButton", card, ref, "play", &MainManager::play);
    // The last card has the same play button as the others; this list is how the controller can
    // pick it out.
    if (soon_card) mm.PlaybtnComingsoon.emplace_back(play);
    mm.alllevelDetail[static_cast<size_t>(n - 1)] = Ref<Object>(card);
  }
  // A single close button serves all cards and so sits on the panel. Like the cards, it starts
  // hidden.
  Place(
      mm.objs_ActiveForTut, menu::kCardCloseButton,
      CallButton(world, "CardCloseButton", panel, ref, "hideLvlDetail", &MainManager::hideLvlDetail, false));

  // The routes back: to the main menu, or to the hangar when the player came from there.
  mm.tanksUnlocking.resize(menu::kOwnershipObjects);
  // Only the two routes are placed here. The rest of this list, the owned-tank controls and the
  // lock pairs, is filled in by BuildHangar.
  Place(mm.tanksUnlocking, menu::kRouteFromMenu,
        PanelButton(world, "BackToMenuButton", panel, ref, "backFromLevels"));
  Place(mm.tanksUnlocking, menu::kRouteFromHangar,
        PanelButton(world, "BackToHangarButton", panel, ref, "backToHanger"));
}

// Fills one tank's lists in the controller. ListsOf yields pointers to members, so the same code
// serves each tank, and tank 1's panel is the one that starts shown.
void BuildUpgradePanel(World& world, Object& hangar, MainManager& mm, const Manager& ref, int tank) {
  const std::string id = std::to_string(tank);
  Object& panel = Make(world, "UpgradePanelT" + id, &hangar, tank == 1);
  mm.upgarde_Pannels.emplace_back(panel);

  const MainManager::TankLists& lists = MainManager::ListsOf(tank);
  // These must be references: copies would take the entries below and leave the controller's own
  // lists empty.
  auto& buy = mm.*lists.buy;
  auto& bars = mm.*lists.refill;
  auto& plus = mm.*lists.plus;
  auto& values = mm.*lists.values;
  auto& amounts = mm.*lists.amounts;
  const auto& shown = kShownValues[tank - 1];
  // The controller gets all 16 numbers in a row, with stat s at level l at index 4 * s + l. For
  // tank 2 the attack at level 2 is at 4 + 2 = 6, which is 70.
  amounts.assign(std::begin(shown), std::end(shown));

  // Each tank owns 16 commands, four per stat. For tank 3 and speed (s = 2) they start at 16 * 2 +
  // 4 * 2 = 40: 40 is for the pop-up, 41 to 43 for levels 1 to 3. That pop-up goes to
  // Upgrade_Items at 4 * 2 + 2 = 10.
  for (int s = 0; s < menu::kStats; ++s) {
    // The tank's four commands of this stat: the pop-up, then levels 1 to 3.
    const menu::UpgradeCommand* commands =
        &menu::kUpgradeCommands[static_cast<size_t>(16 * (tank - 1) + 4 * s)];
    Object& stat = Make(world, kStatNames[static_cast<size_t>(s)], &panel);
    auto& bar = Make(world, "Bar", &stat).add<engine::Image>();
    bar.set_fill_amount(kBaseFill[tank - 1][s]);
    bars.emplace_back(bar);
    // The text starts with the level 0 number, the first of the stat's four; tank 3's speed starts
    // at 37.
    values.emplace_back(MakeText(world, "Value", stat, std::to_string(shown[4 * s])));
    const std::string open(commands[0].text);
    Object& opener = Make(world, "Plus", &stat);
    opener.add<engine::Image>();
    Bind(opener, ref, "AllUpgrades", open, [open](MainManager& m) { m.AllUpgrades(open); });
    plus.emplace_back(opener);

    Object& popup = Make(world, "Popup", &stat, false);
    // Written by index, not appended, so BuildHangar has to size Upgrade_Items before it calls
    // this function.
    mm.Upgrade_Items[static_cast<size_t>(4 * (tank - 1) + s)] = Ref<Object>(popup);
    for (int level = 1; level <= menu::kUpgradeLevels; ++level) {
      const std::string command(commands[level].text);
      // Only the level 1 button starts shown, so a fresh pop-up offers the first step alone.
      Object& control = Make(world, "Buy" + std::to_string(level), &popup, level == 1);
      control.add<engine::Image>();
      Bind(control, ref, "AllUpgrades", command, [command](MainManager& m) { m.AllUpgrades(command); });
      // The price is looked up by level only; tank and stat make no difference.
      MakeText(world, "Price", control, std::to_string(menu::kUpgradePrice[static_cast<size_t>(level - 1)]));
      // Entries follow stat, then level: with three levels, attack at level 2 lands at 3 * 1 + 1 =
      // 4.
      buy.emplace_back(control);
    }
  }
}

void BuildHangar(World& world, Object& panel, MainManager& mm, const Manager& ref) {
  CallButton(world, "PrevTankButton", panel, ref, "prevTank", &MainManager::prevTank);
  CallButton(world, "NextTankButton", panel, ref, "nextTank", &MainManager::nextTank);
  PanelButton(world, "BackButton", panel, ref, "backFromHanger");
  // The name plate re-shows the shown tank's ownership; the clear-view control empties
  // the showroom until the next step through the tanks.
  CallButton(world, "TankNamePlate", panel, ref, "checkTankLockStuff", &MainManager::checkTankLockStuff);
  CallButton(world, "ClearViewButton", panel, ref, "offTankStuff", &MainManager::offTankStuff);

  // Ownership display: the owned-tank controls and each tank's lock pair.
  Place(mm.tanksUnlocking, menu::kOwnedControls[0],
        MakeText(world, "OwnedTank", panel, "Ready for battle").object());
  Place(mm.tanksUnlocking, menu::kOwnedControls[1],
        PanelButton(world, "MissionsButton", panel, ref, "missions"));
  // Starts at 2, so tank 1 gets no lock and no buy object; its entry in kLockPairs is not read
  // here.
  for (int tank = 2; tank <= menu::kTanks; ++tank) {
    const std::string id = std::to_string(tank);
    const menu::LockPair& pair = menu::kLockPairs[static_cast<size_t>(tank - 1)];
    // Stays null for a tank without an offer. Such a tank shows "Included" instead of a price, and
    // its buy object keeps its image but gets no button to click.
    const menu::TankOffer* offer = nullptr;
    for (const menu::TankOffer& o : menu::kTankOffers)
      if (o.tank == tank) offer = &o;
    Object& locked = Make(world, "LockT" + id, &panel, false);
    MakeText(world, "Price", locked, offer ? std::to_string(offer->price) : std::string("Included"));
    Object& control = Make(world, "BuyT" + id, &panel, false);
    control.add<engine::Image>();
    if (offer) {
      const std::string command(offer->command);
      Bind(control, ref, "UnlockTanks", command, [command](MainManager& m) { m.UnlockTanks(command); });
    }
    // Both objects start hidden and go to the positions the tank's pair names, so they can be
    // found again through the same table.
    Place(mm.tanksUnlocking, pair.first, locked);
    Place(mm.tanksUnlocking, pair.second, control);
  }
  mm.upgradeToUnlocktext =
      Ref<Object>(MakeText(world, "UnlockFirstNotice", panel, "Buy this tank to upgrade it", false).object());

  // Has to come before the loop, because BuildUpgradePanel writes into this list by index. Four
  // pop-ups for each of eight tanks make 32 places.
  mm.Upgrade_Items.resize(4 * menu::kTanks);
  for (int tank = 1; tank <= menu::kTanks; ++tank) BuildUpgradePanel(world, panel, mm, ref, tank);
}

// Joins sliders and volume controls in both directions: each control gets a reference to its
// slider, and each slider calls its control's SetVolume when it changes. The controls sit on the
// objects BuildAudio made, not inside this panel, which starts hidden.
void BuildSettings(World& world, Object& panel, const Manager& ref, Object& music_volume,
                   Object& effects_volume) {
  Object& music_slider = Make(world, "MusicSlider", &panel);
  auto& music = music_slider.add<engine::Slider>();
  // Set without notifying, so that putting the slider at its start is not taken for a change by
  // the player.
  music.set_value_without_notify(0.5f);
  auto& music_control = music_volume.add<VolumeValueChange>();
  music_control.slide = Ref<engine::Slider>(music);
  // The handler holds a reference and tests it, so a slider that outlives its control does
  // nothing.
  music.on_changed = [c = Ref<VolumeValueChange>(music_control)](float v) {
    if (VolumeValueChange* control = c.get()) control->SetVolume(v);
  };

  Object& effects_slider = Make(world, "EffectsSlider", &panel);
  auto& effects = effects_slider.add<engine::Slider>();
  effects.set_value_without_notify(1.f);
  auto& effects_control = effects_volume.add<othersound>();
  effects_control.slide1 = Ref<engine::Slider>(effects);
  effects.on_changed = [c = Ref<othersound>(effects_control)](float v) {
    if (othersound* control = c.get()) control->SetVolume(v);
  };

  PanelButton(world, "CloseButton", panel, ref, "quitSoundPannel");
}

void BuildDialogs(World& world, Object& canvas, MainManager& mm, const Manager& ref) {
  Object& rate = Make(world, "RateUs", &canvas, false);
  mm.rateUSPannel = Ref<Object>(rate);
  const char* star_commands[] = {"onestar", "twostar", "threestar", "fourstar", "fivestar"};
  // The index ties each star to its command: star 1 sends "onestar" and its filled image is
  // filledStars[0]. The filled images start hidden, so no star looks chosen at first.
  for (int i = 0; i < 5; ++i) {
    Object& star = PanelButton(world, "Star" + std::to_string(i + 1), rate, ref, star_commands[i]);
    Object& filled = Make(world, "Filled", &star, false);
    filled.add<engine::Image>();
    mm.filledStars.emplace_back(filled);
  }
  Object& low = Make(world, "LowRating", &rate, false);
  MakeText(world, "Message", low, "Tell us what to make better");
  PanelButton(world, "NoThanksButton", low, ref, "nothanks");
  Object& high = Make(world, "HighRating", &rate, false);
  MakeText(world, "Message", high, "Rate us in the store");
  PanelButton(world, "RateLinkButton", high, ref, "ratelink");
  // Hidden at first, as are both follow-ups, so the stars are all the dialog offers until more of
  // it is switched on.
  Object& close = PanelButton(world, "CloseButton", rate, ref, "close", false);
  Place(mm.rateOptions, menu::kRateLowFollowUp, low);
  Place(mm.rateOptions, menu::kRateStoreLink, high);
  Place(mm.rateOptions, menu::kRateClose, close);

  mm.internetConnectivityPannel =
      Ref<Object>(MakeText(world, "NoConnection", canvas, "No internet connection", false).object());
}

// Each hint must enter ObjsForMainTut at its own number, so every pass appends exactly one object,
// even where the hint is a working button on the level selection panel. Leaving one out would
// shift all hints after it.
void BuildTutorial(World& world, Object& canvas, Object& levels_panel, MainManager& mm, const Manager& ref) {
  Object& tutorial = Make(world, "Tutorial", &canvas);
  for (int h = 0; h < menu::kHintCount; ++h) {
    const std::string name = "Hint" + std::to_string(h);
    Object* hint = nullptr;
    if (h == menu::guide::kLevelsShopHint) {
      hint = &PanelButton(world, "ShopButton", levels_panel, ref, "shop");
    } else if (h == menu::guide::kLevelsSettingsHint) {
      hint = &PanelButton(world, "SettingsButton", levels_panel, ref, "settings");
    } else {
      bool shown = false;
      // Ends true when h matches one of the listed numbers: for 20 it is true, for 19 false.
      for (int s : kHintsShownAtStart) shown = shown || s == h;
      hint = &Make(world, name, &tutorial, shown);
      hint->add<engine::Text>().text = name;
    }
    // This hint carries its own way on, a button below it that sends "LS".
    if (h == menu::guide::kToLevelsHint) PanelButton(world, "ToMissionsButton", *hint, ref, "LS");
    mm.ObjsForMainTut.emplace_back(*hint);
  }
  for (int a = 0; a < menu::kArrowCount; ++a)
    mm.ArrowsForTut.emplace_back(Make(world, "Arrow" + std::to_string(a), &tutorial, false));
}

}  // namespace

// The order matters: the controller must exist before a button can refer to it, the panels before
// the functions that fill them, and the audio objects before BuildSettings adds controls to them.
void BuildMenuScene(World& world) {
  world.build([&] {
    Object* music_volume = nullptr;
    Object* effects_volume = nullptr;
    BuildAudio(world, effects_volume, music_volume);

    Object& root = Make(world, "MainManager", nullptr);
    MainManager& mm = root.add<MainManager>();
    // Made once from the new controller; each button that calls the controller keeps a copy of it
    // in its handler.
    const Manager ref(mm);
    mm.ads_coins = 1000;
    const DeploymentConfig& deployment = DeploymentConfig::Get();
    mm.storePageUrl = deployment.app_store_page;
    mm.developerPageUrl = deployment.developer_store_page;
    mm.privacyPolicyUrl = deployment.privacy_policy_page;
    BuildScenery(world, mm);

    Object& canvas = Make(world, "Canvas", nullptr);
    BuildTopBar(world, canvas, mm);
    Object& panels = Make(world, "Panels", &canvas);
    // Appends the panels in position order, so AllMainPOannels[p] is the panel at position p and
    // the lookup below works. Only the main menu and the settings tab start shown.
    for (int p = 0; p < menu::kPanelCount; ++p) {
      const bool shown = p == menu::kMainMenuPanel || p == menu::kSettingsTab;
      mm.AllMainPOannels.emplace_back(Make(world, kPanelNames[static_cast<size_t>(p)], &panels, shown));
    }
    // Usable only after the loop above, since it reads the list by index without a check.
    auto panel = [&](int p) -> Object& { return *mm.AllMainPOannels[static_cast<size_t>(p)]; };

    BuildMainMenu(world, panel(menu::kMainMenuPanel), mm, ref);
    BuildLevelSelection(world, panel(menu::kLevelsPanel), mm, ref);
    BuildHangar(world, panel(menu::kHangarPanel), mm, ref);
    // Both pointers are set by BuildAudio, so they can be dereferenced here without a test.
    BuildSettings(world, panel(menu::kSettingsPanel), ref, *music_volume, *effects_volume);

    Object& loading = panel(menu::kLoadingPanel);
    MakeText(world, "Tip", loading, "Loading...");
    Place(mm.loadingStuff, menu::kLoadingFirstStage, Make(world, "Stage1", &loading, false));
    Place(mm.loadingStuff, menu::kLoadingSecondStage, Make(world, "Stage2", &loading, false));

    Object& exit = panel(menu::kExitPanel);
    PanelButton(world, "YesButton", exit, ref, "yes");
    PanelButton(world, "NoButton", exit, ref, "no");

    Object& shop = panel(menu::kShopPanel);
    CallButton(world, "WatchAdButton", shop, ref, "shop_Get100Coins", &MainManager::shop_Get100Coins);
    PanelButton(world, "BackButton", shop, ref, "backFromShop");

    CallButton(world, "ClaimButton", panel(menu::kWelcomePanel), ref, "claim", &MainManager::claim);

    BuildDialogs(world, canvas, mm, ref);
    BuildTutorial(world, canvas, panel(menu::kLevelsPanel), mm, ref);
    // Shown at a menu start until the first Play.
    Place(mm.objs_deactiveForTut, menu::kFirstPlayBadge,
          MakeText(world, "FirstPlayBadge", panel(menu::kMainMenuPanel), "Tap Play to start!").object());
  });
  // These two get nothing but the world, so they have to run after the build, when the objects
  // they work on are in it.
  AuthorMenuLayout(world);
  AuthorMenuLooks(world);
}

// Passes BuildMenuScene as the builder rather than calling it here.
void RegisterMenuScene(World& world) {
  world.register_scene(kMenuSceneName, kMenuSceneIndex, BuildMenuScene);
}
