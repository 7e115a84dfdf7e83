#include "content/GunAuthoring.h"

#include "mission/GameManager.h"
#include "platform/audio.h"
#include "platform/object.h"
#include "platform/physics/physics.h"
#include "platform/render.h"
#include "platform/widgets.h"
#include "platform/world.h"
#include "tank/HVY_Ammunation.h"
#include "tank/HVY_Projectile.h"
#include "tank/HVY_TankGunController.h"
#include "tank/HighlightEnemy.h"

namespace {

using engine::Object;
using engine::Ref;
using engine::Vec3;
using engine::World;

// The aim looks through this layer, so the camera's ray passes the player's own tank.
constexpr int kOwnTankLayer = 8;

constexpr Vec3 kTurretSeat{0.f, 2.0f, 0.f};     // on the hull's roof
constexpr Vec3 kBarrelMount{0.f, 0.35f, 1.0f};  // the mantlet, in the turret
constexpr Vec3 kMuzzle{0.f, 0.f, 4.0f};         // past the hull's front, so shells leave clear
constexpr float kTurretMass = 4000;
// The traverse gear holds the turret once nobody turns it: without it the turret coasts on
// after the finger lifts. Strong enough to stop it within a few tenths of a second, weak
// against the gun's own turning torque.
constexpr float kTurretTraverseDrag = 10;
constexpr float kShellMass = 20;
constexpr float kShellRadius = 0.15f;
constexpr double kBlastSeconds = 2.0;
constexpr double kShotSoundSeconds = 1.5;

Object& Child(World& world, Object& parent, const char* name) {
  if (Object* found = parent.find(name)) return *found;
  return world.create(name, &parent);
}

void OnOwnTankLayer(Object& o) {
  o.set_layer(kOwnTankLayer);
  for (Object* c : o.children()) OnOwnTankLayer(*c);
}

// Templates sit switched off under one root; a fired copy is switched on.
Object& ShellTemplate(World& world, Object& templates) {
  Object& shell = world.create("HVY_Shell", &templates);
  auto& body = shell.add<engine::RigidBody>();
  body.mass = kShellMass;
  shell.add<engine::Collider>().set_sphere(kShellRadius);
  shell.add<engine::Renderer>().set_material(engine::make_material("Shell"));
  shell.add<HVY_Projectile>();
  return shell;
}

Object& BlastTemplate(World& world, Object& templates) {
  Object& blast = world.create("HVY_Explosion", &templates);
  auto& effect = blast.add<engine::ParticleSystem>();
  effect.loop = false;
  effect.duration = kBlastSeconds;
  auto& sound = blast.add<engine::AudioSource>();
  sound.clip = engine::make_clip("ShellExplosion", kBlastSeconds);
  sound.set_spatial_blend(1.f);
  return blast;
}

void AuthorTurret(World& world, Object& tank, HVY_TankGunController& gun) {
  Object& turret = Child(world, tank, "Turret");
  if (turret.local_position().length_sq() == 0.f) turret.set_local_position(kTurretSeat);
  if (!turret.get<engine::Collider>())
    turret.add<engine::Collider>().set_box({2.4f, 0.9f, 3.0f}, {0.f, 0.45f, 0.f});
  if (!turret.get<engine::RigidBody>()) {
    auto& body = turret.add<engine::RigidBody>();
    body.mass = kTurretMass;
    body.angular_drag = kTurretTraverseDrag;
  }
  if (!turret.get<engine::HingeJoint>()) {
    auto& hinge = turret.add<engine::HingeJoint>();
    hinge.connected_body = Ref<engine::RigidBody>(tank.get<engine::RigidBody>());
  }
  Object& barrel = Child(world, turret, "Barrel");
  barrel.set_local_position(kBarrelMount);
  Object& muzzle = Child(world, barrel, "BarrelOut");
  muzzle.set_local_position(kMuzzle);
  // Whatever enemy the barrel points at is outlined too, as the gun sight shows it.
  if (!muzzle.get<RayCastoutline>()) muzzle.add<RayCastoutline>();
  gun.mainGun = Ref<Object>(turret);
  gun.barrel = Ref<Object>(barrel);
  gun.barrelOut = Ref<Object>(muzzle);
}

}  // namespace

void AuthorGun(World& world, GameManager& gm) {
  world.build([&] {
    Object* tank = gm.Hvy_Tank.get();
    if (!tank) return;
    if (!tank->get<engine::RigidBody>()) tank->add<engine::RigidBody>();
    auto* gun = tank->get<HVY_TankGunController>();
    if (!gun) gun = &tank->add<HVY_TankGunController>();
    AuthorTurret(world, *tank, *gun);
    OnOwnTankLayer(*tank);

    Object& templates = world.create("GunTemplates");
    templates.set_active(false);
    Object& shell = ShellTemplate(world, templates);
    Object& blast = BlastTemplate(world, templates);
    // The table outlives the scene; its scene parts are pointed at this scene's templates.
    for (Ammunation& type : HVY_Ammunation::Instance().ammunations) {
      type.projectile = Ref<Object>(shell);
      type.explosion = Ref<Object>(blast);
      if (!type.fireSoundClip) type.fireSoundClip = engine::make_clip("TankFire", kShotSoundSeconds);
    }
  });
}
