#include "content/SupplyAuthoring.h"

#include "content/CaptionAuthoring.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "enemies/PowerUps.h"
#include "enemies/parachute.h"
#include "mission/GameManager.h"
#include "mission/MissionLists.h"
#include "mission/PowerGenerator.h"
#include "platform/animation.h"
#include "platform/object.h"
#include "platform/physics/physics.h"
#include "platform/render.h"
#include "platform/widgets.h"
#include "platform/world.h"

namespace {

using engine::Object;
using engine::Ref;
using engine::Vec3;
using engine::World;

// A ground drop hangs 2 units over the spot where the enemy died: its look sits down near
// the ground, and its pick-up volume reaches from there to below the ground, so that the
// hull of a tank driving over the spot meets it (and a landed smoke box's item too).
constexpr Vec3 kItemReach{3.5f, 4.f, 3.5f};
constexpr Vec3 kItemReachCentre{0.f, -0.5f, 0.f};
constexpr Vec3 kBoxSize{2.f, 2.f, 2.f};
constexpr double kBobSeconds = 1.2;
constexpr float kPickupBelowTop = 170.f;  // under the mission captions
// A smoke box under its parachute: drag holds it near 16 units/s, so from 100 units up it
// is down in about 8 s, before the parachute comes off at 9.5 s.
constexpr float kBoxMass = 20.f;
constexpr float kBoxDrag = 0.6f;
constexpr float kItemLift = -1.4f;  // the look, 0.6 over the ground under a ground drop
constexpr float kCanopyAbove = 6.f;
constexpr Vec3 kCanopyScale{5.f, 2.f, 5.f};

std::shared_ptr<engine::Mesh> CrateMesh() {
  auto m = std::make_shared<engine::Mesh>();
  m->name = "crate";
  return m;
}

Object& Make(World& world, std::string name, Object* parent, bool active = true) {
  Object& o = world.create(std::move(name), parent);
  o.set_active(active);
  return o;
}

engine::Color Rgb(float r, float g, float b) { return {r, g, b, 1.f}; }

struct ItemKind {
  const char* pool;
  const char* name;
  const char* tag;
  const char* material;
  engine::Color color;
  const char* icon;
};
const ItemKind kRepairKit{"RepairKits",           "RepairKit", "powerHealth", "RepairKit",
                          Rgb(0.2f, 0.75f, 0.3f), "repair"};
const ItemKind kAirstrikeItem{"AirstrikeItems", "AirstrikeItem",         "powerAirStrike",
                              "AirstrikeItem",  Rgb(0.95f, 0.55f, 0.1f), "airstrike"};

Object& Pool(World& world, Object& supplies, const ItemKind& kind, int size, GameManager& gm,
             const std::vector<Ref<Object>>& captions) {
  Object& pool = Make(world, kind.pool, &supplies);
  auto look_material = engine::make_material(kind.material);
  look_material->color = kind.color;
  for (int n = 0; n < size; ++n) {
    Object& item = Make(world, kind.name + std::to_string(n + 1), &pool);
    item.set_tag(kind.tag);
    item.add<engine::Collider>().set_box(kItemReach, kItemReachCentre).set_trigger();
    auto& marker = item.add<engine::MinimapMarker>();
    marker.icon = kind.icon;
    marker.color = kind.color;
    Object& look = Make(world, "Look", &item);
    look.set_local_position({0.f, kItemLift, 0.f});
    look.add<engine::Renderer>().set_material(look_material);
    look.add<engine::MeshFilter>().mesh = CrateMesh();
    auto& bob = look.add<engine::Tween>();
    bob.id = "bob";
    bob.duration = kBobSeconds;
    bob.loop = true;
    auto& pickup = item.add<PowerUps>();
    pickup.player = gm.Hvy_Tank;
    pickup.powerGen = supplies;
    pickup.power = look;
    pickup.powersCollectedTexts = captions;
  }
  return pool;
}

Object& SmokeBoxes(World& world, Object& supplies, int size) {
  Object& pool = Make(world, "SmokeBoxes", &supplies);
  auto crate = engine::make_material("SupplyCrate");
  crate->color = {0.55f, 0.45f, 0.28f, 1.f};
  auto canopy = engine::make_material("Parachute");
  canopy->color = {0.9f, 0.88f, 0.8f, 1.f};
  for (int n = 0; n < size; ++n) {
    Object& box = Make(world, "SmokeBox" + std::to_string(n + 1), &pool);
    box.set_tag("Parachute");
    auto& body = box.add<engine::RigidBody>();
    body.mass = kBoxMass;
    body.drag = kBoxDrag;
    body.is_kinematic = true;  // still until it is dropped
    box.add<engine::Collider>().set_box(kBoxSize, {0.f, kBoxSize.y * 0.5f, 0.f});
    box.add<engine::Renderer>().set_material(crate);
    box.add<engine::MeshFilter>().mesh = CrateMesh();
    box.add<parachute>();
    // By position: the landing smoke, the parachute, the hanging point.
    Object& smoke = Make(world, "LandingSmoke", &box, false);
    smoke.add<engine::ParticleSystem>();
    Object& chute = Make(world, "Canopy", &box, false);
    chute.set_local_position({0.f, kCanopyAbove, 0.f});
    chute.set_local_scale(kCanopyScale);
    chute.add<engine::Renderer>().set_material(canopy);
    auto cone = std::make_shared<engine::Mesh>();
    cone->name = "cone";
    chute.add<engine::MeshFilter>().mesh = cone;
    Make(world, "HangingPoint", &box).set_local_position({0.f, 0.2f, 0.f});
  }
  return pool;
}

}  // namespace

void AuthorSupplies(World& world, GameManager& gm) {
  world.build([&] {
    auto generators = world.find_all<PowerGenerator>(true);
    if (generators.empty()) return;
    PowerGenerator& gen = *generators.front();
    if (gen.Power1Parent) return;
    Object& supplies = gen.object();

    // Every target of the largest group may drop the same kind.
    int size = 1;
    for (const auto& group : gm.Enemies)
      if (group) size = std::max(size, static_cast<int>(group->child_count()));

    Object& holder = CaptionHolder(world, "PickupCaptions");
    std::vector<Ref<Object>> captions(2);
    captions[PickupCaption::Airstrike] = AuthorCaption(
        world, holder, "AirstrikeCollected", "Airstrike collected", kPickupBelowTop, kAirstrikeItem.color);
    captions[PickupCaption::Repair] = AuthorCaption(world, holder, "RepairCollected", "Repair kit collected",
                                                    kPickupBelowTop, kRepairKit.color);

    gen.Power1Parent = Pool(world, supplies, kRepairKit, size, gm, captions);
    gen.Power2Parent = Pool(world, supplies, kAirstrikeItem, size, gm, captions);
    gen.SmokeBoxParent = SmokeBoxes(world, supplies, size);
    gen.player = gm.Hvy_Tank;
  });
}
