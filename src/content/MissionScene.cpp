/*
 * Builds the scene shared by the fifteen missions in code: audio, environments, one level root per
 * mission, the player's tank, intros, the victory view and the HUD. BuildLevelsScene makes a
 * GameManager first, and the builders then hang objects under their parents and record references
 * to them in the manager's lists, mostly at positions named by enums. Those lists are the shared
 * state, so a position or an order of filling changed here changes what the mission logic picks
 * up. Much of what is made starts inactive and waits to be switched on. The Author functions run
 * last, on top of the finished skeleton, and RegisterMissionScene hands the builder to the world.
 */
#include "content/MissionScene.h"

#include "content/BattlefieldAuthoring.h"
#include "content/ControlsAuthoring.h"
#include "content/EnemyAuthoring.h"
#include "content/GunAuthoring.h"
#include "content/HudLayout.h"
#include "content/IntroAuthoring.h"
#include "content/LooksAuthoring.h"
#include "content/MissionLayout.h"
#include "content/MissionTerrain.h"
#include "content/SceneryAuthoring.h"
#include "content/SupplyAuthoring.h"
#include "content/SupportAuthoring.h"
#include "content/TankAuthoring.h"
#include "content/TerrainAuthoring.h"
#include "content/TutorialAuthoring.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "audio/BGMusicScript.h"
#include "audio/SoundMenager.h"
#include "enemies/LevelStarter.h"
#include "mission/Coin_board.h"
#include "mission/Complete.h"
#include "mission/GameManager.h"
#include "mission/Gems_Board.h"
#include "mission/MissionLists.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/object.h"
#include "platform/physics/collider.h"
#include "platform/render.h"
#include "platform/widgets.h"
#include "platform/world.h"
#include "tank/HVY_TankController.h"
#include "tank/HVY_TankGunController.h"
#include "tank/HighlightEnemy.h"

namespace {

using engine::Object;
using engine::Ref;
using engine::Vec2;
using engine::World;

constexpr int kMissions = kMissionCount;

// The totals the objective counter shows (position M - 2 belongs to mission M; mission 8
// shows position 1): each equals the number of targets in the mission's layout.
constexpr float kStartLift = 0.6f;   // the tank settles onto its tracks from here
constexpr float kZoneHeight = 10.f;  // zones reach well over a tank
constexpr float kBaseHeight = 30.f;

// The heading that faces along a direction on the ground.
float Heading(Vec2 towards) { return std::atan2(towards.x, towards.y) * 180.f / 3.14159265f; }

// Fourteen entries cover missions 2 to 15, so mission 1 has none. Mission 2 reads position 0,
// which is 3, and mission 15 reads position 13, which is 12. Inserting an entry shifts the total
// of every mission after it.
const std::vector<int> kTargetTotals = {3, 5, 6, 7, 4, 9, 8, 10, 6, 8, 9, 9, 10, 12};

// The in-mission controls by their place in the list; pause and victory hide them all.
constexpr std::array<const char*, Control::Count> kControlNames = [] {
  // The braces set each name to null before the assignments. A control added to the enum without a
  // name here therefore stays null, and the static_assert below stops the build instead of letting
  // a null name reach BuildHud. Assigning by position also makes the order of these lines
  // irrelevant.
  std::array<const char*, Control::Count> names{};
  names[Control::HealthBar] = "HealthBar";
  names[Control::GunHealthBar] = "GunHealthBar";
  names[Control::ReloadIndicator] = "ReloadIndicator";
  names[Control::Joystick] = "Joystick";
  names[Control::AirstrikeControl] = "AirstrikeControl";
  names[Control::ZoomButton] = "ZoomButton";
  names[Control::GunResetButton] = "GunResetButton";
  names[Control::PauseButton] = "PauseButton";
  names[Control::SpeedGauge] = "SpeedGauge";
  names[Control::Crosshair] = "Crosshair";
  names[Control::GunCrosshair] = "GunCrosshair";
  names[Control::Compass] = "Compass";
  names[Control::FireButton] = "FireButton";
  names[Control::GunReloadIndicator] = "GunReloadIndicator";
  names[Control::TurretControl] = "TurretControl";
  names[Control::EngineButton] = "EngineButton";
  names[Control::CameraButton] = "CameraButton";
  names[Control::MissionControls] = "MissionControls";
  names[Control::Radar] = "Radar";
  names[Control::HintArrow] = "HintArrow";
  names[Control::CounterFrame] = "CounterFrame";
  names[Control::RepairControl] = "RepairControl";
  return names;
}();
static_assert(std::ranges::none_of(kControlNames, [](const char* name) { return name == nullptr; }),
              "every control position has its object");

// Tank numbers whose looks own a mesh pair, in list order (tank 2 keeps the authored one).
constexpr std::array<int, 7> kMeshPairTanks = {1, 3, 4, 5, 6, 7, 8};

// The effects of the scene, by the manager's source they fill.
struct SoundEntry {
  // A pointer to member, so one loop in BuildAudio can fill a different field of the manager for
  // each entry.
  SoundMenager::Source SoundMenager::*member;
  const char* name;
  double seconds;
};
// The size is written out, so it has to grow with the list. If it were larger than the number of
// entries, the extra ones would hold null pointers, and BuildAudio would use them as they are.
// Each name serves both as the object's name and as the clip's.
const std::array<SoundEntry, 18> kSounds = {{
    {&SoundMenager::main1, "main1", 2.0},
    {&SoundMenager::buttonclick, "buttonclick", 0.2},
    {&SoundMenager::tankupgrade, "tankupgrade", 1.0},
    {&SoundMenager::getPos, "getPos", 2.5},
    {&SoundMenager::v_planes, "v_planes", 4.0},
    {&SoundMenager::v_pannels, "v_pannels", 1.5},
    {&SoundMenager::coin, "coin", 0.5},
    {&SoundMenager::fail, "fail", 2.0},
    {&SoundMenager::zoom, "zoom", 0.3},
    {&SoundMenager::resetturret, "resetturret", 0.8},
    {&SoundMenager::missileattack, "missileattack", 2.5},
    {&SoundMenager::targethit, "targethit", 0.8},
    {&SoundMenager::enemytankfire, "enemytankfire", 1.0},
    {&SoundMenager::orderrecieved, "orderrecieved", 2.0},
    {&SoundMenager::inforcementarrived, "inforcementarrived", 2.5},
    {&SoundMenager::gogogo, "gogogo", 1.2},
    {&SoundMenager::visualontarget, "visualontarget", 1.5},
    {&SoundMenager::demoaircraft, "demoaircraft", 3.0},
}};

// A null parent makes a root object. The object is created first and switched off afterwards, and
// callers add components after that, so an inactive object receives its components while it is
// off.
Object& Make(World& world, std::string name, Object* parent, bool active = true) {
  Object& o = world.create(std::move(name), parent);
  o.set_active(active);
  return o;
}

// Puts an authored entry at its named position of a list, growing the list to reach it.
template <class T>
T& Place(std::vector<Ref<T>>& list, int position, T& entry) {
  // Positions come from enums and must not be negative: the cast would turn -1 into an enormous
  // index, and the resize would fail.
  const auto at = static_cast<size_t>(position);
  // Growth leaves empty references in the gaps. Placing at position 2 of an empty list makes it
  // three long with 0 and 1 empty, so entries can be placed in any order, but a position nobody
  // fills stays empty. Placing twice at one position keeps the later entry.
  if (list.size() <= at) list.resize(at + 1);
  list[at] = Ref<T>(entry);
  return entry;
}

// The flag switches the text component, not its object. A line made with false sits on an active
// object, so showing it means enabling the component; activating the object changes nothing.
engine::Text& MakeText(World& world, std::string name, Object& parent, std::string text, bool enabled) {
  auto& t = Make(world, std::move(name), &parent).add<engine::Text>();
  t.text = std::move(text);
  t.set_enabled(enabled);
  return t;
}

engine::Renderer& MakeRenderer(Object& o, std::shared_ptr<engine::Material> material) {
  auto& r = o.add<engine::Renderer>();
  r.set_material(std::move(material));
  return r;
}

std::shared_ptr<engine::Mesh> MakeMesh(std::string name) {
  auto m = std::make_shared<engine::Mesh>();
  m->name = std::move(name);
  return m;
}

void BuildAudio(World& world) {
  Object& music = Make(world, "BackgroundMusic", nullptr);
  music.set_tag("music");
  // First, so that a copy brought by a reload is removed before its source can play.
  music.add<BGMusicScript>();
  auto& source = music.add<engine::AudioSource>();
  source.clip = engine::make_clip("bg_music", 120.0);
  source.loop = true;
  source.set_volume(0.5f);

  Object& sounds = Make(world, "Sounds", nullptr);
  auto& manager = sounds.add<SoundMenager>();
  // Each effect gets a child object with a source of its own, so effects can overlap without
  // cutting each other off.
  for (const SoundEntry& s : kSounds) {
    auto& src = Make(world, s.name, &sounds).add<engine::AudioSource>();
    src.clip = engine::make_clip(s.name, s.seconds);
    // Without this the effects would be set to start together as the scene wakes. The music source
    // above keeps its default because it is meant to start by itself.
    src.play_on_awake = false;
    // Writes through the entry's member pointer: for the first entry this line is the same as
    // setting manager.main1.
    manager.*(s.member) = Ref<engine::AudioSource>(src);
  }
}

void BuildScenery(World& world, GameManager& gm) {
  Object& sun = Make(world, "Directional Light", nullptr);
  auto& light = sun.add<engine::Light>();
  light.type = engine::LightType::kDirectional;
  light.intensity = 1.f;
  sun.set_euler({50.f, -30.f, 0.f});
  gm.directional_intensity = Ref<engine::Light>(light);

  // One environment per scenery mode, each with the sky and track marks of that mode.
  Object& envs = Make(world, "Environments", nullptr);
  // The three name tables are read by the mode's number, so their order must follow the
  // Environment enum. A new mode needs a name in each of them, or the loop below reads past their
  // ends.
  const char* env_names[] = {"Environment_Day", "Environment_Fog", "Environment_Desert"};
  const char* sky_names[] = {"Sky_Day", "Sky_Fog", "Sky_Desert"};
  const char* skid_names[] = {"Skid_Day", "Skid_Fog", "Skid_Desert"};
  // Day alone starts active. Environments are placed by number while skies and track marks are
  // appended, so the three lists agree as long as both appended lists start empty and Day is 0.
  // BuildLevelsScene relies on this when it takes the sky at Environment::Day.
  for (int mode = Environment::Day; mode < Environment::Count; ++mode) {
    Object& env = Make(world, env_names[mode], &envs, mode == Environment::Day);
    MakeRenderer(Make(world, "Ground", &env),
                 engine::make_material(std::string(env_names[mode]) + "_Ground"));
    Place(gm.Environments, mode, env);
    gm.Skyboxes.push_back(engine::make_material(sky_names[mode]));
    gm.skidMat.push_back(engine::make_material(skid_names[mode]));
  }

  // The pieces are appended in number order, which makes a piece's position in ObjsToActive its
  // Scenery value, provided nothing was added to the list before.
  Object& scenery = Make(world, "Scenery", nullptr);
  for (int i = 0; i < Scenery::Count; ++i)
    gm.ObjsToActive.emplace_back(Make(world, "Scenery" + std::to_string(i), &scenery, false));
}

// An authored animation that stays off until the scene's logic switches it on.
void AddDormantAnimation(Object& o, const char* clip, double seconds) {
  auto& anim = o.add<engine::Animation>();
  anim.add_clip(clip, seconds);
  // The component is what gets switched off here. The castle flags that use this are also inactive
  // as objects, so playing one takes two steps: activate the object and enable its animation.
  anim.set_enabled(false);
}

// Mission 7's castle: the enemy flag comes down and the player's goes up, watched by a
// camera of its own.
void BuildCastleFlags(World& world, Object& level, Complete& objective) {
  // Three flag objects share the work: the standing enemy flag is the visible one at the start, a
  // separate copy carries the lowering clip, and the player's flag carries the raising clip. The
  // first two go into flagPirated by position, the third into flagvictory.
  Object& castle = Make(world, "Castle", &level);
  Object& camera = Make(world, "FlagCamera", &castle, false);
  camera.add<engine::Camera>();
  objective.CameraForFlagAnimation = Ref<Object>(camera);
  Place(objective.flagPirated, CastleFlag::Enemy, Make(world, "EnemyFlag", &castle));
  Object& lowering = Make(world, "EnemyFlagLowering", &castle, false);
  AddDormantAnimation(lowering, "lower", 4.0);
  Place(objective.flagPirated, CastleFlag::Lowering, lowering);
  Object& raising = Make(world, "PlayerFlag", &castle, false);
  AddDormantAnimation(raising, "raise", 4.0);
  objective.flagvictory = Ref<Object>(raising);
}

// Mission 10's completion zone: it appears when two targets are left, and rolling into
// it wins the mission.
void BuildCompletionZone(World& world, GameManager& gm, Object& level, const MissionLayout& layout,
                         const MissionTerrain& terrain) {
  // Reads the optional without a check, so the caller must have made sure that the layout has a
  // completion zone, as BuildLevels does.
  const Area& area = *layout.completion_zone;
  Object& zone = Make(world, "CompletionZone", &level, false);
  zone.set_position(terrain.on_ground(area.at));
  // The box is centred half its height above the object, which stands on the ground: with a height
  // of 10 the centre is at 5 and the box spans 0 to 10 metres. As a trigger it reports the tank
  // instead of stopping it.
  zone.add<engine::Collider>()
      .set_box({area.size.x, kZoneHeight, area.size.y}, {0.f, kZoneHeight * 0.5f, 0.f})
      .set_trigger();
  // The tag matches the one BuildTank gives the player's tank; change one and the other has to
  // follow.
  auto& finish = zone.add<LevelStarter>();
  finish.colliderTag = "Player";
  finish.islast = true;
  // The manager has a single slot for this, so if two layouts had a completion zone, the one of
  // the later mission would be kept.
  gm.CompletionBox = Ref<Object>(zone);
}

void BuildLevels(World& world, GameManager& gm) {
  Object& levels = Make(world, "Levels", nullptr);
  Object& starts = Make(world, "StartPoints", nullptr);
  // Position 0 is a root no mission uses.
  gm.levels.emplace_back(Make(world, "Level0", &levels, false));
  // Because of the filler root, mission M's level is at position M of gm.levels. Enemies and
  // levelpos get no filler, so this loop leaves mission M at position M - 1 in those two: mission
  // 7 is levels[7], but Enemies[6] and levelpos[6].
  for (int m = 1; m <= kMissions; ++m) {
    // The layout is read from its file on the first build and reused when the scene is built
    // again. A broken file throws from here, so one bad mission stops the whole scene from being
    // built, not just its own level.
    const MissionLayout& layout = MissionLayoutFor(m);
    const MissionTerrain& terrain = MissionTerrain::For(m);
    // Levels start inactive, so a target that is active in its own right still stays out of play
    // until its mission's level is switched on.
    Object& level = Make(world, "Level" + std::to_string(m), &levels, false);
    gm.levels.emplace_back(level);
    Make(world, "Terrain", &level);

    Object& group = Make(world, "EnemyGroup", &level);
    Complete& objective = group.add<Complete>();
    objective.Manager = Ref<Object>(gm.object());
    for (size_t t = 0; t < layout.enemies.size(); ++t) {
      const EnemyPlacement& placed = layout.enemies[t];
      // Defenders and waves start inactive whatever mission they are in. Targets of the line start
      // active, and anything that hides them for a zone or an ambush has to do so later.
      const bool waits = placed.role != EnemyRole::Line;
      // Names count from 1 to match the numbers in the layout's wake lists: the enemy at index 0
      // is Target1. Inactive targets are children too, so a target's place in the group follows
      // the layout's order.
      Object& target = Make(world, "Target" + std::to_string(t + 1), &group, !waits);
      target.set_position(terrain.on_ground(placed.at));
      const Vec2 to_start = layout.start - placed.at;
      // The test asks whether a heading was given, not whether it is zero, so an authored 0 is
      // kept. Otherwise the direction to the start decides: for an enemy at [0, 100] and a start
      // at [0, 0] it is (0, -100), which gives 180 degrees, facing -z.
      target.set_euler({0.f, placed.heading ? *placed.heading : Heading(to_start), 0.f});
      Object& body = Make(world, "Body", &target);
      MakeRenderer(body, engine::make_material("EnemyBody"));
      // These lists hold references to the same targets that hang under the group, in layout
      // order. Reordering the enemies in the data file therefore also reorders the defenders and
      // the waves.
      if (placed.role == EnemyRole::Defender) objective.insideCastleEnemy.emplace_back(target);
      if (placed.role == EnemyRole::Wave) objective.EnemyIndex.emplace_back(target);
    }
    // Rolling into the enemy base starts the reinforcement clock.
    if (layout.base) {
      const Area& base = *layout.base;
      const float y = terrain.height_at(base.at.x, base.at.y);
      // The collider sits on the group, beside Complete, and the group is never moved off the
      // origin here, so the box's centre has to carry the base's position. The centre lies at
      // ground height, so the 30 metres reach 15 above and 15 below, which leaves room for uneven
      // ground.
      group.add<engine::Collider>()
          .set_box({base.size.x, kBaseHeight, base.size.y}, {base.at.x, y, base.at.y})
          .set_trigger();
    }
    gm.Enemies.emplace_back(group);
    if (layout.castle) BuildCastleFlags(world, level, objective);
    if (layout.completion_zone) BuildCompletionZone(world, gm, level, layout, terrain);
    // One value serves the scene: a later mission with a countdown would replace an earlier one's.
    // It has to be set before BuildHud, which prints it into the countdown text.
    if (layout.countdown) gm.TimeLeft = *layout.countdown;
    AuthorMissionGround(world, level, layout, terrain);

    Object& start = Make(world, "Start" + std::to_string(m), &starts);
    // Lifted by kStartLift, so that the tank drops 0.6 metres onto the ground instead of starting
    // partly inside it.
    start.set_position(terrain.on_ground(layout.start, kStartLift));
    gm.levelpos.emplace_back(start);
  }
}

void BuildTank(World& world, GameManager& gm) {
  Object& tank = Make(world, "PlayerTank", nullptr);
  tank.set_tag("Player");
  // The heading that missions without one of their own keep.
  tank.set_euler({0.f, 45.f, 0.f});
  tank.add<HVY_TankController>();
  tank.add<HVY_TankGunController>();
  gm.Hvy_Tank = Ref<Object>(tank);

  // One material object is handed to both hull and turret, and another to tracks and wheels, so a
  // change made to the material itself shows on all the parts that share it.
  auto body_mat = engine::make_material("Tank2_Body");
  auto track_mat = engine::make_material("Tank2_Track");
  Object& hull = Place(gm.OriginalMeshes, TankPart::Hull, Make(world, "Hull", &tank));
  MakeRenderer(hull, body_mat);
  // Hull and turret get a mesh filter because they are the parts with a mesh pair per tank; tracks
  // and wheels have none here.
  hull.add<engine::MeshFilter>().mesh = MakeMesh("Tank2_Hull");
  Object& turret = Place(gm.OriginalMeshes, TankPart::Turret, Make(world, "Turret", &tank));
  MakeRenderer(turret, body_mat);
  turret.add<engine::MeshFilter>().mesh = MakeMesh("Tank2_Turret");
  MakeRenderer(Place(gm.OriginalMeshes, TankPart::TrackLeft, Make(world, "TrackLeft", &tank)), track_mat);
  MakeRenderer(Place(gm.OriginalMeshes, TankPart::TrackRight, Make(world, "TrackRight", &tank)), track_mat);

  Object& wheels = Make(world, "Wheels", &tank);
  for (int i = 0; i < 8; ++i) {
    Object& wheel = Make(world, "Wheel" + std::to_string(i), &wheels);
    MakeRenderer(wheel, track_mat);
    gm.AllTyresMeshes.emplace_back(wheel);
  }

  Object& flags = Make(world, "Flags", &tank);
  for (int i = 0; i < 3; ++i) gm.flags.emplace_back(Make(world, "Flag" + std::to_string(i), &flags, false));

  Object& fire = Make(world, "FireOnTank", &tank, false);
  fire.add<engine::ParticleSystem>();
  gm.fireOnTank = Ref<Object>(fire);

  Object& skids = Make(world, "SkidMarks", &tank);
  auto skid_default = engine::make_material("Skid_Authored");
  MakeRenderer(Place(gm.skidMarks, SkidMark::Left, Make(world, "SkidMarkLeft", &skids)), skid_default);
  MakeRenderer(Place(gm.skidMarks, SkidMark::Right, Make(world, "SkidMarkRight", &skids)), skid_default);

  for (int i = 0; i < 10; ++i) gm.TankMats.push_back(engine::make_material("TankMat" + std::to_string(i)));
  // Meshes go in as hull then turret, so the tank at index i of kMeshPairTanks has its hull at 2i
  // and its turret at 2i + 1. Tank 3 is at index 1 and owns 2 and 3; tank 8 is at index 6 and owns
  // 12 and 13. Adding a tank in the middle moves the pairs behind it.
  for (int tank_no : kMeshPairTanks) {
    gm.MeshesToBeChanged.push_back(MakeMesh("Tank" + std::to_string(tank_no) + "_Hull"));
    gm.MeshesToBeChanged.push_back(MakeMesh("Tank" + std::to_string(tank_no) + "_Turret"));
  }

  // The shake plays on the pivot and the camera hangs below it, so the shake adds to the camera's
  // own placement instead of overwriting it.
  Object& pivot = Make(world, "CameraPivot", nullptr);
  auto& shake = pivot.add<engine::Animation>();
  shake.add_clip("shakeCam", 0.3);
  shake.play_automatically = false;
  gm.pivot_CamShake = Ref<Object>(pivot);
  Object& cam = Make(world, "HvyCamera", &pivot);
  cam.set_tag("MainCamera");
  cam.add<engine::Camera>();
  cam.add<HighlightEnemy>();
  gm.HvyCamera = Ref<Object>(cam);
}

void BuildIntros(World& world, GameManager& gm) {
  Object& intro = Make(world, "Intros", nullptr);
  Place(gm.demoPlanes, DemoPlane::First, Make(world, "DemoPlane1", &intro, false));
  Place(gm.demoPlanes, DemoPlane::Second, Make(world, "DemoPlane2", &intro, false));

  Object& l8 = Make(world, "Level8Intro", &intro);
  // The order counts: the camera object must come first, because the line after the loop gives the
  // camera component to the front of the list.
  for (const char* name : {"IntroCamera8", "ConvoyArrival", "Flyover8"}) {
    Object& o = Make(world, name, &l8, false);
    gm.objs_L8_animation.emplace_back(o);
  }
  gm.objs_L8_animation.front()->add<engine::Camera>();

  Object& l12 = Make(world, "Level12Intro", &intro);
  Place(gm.objs_L12_animation, Level12Intro::Camera, Make(world, "IntroCamera12", &l12, false))
      .add<engine::Camera>();
  Place(gm.objs_L12_animation, Level12Intro::Bombers, Make(world, "Bombers", &l12, false));
  Place(gm.objs_L12_animation, Level12Intro::BaseSmoke, Make(world, "BaseSmoke", &l12, false));
  Place(gm.objs_L12_animation, Level12Intro::Reinforcements, Make(world, "Reinforcements", &l12, false));
  Place(gm.objs_L12_animation, Level12Intro::Wreckage, Make(world, "Wreckage", &l12, false));
}

// A button that hands its command to the mission controller's dispatcher.
engine::Button& MakeCommandButton(World& world, std::string name, Object& parent, GameManager& gm,
                                  const std::string& command) {
  auto& button = Make(world, std::move(name), &parent).add<engine::Button>();
  // The lambda holds a Ref and its own copy of the command, since both parameters are references
  // that end with this call while the button lives on. If the manager is gone when the button is
  // pressed, get() returns null and the press does nothing.
  button.bind(
      "GameManager.AllGPFunctions", command,
      [manager = Ref<GameManager>(gm), command] {
        if (GameManager* g = manager.get()) g->AllGPFunctions(command);
      },
      "AllGPFunctions");
  return button;
}

std::string ButtonName(std::string command) {
  // Works for a name that starts with a lowercase ASCII letter, as the callers' literals do: 'n'
  // is 110, less 97 plus 65 is 78, 'N', so "next" becomes "NextButton". An empty string or a
  // leading capital would break it.
  command[0] = static_cast<char>(command[0] - 'a' + 'A');
  return command + "Button";
}

// A short authored pop that only plays when the logic restarts it.
void AddPop(Object& o) {
  auto& pop = o.add<engine::Tween>();
  pop.id = "pop";
  pop.duration = 0.3;
  pop.auto_play = false;
}

// A tally line: the value and a coin beside it, in the line's row.
void MakeTallyLine(World& world, GameManager& gm, int line, Object& row) {
  // Value and coin are placed at the same position of their two lists, so one line number finds
  // both. Each has its own pop, which lets them be restarted separately.
  engine::Text& value = MakeText(world, "Value", row, "0", true);
  AddPop(value.object());
  Place(gm.MissionCompletionReward, line, value);
  Object& coin = Make(world, "Coin", &row);
  Place(gm.MissionCompleteCoinAnim, line, coin.add<engine::Image>());
  AddPop(coin);
}

void BuildVictoryPanel(World& world, GameManager& gm, Object& victory) {
  struct Row {
    int line;
    const char* name;
  };
  // The rows of the four counted lines stay hidden until the tally reaches them.
  for (const Row& row : {Row{TallyLine::Reward, "RewardMission"}, Row{TallyLine::Units, "RewardUnits"},
                         Row{TallyLine::Health, "RewardHealth"}, Row{TallyLine::Bonus, "RewardBonus"}})
    MakeTallyLine(world, gm, row.line,
                  Place(gm.MissionCompletionReward_Panel, row.line, Make(world, row.name, &victory, false)));
  // The total's row is visible from the start and is not put in MissionCompletionReward_Panel,
  // unlike the counted rows. The offer below does go into that list, so its RewardPanel position
  // must differ from the TallyLine positions used above or it would replace a row.
  MakeTallyLine(world, gm, TallyLine::Total, Make(world, "RewardTotal", &victory));
  // Hidden until the tally ends with an advertisement ready to pay for it.
  Object& offer = Place(gm.MissionCompletionReward_Panel, RewardPanel::DoubleCoinsOffer,
                        Make(world, "DoubleCoinsOffer", &victory, false));
  Make(world, "Button", &offer)
      .add<engine::Button>()
      .bind("GameManager.Doublecoins", "", [manager = Ref<GameManager>(gm)] {
        if (GameManager* g = manager.get()) g->Doublecoins();
      });

  for (const char* command : {"next", "retry", "home", "hanger"})
    MakeCommandButton(world, ButtonName(command), victory, gm, command);
  Place(gm.GamePlay_MainTut, MainTutorial::NextMissionHint, Make(world, "NextMissionHint", &victory, false));
}

// After the last mission: five stars, then a follow-up by the rating given.
void BuildRatingDialog(World& world, GameManager& gm, Object& panels) {
  Object& low = Place(gm.rateOptions, Rating::LowFollowUp, Make(world, "RateLow", &panels, false));
  MakeCommandButton(world, "NoThanksButton", low, gm, "nothanks");
  Object& high = Place(gm.rateOptions, Rating::HighFollowUp, Make(world, "RateHigh", &panels, false));
  MakeCommandButton(world, "RateLinkButton", high, gm, "ratelink");
  Object& dialog = Place(gm.rateOptions, Rating::Dialog, Make(world, "RateDialog", &panels, false));

  constexpr std::array<const char*, 5> kStarCommands = {"onestar", "twostar", "threestar", "fourstar",
                                                        "fivestar"};
  // Star names count from 1 while the list counts from 0: n = 0 makes Star1 with the command
  // "onestar" and puts its filled image at filledStars[0]. The image starts hidden, leaving the
  // star empty.
  for (size_t n = 0; n < kStarCommands.size(); ++n) {
    Object& star = Make(world, "Star" + std::to_string(n + 1), &dialog);
    MakeCommandButton(world, "Button", star, gm, kStarCommands[n]);
    gm.filledStars.emplace_back(Make(world, "Filled", &star, false));
  }
}

void BuildHud(World& world, GameManager& gm) {
  Object& canvas = Make(world, "Canvas", nullptr);

  Object& controls = Make(world, "Controls", &canvas);
  // The controls are appended in the order of kControlNames, so a Control value is also the
  // position in ObjsTo_DeActive. This holds if the list is empty beforehand, and the lookup below
  // depends on it.
  for (const char* name : kControlNames) gm.ObjsTo_DeActive.emplace_back(Make(world, name, &controls));
  auto control = [&](int position) -> Object& { return *gm.ObjsTo_DeActive[static_cast<size_t>(position)]; };

  // The bars' inner images are children of their controls, so hiding a control hides its fill as
  // well.
  gm.Player_health =
      Ref<engine::Image>(Make(world, "Fill", &control(Control::HealthBar)).add<engine::Image>());
  gm.Player_healthMain =
      Ref<engine::Image>(Make(world, "Fill", &control(Control::GunHealthBar)).add<engine::Image>());
  gm.reloader =
      Ref<engine::Image>(Make(world, "Fill", &control(Control::ReloadIndicator)).add<engine::Image>());
  gm.reloaderMain =
      Ref<engine::Image>(Make(world, "Fill", &control(Control::GunReloadIndicator)).add<engine::Image>());

  // The airstrike button belongs to the airstrike launcher, which binds it.
  Object& airstrike = Make(world, "AirstrikeButton", &control(Control::AirstrikeControl));
  airstrike.add<engine::Button>();
  gm.airStrikes_text = Ref<engine::Text>(MakeText(world, "Count", airstrike, "0", true));

  Object& repair = Make(world, "RepairButton", &control(Control::RepairControl));
  repair.add<engine::Button>().bind("GameManager.repairPlayerHealth", "", [manager = Ref<GameManager>(gm)] {
    if (GameManager* g = manager.get()) g->repairPlayerHealth();
  });
  gm.repairhealth_text = Ref<engine::Text>(MakeText(world, "Count", repair, "0", true));

  Object& objectives = Make(world, "Objectives", &canvas);
  Place(gm.LevelObjsText, ObjectiveText::Mission1,
        MakeText(world, "Mission1Objective", objectives, "Follow the instructions", false));
  Place(gm.LevelObjsText, ObjectiveText::Caption,
        MakeText(world, "ObjectiveCaption", objectives, "Targets destroyed", false));
  gm.objsremaining = Ref<engine::Text>(MakeText(world, "Destroyed", objectives, "0", false));
  gm.slash = Ref<engine::Text>(MakeText(world, "Slash", objectives, "/", false));
  gm.totalObjs = Ref<engine::Text>(MakeText(world, "Total", objectives, "0", false));
  char countdown[32];
  // The %g form drops trailing zeros: 90 prints as "90" and 90.5 as "90.5". It keeps six
  // significant digits, which fits the buffer easily. The text is a snapshot of TimeLeft, so a
  // later change to the value does not reach it by itself.
  std::snprintf(countdown, sizeof countdown, "%g", static_cast<double>(gm.TimeLeft));
  gm.timerText = Ref<engine::Text>(MakeText(world, "Countdown", objectives, countdown, false));
  gm.totaltargetamount = kTargetTotals;

  gm.Map = Ref<Object>(Make(world, "Minimap", &canvas));

  MakeCommandButton(world, "Button", control(Control::PauseButton), gm, "pause");
  gm.gunRotationnBtn = Ref<Object>(control(Control::GunResetButton));
  // The health bar pops when a scene event asks for it.
  AddPop(gm.Player_health->object());

  Object& panels = Make(world, "Panels", &canvas);
  Object& paused = Place(gm.AllPannels, Panel::Pause, Make(world, "PausePanel", &panels, false));
  Object& victory = Place(gm.AllPannels, Panel::Victory, Make(world, "VictoryPanel", &panels, false));
  Object& failed = Place(gm.AllPannels, Panel::Failure, Make(world, "FailPanel", &panels, false));
  // The hit flash over the view; the fail sequence shows it.
  Place(gm.AllPannels, Panel::HitFlash, Make(world, "HitFlash", &panels));

  // Several panels have a RetryButton and a HomeButton, so such a name is unique within its panel
  // but not within the scene; a search by name has to start from the panel.
  for (const char* command : {"resume", "retry", "home"})
    MakeCommandButton(world, ButtonName(command), paused, gm, command);

  BuildVictoryPanel(world, gm, victory);

  for (const char* command : {"retry", "home"})
    MakeCommandButton(world, ButtonName(command), failed, gm, command);

  BuildRatingDialog(world, gm, panels);

  // The caption hangs under the canvas, not under the victory panel, so the two can be shown at
  // different moments.
  gm.victory_text = Ref<Object>(Make(world, "VictoryCaption", &canvas, false));
  MakeText(world, "Text", *gm.victory_text, "Mission accomplished", true);
  gm.OnVictoryTutObjs.emplace_back(Make(world, "TutorialHints", &canvas));

  Object& coins = Make(world, "CoinBoard", &canvas);
  coins.add<Coin_board>().score = Ref<engine::Text>(MakeText(world, "Value", coins, "0", true));
  Object& gems = Make(world, "GemsBoard", &canvas);
  gems.add<Gems_Board>().Gems = Ref<engine::Text>(MakeText(world, "Value", gems, "0", true));

  Object& notice = Make(world, "ConnectionNotice", &canvas, false);
  MakeText(world, "Text", notice, "No internet connection", true);
  gm.internetConnectivityPannel = Ref<Object>(notice);

  for (const char* name : {"LoadingPanel", "LoadingTips"})
    gm.LoadingPannel.emplace_back(Make(world, name, &canvas, false));
}

// The victory fly-past and the camera that watches it, beside the scene's own camera.
void BuildVictoryView(World& world, GameManager& gm) {
  Object& camera = Make(world, "VictoryCamera", nullptr, false);
  camera.set_position({0.f, 30.f, -60.f});
  camera.add<engine::Camera>();
  gm.victory_Camera = Ref<Object>(camera);
  Object& jets = Make(world, "VictoryJets", nullptr, false);
  // The jets themselves are active under an inactive parent, so switching on the one parent brings
  // in all three.
  for (const char* name : {"Jet1", "Jet2", "Jet3"})
    MakeRenderer(Make(world, name, &jets), engine::make_material("Jet"));
  gm.victoriaJets = Ref<Object>(jets);
}

}  // namespace

void BuildLevelsScene(World& world) {
  world.build([&] {
    // The scene's own look; missions change it as they set up.
    engine::RenderSettings& look = world.render_settings();
    look.fog = false;
    // The same grey as the manager's tempFogColor below: hex BC is 188, and 188 / 255 is about
    // 0.737. Fog is off here, so the colour and density matter once a mission turns it on.
    look.fog_color = {0.737f, 0.737f, 0.737f, 1.f};
    look.fog_density = 0.003f;

    BuildAudio(world);
    // The manager must exist before the builders that follow, since they store their references in
    // it.
    Object& root = Make(world, "GameManager", nullptr);
    GameManager& gm = root.add<GameManager>();
    gm.modeno = 0;
    gm.tempFogColor = "#BCBCBCFF";
    gm.directionalIntensity = 0.8f;
    gm.loadingTime = 5;
    BuildScenery(world, gm);
    BuildLevels(world, gm);
    BuildTank(world, gm);
    BuildIntros(world, gm);
    BuildVictoryView(world, gm);
    // Comes after BuildLevels because the countdown text is printed from the TimeLeft that a
    // layout may have set there.
    BuildHud(world, gm);
    // Needs BuildScenery to have filled the list of skies; before that, this index would be out of
    // range.
    look.skybox = gm.Skyboxes[Environment::Day];
    // Routes, zones and convoys first, so that each mission's ground reaches under them;
    // then the player's tank, its gun and controls, the airstrike and supplies, the enemies.
    AuthorBattlefields(world, gm);
    AuthorTutorial(world, gm);
    AuthorScenery(world, gm);
    AuthorIntros(world);
    AuthorTank(world, gm);
    AuthorGun(world, gm);
    AuthorControls(world, gm);
    AuthorSupport(world);
    AuthorSupplies(world, gm);
    AuthorEnemies(world, gm);
    AuthorChasers(world, gm);
    // What the window shows of all that.
    AuthorLooks(world, gm);
    // Runs last, when the HUD objects from BuildHud and the authoring steps exist. A new step that
    // adds controls belongs before this line.
    AuthorHudLayout(world);
  });
}

void RegisterMissionScene(World& world) {
  // Passes the builder as a function and builds nothing itself, so registering is cheap and
  // mission files are not read until the scene is built.
  world.register_scene(kMissionSceneName, kMissionSceneIndex, BuildLevelsScene);
}
