#include "content/TankAuthoring.h"

#include <algorithm>
#include <string>
#include <vector>

#include "mission/GameManager.h"
#include "platform/object.h"
#include "platform/physics/physics.h"
#include "platform/render.h"
#include "platform/world.h"
#include "tank/HVY_TankController.h"
#include "tank/HVY_WheelCollider.h"

namespace {

using engine::Object;
using engine::Vec3;
using engine::World;

// A heavy tank: with 15,000 N·m on each of sixteen 0.5 m wheels the tracks push about
// 480 kN, which a 50 t hull on grip 1 can just hold without spinning the treads.
constexpr float kHullMass = 50000;
constexpr float kWheelRadius = 0.5f;
constexpr float kWheelGrip = 1.0f;
constexpr int kWheelsPerSide = 8;
constexpr float kTrackHalfWidth = 1.3f;
constexpr float kWheelSpacing = 0.8f;
constexpr float kWheelMountHeight = 0.7f;  // the hull's origin sits on the ground at rest
// The suspension carries a sixteenth of the hull at about 10 cm of compression.
constexpr float kSpring = 300000;
constexpr float kDamper = 40000;
constexpr float kSuspension = 0.3f;

// Flat ground reaching this far past everything a mission places.
constexpr float kGroundMargin = 60;
constexpr float kGroundThickness = 2;

void AddWheel(World& world, Object& parent, const std::string& name, Vec3 at) {
  Object& o = world.create(name, &parent);
  o.set_local_position(at);
  auto& wheel = o.add<engine::WheelCollider>();
  wheel.radius = kWheelRadius;
  wheel.suspension_distance = kSuspension;
  wheel.spring = kSpring;
  wheel.damper = kDamper;
  wheel.forward_friction = kWheelGrip;
  wheel.sideways_friction = kWheelGrip;
  o.add<HVY_WheelCollider>().wheelCollider = wheel;
}

}  // namespace

void AuthorTankRunningGear(World& world, Object& tank) {
  if (tank.find("RoadWheels")) return;  // already fitted
  auto& body = tank.get<engine::RigidBody>() ? *tank.get<engine::RigidBody>() : tank.add<engine::RigidBody>();
  body.mass = kHullMass;
  body.drag = 0;
  body.angular_drag = 0.5f;
  body.interpolate = true;

  Object* hull = tank.find("Hull");
  if (!hull) hull = &world.create("Hull", &tank);
  if (!hull->get<engine::Collider>())
    hull->add<engine::Collider>().set_box({3.2f, 1.6f, 6.6f}, {0.f, 1.2f, 0.f});

  // A low centre of mass keeps the hull on its tracks in hard turns.
  Object& com = world.create("COM", &tank);
  com.set_local_position({0.f, 0.4f, 0.f});

  Object& gear = world.create("RoadWheels", &tank);
  const float first = -kWheelSpacing * (kWheelsPerSide - 1) * 0.5f;
  for (int i = 0; i < kWheelsPerSide; ++i)
    AddWheel(world, gear, "WheelL" + std::to_string(i),
             {-kTrackHalfWidth, kWheelMountHeight, first + kWheelSpacing * i});
  for (int i = 0; i < kWheelsPerSide; ++i)
    AddWheel(world, gear, "WheelR" + std::to_string(i),
             {kTrackHalfWidth, kWheelMountHeight, first + kWheelSpacing * i});

  if (auto* drive = tank.get<HVY_TankController>()) {
    drive->COM = com;
    if (Object* left = tank.find("TrackLeft")) drive->leftTrackMesh = left->get<engine::Renderer>();
    if (Object* right = tank.find("TrackRight")) drive->rightTrackMesh = right->get<engine::Renderer>();
  }
}

namespace {

void Grow(Vec3& lo, Vec3& hi, Vec3 p) {
  lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
  hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
}

void GrowOver(Vec3& lo, Vec3& hi, const Object& o) {
  Grow(lo, hi, o.position());
  for (const Object* c : o.children()) GrowOver(lo, hi, *c);
}

// A box whose top is the terrain's height, over the mission's content and its start
// point, so that the navigation mesh stays no larger than the mission needs.
void AuthorGround(Object& terrain, const Object& level, const Object* start) {
  if (terrain.get<engine::Collider>()) return;
  Vec3 lo = terrain.position(), hi = lo;
  GrowOver(lo, hi, level);
  if (start) Grow(lo, hi, start->position());
  const float top = terrain.position().y;
  const Vec3 size{hi.x - lo.x + 2 * kGroundMargin, kGroundThickness, hi.z - lo.z + 2 * kGroundMargin};
  const Vec3 centre_world{(lo.x + hi.x) * 0.5f, top - kGroundThickness * 0.5f, (lo.z + hi.z) * 0.5f};
  terrain.add<engine::Collider>().set_box(size, terrain.inverse_transform_point(centre_world));
}

}  // namespace

void AuthorTank(World& world, GameManager& gm) {
  if (Object* tank = gm.Hvy_Tank.get()) AuthorTankRunningGear(world, *tank);

  for (size_t m = 1; m < gm.levels.size(); ++m) {
    Object* level = gm.levels[m].get();
    if (!level) continue;
    Object* terrain = level->find("Terrain");
    if (!terrain) continue;
    const Object* start = m - 1 < gm.levelpos.size() ? gm.levelpos[m - 1].get() : nullptr;
    AuthorGround(*terrain, *level, start);
  }
}
