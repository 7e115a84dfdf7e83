#include "content/HudLayout.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/widgets.h"
#include "platform/world.h"

namespace {

using engine::Color;
using engine::Object;
using engine::RectLayout;
using engine::Vec2;

// Anchors of the canvas and of a parent.
constexpr Vec2 kBottomLeft{0, 0}, kBottomRight{1, 0}, kTopLeft{0, 1}, kTopRight{1, 1};
constexpr Vec2 kTop{0.5f, 1}, kBottom{0.5f, 0}, kCentre{0.5f, 0.5f};

constexpr Color kPanel{0.06f, 0.07f, 0.06f, 0.55f};
constexpr Color kDim{0.f, 0.f, 0.f, 0.6f};
constexpr Color kAmber{1.f, 0.69f, 0.16f, 1.f};
constexpr Color kHealth{0.36f, 0.80f, 0.33f, 1.f};
constexpr Color kReload{1.f, 0.78f, 0.30f, 1.f};
constexpr Color kRepair{0.25f, 0.68f, 0.32f, 1.f};
constexpr Color kAirstrike{0.95f, 0.48f, 0.12f, 1.f};
constexpr Color kControl{0.16f, 0.18f, 0.16f, 0.75f};
constexpr Color kButton{0.22f, 0.25f, 0.22f, 0.92f};
constexpr Color kWhite{1, 1, 1, 1};

struct Look {
  std::optional<Color> image;  // none: the object draws nothing of its own
  float radius = 0;
  const char* label = nullptr;  // a caption in a child "Label"
  float label_size = 18;
};

struct Placement {
  const char* path;
  RectLayout rect;
  Look look;
};

RectLayout At(Vec2 anchor, Vec2 position, Vec2 size) { return RectLayout::at(anchor, position, size); }

void Place(engine::World& world, const Placement& p) {
  Object* o = world.find_path(p.path);
  if (!o) return;
  auto* layout = o->get<engine::Layout>();
  if (!layout) layout = &o->add<engine::Layout>();
  layout->rect = p.rect;
  if (p.look.image) {
    auto* image = o->get<engine::Image>();
    if (!image) image = &o->add<engine::Image>();
    image->color = *p.look.image;
    image->corner_radius = p.look.radius;
  }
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
  return {c, diameter * 0.5f, label, size};
}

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
      {"Canvas/Controls/PauseButton/Button", RectLayout::fill(), Round(kButton, 64, "II", 22)},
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
       Round(kAirstrike, 84, "AIR", 15)},
      {"Canvas/Controls/AirstrikeControl/AirstrikeButton/Count", At(kTopRight, {-6, -6}, {30, 24}),
       Round({0.1f, 0.1f, 0.1f, 0.9f}, 24)},
      {"Canvas/Controls/RepairControl", At(kBottomRight, {-80, 400}, {84, 84}), {}},
      {"Canvas/Controls/RepairControl/RepairButton", RectLayout::fill(), Round(kRepair, 84, "+", 36)},
      {"Canvas/Controls/RepairControl/RepairButton/Count", At(kTopRight, {-6, -6}, {30, 24}),
       Round({0.1f, 0.1f, 0.1f, 0.9f}, 24)},
      // Camera and turret reset small, near the fire button.
      {"Canvas/Controls/CameraButton", At(kBottomRight, {-270, 60}, {64, 64}), Round(kButton, 64, "CAM", 14)},
      {"Canvas/Controls/ZoomButton", At(kBottomRight, {-350, 60}, {64, 64}), Round(kButton, 64, "ZOOM", 13)},
      {"Canvas/Controls/GunResetButton", At(kBottomRight, {-270, 140}, {64, 64}),
       Round(kButton, 64, "RST", 14)},
      {"Canvas/Controls/EngineButton", At(kBottomRight, {-270, 220}, {64, 64}),
       Round(kButton, 64, "ENG", 14)},
      {"Canvas/Controls/SpeedGauge", At(kBottom, {0, 36}, {180, 36}), {}},
      {"Canvas/Controls/Crosshair", At(kCentre, {}, {44, 44}), {}},
      {"Canvas/Controls/CounterFrame", At(kTop, {0, -42}, {340, 56}), {kPanel, 10}},
      // Top centre: what to do and how far along it is.
      {"Canvas/Objectives", At(kTop, {0, -42}, {340, 56}), {}},
      {"Canvas/Objectives/Mission1Objective", RectLayout::fill({12, 0}), {}},
      {"Canvas/Objectives/ObjectiveCaption", At({0, 0.5f}, {120, 0}, {220, 40}), {}},
      {"Canvas/Objectives/Destroyed", At({1, 0.5f}, {-80, 0}, {40, 40}), {}},
      {"Canvas/Objectives/Slash", At({1, 0.5f}, {-55, 0}, {16, 40}), {}},
      {"Canvas/Objectives/Total", At({1, 0.5f}, {-30, 0}, {40, 40}), {}},
      {"Canvas/Objectives/Countdown", At(kBottom, {0, -30}, {120, 36}), {}},
      {"Canvas/CoinBoard", At(kTopRight, {-300, -115}, {120, 34}), {kPanel, 8}},
      {"Canvas/CoinBoard/Value", RectLayout::fill(), {}},
      {"Canvas/GemsBoard", At(kTopRight, {-300, -155}, {120, 34}), {kPanel, 8}},
      {"Canvas/GemsBoard/Value", RectLayout::fill(), {}},
      {"Canvas/VictoryCaption", At(kTop, {0, -150}, {700, 70}), {}},
      {"Canvas/VictoryCaption/Text", RectLayout::fill(), {}},
      {"Canvas/ConnectionNotice", At(kCentre, {0, 200}, {460, 50}), {kPanel, 10}},
      {"Canvas/ConnectionNotice/Text", RectLayout::fill(), {}},
      {"Canvas/LoadingPanel", RectLayout::fill(), {Color{0.08f, 0.09f, 0.08f, 1.f}, 0, "Loading...", 36}},
      // The panels dim the battlefield behind them.
      {"Canvas/Panels", RectLayout::fill(), {}},
      {"Canvas/Panels/PausePanel", RectLayout::fill(), {kDim}},
      {"Canvas/Panels/PausePanel/ResumeButton", At(kCentre, {0, 70}, {280, 60}), {kAmber, 12, "RESUME", 22}},
      {"Canvas/Panels/PausePanel/RetryButton", At(kCentre, {0, 0}, {280, 60}), {kButton, 12, "RETRY", 22}},
      {"Canvas/Panels/PausePanel/HomeButton", At(kCentre, {0, -70}, {280, 60}), {kButton, 12, "HOME", 22}},
      {"Canvas/Panels/VictoryPanel", RectLayout::fill(), {kDim}},
      {"Canvas/Panels/VictoryPanel/RewardMission", At(kCentre, {0, 150}, {360, 40}), {kPanel, 8}},
      {"Canvas/Panels/VictoryPanel/RewardUnits", At(kCentre, {0, 105}, {360, 40}), {kPanel, 8}},
      {"Canvas/Panels/VictoryPanel/RewardHealth", At(kCentre, {0, 60}, {360, 40}), {kPanel, 8}},
      {"Canvas/Panels/VictoryPanel/RewardBonus", At(kCentre, {0, 15}, {360, 40}), {kPanel, 8}},
      {"Canvas/Panels/VictoryPanel/RewardTotal", At(kCentre, {0, -35}, {360, 48}), {kPanel, 8}},
      {"Canvas/Panels/VictoryPanel/DoubleCoinsOffer", At(kCentre, {0, -95}, {300, 52}), {}},
      {"Canvas/Panels/VictoryPanel/DoubleCoinsOffer/Button",
       RectLayout::fill(),
       {kAmber, 12, "DOUBLE COINS", 20}},
      {"Canvas/Panels/VictoryPanel/NextButton", At(kBottom, {255, 70}, {160, 56}), {kAmber, 12, "NEXT", 22}},
      {"Canvas/Panels/VictoryPanel/RetryButton",
       At(kBottom, {85, 70}, {160, 56}),
       {kButton, 12, "RETRY", 22}},
      {"Canvas/Panels/VictoryPanel/HomeButton", At(kBottom, {-85, 70}, {160, 56}), {kButton, 12, "HOME", 22}},
      {"Canvas/Panels/VictoryPanel/HangerButton",
       At(kBottom, {-255, 70}, {160, 56}),
       {kButton, 12, "HANGAR", 22}},
      {"Canvas/Panels/FailPanel", RectLayout::fill(), {Color{0.25f, 0.02f, 0.02f, 0.55f}}},
      // A hit reddens the whole view for a moment.
      {"Canvas/Panels/HitFlash", RectLayout::fill(), {Color{0.85f, 0.05f, 0.03f, 0.28f}}},
      {"Canvas/Panels/FailPanel/RetryButton", At(kCentre, {0, 0}, {280, 60}), {kAmber, 12, "RETRY", 22}},
      {"Canvas/Panels/FailPanel/HomeButton", At(kCentre, {0, -70}, {280, 60}), {kButton, 12, "HOME", 22}},
  };
}

// A tally row: its caption on the left, the value and the coin on the right.
void PlaceTallyRow(engine::World& world, const std::string& row) {
  Place(world, {(row + "/Value").c_str(), At({1, 0.5f}, {-90, 0}, {120, 36}), {}});
  Place(world, {(row + "/Coin").c_str(), At({1, 0.5f}, {-22, 0}, {24, 24}), Round(kAmber, 24)});
}

void PlaceCrosshair(engine::World& world) {
  Object* cross = world.find_path("Canvas/Controls/Crosshair");
  if (!cross || cross->find("Ring")) return;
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
  dot.corner_radius = 4;
}

}  // namespace

void AuthorHudLayout(engine::World& world) {
  world.build([&] {
    for (const Placement& p : Placements()) Place(world, p);
    for (const char* row : {"RewardMission", "RewardUnits", "RewardHealth", "RewardBonus", "RewardTotal"})
      PlaceTallyRow(world, std::string("Canvas/Panels/VictoryPanel/") + row);
    PlaceCrosshair(world);
    // The objective counter reads large.
    for (const char* path : {"Canvas/Objectives/Destroyed", "Canvas/Objectives/Slash",
                             "Canvas/Objectives/Total", "Canvas/Objectives/Countdown"})
      if (Object* o = world.find_path(path))
        if (auto* t = o->get<engine::Text>()) {
          t->font_size = 24;
          t->bold = true;
        }
    for (const char* path :
         {"Canvas/Controls/ReloadIndicator/AmmoName", "Canvas/Controls/ReloadIndicator/AmmoCount"})
      if (Object* o = world.find_path(path))
        if (auto* t = o->get<engine::Text>()) t->font_size = 14;
    if (Object* o = world.find_path("Canvas/VictoryCaption/Text"))
      if (auto* t = o->get<engine::Text>()) {
        t->font_size = 56;
        t->bold = true;
        t->color = kAmber;
      }
  });
}
