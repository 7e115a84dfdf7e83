#include "content/TerrainAuthoring.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "content/MissionLayout.h"
#include "content/MissionTerrain.h"
#include "mission/MissionLists.h"
#include "mission/MissionRows.h"
#include "platform/object.h"
#include "platform/physics/physics.h"
#include "platform/render.h"
#include "platform/world.h"
#include "tank/HighlightEnemy.h"

namespace {

using engine::Color;
using engine::Object;
using engine::Quat;
using engine::Vec2;
using engine::Vec3;
using engine::World;

// Hills beyond the boundary: they rise from the edge of the play area, crest, and fall
// back to the plain far out, so the horizon is hills rather than the edge of the world.
constexpr float kHillsReach = 320;
constexpr float kHillsCell = 16;
constexpr float kHillsCrest = 36;
constexpr float kHillsRise = 180;
constexpr float kHillsFallFrom = 250;
constexpr float kPlain = -0.4f;     // the environments' ground
constexpr float kTuckUnder = 0.6f;  // where the hills reach under the play area

// Boundary walls: well over a tank, with a touch volume a little in front of them.
constexpr float kWallAbove = 12;
constexpr float kWallThickness = 2;
constexpr float kWallTouch = 1;

constexpr float kSinkIn = 0.3f;  // obstacles sit this far into the ground, so none floats

struct Paints {
  std::shared_ptr<engine::Material> ground, building, roof, rock, wall, wreck, trunk, crown, stone;
};

std::shared_ptr<engine::Material> Paint(const char* name, Color c, Color accent = {0.86f, 0.83f, 0.64f, 1}) {
  auto m = engine::make_material(name);
  m->color = c;
  m->accent_color = accent;
  return m;
}

// The ground's tint by scenery mode: greener in the day, paler in the fog, sandier in
// the desert.
Color GroundTint(int mission) {
  const MissionRow* row = FindMissionRow(mission);
  switch (row && row->mode ? *row->mode : Environment::Day) {
    case Environment::Fog:
      return {0.9f, 0.93f, 0.9f, 1};
    case Environment::Desert:
      return {1.25f, 1.08f, 0.78f, 1};
    default:
      return Color::white();
  }
}

Paints MakePaints(int mission) {
  return {Paint("Terrain", GroundTint(mission)),
          Paint("Building", {0.72f, 0.66f, 0.55f, 1}),
          Paint("Roof", {0.48f, 0.26f, 0.20f, 1}),
          Paint("Rock", {0.45f, 0.43f, 0.40f, 1}),
          Paint("StoneWall", {0.58f, 0.55f, 0.48f, 1}),
          Paint("Wreck", {0.17f, 0.16f, 0.15f, 1}, {0.35f, 0.18f, 0.10f, 1}),
          Paint("TreeTrunk", {0.36f, 0.27f, 0.18f, 1}),
          Paint("TreeCrown", {0.24f, 0.35f, 0.18f, 1}),
          Paint("CastleStone", {0.62f, 0.58f, 0.50f, 1})};
}

Object& Make(World& world, std::string name, Object* parent) { return world.create(std::move(name), parent); }

void Show(Object& o, const std::shared_ptr<engine::Material>& paint, const char* mesh = nullptr) {
  o.add<engine::Renderer>().set_material(paint);
  if (mesh) {
    auto m = std::make_shared<engine::Mesh>();
    m->name = mesh;
    o.add<engine::MeshFilter>().mesh = std::move(m);
  }
}

// The grid as triangles, split as the collider splits each cell.
void FillGroundMesh(engine::Mesh& mesh, const engine::HeightField& f) {
  mesh.vertices.reserve(static_cast<size_t>(f.columns) * static_cast<size_t>(f.rows));
  for (int z = 0; z < f.rows; ++z)
    for (int x = 0; x < f.columns; ++x)
      mesh.vertices.push_back({static_cast<float>(x) * f.cell_size.x, f.sample(x, z) * f.cell_size.y,
                               static_cast<float>(z) * f.cell_size.z});
  const auto at = [&](int x, int z) { return static_cast<uint32_t>(z * f.columns + x); };
  for (int z = 0; z + 1 < f.rows; ++z)
    for (int x = 0; x + 1 < f.columns; ++x) {
      mesh.indices.insert(mesh.indices.end(), {at(x, z), at(x, z + 1), at(x + 1, z)});
      mesh.indices.insert(mesh.indices.end(), {at(x + 1, z), at(x, z + 1), at(x + 1, z + 1)});
    }
}

float Undulation(float x, float z) {
  return 0.65f +
         0.35f * std::sin(x * 0.013f + std::cos(z * 0.009f) * 2.f) * std::cos(z * 0.011f - x * 0.004f);
}

// The hills round the play area, in the terrain object's frame.
void FillHillsMesh(engine::Mesh& mesh, const MissionTerrain& terrain) {
  const Vec2 size = terrain.size();
  const Vec3 corner = terrain.corner();
  const int nx = static_cast<int>(std::ceil((size.x + 2 * kHillsReach) / kHillsCell));
  const int nz = static_cast<int>(std::ceil((size.y + 2 * kHillsReach) / kHillsCell));
  const float step_x = (size.x + 2 * kHillsReach) / static_cast<float>(nx);
  const float step_z = (size.y + 2 * kHillsReach) / static_cast<float>(nz);
  for (int j = 0; j <= nz; ++j)
    for (int i = 0; i <= nx; ++i) {
      const float x = -kHillsReach + step_x * static_cast<float>(i);
      const float z = -kHillsReach + step_z * static_cast<float>(j);
      const float cx = std::clamp(x, 0.f, size.x), cz = std::clamp(z, 0.f, size.y);
      const float out = std::hypot(x - cx, z - cz);
      const float edge = terrain.height_at(cx + corner.x, cz + corner.z);
      float h = out <= 0 ? edge - kTuckUnder
                         : edge - kTuckUnder +
                               kHillsCrest * Undulation(x + corner.x, z + corner.z) *
                                   std::pow(std::min(out / kHillsRise, 1.f), 1.5f);
      const float fall = std::clamp((out - kHillsFallFrom) / (kHillsReach - kHillsFallFrom), 0.f, 1.f);
      h += (kPlain - h) * fall * fall * (3 - 2 * fall);
      mesh.vertices.push_back({x, h, z});
    }
  const auto row = static_cast<uint32_t>(nx + 1);
  for (int j = 0; j < nz; ++j)
    for (int i = 0; i < nx; ++i) {
      // Cells wholly over the play area are left to the terrain.
      const float x0 = -kHillsReach + step_x * static_cast<float>(i), x1 = x0 + step_x;
      const float z0 = -kHillsReach + step_z * static_cast<float>(j), z1 = z0 + step_z;
      if (x0 >= 0 && x1 <= size.x && z0 >= 0 && z1 <= size.y) continue;
      const uint32_t a = static_cast<uint32_t>(j) * row + static_cast<uint32_t>(i), b = a + 1, c = a + row,
                     d = c + 1;
      mesh.indices.insert(mesh.indices.end(), {a, c, b, b, c, d});
    }
}

// A mesh made when it is first drawn.
std::shared_ptr<engine::Mesh> MadeWhenDrawn(std::string name, std::function<void(engine::Mesh&)> make) {
  auto mesh = std::make_shared<engine::Mesh>();
  mesh->name = std::move(name);
  mesh->make = std::move(make);
  return mesh;
}

// A wall along one edge: it stops tanks and shells ("OB") and shows while the player's
// tank touches it.
void BoundaryWall(World& world, Object& terrain, const char* name, Vec3 centre, Vec3 size) {
  Object& wall = Make(world, name, &terrain);
  wall.set_tag("OB");
  wall.set_position(centre);
  wall.add<engine::Collider>().set_box(size);
  wall.add<engine::Collider>().set_box(size + Vec3{kWallTouch, 0.f, kWallTouch} * 2.f).set_trigger();
  auto& looks = wall.add<engine::Renderer>();
  looks.set_material(engine::make_material("BoundaryWall"));
  looks.set_enabled(false);
  wall.add<BoundaryHighlighting>();
}

void BoundaryWalls(World& world, Object& terrain, const MissionTerrain& ground) {
  const Vec2 size = ground.size();
  const Vec3 c = ground.corner();
  // Lowest and highest ground along an edge from a to b.
  const auto span = [&](Vec2 a, Vec2 b) {
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i <= 64; ++i) {
      const Vec2 p = a + (b - a) * (static_cast<float>(i) / 64.f);
      const float h = ground.height_at(p.x, p.y);
      lo = std::min(lo, h);
      hi = std::max(hi, h);
    }
    return std::pair{lo - 2.f, hi + kWallAbove};
  };
  const Vec2 lo{c.x, c.z}, hi{c.x + size.x, c.z + size.y};
  struct Edge {
    const char* name;
    Vec2 a, b;
    bool along_x;
  };
  const std::array<Edge, 4> edges = {{{"BoundaryNorth", {lo.x, hi.y}, {hi.x, hi.y}, true},
                                      {"BoundarySouth", {lo.x, lo.y}, {hi.x, lo.y}, true},
                                      {"BoundaryEast", {hi.x, lo.y}, {hi.x, hi.y}, false},
                                      {"BoundaryWest", {lo.x, lo.y}, {lo.x, hi.y}, false}}};
  for (const Edge& e : edges) {
    const auto [bottom, top] = span(e.a, e.b);
    const Vec2 mid = (e.a + e.b) * 0.5f;
    const float out = kWallThickness * 0.5f;
    const Vec2 centre = e.along_x ? Vec2{mid.x, mid.y + (mid.y > c.z ? out : -out)}
                                  : Vec2{mid.x + (mid.x > c.x ? out : -out), mid.y};
    const Vec3 box = e.along_x ? Vec3{size.x + 2 * kWallThickness, top - bottom, kWallThickness}
                               : Vec3{kWallThickness, top - bottom, size.y};
    BoundaryWall(world, terrain, e.name, {centre.x, (top + bottom) * 0.5f, centre.y}, box);
  }
}

// The ground under a footprint: its lowest point, so that nothing hangs over a slope.
float FootHeight(const MissionTerrain& t, Vec2 at, Vec2 half, float heading) {
  const Quat turn = Quat::euler(0, heading, 0);
  float lo = t.height_at(at.x, at.y);
  for (const Vec2 corner : {Vec2{-1, -1}, Vec2{1, -1}, Vec2{-1, 1}, Vec2{1, 1}}) {
    const Vec3 d = turn * Vec3{corner.x * half.x, 0, corner.y * half.y};
    lo = std::min(lo, t.height_at(at.x + d.x, at.y + d.z));
  }
  return lo - kSinkIn;
}

Object& Solid(World& world, Object& parent, std::string name, Vec3 base, Vec3 size, float heading) {
  Object& o = Make(world, std::move(name), &parent);
  o.set_tag("OB");
  o.set_position(base);
  o.set_euler({0, heading, 0});
  o.add<engine::Collider>().set_box(size, {0, size.y * 0.5f, 0});
  return o;
}

// A part drawn as a unit shape stretched to `scale`, without a collider of its own.
Object& Piece(World& world, Object& parent, std::string name, Vec3 at, Vec3 scale,
              const std::shared_ptr<engine::Material>& paint, const char* mesh = nullptr) {
  Object& o = Make(world, std::move(name), &parent);
  o.set_local_position(at);
  o.set_local_scale(scale);
  Show(o, paint, mesh);
  return o;
}

void AuthorObstacle(World& world, Object& parent, const Obstacle& ob, const MissionTerrain& t,
                    const Paints& p, int n) {
  const std::string id = std::to_string(n);
  const Vec3 s = ob.size;
  const Vec3 base{ob.at.x, FootHeight(t, ob.at, {s.x * 0.5f, s.z * 0.5f}, ob.heading), ob.at.y};
  switch (ob.kind) {
    case ObstacleKind::Building: {
      Object& house = Solid(world, parent, "Building" + id, base, s, ob.heading);
      Show(house, p.building);
      // A pitched look from a low dark slab over the walls.
      Piece(world, house, "Roof", {0, s.y + 0.4f, 0}, {s.x + 0.6f, 0.8f, s.z + 0.6f}, p.roof);
      break;
    }
    case ObstacleKind::Rock:
      Show(Solid(world, parent, "Rock" + id, base, s, ob.heading), p.rock, "sphere");
      break;
    case ObstacleKind::Wall:
      Show(Solid(world, parent, "StoneWall" + id, base, s, ob.heading), p.wall);
      break;
    case ObstacleKind::Wreck: {
      // A burnt-out tank: the hull askew, the turret blown off beside it.
      Object& wreck = Solid(world, parent, "Wreck" + id, base, s, ob.heading);
      Piece(world, wreck, "WreckHull", {0, 0.1f, 0}, {s.x / 3.2f, s.y / 2.f, s.z / 6.6f}, p.wreck,
            "Wreck_Hull")
          .set_local_rotation(Quat::euler(0, 0, 6));
      Piece(world, wreck, "WreckTurret", {s.x * 0.7f, 0.f, s.z * 0.2f}, Vec3::one(), p.wreck, "Wreck_Turret")
          .set_local_rotation(Quat::euler(0, 40, 25));
      break;
    }
    case ObstacleKind::Tree: {
      // The trunk stops tanks and shells; the crown is only looks.
      const float h = s.y, spread = s.x;
      Object& tree = Make(world, "Tree" + id, &parent);
      tree.set_tag("OB");
      tree.set_position(base);
      tree.add<engine::Collider>().set_box({0.9f, h * 0.6f, 0.9f}, {0, h * 0.3f, 0});
      Piece(world, tree, "Trunk", {0, h * 0.2f, 0}, {0.6f, h * 0.4f, 0.6f}, p.trunk, "cylinder");
      Piece(world, tree, "Crown", {0, h * 0.62f, 0}, {spread, h * 0.7f, spread}, p.crown, "cone");
      break;
    }
  }
}

// Curtain walls round the castle's yard with a gate towards the player's start, a tower
// at each corner and the keep at the back of the yard, where the flags fly.
void AuthorCastle(World& world, Object& castle, const MissionLayout& layout, const MissionTerrain& t,
                  const Paints& p) {
  const Castle& c = *layout.castle;
  const float ground = t.height_at(c.area.at.x, c.area.at.y) - kSinkIn;
  castle.set_position({c.area.at.x, ground, c.area.at.y});
  const Vec2 half = c.area.size * 0.5f;
  const Vec2 to_start = layout.start - c.area.at;
  // The gate's side, as a unit step from the centre: the side that faces the start.
  const bool gate_on_x = std::abs(to_start.x) / half.x > std::abs(to_start.y) / half.y;
  const float gate_sign = gate_on_x ? (to_start.x > 0 ? 1.f : -1.f) : (to_start.y > 0 ? 1.f : -1.f);
  const float th = kWallThickness;
  int n = 0;
  const auto wall = [&](Vec2 at, Vec2 size) {
    Object& w = Make(world, "CastleWall" + std::to_string(++n), &castle);
    w.set_tag("OB");
    w.set_local_position({at.x, 0, at.y});
    w.add<engine::Collider>().set_box({size.x, c.wall, size.y}, {0, c.wall * 0.5f, 0});
    Show(w, p.stone);
  };
  for (const float side : {-1.f, 1.f}) {
    // Walls across z (at ±half.y) and across x (at ±half.x).
    const bool gate_here_z = !gate_on_x && side == gate_sign;
    const bool gate_here_x = gate_on_x && side == gate_sign;
    if (gate_here_z) {
      const float piece = (c.area.size.x - c.gate) * 0.5f;
      wall({-half.x + piece * 0.5f, side * half.y}, {piece, th});
      wall({half.x - piece * 0.5f, side * half.y}, {piece, th});
    } else {
      wall({0, side * half.y}, {c.area.size.x, th});
    }
    if (gate_here_x) {
      const float piece = (c.area.size.y - c.gate) * 0.5f;
      wall({side * half.x, -half.y + piece * 0.5f}, {th, piece});
      wall({side * half.x, half.y - piece * 0.5f}, {th, piece});
    } else {
      wall({side * half.x, 0}, {th, c.area.size.y});
    }
  }
  for (const Vec2 corner : {Vec2{-1, -1}, Vec2{1, -1}, Vec2{-1, 1}, Vec2{1, 1}}) {
    Object& tower = Make(world, "Tower", &castle);
    tower.set_tag("OB");
    tower.set_local_position({corner.x * half.x, 0, corner.y * half.y});
    tower.add<engine::Collider>().set_box({6, c.wall + 4, 6}, {0, (c.wall + 4) * 0.5f, 0});
    Show(tower, p.stone, "cylinder");
  }
  // The keep stands at the back, away from the gate.
  const Vec2 back = gate_on_x ? Vec2{-gate_sign * half.x * 0.45f, 0} : Vec2{0, -gate_sign * half.y * 0.45f};
  Object& keep = Make(world, "Keep", &castle);
  keep.set_tag("OB");
  keep.set_local_position({back.x, 0, back.y});
  const float keep_height = c.wall + 6;
  keep.add<engine::Collider>().set_box({12, keep_height, 12}, {0, keep_height * 0.5f, 0});
  Show(keep, p.stone);
  // The flags fly from the keep's roof, and the flag camera looks at them from the gate.
  for (const char* flag : {"EnemyFlag", "EnemyFlagLowering", "PlayerFlag"})
    if (Object* f = castle.find(flag)) f->set_local_position({back.x, keep_height, back.y});
  if (Object* camera = castle.find("FlagCamera")) {
    const Vec3 keep_top = castle.transform_point({back.x, keep_height + 3, back.y});
    const Vec3 from =
        gate_on_x ? Vec3{gate_sign * (half.x + 30), 14, 0} : Vec3{0, 14, gate_sign * (half.y + 30)};
    camera->set_position(castle.transform_point(from));
    camera->look_at(keep_top);
  }
}

}  // namespace

void AuthorMissionGround(World& world, Object& level, const MissionLayout& layout,
                         const MissionTerrain& terrain) {
  world.build([&] {
    Object* ground = level.find("Terrain");
    if (!ground) ground = &Make(world, "Terrain", &level);
    if (ground->get<engine::Collider>()) return;  // laid already
    const Paints paints = MakePaints(layout.mission);
    ground->set_tag("OB");
    ground->set_position(terrain.corner());
    ground->add<engine::Collider>().set_height_field(terrain.field());
    // The meshes are made once for the run, when the ground is first drawn, and shared by
    // every load of the scene: the same ground, drawn from the same buffers. The terrain
    // is the run's own (MissionTerrain::For), so the makers may keep it.
    static std::map<const MissionTerrain*,
                    std::pair<std::shared_ptr<engine::Mesh>, std::shared_ptr<engine::Mesh>>>
        meshes;
    auto& made = meshes[&terrain];
    if (!made.first)
      made = {
          MadeWhenDrawn("Terrain", [field = terrain.field()](engine::Mesh& m) { FillGroundMesh(m, *field); }),
          MadeWhenDrawn("TerrainHills", [&terrain](engine::Mesh& m) { FillHillsMesh(m, terrain); })};
    Show(*ground, paints.ground);
    ground->add<engine::MeshFilter>().mesh = made.first;
    Object& hills = Make(world, "Hills", ground);
    Show(hills, paints.ground);
    hills.add<engine::MeshFilter>().mesh = made.second;
    BoundaryWalls(world, *ground, terrain);

    Object& obstacles = Make(world, "Obstacles", &level);
    for (size_t n = 0; n < layout.obstacles.size(); ++n)
      AuthorObstacle(world, obstacles, layout.obstacles[n], terrain, paints, static_cast<int>(n + 1));
    if (layout.castle) {
      Object* castle = level.find("Castle");
      if (!castle) castle = &Make(world, "Castle", &level);
      AuthorCastle(world, *castle, layout, terrain, paints);
    }
  });
}
