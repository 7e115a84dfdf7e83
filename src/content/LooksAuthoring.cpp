/*
 * Colours the battlefield and fills the gaps in a scene that already exists, in one world.build
 * call: the player's tank, the enemy groups, the grounds and the victory jets. Paint changes a
 * material in place, so whatever else holds that material changes with it, while Show and the
 * sound set-up fill empty slots and leave what is there. Enemy groups and their targets are
 * matched to the mission layouts by position in their lists, which is how a target learns its
 * kind. Missing objects are passed over.
 */
#include "content/LooksAuthoring.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "content/MissionLayout.h"
#include "mission/Complete.h"
#include "mission/GameManager.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/world.h"
#include "tank/HVY_TankController.h"

namespace {

using engine::Color;
using engine::Object;
using engine::Vec3;
using engine::World;

constexpr Color kOlive{0.40f, 0.45f, 0.25f, 1};
constexpr Color kStripe{0.86f, 0.83f, 0.64f, 1};
constexpr Color kTrack{0.30f, 0.29f, 0.27f, 1};
constexpr Color kGunMetal{0.33f, 0.35f, 0.30f, 1};
constexpr Color kEnemy{0.47f, 0.43f, 0.38f, 1};
constexpr Color kEnemyHeavy{0.34f, 0.32f, 0.29f, 1};
constexpr Color kEnemyGun{0.52f, 0.48f, 0.40f, 1};
constexpr Color kSandbags{0.66f, 0.60f, 0.44f, 1};
constexpr Color kEnemyBand{0.72f, 0.14f, 0.10f, 1};
constexpr Color kAimOutline{1.f, 0.82f, 0.25f, 1};

// The tank materials the hangar's tanks wear, in the list's order: bodies in olive and
// field tones; positions 2 and 3 are treads, 4 is spare.
constexpr std::array<Color, 10> kTankMats = {{{0.40f, 0.45f, 0.25f, 1},
                                              {0.46f, 0.47f, 0.30f, 1},
                                              {0.30f, 0.29f, 0.27f, 1},
                                              {0.27f, 0.26f, 0.25f, 1},
                                              {0.50f, 0.50f, 0.45f, 1},
                                              {0.55f, 0.50f, 0.36f, 1},
                                              {0.36f, 0.41f, 0.33f, 1},
                                              {0.50f, 0.42f, 0.30f, 1},
                                              {0.33f, 0.38f, 0.22f, 1},
                                              {0.42f, 0.44f, 0.40f, 1}}};

// Treads, road wheels and barrel of the player's tank, in the tank's own frame.
constexpr float kTrackX = 1.35f, kTrackY = 0.55f;
constexpr float kWheelX = 1.72f, kWheelY = 0.48f, kWheelPitch = 1.6f;
constexpr double kEngineLoopSeconds = 1.0, kEngineStartSeconds = 2.0, kBrakeSeconds = 1.0;

std::shared_ptr<engine::Mesh> NamedMesh(std::string name) {
  auto m = std::make_shared<engine::Mesh>();
  m->name = std::move(name);
  return m;
}

// A null material is let through, as a renderer may have none. The accent falls back to the pale
// stripe unless the caller names one.
void Paint(const std::shared_ptr<engine::Material>& m, Color c, Color accent = kStripe) {
  if (!m) return;
  m->color = c;
  m->accent_color = accent;
}

// An existing material or mesh wins over the arguments. A null material leaves a renderer that has
// none without one.
void Show(Object& o, const std::string& mesh, std::shared_ptr<engine::Material> material) {
  auto* r = o.get<engine::Renderer>();
  if (!r) r = &o.add<engine::Renderer>();
  if (!r->material()) r->set_material(std::move(material));
  auto* f = o.get<engine::MeshFilter>();
  if (!f) f = &o.add<engine::MeshFilter>();
  if (!f->mesh) f->mesh = NamedMesh(mesh);
}

void AuthorPlayerTank(GameManager& gm) {
  Object* tank = gm.Hvy_Tank.get();
  if (!tank) return;
  if (Object* hull = tank->find("Hull"))
    if (auto* r = hull->get<engine::Renderer>()) Paint(r->material(), kOlive);
  Object* left = tank->find("TrackLeft");
  Object* right = tank->find("TrackRight");
  if (left && right) {
    left->set_local_position({-kTrackX, kTrackY, 0});
    right->set_local_position({kTrackX, kTrackY, 0});
    if (auto* r = left->get<engine::Renderer>()) Paint(r->material(), kTrack);
    Show(*left, "Tank_Track", nullptr);
    Show(*right, "Tank_Track", nullptr);
  }
  if (Object* wheels = tank->find("Wheels")) {
    const size_t n = wheels->child_count();
    for (size_t i = 0; i < n; ++i) {
      Object* w = wheels->child(i);
      // The first half of the children are the left wheels, the rest the right. Each row is
      // centred on the tank: with 8 wheels, k runs from 0 to 3 and gives -2.4, -0.8, 0.8 and 2.4.
      const float side = i < n / 2 ? -1.f : 1.f;
      const size_t k = i < n / 2 ? i : i - n / 2;
      const float along = (static_cast<float>(k) - (static_cast<float>(n / 2) - 1) * 0.5f) * kWheelPitch;
      w->set_local_position({side * kWheelX, kWheelY, along});
      Show(*w, "Tank_Wheel", nullptr);
    }
  }
  if (Object* barrel = tank->find("Turret/Barrel")) {
    auto metal = engine::make_material("Tank_GunMetal");
    Paint(metal, kGunMetal);
    // The gun metal is used only if the barrel has no material yet.
    Show(*barrel, "Tank_Barrel", metal);
  }
  // Stops at the shorter list, so materials past the tenth keep their colours.
  for (size_t i = 0; i < gm.TankMats.size() && i < kTankMats.size(); ++i) Paint(gm.TankMats[i], kTankMats[i]);

  // The engine's sounds: the drive controller makes its sources from these at set-up.
  if (auto* drive = tank->get<HVY_TankController>()) {
    if (!drive->engineIdleAudioClip)
      drive->engineIdleAudioClip = engine::make_clip("EngineIdle", kEngineLoopSeconds);
    if (!drive->engineRunningAudioClip)
      drive->engineRunningAudioClip = engine::make_clip("EngineRunning", kEngineLoopSeconds);
    if (!drive->engineStartUpAudioClip)
      drive->engineStartUpAudioClip = engine::make_clip("EngineStartUp", kEngineStartSeconds);
    if (!drive->brakeClip) drive->brakeClip = engine::make_clip("Brake", kBrakeSeconds);
  }
}

// Enemies in desaturated grey-brown with a red band; heavy tanks darker and gun positions
// behind khaki sandbags, so that each kind reads at a glance.
Color EnemyPaint(EnemyKind kind) {
  switch (kind) {
    case EnemyKind::Heavy:
      return kEnemyHeavy;
    case EnemyKind::Gun:
      return kEnemyGun;
    // Plain tanks leave the switch for the default colour, which also serves any value outside the
    // enum.
    case EnemyKind::Tank:
      break;
  }
  return kEnemy;
}

void AuthorEnemyLooks(World& world, GameManager& gm) {
  // One material serves the sandbags of all groups; body and accent are the same colour, so the
  // accent does not stand out.
  auto sandbags = engine::make_material("Sandbags");
  Paint(sandbags, kSandbags, kSandbags);
  for (size_t g = 0; g < gm.Enemies.size(); ++g) {
    Object* group = gm.Enemies[g].get();
    if (!group) continue;
    // A gunship is an enemy set of its own, no group of targets.
    if (!group->get<Complete>()) {
      if (auto* r = group->get<engine::Renderer>()) Paint(r->material(), kEnemy, kEnemyBand);
      continue;
    }
    // Group 0 belongs to mission 1, group 1 to mission 2 and so on. A group past the last mission
    // has no placements, and its targets count as plain tanks.
    const std::vector<EnemyPlacement>* placed =
        g < static_cast<size_t>(kMissionCount) ? &MissionLayoutFor(static_cast<int>(g + 1)).enemies : nullptr;
    const std::vector<Object*> roots = group->children();
    for (size_t t = 0; t < roots.size(); ++t) {
      Object* root = roots[t];
      if (!root->get<engine::Outline>()) {
        auto& outline = root->add<engine::Outline>();
        outline.color = kAimOutline;
        outline.width = 2.f;
        outline.set_enabled(false);  // the aim switches it on
      }
      Object* body = root->find("Body");
      if (!body) continue;
      // Target t takes the kind of placement t, so the group's children must stay in the layout's
      // order; extra children are treated as tanks.
      const EnemyKind kind = placed && t < placed->size() ? (*placed)[t].kind : EnemyKind::Tank;
      for (Object* part : body->children())
        if (auto* r = part->get<engine::Renderer>()) {
          // Painting has to come before the sandbags are swapped in: the other way round it would
          // turn the shared sandbag material into the enemy colour for every gun position.
          Paint(r->material(), EnemyPaint(kind), kEnemyBand);
          if (part->name() == "Sandbags") r->set_material(sandbags);
        }
      Object* turret = body->find("Turret");
      if (turret && !turret->find("Barrel")) {
        Object& barrel = world.create("Barrel", turret);
        barrel.set_local_position({0, 0.1f, 1.0f});
        barrel.set_tag("E1");
        auto* r = turret->get<engine::Renderer>();
        // The new barrel shares the turret's material, so the two have one colour. The check for
        // an existing barrel keeps a second run from adding another.
        Show(barrel, "Enemy_Barrel", r ? r->material() : nullptr);
      }
    }
  }
}

// The environments' ground reaches past every mission's hills.
void AuthorPlain(GameManager& gm) {
  const std::array<Color, 3> tints = {{{1, 1, 1, 1}, {0.86f, 0.9f, 0.86f, 1}, {1.2f, 1.05f, 0.8f, 1}}};
  // Environment i takes tint i; environments past the third keep their own colour.
  for (size_t i = 0; i < gm.Environments.size() && i < tints.size(); ++i)
    if (Object* env = gm.Environments[i].get())
      if (Object* g = env->find("Ground"))
        if (auto* r = g->get<engine::Renderer>()) Paint(r->material(), tints[i]);
}

}  // namespace

void AuthorLooks(World& world, GameManager& gm) {
  world.build([&] {
    AuthorPlayerTank(gm);
    AuthorEnemyLooks(world, gm);
    AuthorPlain(gm);
    for (const auto& jet : {"VictoryJets/Jet1", "VictoryJets/Jet2", "VictoryJets/Jet3"})
      if (Object* o = world.find_path(jet))
        if (auto* r = o->get<engine::Renderer>()) Paint(r->material(), {0.55f, 0.58f, 0.6f, 1});
  });
}
