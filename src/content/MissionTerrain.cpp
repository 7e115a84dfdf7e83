#include "content/MissionTerrain.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace {

using engine::HeightField;
using engine::Vec2;
using engine::Vec3;

// Where something stands the ground is level this far round it, then blends back into
// the slope over the next stretch.
constexpr float kStartPad = 14;
constexpr float kEnemyPad = 8;
constexpr float kObstacleMargin = 2;
constexpr float kPadBlend = 14;
// The convoy's road: level across, then blending into the ground beside it.
constexpr float kRoadHalfWidth = 7;
constexpr float kRoadBlend = 12;
// The lowest ground sits just above the plain the environments draw under everything.
constexpr float kLowestGround = 0.2f;

float smoothstep(float edge0, float edge1, float x) {
  const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.f, 1.f);
  return t * t * (3 - 2 * t);
}

// Value noise from a hashed lattice: gentle undulation that the seed picks.
float lattice(int ix, int iz, unsigned seed) {
  uint32_t h =
      static_cast<uint32_t>(ix) * 0x8da6b343u ^ static_cast<uint32_t>(iz) * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return static_cast<float>(h & 0xffffu) / 32767.5f - 1.f;
}

// floor() for the grid's range, without the library call each sample would pay.
int floor_int(float v) {
  const int i = static_cast<int>(v);
  return v < static_cast<float>(i) ? i - 1 : i;
}

// Where a coordinate falls in one noise lattice: its cell and the blend across it.
struct LatticeStep {
  int cell;
  float blend;
};

LatticeStep lattice_step(float v) {
  const int i = floor_int(v);
  return {i, smoothstep(0, 1, v - static_cast<float>(i))};
}

// Value noise of one lattice over the grid. A row's samples share the lattice cells along
// it, so a cell's corners are hashed once for the run of samples inside it.
class ValueNoise {
 public:
  ValueNoise(const std::vector<float>& xs, const std::vector<float>& zs, float scale, unsigned seed)
      : seed_(seed) {
    for (float x : xs) along_x_.push_back(lattice_step(x / scale));
    for (float z : zs) along_z_.push_back(lattice_step(z / scale));
  }
  void start_row(int z) {
    row_ = along_z_[static_cast<size_t>(z)];
    corners_cell_ = INT32_MIN;
  }
  float at(int x) {
    const LatticeStep sx = along_x_[static_cast<size_t>(x)];
    if (sx.cell != corners_cell_) {
      corners_cell_ = sx.cell;
      a_ = lattice(sx.cell, row_.cell, seed_);
      b_ = lattice(sx.cell + 1, row_.cell, seed_);
      c_ = lattice(sx.cell, row_.cell + 1, seed_);
      d_ = lattice(sx.cell + 1, row_.cell + 1, seed_);
    }
    const float tx = sx.blend, tz = row_.blend;
    return (a_ + (b_ - a_) * tx) + ((c_ + (d_ - c_) * tx) - (a_ + (b_ - a_) * tx)) * tz;
  }

 private:
  unsigned seed_;
  std::vector<LatticeStep> along_x_, along_z_;
  LatticeStep row_{};
  int corners_cell_ = INT32_MIN;
  float a_ = 0, b_ = 0, c_ = 0, d_ = 0;
};

float distance_to_segment(Vec2 p, Vec2 a, Vec2 b, float* along = nullptr) {
  const Vec2 ab = b - a, ap = p - a;
  const float len2 = ab.x * ab.x + ab.y * ab.y;
  const float t = len2 > 0 ? std::clamp((ap.x * ab.x + ap.y * ab.y) / len2, 0.f, 1.f) : 0.f;
  if (along) *along = t;
  return (p - (a + ab * t)).length();
}

// A bump of height 1 at its centre, fading to nothing at `radius`.
float bump(float d, float radius) { return 1 - smoothstep(0, radius, d); }

// Well outside its radius a feature adds nothing (every kind fades to zero there), and
// most of the grid is well outside most features: the box it can reach, and whether a
// point lies beyond that.
float reach_of(const TerrainFeature& f) { return f.radius * 1.001f; }

std::pair<Vec2, Vec2> reach_box(const TerrainFeature& f) {
  const float reach = reach_of(f);
  const Vec2 to = f.kind == TerrainFeature::Kind::Ridge ? f.to : f.at;
  return {{std::min(f.at.x, to.x) - reach, std::min(f.at.y, to.y) - reach},
          {std::max(f.at.x, to.x) + reach, std::max(f.at.y, to.y) + reach}};
}

bool beyond(const TerrainFeature& f, Vec2 p) {
  if (f.kind == TerrainFeature::Kind::Ridge) {
    const auto [lo, hi] = reach_box(f);
    return p.x < lo.x || p.x > hi.x || p.y < lo.y || p.y > hi.y;
  }
  const Vec2 d = p - f.at;
  const float reach = reach_of(f);
  return d.x * d.x + d.y * d.y > reach * reach;
}

float feature_height(const TerrainFeature& f, Vec2 p) {
  switch (f.kind) {
    case TerrainFeature::Kind::Hill:
      return f.height * bump((p - f.at).length(), f.radius);
    case TerrainFeature::Kind::Valley:
      return -f.height * bump((p - f.at).length(), f.radius);
    case TerrainFeature::Kind::Ridge:
      return f.height * bump(distance_to_segment(p, f.at, f.to), f.radius);
    case TerrainFeature::Kind::Plateau:
      return f.height * (1 - smoothstep(f.radius * 0.5f, f.radius, (p - f.at).length()));
  }
  return 0;
}

struct Grid {
  int columns, rows;
  float cell;
  Vec2 corner;
  std::vector<float> h;
  float& at(int x, int z) {
    return h[static_cast<size_t>(z) * static_cast<size_t>(columns) + static_cast<size_t>(x)];
  }
  Vec2 point(int x, int z) const {
    return {corner.x + static_cast<float>(x) * cell, corner.y + static_cast<float>(z) * cell};
  }
  float sample(Vec2 p) {
    const float gx = std::clamp((p.x - corner.x) / cell, 0.f, static_cast<float>(columns - 1));
    const float gz = std::clamp((p.y - corner.y) / cell, 0.f, static_cast<float>(rows - 1));
    const int ix = std::min(static_cast<int>(gx), columns - 2), iz = std::min(static_cast<int>(gz), rows - 2);
    const float fx = gx - static_cast<float>(ix), fz = gz - static_cast<float>(iz);
    const float a = at(ix, iz), b = at(ix + 1, iz), c = at(ix, iz + 1), d = at(ix + 1, iz + 1);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fz;
  }
  // Every sample in the box lo..hi (and a cell round it), with its place.
  template <class F>
  void within(Vec2 lo, Vec2 hi, F&& f) {
    const int x0 = std::max(0, static_cast<int>(std::floor((lo.x - corner.x) / cell)) - 1);
    const int x1 = std::min(columns - 1, static_cast<int>(std::ceil((hi.x - corner.x) / cell)) + 1);
    const int z0 = std::max(0, static_cast<int>(std::floor((lo.y - corner.y) / cell)) - 1);
    const int z1 = std::min(rows - 1, static_cast<int>(std::ceil((hi.y - corner.y) / cell)) + 1);
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) f(at(x, z), point(x, z));
  }
  // Every cell within reach of p.
  template <class F>
  void around(Vec2 p, float reach, F&& f) {
    const int x0 = std::max(0, static_cast<int>(std::floor((p.x - reach - corner.x) / cell)));
    const int x1 = std::min(columns - 1, static_cast<int>(std::ceil((p.x + reach - corner.x) / cell)));
    const int z0 = std::max(0, static_cast<int>(std::floor((p.y - reach - corner.y) / cell)));
    const int z1 = std::min(rows - 1, static_cast<int>(std::ceil((p.y + reach - corner.y) / cell)));
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) f(at(x, z), point(x, z));
  }
};

// Levels the ground within `radius` of p to the height at p, blending back beyond it.
void pad(Grid& g, Vec2 p, float radius) {
  const float level = g.sample(p);
  g.around(p, radius + kPadBlend, [&](float& h, Vec2 q) {
    const float w = 1 - smoothstep(radius, radius + kPadBlend, (q - p).length());
    h += (level - h) * w;
  });
}

// The road's height runs straight between the waypoints' heights, as the trucks drive.
void grade_road(Grid& g, const std::vector<Vec2>& route) {
  std::vector<float> levels;
  for (const Vec2& p : route) levels.push_back(g.sample(p));
  const float reach = kRoadHalfWidth + kRoadBlend;
  std::vector<float> graded = g.h;
  for (int z = 0; z < g.rows; ++z)
    for (int x = 0; x < g.columns; ++x) {
      const Vec2 q = g.point(x, z);
      float best = reach, road = 0;
      for (size_t i = 0; i + 1 < route.size(); ++i) {
        float t = 0;
        const float d = distance_to_segment(q, route[i], route[i + 1], &t);
        if (d < best) {
          best = d;
          road = levels[i] + (levels[i + 1] - levels[i]) * t;
        }
      }
      if (best >= reach) continue;
      const float w = 1 - smoothstep(kRoadHalfWidth, reach, best);
      float& h = graded[static_cast<size_t>(z) * static_cast<size_t>(g.columns) + static_cast<size_t>(x)];
      h += (road - h) * w;
    }
  g.h = std::move(graded);
}

// Cuts down whatever rises faster than `step` from one sample to the next: the highest
// ground that keeps the grade and nowhere lies above the shaped ground (two sweeps of a
// distance transform).
void limit_grade(Grid& g, float step) {
  for (int z = 0; z < g.rows; ++z)
    for (int x = 0; x < g.columns; ++x) {
      float& h = g.at(x, z);
      if (x > 0) h = std::min(h, g.at(x - 1, z) + step);
      if (z > 0) h = std::min(h, g.at(x, z - 1) + step);
    }
  for (int z = g.rows - 1; z >= 0; --z)
    for (int x = g.columns - 1; x >= 0; --x) {
      float& h = g.at(x, z);
      if (x + 1 < g.columns) h = std::min(h, g.at(x + 1, z) + step);
      if (z + 1 < g.rows) h = std::min(h, g.at(x, z + 1) + step);
    }
}

}  // namespace

Vec2 ConvoyTail(const ConvoyRoute& convoy) {
  const Vec2 first = convoy.route[0], next = convoy.route[1];
  const Vec2 back = first - next;
  const float len = back.length();
  const float reach = kConvoyGap * static_cast<float>(convoy.vehicles + 1);
  return len > 0 ? first + back * (reach / len) : first;
}

MissionTerrain::MissionTerrain(const MissionLayout& layout) {
  const TerrainShape& t = layout.terrain;
  Grid g;
  g.cell = t.cell;
  g.corner = t.corner;
  g.columns = static_cast<int>(std::lround(t.size.x / t.cell)) + 1;
  g.rows = static_cast<int>(std::lround(t.size.y / t.cell)) + 1;
  g.h.resize(static_cast<size_t>(g.columns) * static_cast<size_t>(g.rows));
  // Gentle undulation from two lattices, a broad one and a finer one.
  std::vector<float> xs, zs;
  for (int x = 0; x < g.columns; ++x) xs.push_back(g.point(x, 0).x);
  for (int z = 0; z < g.rows; ++z) zs.push_back(g.point(0, z).y);
  ValueNoise broad(xs, zs, 70.f, t.seed), fine(xs, zs, 23.f, t.seed + 7u);
  for (int z = 0; z < g.rows; ++z) {
    broad.start_row(z);
    fine.start_row(z);
    for (int x = 0; x < g.columns; ++x) g.at(x, z) = t.roughness * (broad.at(x) * 0.7f + fine.at(x) * 0.3f);
  }
  // Each feature over the cells it can reach, one after the other as every sample adds them.
  for (const TerrainFeature& f : t.features) {
    const auto [lo, hi] = reach_box(f);
    g.within(lo, hi, [&](float& h, Vec2 p) {
      if (!beyond(f, p)) h += feature_height(f, p);
    });
  }

  if (layout.castle) {
    const Area& a = layout.castle->area;
    pad(g, a.at, std::hypot(a.size.x, a.size.y) * 0.5f + 6);
  }
  for (const Obstacle& o : layout.obstacles)
    pad(g, o.at, std::hypot(o.size.x, o.size.z) * 0.5f + kObstacleMargin);
  for (const EnemyPlacement& e : layout.enemies) pad(g, e.at, kEnemyPad);
  if (layout.completion_zone) pad(g, layout.completion_zone->at, kEnemyPad);
  if (layout.lesson) {
    for (const LessonSpot& s : layout.lesson->markers) pad(g, s.at, kEnemyPad);
    if (layout.lesson->finish) pad(g, *layout.lesson->finish, kEnemyPad);
  }
  for (const Prop& p : layout.props) {
    pad(g, p.at, kEnemyPad);
    if (p.kind == Prop::Kind::Depot) pad(g, p.crane, kObstacleMargin * 2);
  }
  pad(g, layout.start, kStartPad);
  if (layout.convoy) {
    std::vector<Vec2> road = layout.convoy->route;
    road.insert(road.begin(), ConvoyTail(*layout.convoy));
    grade_road(g, road);
  }
  // Along a row or a column each step keeps the grade; a triangle's rise then stays
  // within the grade too, whichever way it slopes.
  limit_grade(g, t.max_grade * t.cell / std::sqrt(2.f));

  const float lowest = *std::min_element(g.h.begin(), g.h.end());
  for (float& h : g.h) h += kLowestGround - lowest;

  auto field = std::make_shared<engine::HeightField>();
  field->columns = g.columns;
  field->rows = g.rows;
  field->cell_size = {t.cell, 1, t.cell};
  field->heights = std::move(g.h);
  field_ = std::move(field);
  corner_ = {t.corner.x, 0, t.corner.y};
}

const MissionTerrain& MissionTerrain::For(int mission) {
  // Made once: the same data always gives the same ground.
  static std::map<int, std::unique_ptr<const MissionTerrain>> made;
  auto& slot = made[mission];
  if (!slot) slot = std::make_unique<const MissionTerrain>(MissionLayoutFor(mission));
  return *slot;
}

Vec2 MissionTerrain::size() const {
  // The grid's span, as extent() has it, without the height range it also walks the grid for.
  const HeightField& f = *field_;
  return {f.cell_size.x * static_cast<float>(std::max(f.columns - 1, 0)),
          f.cell_size.z * static_cast<float>(std::max(f.rows - 1, 0))};
}

float MissionTerrain::height_at(float x, float z) const {
  return field_->height_at(x - corner_.x, z - corner_.z);
}

float MissionTerrain::steepest_grade() const {
  const HeightField& f = *field_;
  const float c = f.cell_size.x;
  float worst = 0;
  for (int z = 0; z + 1 < f.rows; ++z)
    for (int x = 0; x + 1 < f.columns; ++x) {
      // The two triangles of the cell, split from (x, z + 1) to (x + 1, z).
      const float h00 = f.sample(x, z), h10 = f.sample(x + 1, z), h01 = f.sample(x, z + 1),
                  h11 = f.sample(x + 1, z + 1);
      worst = std::max(worst, std::hypot(h10 - h00, h01 - h00) / c);
      worst = std::max(worst, std::hypot(h11 - h01, h11 - h10) / c);
    }
  return worst;
}
