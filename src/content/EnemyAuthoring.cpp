#include "content/EnemyAuthoring.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "enemies/E1health.h"
#include "enemies/EnemyShooting.h"
#include "mission/GameManager.h"
#include "mission/PowerGenerator.h"
#include "platform/animation.h"
#include "platform/object.h"
#include "platform/physics/collider.h"
#include "platform/render.h"
#include "platform/world.h"

namespace {

using engine::Object;
using engine::Ref;

constexpr int kMissions = 15;

// Starting health of each target, by mission: the tutorial's targets fall to a few
// shells of the first tank, later ones take more.
constexpr std::array<float, kMissions> kHealthPerMission = {60,  60,  80,  100, 100, 100, 120, 120,
                                                            120, 140, 140, 140, 160, 160, 180};

// The visible parts of a body, in child order; positions 1 and 2 are the treads.
struct PartSpec {
  const char* name;
  engine::Vec3 position;
  engine::Vec3 size;
};
constexpr std::array<PartSpec, 4> kParts = {{
    {"Hull", {0.f, 1.f, 0.f}, {3.f, 1.2f, 5.f}},
    {"TrackLeft", {-1.7f, 0.5f, 0.f}, {0.6f, 1.f, 5.2f}},
    {"TrackRight", {1.7f, 0.5f, 0.f}, {0.6f, 1.f, 5.2f}},
    {"Turret", {0.f, 2.1f, -0.3f}, {2.f, 1.f, 2.4f}},
}};

constexpr float kEngagementRadius = 70.f;  // the gun wakes when the player rolls into it
constexpr engine::Vec3 kSkullAbove{0.f, 6.f, 0.f};
constexpr double kSkullPopSeconds = 0.6;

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

void AuthorTarget(engine::World& world, Object& root, float health,
                  const std::shared_ptr<engine::Material>& dying, PowerGenerator* generator) {
  Object* body = root.find("Body");
  if (!body) body = root.child(0);
  if (!body || body->get<E1health>()) return;

  // The parts carry the looks from now on.
  std::shared_ptr<engine::Material> looks = engine::make_material("EnemyBody");
  if (auto* own = body->get<engine::Renderer>()) {
    if (own->material()) looks = own->material();
    own->set_enabled(false);
  }
  for (const PartSpec& spec : kParts) {
    Object& part = Make(world, spec.name, body);
    part.set_local_position(spec.position);
    part.set_tag("E1");
    part.add<engine::Renderer>().set_material(looks);
    part.add<engine::Collider>().set_box(spec.size);
  }

  auto& label = Ensure<engine::HealthLabel>(*body);
  label.max_health = health;
  label.set_health(health);
  label.color = engine::Color::red();
  Ensure<EnemyShooting>(*body);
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

}  // namespace

void AuthorEnemies(engine::World& world, GameManager& gm) {
  // One dying material for every enemy: its tint fades them all together.
  auto dying = engine::make_material("EnemyDying");
  dying->shader = "Particles/Additive";
  dying->texture = "burning_metal";
  dying->color = engine::Color::white();
  PowerGenerator* generator = FindGenerator(world);

  for (size_t g = 0; g < gm.Enemies.size(); ++g) {
    Object* group = gm.Enemies[g].get();
    if (!group) continue;
    const float health = kHealthPerMission[g < kHealthPerMission.size() ? g : kHealthPerMission.size() - 1];
    const std::vector<Object*> targets = group->children();
    for (Object* root : targets) AuthorTarget(world, *root, health, dying, generator);
  }
}
