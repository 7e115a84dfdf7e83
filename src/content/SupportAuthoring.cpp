#include "content/SupportAuthoring.h"

#include <string>

#include "enemies/MissileAttack.h"
#include "mission/PowerGenerator.h"
#include "platform/audio.h"
#include "platform/object.h"
#include "platform/physics/physics.h"
#include "platform/render.h"
#include "platform/widgets.h"
#include "platform/world.h"

namespace {

using engine::Object;
using engine::Ref;
using engine::World;

// Each missile is back in the pool 1.2 s after its launch, and a launch comes 1 s after
// the button: four cover any number of airstrikes called in as fast as a thumb can.
constexpr int kMissiles = 4;
constexpr float kMissileMass = 200.f;
constexpr float kMissileReach = 1.2f;  // the volume that meets the enemy's parts
constexpr double kBlastSeconds = 3.0;
constexpr const char* kAirstrikeButton = "Canvas/Controls/AirstrikeControl/AirstrikeButton";

Object& Missile(World& world, Object& pool, int n) {
  Object& missile = world.create("Missile" + std::to_string(n), &pool);
  auto& body = missile.add<engine::RigidBody>();
  body.mass = kMissileMass;
  body.use_gravity = false;  // it keeps the speed it is launched with all the way down
  missile.add<engine::Collider>().set_sphere(kMissileReach).set_trigger();
  missile.add<engine::Renderer>().set_material(engine::make_material("Missile"));
  auto& blast = missile.add<engine::AudioSource>();
  blast.clip = engine::make_clip("missileblast", kBlastSeconds);
  blast.play_on_awake = false;
  blast.set_spatial_blend(1.f);

  auto& effects = missile.add<Misile_explosion>();
  Object& trail = world.create("Trail", &missile);
  trail.add<engine::ParticleSystem>();
  effects.smoke = Ref<Object>(trail);
  for (const char* name : {"Fireball", "Shockwave"}) {
    Object& fx = world.create(name, &missile);
    auto& particles = fx.add<engine::ParticleSystem>();
    particles.loop = false;
    particles.duration = kBlastSeconds;
    fx.set_active(false);
    effects.explosioneffect.emplace_back(fx);
  }
  return missile;
}

}  // namespace

void AuthorSupport(World& world) {
  world.build([&] {
    if (world.find_path("Airstrike")) return;
    Object& pool = world.create("Missiles");
    for (int n = 0; n < kMissiles; ++n) Missile(world, pool, n);
    Object& launcher = world.create("Airstrike");
    auto& attack = launcher.add<MissileAttack>();
    attack.MissileParent = Ref<Object>(pool);
    if (Object* widget = world.find_path(kAirstrikeButton)) {
      auto* button = widget->get<engine::Button>();
      if (!button) button = &widget->add<engine::Button>();
      button->bind("MissileAttack.fire", "", [self = Ref<MissileAttack>(attack)] {
        if (MissileAttack* a = self.get()) a->fire();
      });
    }

    Object& supplies = world.create("Supplies");
    auto& generator = supplies.add<PowerGenerator>();
    generator.dumy = Ref<Object>(world.create("DropPoint", &supplies));
  });
}
