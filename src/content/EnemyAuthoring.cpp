#include "content/EnemyAuthoring.h"

#include "content/MissionLayout.h"
#include "content/MissionTerrain.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "enemies/AircraftGunShooting.h"
#include "enemies/E1health.h"
#include "enemies/EbulletExplusion.h"
#include "enemies/EnemyShooting.h"
#include "mission/GameManager.h"
#include "mission/PowerGenerator.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/object.h"
#include "platform/physics/physics.h"
#include "platform/render.h"
#include "platform/world.h"

namespace {

using engine::Object;
using engine::Ref;
using engine::Vec3;

constexpr int kMissions = kMissionCount;

// Starting health of each target, by mission: the tutorial's targets fall to a few
// shells of the first tank, later ones take more.
constexpr std::array<float, kMissions> kHealthPerMission = {60,  60,  80,  90,  100, 100, 100, 110,
                                                            110, 120, 120, 120, 130, 130, 140};

// The visible parts of a body, in child order; on the tanks positions 1 and 2 are the
// treads. Each kind has its own outline, so that a glance tells a gun position from a
// tank and a heavy tank from both.
struct PartShape {
  const char* name;
  Vec3 position;
  Vec3 size;
  const char* mesh;  // none: the part's name picks its look
};
struct KindLook {
  std::array<PartShape, 4> parts;
  float toughness;  // times the mission's health
};
constexpr size_t kTurretPart = 3;

const KindLook& Kind(EnemyKind kind) {
  static const KindLook tank = {{{
                                    {"Hull", {0.f, 1.f, 0.f}, {3.f, 1.2f, 5.f}, nullptr},
                                    {"TrackLeft", {-1.7f, 0.5f, 0.f}, {0.6f, 1.f, 5.2f}, nullptr},
                                    {"TrackRight", {1.7f, 0.5f, 0.f}, {0.6f, 1.f, 5.2f}, nullptr},
                                    {"Turret", {0.f, 2.1f, -0.3f}, {2.f, 1.f, 2.4f}, nullptr},
                                }},
                                1.f};
  static const KindLook heavy = {{{
                                     {"Hull", {0.f, 1.15f, 0.f}, {3.8f, 1.5f, 6.4f}, nullptr},
                                     {"TrackLeft", {-2.2f, 0.6f, 0.f}, {0.8f, 1.2f, 6.6f}, nullptr},
                                     {"TrackRight", {2.2f, 0.6f, 0.f}, {0.8f, 1.2f, 6.6f}, nullptr},
                                     {"Turret", {0.f, 2.45f, -0.5f}, {2.8f, 1.2f, 3.2f}, nullptr},
                                 }},
                                 1.5f};
  // Dug in behind a ring of sandbags, a gun shield before the breech.
  static const KindLook gun = {{{
                                   {"Sandbags", {0.f, 0.5f, 0.f}, {6.f, 1.f, 6.f}, "cylinder"},
                                   {"Mount", {0.f, 1.2f, -0.4f}, {1.2f, 1.f, 1.2f}, "cylinder"},
                                   {"Shield", {0.f, 1.7f, 1.0f}, {2.8f, 1.4f, 0.3f}, "box"},
                                   {"Turret", {0.f, 1.9f, -0.4f}, {1.4f, 0.8f, 2.f}, nullptr},
                               }},
                               1.f};
  switch (kind) {
    case EnemyKind::Heavy:
      return heavy;
    case EnemyKind::Gun:
      return gun;
    case EnemyKind::Tank:
      break;
  }
  return tank;
}

// The gun wakes when the player rolls into this range. The targets of a mission stand
// 12 apart in a row, so a tank fighting one is in range of its neighbours too, and a tank
// that backs off beyond it is out of the fight.
constexpr float kEngagementRadius = 70.f;
// The muzzle, ahead of the turret, 1.9 above the enemy's base whatever its kind (the
// tank's "Ptank" volume is laid out for this height).
constexpr float kMuzzleHeight = 1.9f;
constexpr float kMuzzleAhead = 4.3f;
constexpr Vec3 kSkullAbove{0.f, 6.f, 0.f};
constexpr double kSkullPopSeconds = 0.6;

// The enemy shell's volume reaches one physics step of flight ahead of it (300 units/s
// over 0.02 s), so that a fast shell cannot pass through a hull between two steps.
constexpr float kShellRadius = 0.3f;
constexpr float kShellReach = 6.6f;
constexpr float kShellMass = 10.f;
constexpr double kShellBlastSeconds = 1.5;

Object& Make(engine::World& world, std::string name, Object* parent, bool active = true) {
  Object& o = world.create(std::move(name), parent);
  o.set_active(active);
  return o;
}

template <class T>
T& Ensure(Object& o) {
  if (T* found = o.get<T>()) return *found;
  return o.add<T>();
}

PowerGenerator* FindGenerator(engine::World& world) {
  auto all = world.find_all<PowerGenerator>(true);
  return all.empty() ? nullptr : all.front();
}

// The shell every enemy gun fires: a body flying through a volume of its own, the enemy
// shell's behaviour, and its explosion hidden inside it. Kept switched off; guns fire
// copies.
Object& ShellTemplate(engine::World& world, Object& templates) {
  Object& shell = Make(world, "EnemyShell", &templates);
  shell.add<engine::RigidBody>().mass = kShellMass;
  shell.add<engine::Collider>()
      .set_capsule(kShellRadius, kShellReach, 2, {0.f, 0.f, kShellReach * 0.5f - kShellRadius})
      .set_trigger();
  shell.add<engine::Renderer>().set_material(engine::make_material("EnemyShell"));
  Object& blast = Make(world, "Explosion", &shell, false);
  auto& fx = blast.add<engine::ParticleSystem>();
  fx.loop = false;
  fx.duration = kShellBlastSeconds;
  auto& boom = blast.add<engine::AudioSource>();
  boom.clip = engine::make_clip("EnemyShellExplosion", kShellBlastSeconds);
  boom.set_spatial_blend(1.f);
  shell.add<EbulletExplusion>().explosioneffect = Ref<Object>(blast);
  return shell;
}

// Muzzle smoke at a fire point: switched on by each shot, off 3 s later.
Object& MuzzleSmoke(engine::World& world, Object& fire_point) {
  Object& smoke = Make(world, "MuzzleSmoke", &fire_point, false);
  smoke.add<engine::ParticleSystem>();
  return smoke;
}

void AuthorGun(engine::World& world, Object& body, EnemyShooting& gun, Object& shell) {
  Object* turret = body.child(kTurretPart);
  Object& muzzle = Make(world, "FirePoint", turret ? turret : &body);
  const float seat = turret ? turret->local_position().y : 0.f;
  muzzle.set_local_position({0.f, kMuzzleHeight - seat, kMuzzleAhead});
  gun.Bullet_Fire_Pos = Ref<Object>(muzzle);
  gun.smoke = Ref<Object>(MuzzleSmoke(world, muzzle));
  gun.projectile = Ref<Object>(shell);
}

void AuthorTarget(engine::World& world, Object& root, const KindLook& kind, float health,
                  const std::shared_ptr<engine::Material>& dying, PowerGenerator* generator, Object& shell) {
  Object* body = root.find("Body");
  if (!body) body = root.child(0);
  if (!body || body->get<E1health>()) return;

  // The parts carry the looks from now on.
  std::shared_ptr<engine::Material> looks = engine::make_material("EnemyBody");
  if (auto* own = body->get<engine::Renderer>()) {
    if (own->material()) looks = own->material();
    own->set_enabled(false);
  }
  for (const PartShape& shape : kind.parts) {
    Object& part = Make(world, shape.name, body);
    part.set_local_position(shape.position);
    part.set_tag("E1");
    part.add<engine::Renderer>().set_material(looks);
    part.add<engine::Collider>().set_box(shape.size);
    if (shape.mesh) {
      auto mesh = std::make_shared<engine::Mesh>();
      mesh->name = shape.mesh;
      part.add<engine::MeshFilter>().mesh = std::move(mesh);
    }
  }

  auto& label = Ensure<engine::HealthLabel>(*body);
  label.max_health = health;
  label.set_health(health);
  label.color = engine::Color::red();
  AuthorGun(world, *body, Ensure<EnemyShooting>(*body), shell);
  body->add<engine::Collider>().set_sphere(kEngagementRadius).set_trigger();

  Object& skull = Make(world, "Skull", &root, false);
  skull.set_local_position(kSkullAbove);
  auto& pop = skull.add<engine::Tween>();
  pop.id = "skull_pop";
  pop.duration = kSkullPopSeconds;
  pop.auto_play = false;

  // Last, so that its set-up finds the label and the parts.
  auto& hp = body->add<E1health>();
  hp.e1health = health;
  hp.E_Realtank = Ref<Object>(*body);
  if (generator) hp.powerGen = Ref<Object>(generator->object());
  hp.dyingMat = dying;
  hp.skullEnemy = Ref<Object>(skull);
}

// A gunship hanging over the enemy lines: its guns cover a sphere around it, and it
// turns to the tank while it fires. It is no target: the tank's gun does not reach it.
void AuthorAircraft(engine::World& world, GameManager& gm, int mission, size_t n, Object& shell) {
  const Gunship& gunship = MissionLayoutFor(mission).gunships[n];
  Object* level = gm.levels[static_cast<size_t>(mission)].get();
  const std::string name = n == 0 ? "Aircraft" : "Aircraft" + std::to_string(n + 1);
  if (!level || level->find(name)) return;
  Object& aircraft = Make(world, name, level);
  aircraft.set_position(MissionTerrain::For(mission).on_ground(gunship.at, gunship.altitude));
  aircraft.add<engine::Renderer>().set_material(engine::make_material("EnemyAircraft"));
  // Drawn as the aircraft it is (its only collider is its guns' reach).
  auto looks = std::make_shared<engine::Mesh>();
  looks->name = "Gunship_Jet";
  aircraft.add<engine::MeshFilter>().mesh = std::move(looks);
  auto& sound = aircraft.add<engine::AudioSource>();
  sound.clip = engine::make_clip("aircraftgun", 0.8);
  sound.play_on_awake = false;
  sound.set_spatial_blend(1.f);
  auto& gun = aircraft.add<AircraftGunShooting>();
  aircraft.add<engine::Collider>().set_sphere(gunship.range).set_trigger();
  Object& muzzle = Make(world, "FirePoint", &aircraft);
  muzzle.set_local_position({0.f, 0.f, 3.f});
  gun.Bullet_Fire_Pos = Ref<Object>(muzzle);
  gun.smoke = Ref<Object>(MuzzleSmoke(world, muzzle));
  gun.projectile = Ref<Object>(shell);
  // An enemy set like the groups: switched off at the start, on when loading ends.
  gm.Enemies.emplace_back(aircraft);
}

}  // namespace

void AuthorEnemies(engine::World& world, GameManager& gm) {
  Object* templates = world.find_path("EnemyTemplates");
  if (!templates) {
    templates = &Make(world, "EnemyTemplates", nullptr);
    templates->set_active(false);
  }
  Object* found = templates->find("EnemyShell");
  Object& shell = found ? *found : ShellTemplate(world, *templates);

  // One dying material for every enemy: its tint fades them all together.
  auto dying = engine::make_material("EnemyDying");
  dying->shader = "Particles/Additive";
  dying->texture = "burning_metal";
  dying->color = engine::Color::white();
  PowerGenerator* generator = FindGenerator(world);

  const size_t groups = std::min(gm.Enemies.size(), static_cast<size_t>(kMissions));
  for (size_t g = 0; g < groups; ++g) {
    Object* group = gm.Enemies[g].get();
    if (!group) continue;
    const std::vector<EnemyPlacement>& placed = MissionLayoutFor(static_cast<int>(g + 1)).enemies;
    const std::vector<Object*> targets = group->children();
    for (size_t t = 0; t < targets.size(); ++t) {
      const KindLook& kind = Kind(t < placed.size() ? placed[t].kind : EnemyKind::Tank);
      AuthorTarget(world, *targets[t], kind, kHealthPerMission[g] * kind.toughness, dying, generator, shell);
    }
  }
  for (int mission = 1; mission <= kMissions && static_cast<size_t>(mission) < gm.levels.size(); ++mission)
    for (size_t n = 0; n < MissionLayoutFor(mission).gunships.size(); ++n)
      AuthorAircraft(world, gm, mission, n, shell);
}
