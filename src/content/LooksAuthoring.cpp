#include "content/LooksAuthoring.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>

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

// Terrain: flat over the play area and a margin, hills beyond it up to the edge.
constexpr float kFlatMargin = 80.f, kHillBand = 320.f, kHillHeight = 38.f;
constexpr int kTerrainCells = 40;

std::shared_ptr<engine::Mesh> NamedMesh(std::string name) {
  auto m = std::make_shared<engine::Mesh>();
  m->name = std::move(name);
  return m;
}

void Paint(const std::shared_ptr<engine::Material>& m, Color c, Color accent = kStripe) {
  if (!m) return;
  m->color = c;
  m->accent_color = accent;
}

void Show(Object& o, const std::string& mesh, std::shared_ptr<engine::Material> material) {
  auto* r = o.get<engine::Renderer>();
  if (!r) r = &o.add<engine::Renderer>();
  if (!r->material()) r->set_material(std::move(material));
  auto* f = o.get<engine::MeshFilter>();
  if (!f) f = &o.add<engine::MeshFilter>();
  if (!f->mesh) f->mesh = NamedMesh(mesh);
}

float Hills(float x, float z) {
  return std::sin(x * 0.011f) * std::cos(z * 0.013f) * 0.6f + std::sin(x * 0.031f + z * 0.023f) * 0.4f;
}

// A height field over [lo, hi] plus the hill band, in the terrain object's frame.
std::shared_ptr<engine::Mesh> TerrainMesh(Vec3 lo, Vec3 hi, Vec3 origin) {
  auto mesh = NamedMesh("Terrain");
  const float x0 = lo.x - kFlatMargin - kHillBand, x1 = hi.x + kFlatMargin + kHillBand;
  const float z0 = lo.z - kFlatMargin - kHillBand, z1 = hi.z + kFlatMargin + kHillBand;
  const int n = kTerrainCells;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      const float x = x0 + (x1 - x0) * static_cast<float>(i) / static_cast<float>(n);
      const float z = z0 + (z1 - z0) * static_cast<float>(j) / static_cast<float>(n);
      // Distance outside the flat area, 0 inside it.
      const float dx = std::max({lo.x - kFlatMargin - x, x - hi.x - kFlatMargin, 0.f});
      const float dz = std::max({lo.z - kFlatMargin - z, z - hi.z - kFlatMargin, 0.f});
      const float out = std::min(1.f, std::sqrt(dx * dx + dz * dz) / kHillBand);
      const float h = out * out * kHillHeight * (0.7f + 0.5f * Hills(x, z)) - 0.02f;
      mesh->vertices.push_back(Vec3{x, origin.y + h, z} - origin);
    }
  const auto row = static_cast<uint32_t>(n + 1);
  for (uint32_t j = 0; j < static_cast<uint32_t>(n); ++j)
    for (uint32_t i = 0; i < static_cast<uint32_t>(n); ++i) {
      const uint32_t a = j * row + i, b = a + 1, c = a + row, d = c + 1;
      mesh->indices.insert(mesh->indices.end(), {a, c, d, a, d, b});
    }
  return mesh;
}

void Grow(Vec3& lo, Vec3& hi, Vec3 p) {
  lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
  hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
}

void GrowOver(Vec3& lo, Vec3& hi, const Object& o) {
  Grow(lo, hi, o.position());
  for (const Object* c : o.children()) GrowOver(lo, hi, *c);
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
    Show(*barrel, "Tank_Barrel", metal);
  }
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

void AuthorEnemyLooks(World& world, GameManager& gm) {
  for (const auto& group_ref : gm.Enemies) {
    Object* group = group_ref.get();
    if (!group) continue;
    // A gunship is an enemy set of its own, no group of targets.
    if (!group->get<Complete>()) {
      if (auto* r = group->get<engine::Renderer>()) Paint(r->material(), kEnemy, kEnemyBand);
      continue;
    }
    for (Object* root : group->children()) {
      if (!root->get<engine::Outline>()) {
        auto& outline = root->add<engine::Outline>();
        outline.color = kAimOutline;
        outline.width = 2.f;
        outline.set_enabled(false);  // the aim switches it on
      }
      Object* body = root->find("Body");
      if (!body) continue;
      if (Object* hull = body->find("Hull"))
        if (auto* r = hull->get<engine::Renderer>()) Paint(r->material(), kEnemy, kEnemyBand);
      Object* turret = body->find("Turret");
      if (turret && !turret->find("Barrel")) {
        Object& barrel = world.create("Barrel", turret);
        barrel.set_local_position({0, 0.1f, 1.0f});
        barrel.set_tag("E1");
        auto* r = turret->get<engine::Renderer>();
        Show(barrel, "Enemy_Barrel", r ? r->material() : nullptr);
      }
    }
  }
}

void AuthorTerrain(GameManager& gm) {
  for (size_t m = 1; m < gm.levels.size(); ++m) {
    Object* level = gm.levels[m].get();
    Object* terrain = level ? level->find("Terrain") : nullptr;
    if (!terrain || terrain->get<engine::Renderer>()) continue;
    Vec3 lo = terrain->position(), hi = lo;
    GrowOver(lo, hi, *level);
    if (m - 1 < gm.levelpos.size())
      if (const Object* start = gm.levelpos[m - 1].get()) Grow(lo, hi, start->position());
    auto ground = engine::make_material("Terrain");
    Show(*terrain, "", ground);
    terrain->get<engine::MeshFilter>()->mesh = TerrainMesh(lo, hi, terrain->position());
  }
  // The environments' ground reaches past every mission's hills.
  const std::array<Color, 3> tints = {{{1, 1, 1, 1}, {0.86f, 0.9f, 0.86f, 1}, {1.2f, 1.05f, 0.8f, 1}}};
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
    AuthorTerrain(gm);
    for (const auto& jet : {"VictoryJets/Jet1", "VictoryJets/Jet2", "VictoryJets/Jet3"})
      if (Object* o = world.find_path(jet))
        if (auto* r = o->get<engine::Renderer>()) Paint(r->material(), {0.55f, 0.58f, 0.6f, 1});
  });
}
