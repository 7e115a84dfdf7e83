// The navigation mesh read back from the disk cache is the mesh a fresh build makes, to
// the byte; a cache file that cannot be trusted is rebuilt, and a cache that cannot be
// written leaves the game its mesh.
#include <gtest/gtest.h>
#include <unistd.h>

#include <DetourNavMesh.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/navigation/nav_build.h"
#include "platform/navigation/nav_cache.h"
#include "platform/navigation/navigation.h"
#include "platform/world.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;
using engine::nav_detail::build_nav_mesh;
using engine::nav_detail::NavMeshPtr;

// Points TANKGAME_NAV_CACHE at a fresh folder (or at `setting`) for one test, then puts
// back what the suite had.
class CacheDir {
 public:
  // Only names the folder and does not create it: a build that keeps its mesh has to, and so does
  // a test that puts files there first. The process id and counter keep concurrent runs and nested
  // instances apart; remove_all clears what an earlier process with the same id left.
  explicit CacheDir(std::optional<std::string> setting = std::nullopt) {
    static int counter = 0;
    path_ = fs::temp_directory_path() /
            ("nav_cache_test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(path_);
    // Copied into a string because the pointer from getenv may not outlast the setenv below.
    if (const char* was = std::getenv("TANKGAME_NAV_CACHE")) before_ = was;
    ::setenv("TANKGAME_NAV_CACHE", setting ? setting->c_str() : path_.c_str(), 1);
  }
  // Instances may nest, as when fresh_build() runs inside a test with its own folder: they end in
  // reverse order, so the inner one puts back the outer one's setting.
  ~CacheDir() {
    if (before_) ::setenv("TANKGAME_NAV_CACHE", before_->c_str(), 1);
    else ::unsetenv("TANKGAME_NAV_CACHE");
    // Failures go into `ec`, since the destructor must not throw over a folder that cannot be
    // removed.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  std::vector<fs::path> files() const {
    std::vector<fs::path> out;
    std::error_code ec;
    // With `ec` given, a folder that does not exist yields an empty list instead of an exception.
    for (const auto& e : fs::directory_iterator(path_, ec)) out.push_back(e.path());
    return out;
  }

 private:
  fs::path path_;
  std::optional<std::string> before_;
};

// A rolling 80 m field with a wall and a rock: a few tiles, slopes for the detail mesh.
NavGeometry field(float rock_x = 15) {
  NavGeometry g;
  // 40 cells of 2 m run from -40 to 40 on both axes; the ground stays within 1.5 m of zero height.
  constexpr int kCells = 40;
  const auto at = [](int x, int z) {
    const float fx = static_cast<float>(x) * 2 - 40, fz = static_cast<float>(z) * 2 - 40;
    return Vec3{fx, 1.5f * std::sin(fx * 0.15f) * std::cos(fz * 0.1f), fz};
  };
  for (int z = 0; z < kCells; ++z)
    for (int x = 0; x < kCells; ++x) {
      // Both triangles of a cell are wound alike, with the cross product of their edges pointing
      // up.
      g.add_triangle(at(x, z), at(x, z + 1), at(x + 1, z));
      g.add_triangle(at(x + 1, z), at(x, z + 1), at(x + 1, z + 1));
    }
  const auto box = [&](Vec3 lo, Vec3 hi) {
    // Bit 0 of the index picks x, bit 1 y and bit 2 z, so c[5] is high x, low y, high z. Each row
    // of `faces` goes round one side, which is then split along the diagonal from its first corner
    // to its third.
    const Vec3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z},
                       {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}};
    static constexpr int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                        {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto& f : faces) {
      g.add_triangle(c[f[0]], c[f[1]], c[f[2]]);
      g.add_triangle(c[f[0]], c[f[2]], c[f[3]]);
    }
  };
  // Wall and rock start at -2, below the lowest ground at -1.5, so no gap opens beneath them.
  box({-10, -2, -0.5f}, {10, 4, 0.5f});
  box({rock_x - 3, -2, 10}, {rock_x + 3, 3, 16});
  return g;
}

NavMeshSettings small_tiles() {
  NavMeshSettings s;
  // Splits the field into several tiles, which expect_same_mesh() insists on.
  s.tile_cells = 48;
  return s;
}

// Every tile's bytes and its place in the mesh.
void expect_same_mesh(const dtNavMesh& a, const dtNavMesh& b) {
  // The loop uses one count for both meshes. An ASSERT here leaves only this helper, and the
  // calling test goes on.
  ASSERT_EQ(a.getMaxTiles(), b.getMaxTiles());
  int tiles = 0;
  for (int i = 0; i < a.getMaxTiles(); ++i) {
    const dtMeshTile* ta = a.getTile(i);
    const dtMeshTile* tb = b.getTile(i);
    // A slot without a header holds no tile; it must be empty in both meshes.
    ASSERT_EQ(ta->header != nullptr, tb->header != nullptr) << "tile " << i;
    if (!ta->header) continue;
    ++tiles;
    EXPECT_EQ(a.getTileRef(ta), b.getTileRef(tb)) << "tile " << i;
    // Checked before memcmp, which would otherwise read past the end of the shorter tile.
    ASSERT_EQ(ta->dataSize, tb->dataSize) << "tile " << i;
    EXPECT_EQ(std::memcmp(ta->data, tb->data, static_cast<size_t>(ta->dataSize)), 0) << "tile " << i;
  }
  // Two empty meshes would agree on everything, so the comparison needs real tiles to mean
  // something.
  EXPECT_GT(tiles, 1);
}

NavMeshPtr fresh_build(const NavGeometry& g, const NavMeshSettings& s) {
  // With the cache off the mesh is neither read nor kept. The setting lasts until the mesh is
  // built; the caller's own is back when this returns.
  CacheDir off("off");
  Log log;
  return build_nav_mesh(g, s, log);
}

// The key is a SHA-256, with the processor's instructions or without.
TEST(NavCache, KeysAreSha256) {
  // SHA-256 works on 64-byte blocks. The sizes cover padding alone, a single block, and many
  // blocks with a partial last one: 1000 = 15 * 64 + 40.
  struct Case {
    size_t size;
    const char* digest;
  };
  const Case cases[] = {
      {0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {3, "6ab0dba1f4f1dfbb37b4f9eeb092c09fca4900ad32bdcd147d8dde35d6c87c35"},
      {1000, "1e9bc38cbf860b9ec31918b065f9b52476c549a782e0e7990bed8ce3868d2371"},
      {100003, "b4bec991fc613fcb4d2a26eb529e493ed4e3152cc00f0a49bd39b3e48b34824e"},
  };
  for (const Case& c : cases)
    for (const bool plain : {false, true}) {
      std::vector<unsigned char> bytes(c.size);
      // The cast keeps the low eight bits: the bytes begin 3, 10, 17, and index 37 gives 262,
      // stored as 6.
      for (size_t i = 0; i < c.size; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 3);
      std::string hex;
      char two[3];
      // Both ways must give the same digest, or a mesh kept with one would not be found under the
      // key made by the other.
      for (const uint8_t b : nav_detail::sha256(bytes.data(), bytes.size(), plain)) {
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
      }
      EXPECT_EQ(hex, c.digest) << c.size << " bytes" << (plain ? ", plain rounds" : "");
    }
}

TEST(NavCache, AMeshReadBackIsTheMeshAFreshBuildMakes) {
  const NavGeometry g = field();
  const NavMeshPtr fresh = fresh_build(g, small_tiles());
  ASSERT_TRUE(fresh);

  CacheDir dir;
  Log log;
  // The first call finds nothing and writes the file; the second, with the same geometry and
  // settings, reads it back.
  const NavMeshPtr first = build_nav_mesh(g, small_tiles(), log);
  ASSERT_EQ(dir.files().size(), 1u) << "the first build is kept";
  const NavMeshPtr again = build_nav_mesh(g, small_tiles(), log);
  ASSERT_TRUE(first && again);
  expect_same_mesh(*fresh, *first);
  expect_same_mesh(*fresh, *again);
  // Neither a plain miss nor a hit writes to the log.
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();

  // Other geometry or settings are other meshes, never a stale hit.
  NavMeshSettings wider = small_tiles();
  wider.agent_radius = 1.5f;
  const NavMeshPtr wide = build_nav_mesh(g, wider, log);
  const NavMeshPtr moved = build_nav_mesh(field(16), small_tiles(), log);
  // One file each for the first mesh, the wider agent and the rock moved by a metre.
  EXPECT_EQ(dir.files().size(), 3u);
  expect_same_mesh(*wide, *fresh_build(g, wider));
  expect_same_mesh(*moved, *fresh_build(field(16), small_tiles()));
}

// What the game asks of the mesh: paths and nearest points, from a fresh and a cached mesh.
TEST(NavCache, QueriesAnswerTheSameFromACachedMesh) {
  const NavGeometry g = field();
  // "off" answers from built meshes; a null setting takes a fresh cache folder.
  const auto answers = [&](const char* setting) {
    CacheDir dir(setting ? std::optional<std::string>(setting) : std::nullopt);
    auto world = World::fresh_run();
    auto& nav = world->system<NavigationSystem>();
    std::vector<Vec3> out;
    for (int pass = 0; pass < 2; ++pass) {  // with a cache: built and kept, then read back
      EXPECT_TRUE(nav.build(g));
      // Drops the first pass, so what is compared comes from the second, the one read from the
      // cache.
      out.clear();
      for (float x = -36; x <= 36; x += 9) {
        std::vector<Vec3> corners;
        // Each path runs from (x, -30) to (-x, 30). For x = 0 the straight line hits the wall, so
        // the path has to go round it.
        if (nav.find_path({x, 0, -30}, {-x, 0, 30}, corners))
          out.insert(out.end(), corners.begin(), corners.end());
        Vec3 on;
        if (nav.sample_position({x, 1, x * 0.5f}, 3, on)) out.push_back(on);
      }
    }
    return out;
  };
  const std::vector<Vec3> fresh = answers("off");
  const std::vector<Vec3> cached = answers(nullptr);
  // Guards against two nearly empty lists passing as equal.
  ASSERT_GT(fresh.size(), 20u);
  ASSERT_EQ(fresh.size(), cached.size());
  // Exact comparison is right here: the same mesh bytes and the same questions give the same
  // floats.
  for (size_t i = 0; i < fresh.size(); ++i) EXPECT_EQ(fresh[i], cached[i]) << "answer " << i;
}

std::string read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void write_bytes(const fs::path& p, const std::string& bytes) {
  // The temporary stream closes at the end of the statement, so the bytes are in the file before
  // it is read again.
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(NavCache, ADamagedOrForeignFileIsRebuiltWithOneLogLine) {
  const NavGeometry g = field();
  const NavMeshPtr fresh = fresh_build(g, small_tiles());
  // Gets the bytes of the right file and of another geometry's file, and returns what to put in
  // place of the right one.
  struct Case {
    const char* name;
    std::function<std::string(const std::string& good, const std::string& foreign)> damage;
  };
  const Case cases[] = {
      {"empty", [](const std::string&, const std::string&) { return std::string(); }},
      {"truncated",
       [](const std::string& good, const std::string&) { return good.substr(0, good.size() / 2); }},
      {"one byte flipped",
       [](const std::string& good, const std::string&) {
         std::string s = good;
         // Changes one bit and keeps the length, so a size check alone would not notice.
         s[s.size() / 2] = static_cast<char>(s[s.size() / 2] ^ 0x10);
         return s;
       }},
      {"bytes appended", [](const std::string& good, const std::string&) { return good + "tail"; }},
      {"not a mesh",
       [](const std::string& good, const std::string&) { return std::string(good.size(), 'x'); }},
      {"another geometry's file", [](const std::string&, const std::string& foreign) { return foreign; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CacheDir dir;
    Log log;
    // Leaves a well-formed file for another geometry. Put under this geometry's name, it can only
    // be refused by what it says it belongs to.
    build_nav_mesh(field(25), small_tiles(), log);
    build_nav_mesh(g, small_tiles(), log);
    ASSERT_EQ(dir.files().size(), 2u);
    const fs::path file = nav_detail::nav_cache_file(dir.path(), nav_detail::nav_cache_key(g, small_tiles()));
    const fs::path other =
        nav_detail::nav_cache_file(dir.path(), nav_detail::nav_cache_key(field(25), small_tiles()));
    // Read before the damage, as the reference for the file written anew.
    const std::string good = read_bytes(file);
    write_bytes(file, c.damage(good, read_bytes(other)));

    const NavMeshPtr rebuilt = build_nav_mesh(g, small_tiles(), log);
    ASSERT_TRUE(rebuilt);
    expect_same_mesh(*fresh, *rebuilt);
    // The two builds before the damage logged nothing, so this line is the rebuild's.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains("building it anew")) << log.lines()[0];
    EXPECT_EQ(read_bytes(file), good) << "written anew";
    build_nav_mesh(g, small_tiles(), log);
    EXPECT_EQ(log.lines().size(), 1u) << "the new file is read without complaint";
  }
}

// Each build of the game writes files of its own: the folder keeps the newest 128.
TEST(NavCache, TheFolderKeepsOnlyTheNewestFiles) {
  CacheDir dir;
  // Needed because CacheDir only names the folder, and the old files go in before any build.
  fs::create_directories(dir.path());
  // A month back, so even the youngest of these is older than the file the build writes.
  const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(24 * 30);
  for (int i = 0; i < 130; ++i) {
    const fs::path old = dir.path() / ("navmesh-old" + std::to_string(i) + ".bin");
    write_bytes(old, "an older build's mesh");
    // Set after the write, which would otherwise leave the current time. File 0 is the oldest,
    // each next one a minute younger.
    fs::last_write_time(old, long_ago + std::chrono::minutes(i));
  }
  write_bytes(dir.path() / "notes.txt", "not the cache's");
  Log log;
  const NavGeometry g = field();
  ASSERT_TRUE(build_nav_mesh(g, small_tiles(), log));
  // 130 old files and the new one make 131, so numbers 0, 1 and 2 go and 128 stay; notes.txt is
  // not counted among them and makes 129.
  EXPECT_EQ(dir.files().size(), 129u);
  EXPECT_TRUE(
      fs::exists(nav_detail::nav_cache_file(dir.path(), nav_detail::nav_cache_key(g, small_tiles()))));
  EXPECT_FALSE(fs::exists(dir.path() / "navmesh-old2.bin")) << "among the oldest";
  EXPECT_TRUE(fs::exists(dir.path() / "navmesh-old3.bin"));
  EXPECT_TRUE(fs::exists(dir.path() / "notes.txt"));
}

// A cache folder that cannot be made (a file stands in its way) means no cache: the
// scene still gets its mesh and its agents drive.
TEST(NavCache, AnUnwritableCacheStillGivesTheSceneItsMesh) {
  CacheDir blocker;
  fs::create_directories(blocker.path());
  // A regular file cannot have a folder below it, so creating the cache path fails whatever rights
  // the test runs with.
  write_bytes(blocker.path() / "file", "in the way");
  // Declared after `blocker` so that it ends first and the settings are put back in the right
  // order.
  CacheDir dir((blocker.path() / "file" / "cache").string());
  auto world = World::fresh_run();
  auto& nav = world->system<NavigationSystem>();
  NavMeshAgent* agent = nullptr;
  world->build([&] {
    Object& o = world->create("Agent");
    o.set_position({-30, 0, -30});
    agent = &o.add<NavMeshAgent>();
    agent->speed = 8;
  });
  // The failed cache is only reported in the world's log; the build itself still succeeds.
  ASSERT_TRUE(nav.build(field()));
  EXPECT_TRUE(world->log().contains("no mesh cache"));
  agent->set_destination({-30, 0, 30});
  ASSERT_TRUE(agent->destination_near_mesh());
  // 300 steps of 1/30 s are 10 s. The 60 m take 7.5 s at full speed, and passing z = 20 needs 50
  // m, which leaves time for getting under way. The wall spans x from -10 to 10, clear of the line
  // at x = -30.
  for (int i = 0; i < 300; ++i) world->step(1.0 / 30);
  EXPECT_GT(agent->object().position().z, 20.f) << "drove across the field";
}

}  // namespace
