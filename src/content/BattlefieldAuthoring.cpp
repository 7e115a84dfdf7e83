#include "content/BattlefieldAuthoring.h"

#include "content/CaptionAuthoring.h"
#include "content/MissionLayout.h"
#include "content/MissionTerrain.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "enemies/ActivateEnemiesInConveyMode.h"
#include "enemies/ConveyCompleteLevel.h"
#include "enemies/ConveyControl.h"
#include "enemies/LevelStarter.h"
#include "enemies/WayPoints.h"
#include "enemies/movingTankChain.h"
#include "enemies/movingWheels.h"
#include "enemies/navmeshagent.h"
#include "mission/GameManager.h"
#include "mission/MissionRows.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/navigation/navigation.h"
#include "platform/object.h"
#include "platform/physics/physics.h"
#include "platform/render.h"
#include "platform/widgets.h"
#include "platform/world.h"

namespace {

using engine::Object;
using engine::Ref;
using engine::Vec2;
using engine::Vec3;
using engine::World;

constexpr float kZoneHeight = 30.f;  // zones reach well over a tank, whatever the slope

// --- Settings shared by every mission ----------------------------------------------------

constexpr float kZoneTriggerDelay = 0.5f;  // the group rolls out half a second after entry
constexpr float kCaptionSeconds = 4.f;

constexpr float kChaseSpeed = 4.5f;
constexpr float kChaseStopAt = 25.f;  // fighting distance: close enough to hit, not to ram
constexpr float kChaseRadius = 3.f;
constexpr float kChaseHeight = 3.f;
constexpr float kNavCell = 1.f;       // metres
constexpr float kNavClearance = 2.f;  // the mesh keeps this far from walls and wrecks

constexpr float kConvoySpeed = 6.f;
constexpr float kConvoyArrival = 2.f;
constexpr Vec3 kTruckBody{3.f, 2.6f, 7.f};
constexpr float kTruckClearance = 0.6f;  // the body rides over its wheels
constexpr int kTruckWheels = 3;
constexpr float kTruckWheelX = 1.55f, kTruckWheelY = 0.5f;
constexpr std::array<float, kTruckWheels> kTruckWheelZ = {-2.4f, 0.f, 2.4f};
constexpr Vec3 kTruckTouch{5.f, 4.f, 9.f};  // the player's tank halts the column in here
constexpr float kEscortRadius = 80.f;
// The destination: over the road's end, clear of the ground under it (a volume in the
// ground would be tested against its triangles at every physics step), and reached by a
// truck's body, which rides 0.6 over the road.
constexpr Vec3 kDestination{16.f, 10.f, 16.f};
constexpr float kDestinationLift = 1.5f;

Object& Make(World& world, std::string name, Object* parent, bool active = true) {
  Object& o = world.create(std::move(name), parent);
  o.set_active(active);
  return o;
}

Object* Level(GameManager& gm, int mission) {
  return static_cast<size_t>(mission) < gm.levels.size() ? gm.levels[static_cast<size_t>(mission)].get()
                                                         : nullptr;
}

Object* Group(GameManager& gm, int mission) {
  const auto at = static_cast<size_t>(mission - 1);
  return at < gm.Enemies.size() ? gm.Enemies[at].get() : nullptr;
}

Object* Target(GameManager& gm, int mission, int number) {
  Object* group = Group(gm, mission);
  return group && number >= 1 ? group->child(static_cast<size_t>(number - 1)) : nullptr;
}

// Captions under the objective counter: red for the convoy, amber for what comes.
constexpr float kCaptionBelowTop = 110.f;
constexpr engine::Color kWarningRed{1.f, 0.35f, 0.25f, 1.f};
constexpr engine::Color kNewsAmber{1.f, 0.78f, 0.3f, 1.f};

Object& Caption(World& world, const std::string& name, const char* words, engine::Color color = kNewsAmber) {
  return AuthorCaption(world, CaptionHolder(world, "MissionCaptions"), name, words, kCaptionBelowTop, color);
}

Vec3 OnGround(const MissionTerrain& terrain, Vec2 at) { return terrain.on_ground(at); }

engine::Collider& ZoneVolume(Object& zone, const Area& area) {
  return zone.add<engine::Collider>()
      .set_box({area.size.x, kZoneHeight, area.size.y}, {0.f, kZoneHeight * 0.25f, 0.f})
      .set_trigger();
}

void AuthorWakeZones(World& world, GameManager& gm, const MissionLayout& layout,
                     const MissionTerrain& terrain, Object& zones) {
  for (size_t n = 0; n < layout.zones.size(); ++n) {
    const WakeZone& wake = layout.zones[n];
    const std::string suffix = std::to_string(layout.mission) + "_" + std::to_string(n + 1);
    Object& caption = Caption(world, "WakeCaption" + suffix, wake.caption.c_str());
    // Puts the caption away again: woken with the group, it waits and hides it.
    Object& timer = Make(world, "CaptionTimer" + std::to_string(n + 1), &zones, false);
    auto& hide = timer.add<LevelStarter>();
    hide.timeOfStartdelay = kCaptionSeconds;
    hide.deactivatorDelayed = {Ref<Object>(caption)};

    Object& zone = Make(world, "WakeZone" + std::to_string(n + 1), &zones);
    zone.set_position(OnGround(terrain, wake.area.at));
    ZoneVolume(zone, wake.area);
    auto& starter = zone.add<LevelStarter>();
    starter.colliderTag = "Player";
    starter.timeOfTrigDelay = kZoneTriggerDelay;
    starter.shouldselfDest = true;
    for (int number : wake.wakes)
      if (Object* target = Target(gm, layout.mission, number)) {
        target->set_active(false);
        starter.activatorOnTrig.emplace_back(*target);
      }
    starter.activatorOnTrig.emplace_back(caption);
    starter.activatorOnTrig.emplace_back(timer);
  }
}

Object& Truck(World& world, Object& convoy, int n, const std::vector<Ref<Object>>& route,
              const std::shared_ptr<engine::Material>& paint,
              const std::shared_ptr<engine::Material>& rubber) {
  Object& truck = Make(world, "ConvoyTruck" + std::to_string(n + 1), &convoy);
  truck.set_tag("convey");
  truck.add<engine::Collider>().set_box(kTruckBody, {0.f, kTruckBody.y * 0.5f + kTruckClearance, 0.f});
  truck.add<engine::Collider>().set_box(kTruckTouch, {0.f, kTruckTouch.y * 0.5f, 0.f}).set_trigger();
  truck.add<engine::Renderer>().set_material(paint);
  auto& driver = truck.add<WayPoints>();
  driver.waypoints = route;
  driver.speed = kConvoySpeed;
  driver.minDist = kConvoyArrival;
  for (const float side : {-1.f, 1.f}) {
    Object& wheels = Make(world, side < 0 ? "WheelsLeft" : "WheelsRight", &truck);
    wheels.add<engine::Animation>().add_clip("spin", 0.6, true);
    for (int w = 0; w < kTruckWheels; ++w) {
      Object& wheel = Make(world, "Wheel" + std::to_string(w), &wheels);
      wheel.set_local_position({side * kTruckWheelX, kTruckWheelY, kTruckWheelZ[static_cast<size_t>(w)]});
      wheel.add<engine::Renderer>().set_material(rubber);
    }
    driver.tyres.emplace_back(wheels);
  }
  return truck;
}

void AuthorConvoy(World& world, GameManager& gm, const MissionLayout& layout, const MissionTerrain& terrain,
                  Object& level, Object& warning) {
  const ConvoyRoute& plan = *layout.convoy;
  // The column rolls out when the loading screens go, not behind them.
  Object& convoy = Make(world, "Convoy", &level, false);
  const MissionRow* row = FindMissionRow(layout.mission);
  auto& departure = Make(world, "ConvoyDeparture", &level).add<LevelStarter>();
  departure.timeOfStartdelay = row ? static_cast<float>(row->loading_time) : 0.f;
  departure.activatorDelayed = {Ref<Object>(convoy)};
  Object& route_parent = Make(world, "Route", &convoy);
  std::vector<Ref<Object>> route;
  std::vector<Vec3> points;
  for (size_t n = 0; n < plan.route.size(); ++n) {
    Object& point = Make(world, "Waypoint" + std::to_string(n), &route_parent);
    points.push_back(OnGround(terrain, plan.route[n]));
    point.set_position(points.back());
    route.emplace_back(point);
  }

  // The column lines up behind the first waypoint, facing it, on the road's slope.
  const Vec3 first = points.front();
  const Vec3 back = (OnGround(terrain, ConvoyTail(plan)) - first).normalized();
  std::vector<Ref<Object>> column;
  std::vector<WayPoints*> drivers;
  // Friendly olive with the light stripe, like the player's own tank.
  auto paint = engine::make_material("ConvoyTruck");
  paint->color = {0.42f, 0.47f, 0.27f, 1.f};
  paint->accent_color = {0.86f, 0.83f, 0.64f, 1.f};
  auto rubber = engine::make_material("ConvoyWheel");
  rubber->color = {0.2f, 0.2f, 0.19f, 1.f};
  for (int n = 0; n < plan.vehicles; ++n) {
    Object& truck = Truck(world, convoy, n, route, paint, rubber);
    truck.set_local_position(first + back * (kConvoyGap * static_cast<float>(n + 1)));
    truck.look_at(level.transform_point(first));
    column.emplace_back(truck);
    drivers.push_back(truck.get<WayPoints>());
  }
  for (WayPoints* d : drivers) d->Convey = column;

  // The lead truck carries the convoy's engine sound and the escort range. The trucks have
  // no bodies: they are placed along the route, the player's tank meets their colliders,
  // and the range's events stay the range's own (entering it is not touching the truck).
  // A body would also sweep the range's sphere over the ground at every physics step.
  Object& lead = *column.front();
  auto& engine_sound = lead.add<engine::AudioSource>();
  engine_sound.clip = engine::make_clip("convoy_engine", 4.0);
  engine_sound.loop = true;
  engine_sound.set_spatial_blend(1.f);
  Object& escort = Make(world, "EscortRange", &lead);
  escort.add<engine::Collider>().set_sphere(kEscortRadius).set_trigger();
  auto& alarm = escort.add<engine::AudioSource>();
  alarm.clip = engine::make_clip("convoy_warning", 1.0);
  alarm.loop = true;
  alarm.set_enabled(false);
  auto& control = escort.add<ConveyControl>();
  control.WarningTxt = warning;
  control.leadVehicle = lead;

  Object& destination = Make(world, "ConvoyDestination", &convoy);
  destination.set_position(points.back());
  // The zone holds still; its body is what lets the bodiless trucks be seen arriving.
  destination.add<engine::RigidBody>().is_kinematic = true;
  destination.add<engine::Collider>()
      .set_box(kDestination, {0.f, kDestinationLift + kDestination.y * 0.5f, 0.f})
      .set_trigger();
  destination.add<ConveyCompleteLevel>();

  for (size_t n = 0; n < plan.ambushes.size(); ++n) {
    const Ambush& ambush = plan.ambushes[n];
    Object* wakes = ambush.wakes == 0 ? Group(gm, layout.mission) : Target(gm, layout.mission, ambush.wakes);
    if (!wakes) continue;
    if (ambush.wakes != 0) wakes->set_active(false);
    Object& zone = Make(world, "Ambush" + std::to_string(n + 1), &convoy);
    zone.set_position(OnGround(terrain, ambush.area.at));
    ZoneVolume(zone, ambush.area);
    zone.add<ActivateEnemiesInConveyMode>().Enemy = *wakes;
  }
}

void AuthorChaser(World& world, Object& root) {
  if (root.get<navmeshagent>()) return;
  // No body: the agent carries its colliders along, and the mesh leaves them out. A body
  // would sweep the range's sphere over the ground's triangles at every physics step.
  auto& agent = root.add<engine::NavMeshAgent>();
  agent.speed = kChaseSpeed;
  agent.acceleration = 8.f;
  agent.angular_speed = 90.f;
  agent.stopping_distance = kChaseStopAt;
  agent.radius = kChaseRadius;
  agent.height = kChaseHeight;
  root.add<navmeshagent>();
  Object* body = root.find("Body");
  if (!body) return;
  for (size_t track : {size_t{1}, size_t{2}}) {
    Object* tread = body->child(track);
    if (!tread) continue;
    tread->add<movingTankChain>().agent = agent;
    Object& wheels = Make(world, "Wheels", tread);
    wheels.add<engine::Animation>().add_clip("spin", 0.6, true);
    wheels.add<movingWheels>();
  }
}

}  // namespace

void AuthorBattlefields(World& world, GameManager& gm) {
  world.build([&] {
    if (world.find_path("Canvas/MissionCaptions/ConvoyWarning")) return;
    Object& warning = Caption(world, "ConvoyWarning", "Stay with the convoy!", kWarningRed);
    for (int mission = 1; mission <= kMissionCount; ++mission) {
      Object* level = Level(gm, mission);
      if (!level) continue;
      const MissionLayout& layout = MissionLayoutFor(mission);
      const MissionTerrain& terrain = MissionTerrain::For(mission);
      if (!layout.zones.empty()) AuthorWakeZones(world, gm, layout, terrain, Make(world, "Zones", level));
      if (layout.convoy) AuthorConvoy(world, gm, layout, terrain, *level, warning);
    }
    // The navigation mesh is built for the mission that starts, at a grain fit for tanks:
    // a finer one costs most of a second of loading on the largest battlefields.
    engine::NavMeshSettings& nav = world.system<engine::NavigationSystem>().settings();
    nav.cell_size = kNavCell;
    nav.agent_radius = kNavClearance;
    nav.agent_height = kChaseHeight;
  });
}

void AuthorChasers(World& world, GameManager& gm) {
  world.build([&] {
    for (int mission = 1; mission <= kMissionCount; ++mission) {
      const std::vector<EnemyPlacement>& enemies = MissionLayoutFor(mission).enemies;
      for (size_t n = 0; n < enemies.size(); ++n)
        if (enemies[n].chase)
          if (Object* target = Target(gm, mission, static_cast<int>(n + 1))) AuthorChaser(world, *target);
    }
  });
}
