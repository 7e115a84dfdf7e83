#include "content/TankAuthoring.h"

#include <algorithm>
#include <string>
#include <vector>

#include "mission/GameManager.h"
#include "mission/cameraFailRotation.h"
#include "platform/object.h"
#include "platform/physics/physics.h"
#include "platform/render.h"
#include "platform/world.h"
#include "tank/HVY_TankController.h"
#include "tank/HVY_WheelCollider.h"
#include "tank/HighlightEnemy.h"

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
constexpr Vec3 kHullBox{3.2f, 1.6f, 6.6f};
constexpr float kHullBoxCentre = 1.2f;
// The suspension carries a sixteenth of the hull at about 10 cm of compression.
constexpr float kSpring = 300000;
constexpr float kDamper = 40000;
constexpr float kSuspension = 0.3f;

// Enemy muzzles sit this high above their own base. Enemy guns lay on the "Ptank" object,
// so placing it this far below the tank's base (which sits on the ground) brings their
// shells into the middle of the hull at any range on level ground.
constexpr float kEnemyMuzzleHeight = 1.9f;
constexpr float kHullMiddle = 1.4f;
constexpr float kTargetDepth = kHullMiddle - kEnemyMuzzleHeight;
// The fail camera looks at the wreck from behind and to one side.
constexpr Vec3 kFailCameraAt{9.f, 7.f, -14.f};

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
    hull->add<engine::Collider>().set_box(kHullBox, {0.f, kHullBoxCentre, 0.f});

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

// What the battle knows the tank by: the hull is the "Player" that zones, pick-ups and
// enemy shells meet, and a volume just inside it is the "Ptank" that enemy guns engage.
void AuthorTankAsTarget(World& world, Object& tank) {
  Object* hull = tank.find("Hull");
  if (!hull || tank.find("GunTarget")) return;
  hull->set_tag("Player");
  Object& target = world.create("GunTarget", &tank);
  target.set_tag("Ptank");
  target.set_local_position({0.f, kTargetDepth, 0.f});
  target.add<engine::Collider>().set_box(kHullBox - Vec3{0.2f, 0.2f, 0.2f},
                                         {0.f, kHullBoxCentre - kTargetDepth, 0.f});
}

// The destroyed tank's ending: the fail camera beside it and the flames shown with it.
void AuthorFailEnding(World& world, GameManager& gm, Object& tank) {
  if (gm.failCamera) return;
  Object& camera = world.create("FailCamera", &tank);
  camera.set_local_position(kFailCameraAt);
  camera.add<engine::Camera>();
  camera.add<cameraFailRotation>().target = engine::Ref<Object>(tank);
  camera.set_active(false);
  gm.failCamera = engine::Ref<Object>(camera);
  if (Object* fire = gm.fireOnTank.get(); fire && fire->child_count() == 0) {
    Object& flames = world.create("Flames", fire);
    flames.add<engine::ParticleSystem>();
    flames.set_active(false);
  }
}

}  // namespace

void AuthorTank(World& world, GameManager& gm) {
  if (Object* tank = gm.Hvy_Tank.get()) {
    AuthorTankRunningGear(world, *tank);
    AuthorTankAsTarget(world, *tank);
    AuthorFailEnding(world, gm, *tank);
  }
}
