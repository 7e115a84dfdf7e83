#include "content/TutorialAuthoring.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "content/LayoutKit.h"
#include "content/MissionLayout.h"
#include "content/MissionTerrain.h"
#include "enemies/LevelStarter.h"
#include "enemies/LevelStarterArg.h"
#include "mission/GameManager.h"
#include "mission/LevelsFunctions.h"
#include "mission/MissionLists.h"
#include "platform/animation.h"
#include "platform/object.h"
#include "platform/object_list.h"
#include "platform/physics/collider.h"
#include "platform/render.h"
#include "platform/widgets.h"
#include "platform/world.h"
#include "tank/HighlightEnemy.h"
#include "tutorial/TextWriting.h"
#include "tutorial/TutorialManager.h"

namespace {

using engine::Color;
using engine::Object;
using engine::RectLayout;
using engine::Ref;
using engine::Vec2;
using engine::Vec3;
using engine::World;

// --- The lessons -------------------------------------------------------------------------
// Where each lesson's arrows, markers, finish and practice targets stand is the mission's
// layout (assets/missions); the radio lines that go with them are here.

struct ArrowSpot {
  int position;  // WayArrow
  Vec3 at;
  float heading;  // degrees about the vertical: where the arrow points
};

struct MarkerSpot {
  int position;  // SmokeMarker
  Vec3 at;
};

// A radio line typed out at the bottom of the screen; hidden again at hide_at (0: it
// stays until the mission ends).
struct RadioLine {
  const char* words;
  float show_at;  // seconds after the mission scene loads
  float hide_at;
};

struct Lesson {
  int mission;
  RadioLine radio;
};

// Mission 1 drives straight ahead from its start point to the flag; mission 2 drives to
// its firing point, fights two tanks from there and drives on to a third; mission 3 meets
// an outpost beyond its smoke and four tanks behind it.
constexpr std::array<Lesson, 3> kLessons = {{
    {1, {"Follow the arrows to the flag", 5.3f, 0.f}},
    {2, {"Follow the arrows into the red smoke", 10.3f, 20.f}},
    {3, {"Drive into the smoke, then destroy every tank", 10.5f, 26.f}},
}};

// The zone each smoke marker stands in.
constexpr std::array<const char*, SmokeMarker::Count> kMarkerTags = {"check1", "check2", "check3", "check4"};

// --- The hint sets over the controls (canvas units, 1280 x 720) -------------------------

// A hint set's words in the hint panel, the arrow shown on the control and the hand that
// works it. The joystick's centre rests at (200, 200); the aiming area is the right half.
struct HintSetLook {
  const char* words;
  const char* arrow;
  Vec2 arrow_anchor, arrow_at;
  const char* hand;
  Vec2 hand_anchor, hand_at;
};

constexpr Vec2 kBottomLeft{0, 0}, kBottomRight{1, 0}, kTop{0.5f, 1}, kBottom{0.5f, 0};

const std::array<HintSetLook, HintSet::Count> kHintSets = {{
    {"Push the joystick up to drive forward",
     "\u25B2",
     kBottomLeft,
     {200, 350},
     "\u261D",
     kBottomLeft,
     {218, 165}},
    {"Push the joystick right to turn right",
     "\u25B6",
     kBottomLeft,
     {350, 200},
     "\u261E",
     kBottomLeft,
     {125, 200}},
    {"Push the joystick left to turn left",
     "\u25C0",
     kBottomLeft,
     {50, 200},
     "\u261C",
     kBottomLeft,
     {275, 200}},
    {"Pull the joystick down to back up",
     "\u25BC",
     kBottomLeft,
     {200, 50},
     "\u261F",
     kBottomLeft,
     {200, 250}},
    {"Your tank holds here: swipe the right half of the screen to aim",
     "\u25C0 \u25B6",
     kBottomRight,
     {-320, 420},
     "\u261D",
     kBottomRight,
     {-320, 330}},
}};

// Under the swipe hint's words: a control that lets the held tank go before the gun reset
// does, for a player who would rather drive on than aim.
constexpr const char* kDriveOnWords = "DRIVE ON";
constexpr Vec2 kDriveOnSize{200, 52};
constexpr float kDriveOnGap = 10;  // between the hint's panel and the control

// Mission 2's guided steps: the words each step brings, a hand that points at the
// control to use, and the controls it brings back.
struct StepLook {
  const char* words;
  const char* hand;  // none: no hand
  Vec2 hand_at;      // from the bottom right corner
  std::vector<int> controls;
};

const std::array<StepLook, GuidedStep::Count>& Steps() {
  static const std::array<StepLook, GuidedStep::Count> steps = {{
      {"Turn the turret until the enemy tank sits in the crosshair", nullptr, {}, {}},
      {"Enemy in your sights: press FIRE", "\u261E", {-255, 130}, {}},
      {"Keep firing until both tanks are destroyed", nullptr, {}, {}},
      {"One tank left: press RST to turn the turret back to the front",
       "\u261F",
       {-270, 218},
       {Control::GunResetButton}},
      {"Your tank can move again: drive into the red smoke to find the last tank",
       nullptr,
       {},
       {Control::Joystick}},
      {"Gun sight: drag to aim, press ZOOM again to look around", nullptr, {}, {}},
  }};
  return steps;
}
constexpr float kStepDelay = 0.5f;  // a step's words come a moment after what opened it

// Mission 3: what the supply drops bring and what the aim's hold says.
constexpr const char* kPickupWords = "An airstrike was dropped: drive over the orange crate to collect it";
constexpr const char* kHoldWords =
    "While an enemy is in your sights your tank holds still: look away to drive";
constexpr const char* kRepairWords =
    "A repair kit is coming down by parachute: collect it, then press + to repair";
constexpr const char* kCallAirstrikeWords = "Last tank: aim at it and press AIR to call in your airstrike";
constexpr Vec2 kAirstrikeHandAt{-170, 300};  // beside the airstrike button
// Where the supply hints wait, out of sight under the ground, until a drop moves them.
constexpr Vec3 kHintsRest{0.f, -60.f, 0.f};

// --- Looks ----------------------------------------------------------------------------------

constexpr Color kPanel = look::kPanel;
constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kAmber = look::kAmber;
constexpr Color kHand{1.f, 0.96f, 0.88f, 1};
constexpr Color kArrowPaint{1.f, 0.78f, 0.18f, 1};
constexpr Color kMarkerRed{0.9f, 0.2f, 0.12f, 1};
constexpr Color kPickupOrange{0.98f, 0.5f, 0.12f, 1};
constexpr Color kRepairGreen{0.3f, 0.85f, 0.35f, 1};

constexpr Vec2 kHintSize{820, 60};
// Clear of the objective counter and the coin and gem boards above.
constexpr float kHintBelowTop = 212;
constexpr float kSecondLineBelowTop = 276;
constexpr float kHintFont = 22;
constexpr float kArrowFont = 64;
constexpr float kHandFont = 76;
constexpr Vec2 kRadioSize{640, 44};
constexpr float kRadioTextInset = 64;  // the speaker's label sits left of the words
constexpr float kRadioAboveBottom = 130;
constexpr double kRadioSlideIn = 0.4;  // the line starts typing once its panel has slid in

constexpr float kArrowHover = 4.5f;
constexpr float kArrowTilt = -55.f;  // degrees of pitch: the tip up
constexpr Vec3 kZoneBox{14.f, 8.f, 14.f};
constexpr Vec3 kFinishBox{18.f, 8.f, 18.f};

// --- Helpers ------------------------------------------------------------------------------

Object& Make(World& world, std::string name, Object* parent, bool active = true) {
  Object& o = world.create(std::move(name), parent);
  o.set_active(active);
  return o;
}

Object* Level(GameManager& gm, int mission) { return engine::lists::at(gm.levels, mission); }

Object* Target(GameManager& gm, int mission, int number) {
  Object* group = engine::lists::at(gm.Enemies, mission - 1);
  return group && number >= 1 ? group->child(static_cast<size_t>(number - 1)) : nullptr;
}

// A widget on the canvas at `at` from `anchor`, hidden until a step shows it.
Object& Widget(World& world, const std::string& name, Object& parent, Vec2 anchor, Vec2 at, Vec2 size) {
  Object& o = Make(world, name, &parent, false);
  o.add<engine::Layout>().rect = RectLayout::at(anchor, at, size);
  return o;
}

engine::Text& Words(Object& o, const std::string& words, float size, Color color) {
  auto& text = o.add<engine::Text>();
  text.text = words;
  text.font_size = size;
  text.color = color;
  text.bold = true;
  return text;
}

// A line of words on its own dark panel, under the objective counter.
Object& Caption(World& world, const std::string& name, Object& parent, const std::string& words,
                float below_top) {
  Object& o = Widget(world, name, parent, kTop, {0, -below_top}, kHintSize);
  auto& panel = o.add<engine::Image>();
  panel.color = kPanel;
  panel.corner_radius = 12;
  Words(o, words, kHintFont, kWhite);
  return o;
}

Object& Glyph(World& world, const std::string& name, Object& parent, const char* glyph, Vec2 anchor, Vec2 at,
              float size, Color color) {
  // As wide as its characters (UTF-8 lead bytes), a glyph and a half each.
  float characters = 0;
  for (const char* c = glyph; *c; ++c)
    characters += (static_cast<unsigned char>(*c) & 0xC0) != 0x80 ? 1.f : 0.f;
  Object& o = Widget(world, name, parent, anchor, at, {size * 1.5f * characters, size * 1.3f});
  Words(o, glyph, size, color);
  return o;
}

std::shared_ptr<engine::Material> Glowing(const std::string& name, Color c) {
  auto m = engine::make_material(name);
  m->color = c;
  m->emission_color = {c.r * 0.6f, c.g * 0.6f, c.b * 0.6f, 1};
  m->enable_keyword("_EMISSION");
  return m;
}

// A shape of the mesh library, stretched to `size` (its models are one metre across).
Object& Shape(World& world, const std::string& name, Object& parent, const char* mesh, Vec3 at, Vec3 size,
              const std::shared_ptr<engine::Material>& paint, Vec3 euler = {}) {
  Object& o = Make(world, name, &parent);
  o.set_local_position(at);
  o.set_local_euler(euler);
  o.set_local_scale(size);
  o.add<engine::Renderer>().set_material(paint);
  auto mesh_asset = std::make_shared<engine::Mesh>();
  mesh_asset->name = mesh;
  o.add<engine::MeshFilter>().mesh = mesh_asset;
  return o;
}

// --- The pieces on the ground ----------------------------------------------------------

// An arrow hovering over the way, its tip raised so that it reads from behind the tank.
Object& WayArrowLook(World& world, Object& parent, const ArrowSpot& spot,
                     const std::shared_ptr<engine::Material>& paint) {
  Object& arrow = Make(world, "WayArrow" + std::to_string(spot.position), &parent);
  arrow.set_position(spot.at + Vec3{0.f, kArrowHover, 0.f});
  arrow.set_euler({kArrowTilt, spot.heading, 0.f});
  Shape(world, "Shaft", arrow, "box", {0.f, 0.f, -1.8f}, {1.6f, 0.3f, 4.4f}, paint);
  Shape(world, "Head", arrow, "cone", {0.f, 0.f, 1.6f}, {4.2f, 2.8f, 0.3f}, paint, {90.f, 0.f, 0.f});
  return arrow;
}

// Smoke on the ground at a zone: a red flare on a pole over a red ring, the zone's trigger
// volume around it. The marker comes with its collider off; the tutorial switches it on.
Object& SmokeMarkerLook(World& world, Object& parent, const MarkerSpot& spot,
                        const std::shared_ptr<engine::Material>& paint) {
  Object& marker = Make(world, "SmokeMarker" + std::to_string(spot.position), &parent, false);
  marker.set_position(spot.at);
  marker.set_tag(kMarkerTags[static_cast<size_t>(spot.position)]);
  auto& zone = marker.add<engine::Collider>().set_box(kZoneBox, {0.f, kZoneBox.y * 0.5f, 0.f}).set_trigger();
  zone.set_enabled(false);
  Object& smoke = Make(world, "Smoke", &marker);
  smoke.set_local_position({0.f, 1.f, 0.f});
  smoke.add<engine::ParticleSystem>();
  Shape(world, "Ring", marker, "cylinder", {0.f, 0.04f, 0.f}, {kZoneBox.x, 0.06f, kZoneBox.z}, paint);
  Shape(world, "Flare", marker, "cylinder", {0.f, 1.2f, 0.f}, {0.5f, 2.4f, 0.5f}, paint);
  return marker;
}

// Mission 1's finish: a flag in the middle of the zone that wins the mission.
Object& FinishLook(World& world, Object& parent, Vec3 at, const std::shared_ptr<engine::Material>& paint) {
  Object& finish = Make(world, "FinishZone", &parent);
  finish.set_position(at);
  finish.set_tag("check1");
  finish.add<engine::Collider>().set_box(kFinishBox, {0.f, kFinishBox.y * 0.5f, 0.f}).set_trigger();
  Shape(world, "Flag", finish, "flag", {}, {2.f, 2.f, 2.f}, paint);
  return finish;
}

// --- The HUD ----------------------------------------------------------------------------

struct HintSetObjects {
  Ref<Object> panel;
  std::array<Ref<Object>, HintSet::Count> text, arrow, hand;
  // Every object of hint set `set`, the panel first.
  std::vector<Ref<Object>> of(int set) const {
    const auto k = static_cast<size_t>(set);
    return {panel, text[k], arrow[k], hand[k]};
  }
};

// The swipe hint's release: it lets the held tank go, gives the joystick back and puts the
// hint away, since its words no longer hold.
void AuthorDriveOn(World& world, GameManager& gm, Object& hint_text, const std::vector<Ref<Object>>& hint) {
  auto* aim = gm.HvyCamera ? gm.HvyCamera->get<HighlightEnemy>() : nullptr;
  if (!aim) return;
  Object& drive_on = Make(world, "DriveOn", &hint_text);
  look::Place(world, &drive_on,
              RectLayout::at(kBottom, {0, -kDriveOnGap - kDriveOnSize.y * 0.5f}, kDriveOnSize),
              look::MainButton(kDriveOnWords, look::kBody));
  std::vector<Ref<Object>> away = hint;
  away.emplace_back(drive_on);
  Ref<Object> joystick;
  if (Object* stick = engine::lists::at(gm.ObjsTo_DeActive, Control::Joystick))
    joystick = Ref<Object>(*stick);
  drive_on.add<engine::Button>().bind("HighlightEnemy.ConditionDisable", "",
                                      [self = Ref<HighlightEnemy>(*aim), joystick, away] {
                                        if (HighlightEnemy* h = self.get()) h->ConditionDisable();
                                        if (Object* stick = joystick.get()) stick->set_active(true);
                                        for (const auto& o : away)
                                          if (Object* obj = o.get()) obj->set_active(false);
                                      });
}

HintSetObjects AuthorHintSets(World& world, GameManager& gm, Object& hud, TutorialManager& tutorial) {
  HintSetObjects out;
  Object& panel = Widget(world, "HintPanel", hud, kTop, {0, -kHintBelowTop}, kHintSize);
  auto& back = panel.add<engine::Image>();
  back.color = kPanel;
  back.corner_radius = 12;
  out.panel = Ref<Object>(panel);
  tutorial.TutorialInformation = out.panel;
  for (int set = 0; set < HintSet::Count; ++set) {
    const HintSetLook& look = kHintSets[static_cast<size_t>(set)];
    const std::string n = std::to_string(set);
    const auto k = static_cast<size_t>(set);
    Object& text = Widget(world, "HintText" + n, hud, kTop, {0, -kHintBelowTop}, kHintSize);
    Words(text, look.words, kHintFont, kWhite);
    out.text[k] = Ref<Object>(text);
    out.arrow[k] = Ref<Object>(
        Glyph(world, "HintArrow" + n, hud, look.arrow, look.arrow_anchor, look.arrow_at, kArrowFont, kAmber));
    out.hand[k] = Ref<Object>(
        Glyph(world, "HintHand" + n, hud, look.hand, look.hand_anchor, look.hand_at, kHandFont, kHand));
    if (set == HintSet::Swipe) AuthorDriveOn(world, gm, text, out.of(HintSet::Swipe));
    tutorial.textDetail.push_back(out.text[k]);
    tutorial.ArrowsForJoySktick.push_back(out.arrow[k]);
    tutorial.Hands.push_back(out.hand[k]);
  }
  return out;
}

// Mission 2's guided steps: each opens its words (and hand, and the controls it needs)
// and puts every other step's away, with the swipe hint that came before them.
void AuthorGuidedSteps(World& world, GameManager& gm, Object& hud, LevelsFunctions& holder,
                       const HintSetObjects& hints, const std::vector<Ref<Object>>& step_extras) {
  Object& words_parent = Make(world, "Steps", &hud);
  words_parent.add<engine::Layout>().rect = RectLayout::fill();
  std::vector<std::vector<Ref<Object>>> shown(GuidedStep::Count);
  for (int n = 0; n < GuidedStep::Count; ++n) {
    const StepLook& look = Steps()[static_cast<size_t>(n)];
    auto& own = shown[static_cast<size_t>(n)];
    Object& caption = Caption(world, "StepHint" + std::to_string(n), words_parent, look.words, kHintBelowTop);
    auto& pop = caption.add<engine::Tween>();
    pop.id = "pop";
    pop.duration = 0.3;
    pop.auto_play = false;
    own.emplace_back(caption);
    if (look.hand)
      own.emplace_back(Glyph(world, "StepHand" + std::to_string(n), words_parent, look.hand, kBottomRight,
                             look.hand_at, kHandFont, kHand));
  }
  for (int n = 0; n < GuidedStep::Count; ++n) {
    Object& step = *holder.levelFunc[static_cast<size_t>(n)];
    auto& starter = step.add<LevelStarterArg>();
    starter.timer = kStepDelay;
    starter.activator = shown[static_cast<size_t>(n)];
    for (int control : Steps()[static_cast<size_t>(n)].controls)
      if (Object* c = engine::lists::at(gm.ObjsTo_DeActive, control)) starter.activator.emplace_back(*c);
    if (n == GuidedStep::GunReset)
      starter.activator.insert(starter.activator.end(), step_extras.begin(), step_extras.end());
    for (int other = 0; other < GuidedStep::Count; ++other)
      if (other != n)
        for (const auto& o : shown[static_cast<size_t>(other)]) starter.deactivator.push_back(o);
    for (const auto& o : hints.of(HintSet::Swipe)) starter.deactivator.push_back(o);
  }
}

// A 3D pointer over a supply drop: an arrow head pointing down at it, high enough to see
// over the crate.
Object& DropPointer(World& world, const std::string& name, Object& hint, Color color) {
  Object& pointer = Make(world, name, &hint, false);
  auto paint = Glowing(name, color);
  Shape(world, "Head", pointer, "cone", {0.f, 4.2f, 0.f}, {1.6f, 2.f, 1.6f}, paint, {180.f, 0.f, 0.f});
  Shape(world, "Stem", pointer, "cylinder", {0.f, 6.6f, 0.f}, {0.5f, 2.8f, 0.5f}, paint);
  return pointer;
}

// A drop's words belong to the screen, not to the crate: they sit in a holder on the HUD
// that shows while the drop's hint object (which travels with the crate) is up.
class DropWords : public engine::Behaviour<DropWords> {
 public:
  std::vector<std::pair<Ref<Object>, Ref<Object>>> shown_with;  // the hint object, its words

  void on_frame() override {
    for (const auto& [hint, words] : shown_with)
      if (Object* w = words.get()) {
        const Object* h = hint.get();
        const bool up = h && h->active_in_hierarchy();
        if (w->active_self() != up) w->set_active(up);
      }
  }
};

// Mission 3: the hints the supply drops carry at positions 0 and 1 of the guided steps,
// and what the aim's hold switches once one enemy is left. They stay off in the other
// missions: only mission 3's opening switches them on, to show with their steps.
std::vector<Ref<Object>> AuthorSupplyHints(World& world, GameManager& gm, Object& hud,
                                           LevelsFunctions& holder) {
  Object& air = *holder.levelFunc[SupplyHint::GroundAirstrike];
  Object& kit = *holder.levelFunc[SupplyHint::SkyRepair];
  auto& drop_words = hud.add<DropWords>();
  auto words_of = [&](Object& hint, const std::string& name) -> Object& {
    Object& words = Make(world, name, &hud, false);
    words.add<engine::Layout>().rect = RectLayout::fill();
    drop_words.shown_with.emplace_back(Ref<Object>(hint), Ref<Object>(words));
    return words;
  };
  Object& air_words = words_of(air, "AirstrikeDropWords");
  Object& kit_words = words_of(kit, "RepairDropWords");
  Object& pickup_pointer = DropPointer(world, "PickupPointer", air, kPickupOrange);
  Object& pickup_caption = Caption(world, "PickupCaption", air_words, kPickupWords, kHintBelowTop);
  Object& hold_caption = Caption(world, "HoldCaption", air_words, kHoldWords, kSecondLineBelowTop);
  Object& repair_pointer = DropPointer(world, "RepairPointer", kit, kRepairGreen);
  Object& repair_caption = Caption(world, "RepairCaption", kit_words, kRepairWords, kHintBelowTop);

  // The last enemy's hint: its words and a hand beside the airstrike button, together.
  Object& call = Make(world, "CallAirstrike", &hud, false);
  call.add<engine::Layout>().rect = RectLayout::fill();
  Caption(world, "Words", call, kCallAirstrikeWords, kSecondLineBelowTop).set_active(true);
  Glyph(world, "Hand", call, "\u261E", kBottomRight, kAirstrikeHandAt, kHandFont, kHand).set_active(true);

  if (gm.HvyCamera)
    if (auto* aim = gm.HvyCamera->get<HighlightEnemy>()) {
      auto& list = aim->deactive_activator_deactivater;
      list.assign(AimHold::Count, Ref<Object>());
      list[AimHold::CallAirstrike] = Ref<Object>(call);
      list[AimHold::PickupCaption] = Ref<Object>(pickup_caption);
      list[AimHold::PickupPointer] = Ref<Object>(pickup_pointer);
      list[AimHold::HoldCaption] = Ref<Object>(hold_caption);
    }
  return {Ref<Object>(pickup_pointer), Ref<Object>(pickup_caption), Ref<Object>(hold_caption),
          Ref<Object>(repair_pointer), Ref<Object>(repair_caption)};
}

// A radio line at the bottom of the screen: it slides in when the mission's timer shows
// it, and the end of the slide starts its typing.
Object& AuthorRadio(World& world, Object& hud, Object& level, int mission, const RadioLine& line) {
  Object& radio =
      Widget(world, "Radio" + std::to_string(mission), hud, kBottom, {0, kRadioAboveBottom}, kRadioSize);
  auto& panel = radio.add<engine::Image>();
  panel.color = kPanel;
  panel.corner_radius = 10;
  Object& speaker = Make(world, "Speaker", &radio, false);
  speaker.add<engine::Layout>().rect =
      RectLayout::at({0, 0.5f}, {kRadioTextInset * 0.5f, 0}, {kRadioTextInset, 30});
  Words(speaker, "HQ", look::kSmall, kAmber);
  Object& words = Make(world, "Line", &radio);
  words.add<engine::Layout>().rect = {
      {0, 0}, {1, 1}, {0.5f, 0.5f}, {kRadioTextInset * 0.5f - 8, 0}, {-kRadioTextInset - 16, 0}};
  auto& text = Words(words, line.words, look::kBody, kWhite);
  text.bold = false;
  text.alignment = engine::TextAlign::kLeft;
  auto& typing = words.add<TextWriting>();
  typing.WrittenText = Ref<Object>(speaker);
  auto& slide = words.add<engine::Tween>();
  slide.id = "slide";
  slide.duration = kRadioSlideIn;
  slide.on_complete = [writer = Ref<TextWriting>(typing)] {
    if (TextWriting* w = writer.get()) w->startwrtiting();
  };

  auto& timer = Make(world, "RadioTimer", &level).add<LevelStarter>();
  timer.timeOfStartdelay = line.show_at;
  timer.activatorDelayed = {Ref<Object>(radio)};
  if (line.hide_at > 0) {
    auto& off = Make(world, "RadioOff", &level).add<LevelStarter>();
    off.timeOfStartdelay = line.hide_at;
    off.deactivatorDelayed = {Ref<Object>(radio)};
  }
  return radio;
}

// A practice target stays hidden until its zone reveals it.
void ListPracticeTargets(GameManager& gm, int mission, TutorialManager& tutorial) {
  const std::vector<EnemyPlacement>& enemies = MissionLayoutFor(mission).enemies;
  for (size_t n = 0; n < enemies.size(); ++n) {
    Object* target = Target(gm, mission, static_cast<int>(n + 1));
    if (!target || !enemies[n].practice) continue;
    target->set_active(false);
    auto& list = tutorial.DummyTAnkForTutorial;
    const auto at = static_cast<size_t>(*enemies[n].practice);
    if (list.size() <= at) list.resize(at + 1);
    list[at] = Ref<Object>(*target);
  }
}

}  // namespace

void AuthorTutorial(World& world, GameManager& gm) {
  world.build([&] {
    Object* tank = gm.Hvy_Tank.get();
    Object* hud = world.find_path("Canvas/TutorialHints");
    if (!tank || !hud || tank->get<TutorialManager>()) return;
    // Under the panels, so that pause and the mission's end cover the lessons.
    if (Object* panels = world.find_path("Canvas/Panels")) hud->set_sibling_index(panels->sibling_index());
    if (!hud->get<engine::Layout>()) hud->add<engine::Layout>().rect = RectLayout::fill();

    auto& tutorial = tank->add<TutorialManager>();
    const HintSetObjects hints = AuthorHintSets(world, gm, *hud, tutorial);
    tutorial.SmokeCollectablesForJoyStick.resize(SmokeMarker::Count);
    tutorial.ArrowsDestination.resize(WayArrow::Count);
    tutorial.DummyTAnkForTutorial.resize(PracticeTarget::Count);

    auto arrow_paint = Glowing("WayArrow", kArrowPaint);
    auto marker_paint = Glowing("SmokeMarker", kMarkerRed);
    for (const Lesson& lesson : kLessons) {
      Object* level = Level(gm, lesson.mission);
      if (!level) continue;
      Object& ground = Make(world, "Tutorial", level);
      const MissionTerrain& terrain = MissionTerrain::For(lesson.mission);
      if (const std::optional<LessonMarks>& marks = MissionLayoutFor(lesson.mission).lesson) {
        for (const LessonSpot& spot : marks->arrows)
          tutorial.ArrowsDestination[static_cast<size_t>(spot.position)] = Ref<Object>(WayArrowLook(
              world, ground, {spot.position, terrain.on_ground(spot.at), spot.heading}, arrow_paint));
        for (const LessonSpot& spot : marks->markers)
          tutorial.SmokeCollectablesForJoyStick[static_cast<size_t>(spot.position)] = Ref<Object>(
              SmokeMarkerLook(world, ground, {spot.position, terrain.on_ground(spot.at)}, marker_paint));
        if (marks->finish) FinishLook(world, ground, terrain.on_ground(*marks->finish), marker_paint);
      }
      ListPracticeTargets(gm, lesson.mission, tutorial);
      AuthorRadio(world, *hud, ground, lesson.mission, lesson.radio);
    }
    // The way to mission 2's last target is open once its smoke shows, collider and all.
    Object* last_smoke = tutorial.SmokeCollectablesForJoyStick[SmokeMarker::LastTarget].get();
    if (last_smoke) last_smoke->get<engine::Collider>()->set_enabled(true);

    // Mission 1 opens with its driving hint and the smoke at the flag (its collider stays
    // off: the flag's own zone ends the mission).
    if (Object* level = Level(gm, 1)) {
      auto& opening = Make(world, "TutorialOpening", level->find("Tutorial")).add<LevelStarter>();
      opening.activator = hints.of(HintSet::Drive);
      opening.activator.push_back(tutorial.SmokeCollectablesForJoyStick[SmokeMarker::Finish]);
    }

    // The guided steps; mission 3's supply hints ride on its first two.
    Object& steps = Make(world, "GuidedSteps", nullptr);
    auto& holder = steps.add<LevelsFunctions>();
    for (int n = 0; n < GuidedStep::Count; ++n) {
      Object& step = Make(world, "Step" + std::to_string(n), &steps, false);
      step.set_position(kHintsRest);
      holder.levelFunc.emplace_back(step);
    }
    gm.OnVictoryTutObjs.emplace_back(steps);
    const std::vector<Ref<Object>> supply_hints = AuthorSupplyHints(world, gm, *hud, holder);
    if (Object* level = Level(gm, 3)) {
      auto& opening = Make(world, "SupplyHints", level->find("Tutorial")).add<LevelStarter>();
      opening.activator = supply_hints;
    }
    std::vector<Ref<Object>> step_extras;
    if (last_smoke) step_extras.emplace_back(*last_smoke);
    AuthorGuidedSteps(world, gm, *hud, holder, hints, step_extras);

    // The aiming area and its crosshair come with the mission controls: mission 2 shows
    // them at its firing point, where the swipe hint asks for them.
    if (Object* controls = engine::lists::at(gm.ObjsTo_DeActive, Control::MissionControls)) {
      auto& with = Make(world, "AimingWithControls", controls).add<LevelStarter>();
      for (int c : {Control::TurretControl, Control::Crosshair})
        if (Object* o = engine::lists::at(gm.ObjsTo_DeActive, c)) with.activator.emplace_back(*o);
    }
  });
}
