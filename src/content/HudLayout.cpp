/*
 * Gives the mission HUD its positions and looks: a table maps object paths to rects, colours and
 * captions, and helper functions lay out the panels, hints and drawn parts such as the crosshair.
 * Objects are looked up by path, and one that isn't in the scene is skipped, so the same code
 * serves scenes that lack some controls. The order matters: the gauge parts are created first
 * because the table pass styles existing objects without creating them, and the text sizes are
 * adjusted at the end, over what the earlier passes set. The steps share no state but the world
 * itself.
 */
#include "content/HudLayout.h"

#include <cctype>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "content/LayoutKit.h"
#include "platform/animation.h"
#include "platform/object.h"
#include "platform/widgets.h"
#include "platform/world.h"
#include "tank/HVY_UIDashboard.h"

namespace {

using engine::Color;
using engine::Object;
using engine::RectLayout;
using engine::Vec2;

// Anchors of the canvas and of a parent.
constexpr Vec2 kBottomLeft{0, 0}, kBottomRight{1, 0}, kTopLeft{0, 1}, kTopRight{1, 1};
constexpr Vec2 kTop{0.5f, 1}, kBottom{0.5f, 0}, kCentre{0.5f, 0.5f};

// The game's palette, and the HUD's own colours for its controls.
constexpr Color kPanel = look::kPanel;
constexpr Color kDim = look::kDim;
constexpr Color kAmber = look::kAmber;
// Also colours the player's minimap marker and the gems icon, so a change here reaches beyond the
// health bars.
constexpr Color kHealth = look::kGreen;
// Fills the speed gauge's bar as well as the two reload bars.
constexpr Color kReload = look::kAmber;
constexpr Color kRepair{0.25f, 0.68f, 0.32f, 1.f};
constexpr Color kAirstrike{0.95f, 0.48f, 0.12f, 1.f};
constexpr Color kControl{0.16f, 0.18f, 0.16f, 0.75f};
constexpr Color kButton = look::kButton;
constexpr Color kWhite{1, 1, 1, 1};

// How a table entry is drawn. Left empty, it makes Place set the rect and leave the object's own
// image and text alone.
struct Look {
  std::optional<Color> image;  // none: the object draws nothing of its own
  // Applied together with the image colour; without an image it has no effect.
  float radius = 0;
  const char* label = nullptr;  // a caption in a child "Label"
  float label_size = 18;
};

// One row of the layout table. The rect is relative to the object's parent, so moving a parent's
// row carries its children along.
struct Placement {
  const char* path;
  RectLayout rect;
  Look look;
};

// Shorthand for the table. It passes no fourth argument; the victory rows that need one call
// RectLayout::at directly.
RectLayout At(Vec2 anchor, Vec2 position, Vec2 size) { return RectLayout::at(anchor, position, size); }

// Applies one table row: looks the object up, adds the components it lacks and overwrites the
// rect, so a rect set elsewhere before this pass is lost. A path that leads nowhere is skipped
// without a message, so a misspelt path shows up as an unplaced control.
void Place(engine::World& world, const Placement& p) {
  Object* o = world.find_path(p.path);
  if (!o) return;
  auto* layout = o->get<engine::Layout>();
  if (!layout) layout = &o->add<engine::Layout>();
  layout->rect = p.rect;
  // An image the object already has is kept and just recoloured and rounded, so references to it,
  // like the dashboard's one to the speed bar, stay good.
  if (p.look.image) {
    auto* image = o->get<engine::Image>();
    if (!image) image = &o->add<engine::Image>();
    image->color = *p.look.image;
    image->corner_radius = p.look.radius;
  }
  // The caption is made once. An object that already has a child "Label" keeps that child's text,
  // size and colour whatever the table says.
  if (p.look.label && !o->find("Label")) {
    Object& label = world.create("Label", o);
    label.add<engine::Layout>().rect = RectLayout::fill();
    auto& text = label.add<engine::Text>();
    text.text = p.look.label;
    text.font_size = p.look.label_size;
    text.bold = true;
    text.color = kWhite;
  }
}

// A round button of the given diameter.
Look Round(Color c, float diameter, const char* label = nullptr, float size = 16) {
  // Half the diameter as corner radius turns a square of that size into a disc: the 170 by 170
  // fire button gets 85. The count badges are 30 by 24 with a diameter of 24, so their radius of
  // 12 rounds the short ends into a pill.
  return {c, diameter * 0.5f, label, size};
}

// The whole table, built afresh for each call. Rows are independent lookups, so their order here
// doesn't decide what draws on top. Some controls share a rect on purpose of the table: the Gun
// bars lie exactly where the plain health and reload bars do, and Objectives covers the same area
// as CounterFrame, so a move of one needs the same move of the other.
std::vector<Placement> Placements() {
  const Vec2 bar{300, 22};
  return {
      {"Canvas", RectLayout::fill(), {}},
      {"Canvas/Controls", RectLayout::fill(), {}},
      // Top left: health, the reload bar under it.
      {"Canvas/Controls/HealthBar", At(kTopLeft, {190, -42}, bar), {kPanel, 6}},
      {"Canvas/Controls/HealthBar/Fill", RectLayout::fill({3, 3}), {kHealth, 4}},
      {"Canvas/Controls/GunHealthBar", At(kTopLeft, {190, -42}, bar), {kPanel, 6}},
      {"Canvas/Controls/GunHealthBar/Fill", RectLayout::fill({3, 3}), {kHealth, 4}},
      {"Canvas/Controls/ReloadIndicator", At(kTopLeft, {190, -68}, {300, 10}), {kPanel, 4}},
      {"Canvas/Controls/ReloadIndicator/Fill", RectLayout::fill({2, 2}), {kReload, 3}},
      {"Canvas/Controls/GunReloadIndicator", At(kTopLeft, {190, -68}, {300, 10}), {kPanel, 4}},
      {"Canvas/Controls/GunReloadIndicator/Fill", RectLayout::fill({2, 2}), {kReload, 3}},
      // Under the reload bar: the shell loaded and the rounds left ("R" while reloading).
      {"Canvas/Controls/ReloadIndicator/AmmoName", At(kBottomLeft, {50, -16}, {100, 20}), {}},
      {"Canvas/Controls/ReloadIndicator/AmmoCount", At(kBottomRight, {-20, -16}, {40, 20}), {}},
      // Top right: minimap with pause beside it.
      {"Canvas/Minimap", At(kTopRight, {-110, -110}, {180, 180}), {kPanel, 14}},
      {"Canvas/Controls/PauseButton", At(kTopRight, {-250, -50}, {64, 64}), {}},
      {"Canvas/Controls/PauseButton/Button", RectLayout::fill(), Round(kButton, 64, "II", look::kHeading)},
      // Bottom left: the joystick; its knob follows the finger.
      {"Canvas/Controls/Joystick", At(kBottomLeft, {}, {220, 220}), Round(kControl, 220)},
      {"Canvas/Controls/Joystick/Knob", At(kCentre, {}, {96, 96}), Round({0.85f, 0.87f, 0.82f, 0.85f}, 96)},
      // The aiming area takes the right half; it shows nothing.
      {"Canvas/Controls/TurretControl", RectLayout{{0.5f, 0}, {1, 1}, {0.5f, 0.5f}, {}, {}}, {}},
      // Bottom right: fire, the largest control, with airstrike and repair above it.
      {"Canvas/Controls/FireButton", At(kBottomRight, {-130, 130}, {170, 170}),
       Round(kAmber, 170, "FIRE", 24)},
      {"Canvas/Controls/AirstrikeControl", At(kBottomRight, {-80, 300}, {84, 84}), {}},
      {"Canvas/Controls/AirstrikeControl/AirstrikeButton", RectLayout::fill(),
       Round(kAirstrike, 84, "AIR", look::kSmall)},
      {"Canvas/Controls/AirstrikeControl/AirstrikeButton/Count", At(kTopRight, {-6, -6}, {30, 24}),
       Round({0.1f, 0.1f, 0.1f, 0.9f}, 24)},
      {"Canvas/Controls/RepairControl", At(kBottomRight, {-80, 400}, {84, 84}), {}},
      {"Canvas/Controls/RepairControl/RepairButton", RectLayout::fill(), Round(kRepair, 84, "+", 36)},
      {"Canvas/Controls/RepairControl/RepairButton/Count", At(kTopRight, {-6, -6}, {30, 24}),
       Round({0.1f, 0.1f, 0.1f, 0.9f}, 24)},
      // Camera and turret reset small, near the fire button.
      {"Canvas/Controls/CameraButton", At(kBottomRight, {-270, 60}, {64, 64}),
       Round(kButton, 64, "CAM", look::kSmall)},
      {"Canvas/Controls/ZoomButton", At(kBottomRight, {-350, 60}, {64, 64}),
       Round(kButton, 64, "ZOOM", look::kSmall)},
      {"Canvas/Controls/GunResetButton", At(kBottomRight, {-270, 140}, {64, 64}),
       Round(kButton, 64, "RST", look::kSmall)},
      {"Canvas/Controls/EngineButton", At(kBottomRight, {-270, 220}, {64, 64}),
       Round(kButton, 64, "ENG", look::kSmall)},
      {"Canvas/Controls/SpeedGauge", At(kBottom, {0, 40}, {180, 48}), {}},
      // Under the reload bar: the turret's angle on the hull, the tank seen from above.
      {"Canvas/Controls/Compass", At(kTopLeft, {80, -160}, {96, 96}), Round(kPanel, 96)},
      {"Canvas/Controls/Compass/TurretIndicator", At(kCentre, {}, {96, 96}), {}},
      {"Canvas/Controls/Crosshair", At(kCentre, {}, {44, 44}), {}},
      {"Canvas/Controls/CounterFrame", At(kTop, {0, -42}, {340, 56}), {kPanel, 10}},
      // Top centre: what to do and how far along it is.
      {"Canvas/Objectives", At(kTop, {0, -42}, {340, 56}), {}},
      // Mission 1 hides the controls and the counter's frame with them: its words bring their own plate.
      {"Canvas/Objectives/Mission1Objective", RectLayout::fill(), {kPanel, 10}},
      {"Canvas/Objectives/ObjectiveCaption", At({0, 0.5f}, {120, 0}, {220, 40}), {}},
      {"Canvas/Objectives/Destroyed", At({1, 0.5f}, {-80, 0}, {40, 40}), {}},
      {"Canvas/Objectives/Slash", At({1, 0.5f}, {-55, 0}, {16, 40}), {}},
      {"Canvas/Objectives/Total", At({1, 0.5f}, {-30, 0}, {40, 40}), {}},
      {"Canvas/Objectives/Countdown", At(kBottom, {0, -30}, {120, 36}), {}},
      {"Canvas/CoinBoard", At(kTopRight, {-150, -220}, {130, 34}), {kPanel, 17}},
      {"Canvas/CoinBoard/Icon", At({0, 0.5f}, {17, 0}, {20, 20}), Round(kAmber, 20)},
      {"Canvas/CoinBoard/Value", RectLayout::fill({8, 0}), {}},
      {"Canvas/GemsBoard", At(kTopRight, {-150, -256}, {130, 34}), {kPanel, 17}},
      {"Canvas/GemsBoard/Icon", At({0, 0.5f}, {17, 0}, {20, 20}), Round(kHealth, 20)},
      {"Canvas/GemsBoard/Value", RectLayout::fill({8, 0}), {}},
      {"Canvas/VictoryCaption", At(kTop, {0, -150}, {700, 70}), {}},
      {"Canvas/VictoryCaption/Text", RectLayout::fill(), {}},
      {"Canvas/ConnectionNotice", At(kCentre, {0, 200}, {460, 50}), {kPanel, 10}},
      {"Canvas/ConnectionNotice/Text", RectLayout::fill(), {}},
      {"Canvas/LoadingPanel", RectLayout::fill(), {Color{0.08f, 0.09f, 0.08f, 1.f}, 0, "Loading...", 36}},
      // A hit reddens the edges of the view for a moment (its bands are made below).
      {"Canvas/Panels", RectLayout::fill(), {}},
      {"Canvas/Panels/HitFlash", RectLayout::fill(), {}},
      // The speed gauge: the speed, and a bar of it against the top speed.
      {"Canvas/Controls/SpeedGauge/Back", RectLayout::fill(), {kPanel, 10}},
      {"Canvas/Controls/SpeedGauge/Fill", At(kBottom, {0, 6}, {160, 6}), {kReload, 3}},
      {"Canvas/Controls/SpeedGauge/Value", RectLayout::fill({8, 0}), {}},
  };
}

// Builds the sight from two thin bars crossing at the centre and a small dot over them.
void PlaceCrosshair(engine::World& world) {
  Object* cross = world.find_path("Canvas/Controls/Crosshair");
  // "Ring" is the last part made, so finding it means the bars are there too and a second run adds
  // nothing.
  if (!cross || cross->find("Ring")) return;
  // std::pair deduces const char* for both names despite their different lengths, so the two
  // elements have one type and the braced list can be looped over.
  for (const auto& [name, size] :
       {std::pair{"Horizontal", Vec2{28, 2}}, std::pair{"Vertical", Vec2{2, 28}}}) {
    Object& line = world.create(name, cross);
    line.add<engine::Layout>().rect = At(kCentre, {}, size);
    line.add<engine::Image>().color = {1, 1, 1, 0.8f};
  }
  Object& ring = world.create("Ring", cross);
  ring.add<engine::Layout>().rect = At(kCentre, {}, {8, 8});
  auto& dot = ring.add<engine::Image>();
  dot.color = {1.f, 0.3f, 0.2f, 0.9f};
  // Half of the 8-unit side, which makes the square a round dot.
  dot.corner_radius = 4;
}

// The hit flash as a vignette: on each edge a few translucent red bands of growing depth lie
// over one another, so the red is deepest at the edge and fades out toward the centre, which
// stays clear for aiming. Showing and hiding the flash object shows and hides them all.
void PlaceHitFlash(engine::World& world) {
  Object* flash = world.find_path("Canvas/Panels/HitFlash");
  // "Left1" is the first band made; its presence stands for the whole set. Renaming the edges or
  // the numbering breaks this check, and a second run would then double the bands and deepen the
  // red.
  if (!flash || flash->find("Left1")) return;
  // Bands reach 14, 28 and so on up to 168 units in. The outer 14 units lie under all 12 of an
  // edge's bands, while a point 100 units in lies under the five from 112 to 168.
  constexpr int kBands = 12;
  constexpr float kDepth = 14;  // canvas units each band reaches further in
  // The low alpha is meant to add up. Twelve layers of 0.06 cover about 1 - 0.94^12 = 0.52 at the
  // edge, and five layers about 0.27, so changing the alpha or the band count shifts the whole
  // fade.
  constexpr Color kRedBand{0.85f, 0.05f, 0.03f, 0.06f};
  struct Edge {
    const char* name;
    // The anchors stretch a band along its edge, and the pivot sits on that edge, so added depth
    // grows toward the centre and not off the screen.
    Vec2 anchor_min, anchor_max, pivot;
    bool across;  // the band's depth runs along x (left and right edges)
  };
  const Edge edges[] = {{"Left", {0, 0}, {0, 1}, {0, 0.5f}, true},
                        {"Right", {1, 0}, {1, 1}, {1, 0.5f}, true},
                        {"Bottom", {0, 0}, {1, 0}, {0.5f, 0}, false},
                        {"Top", {0, 1}, {1, 1}, {0.5f, 1}, false}};
  for (const Edge& e : edges)
    for (int i = 1; i <= kBands; ++i) {
      const float depth = kDepth * static_cast<float>(i);
      Object& band = world.create(std::string(e.name) + std::to_string(i), flash);
      // The size is zero along the edge because the anchors already give the length there; just
      // the depth across it is set. The third band on the left gets {42, 0}, the third at the
      // bottom {0, 42}.
      band.add<engine::Layout>().rect = {
          e.anchor_min, e.anchor_max, e.pivot, {}, e.across ? Vec2{depth, 0} : Vec2{0, depth}};
      band.add<engine::Image>().color = kRedBand;
    }
}

// The turret indicator's looks: a hull that stays nose up on the dial, and over it the
// turret and its barrel, which the dashboard turns with the turret.
void PlaceTurretIndicator(engine::World& world) {
  Object* dial = world.find_path("Canvas/Controls/Compass");
  Object* indicator = world.find_path("Canvas/Controls/Compass/TurretIndicator");
  // Both parents must exist before anything is made. "Hull" is the first part created and marks
  // the dial as done.
  if (!dial || !indicator || dial->find("Hull")) return;
  auto part = [&](const char* name, Object* parent, engine::RectLayout rect, Color color, float radius) {
    Object& o = world.create(name, parent);
    o.add<engine::Layout>().rect = rect;
    auto& image = o.add<engine::Image>();
    image.color = color;
    image.corner_radius = radius;
    return &o;
  };
  Object* hull = part("Hull", dial, At(kCentre, {}, {34, 50}), {0.62f, 0.66f, 0.58f, 0.9f}, 6);
  // A new child comes after the indicator in the dial's order and would cover it; taking over the
  // indicator's index puts the hull before it.
  hull->set_sibling_index(indicator->sibling_index());  // drawn under the turret
  // Centred 20 units up and 40 long, the barrel runs from the dial's centre to 40 units out,
  // inside the dial's radius of 48. Being a child of the indicator, it swings round the centre
  // when the indicator turns.
  part("Barrel", indicator, At(kCentre, {0, 20}, {6, 40}), kAmber, 3);
  part("Turret", indicator, At(kCentre, {}, {24, 24}), kAmber, 12);
}

// The parts the gauge, the boards and the minimap draw with, made once.
void MakeGaugeParts(engine::World& world) {
  // Finds the named child or creates it bare, and returns null when the parent itself is absent,
  // so a scene without the gauge or a board gets no stray parts.
  auto child = [&](const char* parent, const char* name) -> Object* {
    Object* p = world.find_path(parent);
    if (!p) return nullptr;
    if (Object* c = p->find(name)) return c;
    return &world.create(name, p);
  };
  child("Canvas/Controls/SpeedGauge", "Back");
  child("Canvas/Controls/SpeedGauge", "Fill");
  if (Object* value = child("Canvas/Controls/SpeedGauge", "Value")) {
    // The text must end up on the "Value" child found above, because its Text component is read
    // from that child without a check a few lines on.
    look::AddText(world, *value->parent(), "Value", RectLayout::fill(), {"0 km/h", look::kBody, look::kText});
    // The dashboard sits on the canvas object. Without one the gauge is still drawn, but nothing
    // is wired to update it.
    if (auto* dash =
            world.find_path("Canvas") ? world.find_path("Canvas")->get<HVY_UIDashboard>() : nullptr) {
      dash->speedText = engine::Ref<engine::Text>(*value->get<engine::Text>());
      if (Object* fill = world.find_path("Canvas/Controls/SpeedGauge/Fill")) {
        // The image is added here, ahead of the table pass, because the dashboard needs a
        // reference to it now; the table pass finds the same image and colours it.
        auto& image = fill->get<engine::Image>() ? *fill->get<engine::Image>() : fill->add<engine::Image>();
        dash->speedFill = engine::Ref<engine::Image>(image);
      }
    }
  }
  for (const char* board : {"Canvas/CoinBoard", "Canvas/GemsBoard"})
    if (Object* icon = child(board, "Icon")) look::BringToFront(*icon);
  // The minimap: the player's tank in the middle, the enemies round it.
  Object* map = world.find_path("Canvas/Minimap");
  Object* tank = world.find_path("PlayerTank");
  // The view on the map marks this block as done, and it also guards the player's marker, which is
  // added without a check of its own. The enemy groups must be filled before the first run:
  // targets that join later get no marker here.
  if (map && tank && !map->get<engine::MinimapView>()) {
    map->add<engine::MinimapView>().centre = engine::Ref<Object>(tank);
    auto& own = tank->add<engine::MinimapMarker>();
    own.icon = "player";
    own.color = kHealth;
    own.size = 1.4f;
    // Walks the groups of all levels, not just the current one, so each mission's targets have
    // their markers ready. A target that already has a marker keeps its icon and colour.
    if (Object* levels = world.find_path("Levels"))
      for (Object* level : levels->children())
        if (Object* group = level->find("EnemyGroup"))
          for (Object* target : group->children())
            if (!target->get<engine::MinimapMarker>()) {
              auto& m = target->add<engine::MinimapMarker>();
              m.icon = "enemy";
              m.color = look::kRed;
            }
  }
}

// A panel over the dimmed battlefield: a card in the middle with a title, what the panel
// holds drawn over the card (it keeps its place in the hierarchy).
Object* PanelCard(engine::World& world, const char* path, Vec2 size, const std::string& title, Color dim,
                  Color title_color = kAmber) {
  // Returns null when the panel isn't in the scene, and the callers then skip that panel's whole
  // block.
  Object* panel = world.find_path(path);
  if (!panel) return nullptr;
  look::Place(world, panel, RectLayout::fill(), {dim, 0, std::nullopt, true});
  Object& card = look::AddPlate(world, *panel, "Card", At(kCentre, {}, size), look::kCard, 18);
  card.get<engine::Layout>()->blocks_pointer = true;
  look::AddText(world, card, "Title", At(kTop, {0, -44}, {size.x - 40, 64}),
                {title, look::kTitle, title_color});
  // Everything else the panel holds draws over the card.
  std::vector<Object*> held;
  // The children are collected before any is moved, since BringToFront changes the order being
  // walked. Moving them one after another keeps their order among themselves.
  for (Object* c : panel->children())
    if (c != &card) held.push_back(c);
  for (Object* c : held) look::BringToFront(*c);
  return &card;
}

// Lays an object out against the card while it stays a child of the panel, so paths such as
// "PausePanel/RetryButton" still find it. A null card or object is ignored, which lets callers
// pass a find_path result straight in.
void PlaceOnCard(engine::World& world, Object* card, Object* o, const RectLayout& rect,
                 const look::Style& style) {
  if (!card || !o) return;
  look::Place(world, o, rect, style);
  // Needs the layout that look::Place has just set up, so the two calls can't be swapped.
  o->get<engine::Layout>()->follow = engine::Ref<Object>(card);
}

// Lays out the pause, victory, fail and rating panels, each block standing alone so that a scene
// may lack any of them.
void LayoutPanels(engine::World& world) {
  using look::Button;
  using look::MainButton;
  const std::string panels = "Canvas/Panels/";
  if (Object* card = PanelCard(world, "Canvas/Panels/PausePanel", {420, 360}, "PAUSED", kDim)) {
    const std::pair<const char*, bool> buttons[] = {
        {"ResumeButton", true}, {"RetryButton", false}, {"HomeButton", false}};
    // The buttons go to 40, -34 and -108: 60 high with a step of 74, which leaves 14 between them.
    float y = 40;
    for (const auto& [name, main] : buttons) {
      // Cuts the six letters of "Button" from the name, so "ResumeButton" gives "Resume" and then
      // "RESUME". A name added to the list must end in "Button" or its caption is cut wrongly.
      const std::string label = std::string(name).substr(0, std::string(name).size() - 6);
      std::string upper;
      // toupper is undefined for negative values, which a plain char may hold, hence the cast to
      // unsigned char first.
      for (char c : label) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      PlaceOnCard(world, card, world.find_path(panels + "PausePanel/" + name), At(kCentre, {0, y}, {300, 60}),
                  main ? MainButton(upper) : Button(upper));
      y -= 74;
    }
  }

  // Victory: the tally, line by line, each with its coin; the double-coins offer; the way on.
  if (Object* card = PanelCard(world, "Canvas/Panels/VictoryPanel", {640, 560}, "VICTORY", kDim)) {
    const std::string v = panels + "VictoryPanel/";
    const std::pair<const char*, const char*> rows[] = {{"RewardMission", "Mission reward"},
                                                        {"RewardUnits", "Destroyed units"},
                                                        {"RewardHealth", "Health bonus"},
                                                        {"RewardBonus", "Bonus"},
                                                        {"RewardTotal", "TOTAL"}};
    // The rows land at 164, 114, 64 and 14. The total would follow at -36 but drops 10 more to
    // -46, which makes room for its taller plate and sets it apart from the lines above.
    float y = 164;
    for (const auto& [row, caption] : rows) {
      // Compared as a std::string because == on two const char pointers would compare addresses,
      // not letters.
      const bool total = std::string(row) == "RewardTotal";
      if (total) y -= 10;
      Object* o = world.find_path(v + row);
      PlaceOnCard(world, card, o, At(kCentre, {0, y}, {520, total ? 52.f : 42.f}),
                  look::Plate(total ? Color{0.2f, 0.16f, 0.06f, 0.95f} : look::kPanel, 10));
      // PlaceOnCard accepts a missing row, but the lookups below use it directly. The height is
      // still stepped down afterwards, so an absent row leaves a gap and the others keep their
      // places.
      if (o) {
        look::AddText(world, *o, "Caption", RectLayout::at({0, 0.5f}, {16, 0}, {300, 36}, {0, 0.5f}),
                      {caption, total ? look::kHeading : look::kBody, total ? kAmber : look::kMuted, total},
                      engine::TextAlign::kLeft);
        // The value is held at -56 from the row's right side so that the coin at -30 has room
        // beside it.
        look::Place(world, o->find("Value"), RectLayout::at({1, 0.5f}, {-56, 0}, {160, 36}, {1, 0.5f}));
        look::Type(o->find("Value"), total ? look::kHeading : look::kBody, true, kWhite,
                   engine::TextAlign::kRight);
        look::Place(world, o->find("Coin"), At({1, 0.5f}, {-30, 0}, {24, 24}), look::Round(kAmber, 24));
      }
      y -= total ? 64 : 50;
    }
    // The offer itself gets a rect and no look; its child button fills it and carries the colour
    // and caption.
    PlaceOnCard(world, card, world.find_path(v + "DoubleCoinsOffer"), At(kCentre, {0, -118}, {300, 56}), {});
    look::Place(world, v + "DoubleCoinsOffer/Button", RectLayout::fill(),
                MainButton("DOUBLE COINS", look::kBody));
    const std::pair<const char*, const char*> buttons[] = {
        {"HangerButton", "HANGAR"}, {"HomeButton", "HOME"}, {"RetryButton", "RETRY"}, {"NextButton", "NEXT"}};
    // Four buttons 136 wide with a step of 148 stand at -222, -74, 74 and 222, evenly about the
    // card's middle with 12 between them. Adding a fifth means choosing a new start and step to
    // stay within the 640-wide card.
    float x = -222;
    for (const auto& [name, label] : buttons) {
      PlaceOnCard(
          world, card, world.find_path(v + name), At(kBottom, {x, 52}, {136, 60}),
          std::string(name) == "NextButton" ? MainButton(label, look::kBody) : Button(label, look::kBody));
      x += 148;
    }
    if (Object* hint = world.find_path(v + "NextMissionHint")) {
      // Shares the x of -222 with HangerButton, so the hint stands right above the button it
      // refers to.
      PlaceOnCard(world, card, hint, At(kBottom, {-222, 118}, {300, 44}),
                  look::Plate({0.05f, 0.06f, 0.05f, 0.92f}, 12));
      look::AddText(world, *hint, "Text", RectLayout::fill({8, 0}),
                    {"Spend your coins on upgrades", look::kSmall, kWhite});
    }
  }

  if (Object* card = PanelCard(world, "Canvas/Panels/FailPanel", {420, 300}, "MISSION FAILED",
                               Color{0.25f, 0.02f, 0.02f, 0.6f}, Color{1.f, 0.45f, 0.35f, 1})) {
    PlaceOnCard(world, card, world.find_path(panels + "FailPanel/RetryButton"),
                At(kCentre, {0, 10}, {300, 60}), MainButton("RETRY"));
    PlaceOnCard(world, card, world.find_path(panels + "FailPanel/HomeButton"),
                At(kCentre, {0, -64}, {300, 60}), Button("HOME"));
  }

  // After the last mission: five stars, then a follow-up by the rating given.
  if (Object* card = PanelCard(world, "Canvas/Panels/RateDialog", {640, 360}, "RATE TANK BATTLE", kDim)) {
    for (int n = 1; n <= 5; ++n) {
      const std::string star = panels + "RateDialog/Star" + std::to_string(n);
      // Star 3 is the middle one: n - 3 puts the five at -184, -92, 0, 92 and 184, which leaves 12
      // between stars 80 wide.
      PlaceOnCard(world, card, world.find_path(star),
                  At(kCentre, {static_cast<float>(n - 3) * 92.f, 30}, {80, 80}), {});
      look::Place(world, star + "/Button", RectLayout::fill(),
                  look::Round({1, 1, 1, 0.06f}, 80, "\u2605", look::kDisplay));
      // Mutes the button's own star so that the amber one in "Filled" stands out against it.
      look::Type(world.find_path(star + "/Button/Label"), look::kDisplay, true, look::kMuted);
      if (Object* filled = world.find_path(star + "/Filled")) {
        // Both stars have the same size and place, so the filled one must lie in front to hide the
        // muted one when shown.
        look::BringToFront(*filled);
        look::Place(world, filled, RectLayout::fill());
        look::AddText(world, *filled, "Star", RectLayout::fill(), {"\u2605", look::kDisplay, kAmber});
      }
    }
  }
  const std::tuple<const char*, const char*, const char*, const char*> follow[] = {
      {"RateLow", "NoThanksButton", "Thanks! We will keep improving", "NO THANKS"},
      {"RateHigh", "RateLinkButton", "Glad you like it: rate us in the store", "RATE NOW"}};
  for (const auto& [name, button, message, label] : follow) {
    // Placed against the screen's middle, not the card. It spans -285 to -155 while the dialog's
    // card reaches down to -180, so the two overlap by 25 units, and the layer set below decides
    // which is on top.
    Object* o = look::Place(world, panels + name, At(kCentre, {0, -220}, {640, 130}),
                            {look::kCard, 18, std::nullopt, true});
    if (!o) continue;
    o->get<engine::Layout>()->layer = 1;  // over the dialog it follows up
    look::AddText(world, *o, "Message", At(kTop, {0, -30}, {600, 36}), {message, look::kBody, kWhite, false});
    look::Place(world, o->find(button), At(kBottom, {0, 40}, {260, 56}),
                std::string(button) == "RateLinkButton" ? MainButton(label) : Button(label));
  }
}

// The guided steps' hints of the early missions, under the objective; a tip while the
// mission loads.
void LayoutGuidance(engine::World& world) {
  if (Object* tips = look::Place(world, "Canvas/LoadingTips", RectLayout::fill())) {
    look::AddText(world, *tips, "Tip", At(kCentre, {0, -60}, {900, 40}),
                  {"Tip: drag the right half of the screen to turn the turret, then FIRE", look::kBody,
                   look::kMuted, false});
    // Restyles the caption that the table pass creates on the loading panel, so this has to come
    // after that pass.
    look::Type(world.find_path("Canvas/LoadingPanel/Label"), look::kTitle, true, kAmber);
  }
  if (Object* steps = world.find_path("GuidedSteps")) {
    // The steps live outside the canvas object. The root and each step fill the whole area so that
    // a hint's offset of -118 is measured from the top of the screen, below the objective plate
    // that sits at -42.
    look::Place(world, steps, RectLayout::fill());
    for (Object* step : steps->children()) {
      look::Place(world, step, RectLayout::fill());
      if (Object* hint = step->find("Hint")) {
        look::Place(world, hint, At(kTop, {0, -118}, {640, 48}),
                    look::Plate({0.05f, 0.06f, 0.05f, 0.85f}, 12));
        look::Type(hint, look::kBody, true);
      }
    }
    look::FillUnplaced(*steps);
  }
  // Comes after the table and the panels, when those objects already have their rects. The
  // crosshair, hit flash and turret parts are made later and bring rects of their own.
  if (Object* canvas = world.find_path("Canvas")) look::FillUnplaced(*canvas);
}

}  // namespace

// Runs the passes in the order they depend on each other; a new step that creates objects listed
// in the table belongs before the table loop.
void AuthorHudLayout(engine::World& world) {
  world.build([&] {
    MakeGaugeParts(world);
    for (const Placement& p : Placements()) Place(world, p);
    LayoutPanels(world);
    LayoutGuidance(world);
    PlaceCrosshair(world);
    PlaceHitFlash(world);
    PlaceTurretIndicator(world);
    // The objective counter reads large.
    for (const char* path : {"Canvas/Objectives/Destroyed", "Canvas/Objectives/Slash",
                             "Canvas/Objectives/Total", "Canvas/Objectives/Countdown"})
      if (Object* o = world.find_path(path))
        if (auto* t = o->get<engine::Text>()) {
          // Changes a text that is already there and adds none, so a counter part without a Text
          // component is passed over.
          t->font_size = look::kHeading;
          t->bold = true;
        }
    for (const char* path :
         {"Canvas/Controls/ReloadIndicator/AmmoName", "Canvas/Controls/ReloadIndicator/AmmoCount"})
      if (Object* o = world.find_path(path))
        if (auto* t = o->get<engine::Text>()) t->font_size = look::kSmall;
    if (Object* o = world.find_path("Canvas/VictoryCaption/Text"))
      if (auto* t = o->get<engine::Text>()) {
        t->font_size = look::kDisplay;
        t->bold = true;
        t->color = kAmber;
      }
  });
}
