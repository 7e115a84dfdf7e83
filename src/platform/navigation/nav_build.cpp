// Recast voxelises the triangles tile by tile; each tile becomes Detour polygons.
#include "platform/navigation/nav_build.h"

#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/navigation/nav_cache.h"

namespace engine::nav_detail {

namespace {

// Turns triangles into a tiled Detour mesh, or reads finished tiles back from the cache.
// build_nav_mesh tries the cache first; on a miss build_tiles flattens the geometry, settles one
// rcConfig, sorts triangles into tile buckets and has several threads run build_tile over them.
// The threads share input, buckets and config read-only and write to separate result slots. Both
// paths end in assemble, which adds the tiles to a dtNavMesh one by one, so a cached mesh and a
// fresh one are put together alike.
constexpr unsigned short kWalkFlag = 1;

// Frees a Recast object through its own free function on every way out, so build_tile can return
// at any failed step. Copying is deleted because two owners would free one pointer twice.
template <class T, void (*Free)(T*)>
struct Owned {
  T* p;
  explicit Owned(T* ptr) : p(ptr) {}
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() {
    if (p) Free(p);
  }
  T& operator*() const { return *p; }
  T* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }
};

// Threads for one build: the machine's, up to a handful (each holds a tile's voxels).
int build_threads() {
  constexpr int kMostThreads = 8;
  // hardware_concurrency may answer 0 when it cannot tell, which the clamp turns into 1; 4 stays 4
  // and 32 becomes 8.
  return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMostThreads);
}

// Smallest power of two not below v: 5 gives 8, 8 stays 8, 1 or less gives 1.
int next_pow2(int v) {
  int p = 1;
  while (p < v) p <<= 1;
  return p;
}

// Base-two logarithm rounded down, for v of at least 1: 8 gives 3, and so does 9.
int log2_int(int v) {
  int r = 0;
  while ((1 << (r + 1)) <= v) ++r;
  return r;
}

// The geometry in Recast's flat layout: three floats a vertex, three indices and one area byte a
// triangle. It is complete before the threads start and unchanged after, so they read it without a
// lock.
struct Input {
  std::vector<float> verts;
  std::vector<int> tris;
  std::vector<unsigned char> areas;
  float bmin[3], bmax[3];
};

// One tile's polygons as Detour data; null when the tile has nothing walkable.
unsigned char* build_tile(rcContext& ctx, const Input& in, const std::vector<int>& tile_tris, int tx, int ty,
                          const rcConfig& base, int& data_size) {
  if (tile_tris.empty()) return nullptr;
  rcConfig cfg = base;
  const float tile_w = static_cast<float>(cfg.tileSize) * cfg.cs;
  const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
  // The voxel field reaches one border past the tile on each side in x and z, so ground next door
  // shapes this tile's edge. With cs 0.25, tileSize 64 and borderSize 5, a tile is 16 wide and
  // tile 1 covers 14.75 to 33.25 from the origin.
  cfg.bmin[0] = in.bmin[0] + static_cast<float>(tx) * tile_w - border;
  cfg.bmin[1] = in.bmin[1];
  cfg.bmin[2] = in.bmin[2] + static_cast<float>(ty) * tile_w - border;
  cfg.bmax[0] = in.bmin[0] + static_cast<float>(tx + 1) * tile_w + border;
  cfg.bmax[1] = in.bmax[1];
  cfg.bmax[2] = in.bmin[2] + static_cast<float>(ty + 1) * tile_w + border;

  // The indices are copied per tile but still point into the shared in.verts, which is why the
  // whole vertex array goes to the rasteriser.
  std::vector<int> tris;
  std::vector<unsigned char> areas;
  tris.reserve(tile_tris.size() * 3);
  areas.reserve(tile_tris.size());
  for (int t : tile_tris) {
    for (int k = 0; k < 3; ++k) tris.push_back(in.tris[static_cast<size_t>(t) * 3 + static_cast<size_t>(k)]);
    areas.push_back(in.areas[static_cast<size_t>(t)]);
  }

  Owned<rcHeightfield, rcFreeHeightField> solid(rcAllocHeightfield());
  if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return nullptr;
  if (!rcRasterizeTriangles(&ctx, in.verts.data(), static_cast<int>(in.verts.size() / 3), tris.data(),
                            areas.data(), static_cast<int>(areas.size()), *solid, cfg.walkableClimb))
    return nullptr;
  // The first filter can make spans walkable, while the other two take the mark away, so it has to
  // run before them.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  Owned<rcCompactHeightfield, rcFreeCompactHeightfield> chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
    return nullptr;
  // Pulls walkable ground back from walls and drops by the agent's radius, so a path along a
  // polygon edge leaves room for its body. Regions are formed from what remains, so this comes
  // first.
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return nullptr;
  // Layer partitioning: nearly the polygons of a watershed at a fraction of its cost.
  if (!rcBuildLayerRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea)) return nullptr;

  Owned<rcContourSet, rcFreeContourSet> cset(rcAllocContourSet());
  if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
    return nullptr;
  // Null stands for a tile without walkable ground as well as for a failed step; build_tiles
  // leaves out both alike.
  if (cset->nconts == 0) return nullptr;
  Owned<rcPolyMesh, rcFreePolyMesh> pmesh(rcAllocPolyMesh());
  if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return nullptr;
  if (pmesh->npolys == 0) return nullptr;
  Owned<rcPolyMeshDetail, rcFreePolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
  if (!dmesh ||
      !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
    return nullptr;
  // Recast leaves the flags to its user. A stock dtQueryFilter passes over a polygon whose flags
  // are 0, so this is what makes a polygon usable for paths.
  for (int i = 0; i < pmesh->npolys; ++i)
    pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

  dtNavMeshCreateParams p{};
  p.verts = pmesh->verts;
  p.vertCount = pmesh->nverts;
  p.polys = pmesh->polys;
  p.polyAreas = pmesh->areas;
  p.polyFlags = pmesh->flags;
  p.polyCount = pmesh->npolys;
  p.nvp = pmesh->nvp;
  p.detailMeshes = dmesh->meshes;
  p.detailVerts = dmesh->verts;
  p.detailVertsCount = dmesh->nverts;
  p.detailTris = dmesh->tris;
  p.detailTriCount = dmesh->ntris;
  // Whole cells back to world units, rounding included: a height of 1.8 at ch 0.25 became 8 cells
  // and is stored as 2.0.
  p.walkableHeight = static_cast<float>(cfg.walkableHeight) * cfg.ch;
  p.walkableRadius = static_cast<float>(cfg.walkableRadius) * cfg.cs;
  p.walkableClimb = static_cast<float>(cfg.walkableClimb) * cfg.ch;
  p.tileX = tx;
  p.tileY = ty;
  p.tileLayer = 0;
  // The bounds come from the polygon mesh and not from cfg, because Recast has already taken the
  // border off them.
  rcVcopy(p.bmin, pmesh->bmin);
  rcVcopy(p.bmax, pmesh->bmax);
  p.cs = cfg.cs;
  p.ch = cfg.ch;
  p.buildBvTree = true;
  unsigned char* data = nullptr;
  // Detour allocates the block; whoever receives it must release it with dtFree.
  if (!dtCreateNavMeshData(&p, &data, &data_size)) return nullptr;
  return data;
}

// The tiles join the mesh in grid order; the same data always makes the same mesh, whether
// it was just built or read back. Tiles the mesh refuses are dropped from `built`.
NavMeshPtr assemble(BuiltMesh& built) {
  NavMeshPtr mesh(dtAllocNavMesh());
  if (!mesh || dtStatusFailed(mesh->init(&built.params))) return {};
  std::vector<std::vector<unsigned char>> kept;
  kept.reserve(built.tiles.size());
  for (auto& tile : built.tiles) {
    // The mesh links its tiles inside their data: it gets a copy of its own to free.
    auto* data = static_cast<unsigned char*>(dtAlloc(tile.size(), DT_ALLOC_PERM));
    // Returning here destroys the mesh pointer, which also frees the copies the mesh has taken so
    // far.
    if (!data) return {};
    std::memcpy(data, tile.data(), tile.size());
    // With DT_TILE_FREE_DATA the mesh owns the copy once addTile succeeds. On failure it still
    // belongs to this function, hence the dtFree below.
    if (dtStatusFailed(mesh->addTile(data, static_cast<int>(tile.size()), DT_TILE_FREE_DATA, 0, nullptr))) {
      dtFree(data);
      continue;
    }
    // Moved after the copy was made, so `kept` holds the accepted tiles as they were before
    // linking, fit to be written to the cache.
    kept.push_back(std::move(tile));
  }
  built.tiles = std::move(kept);
  if (built.tiles.empty()) return {};
  return mesh;
}

// Nothing comes back when an index points past the vertices or the grid needs more than 16384
// tiles. A result without tiles is possible too; assemble turns that into an empty pointer.
std::optional<BuiltMesh> build_tiles(const NavGeometry& g, const NavMeshSettings& s) {
  // Whole triangles: 7 indices make 2, and the odd one is ignored.
  const size_t ntris = g.indices.size() / 3;
  Input in;
  in.verts.reserve(g.vertices.size() * 3);
  for (const Vec3& v : g.vertices) {
    in.verts.push_back(v.x);
    in.verts.push_back(v.y);
    in.verts.push_back(v.z);
  }
  in.tris.reserve(ntris * 3);
  for (size_t i = 0; i < ntris * 3; ++i) {
    const uint32_t idx = g.indices[i];
    if (idx >= g.vertices.size()) return std::nullopt;
    in.tris.push_back(static_cast<int>(idx));
  }
  // Floors may come wound either way; Recast calls a face walkable only when it faces up.
  for (size_t t = 0; t < ntris; ++t) {
    const Vec3& a = g.vertices[static_cast<size_t>(in.tris[t * 3])];
    const Vec3& b = g.vertices[static_cast<size_t>(in.tris[t * 3 + 1])];
    const Vec3& c = g.vertices[static_cast<size_t>(in.tris[t * 3 + 2])];
    // A negative y means the face looks down, and swapping two corners turns it over. Corners
    // (0,0,0), (1,0,0), (0,0,1) give y = -1 and are swapped; a vertical wall gives 0 and stays.
    if (cross(b - a, c - a).y < 0) std::swap(in.tris[t * 3 + 1], in.tris[t * 3 + 2]);
  }
  const int nverts = static_cast<int>(g.vertices.size());
  rcCalcBounds(in.verts.data(), nverts, in.bmin, in.bmax);
  rcContext ctx(false);
  // All start unwalkable; the call below marks those within the slope limit and leaves the rest at
  // 0.
  in.areas.assign(ntris, 0);
  rcMarkWalkableTriangles(&ctx, s.agent_max_slope, in.verts.data(), nverts, in.tris.data(),
                          static_cast<int>(ntris), in.areas.data());

  rcConfig cfg{};
  // Both sizes are divisors below, so the lower bounds keep a zero setting from dividing by zero.
  cfg.cs = std::max(s.cell_size, 0.05f);
  cfg.ch = std::max(s.cell_height, 0.02f);
  cfg.walkableSlopeAngle = s.agent_max_slope;
  // Height and radius round up and climb rounds down, each to the cautious side: at 0.2 a cell, a
  // radius of 0.5 takes 3 cells and a climb of 0.5 takes 2.
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agent_height / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agent_max_climb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agent_radius / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(12.f / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
  cfg.tileSize = std::clamp(s.tile_cells, 16, 1024);
  // Wider than the erosion radius, so what erosion eats at the rim of the voxel field stays
  // outside the tile itself.
  cfg.borderSize = cfg.walkableRadius + 3;
  cfg.width = cfg.tileSize + cfg.borderSize * 2;
  cfg.height = cfg.tileSize + cfg.borderSize * 2;
  cfg.detailSampleDist = cfg.cs * 6;
  cfg.detailSampleMaxError = cfg.ch;

  int gw = 0, gh = 0;
  rcCalcGridSize(in.bmin, in.bmax, cfg.cs, &gw, &gh);
  // Division rounded up: 130 cells at 64 a tile need (130 + 63) / 64 = 3 tiles.
  const int tw = (gw + cfg.tileSize - 1) / cfg.tileSize;
  const int th = (gh + cfg.tileSize - 1) / cfg.tileSize;
  const float tile_w = static_cast<float>(cfg.tileSize) * cfg.cs;
  // Tile and polygon numbers share 22 bits of a Detour reference. 300 tiles round up to 512, so 9
  // bits go to tiles and 13 remain, or 8192 polygons a tile; the cap of 14 leaves polygons at
  // least 8 bits.
  const int tile_bits = std::min(log2_int(next_pow2(std::max(tw * th, 1))), 14);
  if ((1 << tile_bits) < tw * th) return std::nullopt;  // too large a world for one mesh

  BuiltMesh out;
  dtNavMeshParams& params = out.params;
  rcVcopy(params.orig, in.bmin);
  params.tileWidth = tile_w;
  params.tileHeight = tile_w;
  params.maxTiles = 1 << tile_bits;
  params.maxPolys = 1 << (22 - tile_bits);

  // Each triangle goes to every tile its footprint (plus the tile border) reaches.
  std::vector<std::vector<int>> buckets(static_cast<size_t>(tw) * static_cast<size_t>(th));
  const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
  for (size_t t = 0; t < ntris; ++t) {
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    for (int k = 0; k < 3; ++k) {
      const float* v = &in.verts[static_cast<size_t>(in.tris[t * 3 + static_cast<size_t>(k)]) * 3];
      lo[0] = std::min(lo[0], v[0]);
      hi[0] = std::max(hi[0], v[0]);
      lo[1] = std::min(lo[1], v[2]);
      hi[1] = std::max(hi[1], v[2]);
    }
    // With tiles 16 wide and a border of 1.25, a footprint from 15 to 20 gives floor(13.75 / 16) =
    // 0 and floor(21.25 / 16) = 1, so both tiles get the triangle. The clamps keep the range
    // inside the grid.
    const int x0 = std::max(static_cast<int>(std::floor((lo[0] - border - in.bmin[0]) / tile_w)), 0);
    const int x1 = std::min(static_cast<int>(std::floor((hi[0] + border - in.bmin[0]) / tile_w)), tw - 1);
    const int y0 = std::max(static_cast<int>(std::floor((lo[1] - border - in.bmin[2]) / tile_w)), 0);
    const int y1 = std::min(static_cast<int>(std::floor((hi[1] + border - in.bmin[2]) / tile_w)), th - 1);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        buckets[static_cast<size_t>(y) * static_cast<size_t>(tw) + static_cast<size_t>(x)].push_back(
            static_cast<int>(t));
  }

  // The tiles do not depend on each other: a few threads build them at once, and they join
  // the mesh in grid order as before, so the mesh is the same whoever built which tile. A
  // mission's battlefield is hundreds of tiles, most of its loading time.
  struct Built {
    unsigned char* data = nullptr;
    int size = 0;
  };
  const int count = tw * th;
  std::vector<Built> built(static_cast<size_t>(count));
  std::atomic<int> next{0};
  // Each thread claims the next index from the shared counter until none is left. No index is
  // handed out twice and `built` does not grow, so the slots need no lock; each thread has a
  // Recast context of its own.
  auto work = [&] {
    rcContext own(false);
    for (int i = next++; i < count; i = next++)
      built[static_cast<size_t>(i)].data = build_tile(own, in, buckets[static_cast<size_t>(i)], i % tw,
                                                      i / tw, cfg, built[static_cast<size_t>(i)].size);
  };
  // The calling thread works too, so one helper fewer is started. Geometry less than half a cell
  // wide gives no tiles and -1 helpers, which the max below turns into 0 for reserve.
  const int helpers = std::min(count, build_threads()) - 1;
  std::vector<std::thread> pool;
  pool.reserve(static_cast<size_t>(std::max(helpers, 0)));
  for (int t = 0; t < helpers; ++t) pool.emplace_back(work);
  work();
  // The threads use locals of this function by reference, and their slots may be read only once
  // they have ended.
  for (std::thread& t : pool) t.join();

  for (const Built& b : built) {
    if (!b.data) continue;
    out.tiles.emplace_back(b.data, b.data + b.size);
    dtFree(b.data);
  }
  return out;
}

}  // namespace

NavMeshPtr build_nav_mesh(const NavGeometry& g, const NavMeshSettings& s, Log& log) {
  if (g.indices.size() < 3 || g.vertices.empty()) return {};
  const std::optional<std::filesystem::path> cache = nav_cache_dir();
  CacheKey key{};
  if (cache) {
    key = nav_cache_key(g, s);
    if (std::optional<BuiltMesh> kept = read_cached_mesh(*cache, key, log)) {
      // assemble drops refused tiles from `kept`, so the count is taken first. A smaller one
      // afterwards means the file is unfit, and the partial mesh is thrown away.
      const size_t tiles = kept->tiles.size();
      if (NavMeshPtr mesh = assemble(*kept); mesh && kept->tiles.size() == tiles) return mesh;
      log.write("navigation: cached mesh " + quoted_path(nav_cache_file(*cache, key)) +
                " has tiles Detour refuses; building it anew");
    }
  }
  std::optional<BuiltMesh> built = build_tiles(g, s);
  if (!built) return {};
  NavMeshPtr mesh = assemble(*built);
  // Stored after assemble, when refused tiles are gone from `built`, so the next read does not
  // trip over them. An empty result is not stored and is worked out again next time.
  if (mesh && cache) write_cached_mesh(*cache, key, *built, log);
  return mesh;
}

}  // namespace engine::nav_detail
