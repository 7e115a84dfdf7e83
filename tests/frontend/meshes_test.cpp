// The window's geometry and sounds, which need no display: the primitives, which model a
// renderer shows, and the synthesized clips.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/frontend/meshes.h"
#include "platform/frontend/sound.h"
#include "platform/frontend/synth.h"
#include "platform/object.h"
#include "platform/physics/collider.h"
#include "platform/render.h"
#include "platform/world.h"

using namespace engine;
using namespace engine::frontend;

namespace {

// Tests drive the mesh builders, the model library and the sound code directly and check the
// numbers they return, with no window open. Builders are judged by bounds, unit normals, index
// ranges and winding; larger models are judged after merging, when their parts share one vertex
// and index list cut into chunks. Tests on the Shown fixture build renderers in a fresh world and
// ask the library for a model. The last tests measure samples and placements instead of listening.
// A failed ASSERT in a helper or lambda leaves that helper or lambda alone, so the calling test
// goes on.
void ExpectWellFormed(const MeshData& m) {
  ASSERT_FALSE(m.vertices.empty());
  ASSERT_EQ(m.indices.size() % 3, 0u);
  for (uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size());
  for (const Vertex& v : m.vertices) ASSERT_NEAR(v.normal.length(), 1.f, 1e-3f);
}

// Reads the stored bounds, not the vertices, so a builder that places its corners well but leaves
// its bounds unset fails here.
void ExpectExtent(const MeshData& m, Vec3 size) {
  const Vec3 got = m.bounds_max - m.bounds_min;
  EXPECT_NEAR(got.x, size.x, 1e-3f);
  EXPECT_NEAR(got.y, size.y, 1e-3f);
  EXPECT_NEAR(got.z, size.z, 1e-3f);
}

TEST(Primitives, AreClosedShapesOfTheirSize) {
  struct Case {
    const char* what;
    MeshData mesh;
    Vec3 size;
  };
  // Round shapes take a radius but are measured by diameter, so a 0.5 cylinder is 1 wide. Their
  // side counts divide by four, which lets a ring have corners at both ends of x and z and reach
  // its full width. The capsule's 3 includes its caps. The height field returns 0 or 5, so its
  // height is 5 just when samples fall on both sides of x = 0.
  const Case cases[] = {
      {"box", make_box({2, 3, 4}), {2, 3, 4}},
      {"cylinder", make_cylinder(0.5f, 2.f, 12), {1, 2, 1}},
      {"cone", make_cone(1.f, 3.f, 12), {2, 3, 2}},
      {"sphere", make_sphere(1.5f, 8, 16), {3, 3, 3}},
      {"capsule", make_capsule(0.5f, 3.f, 12), {1, 3, 1}},
      {"height field",
       make_height_field(4, 100.f, [](float x, float) { return x > 0 ? 5.f : 0.f; }),
       {100, 5, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectWellFormed(c.mesh);
    ExpectExtent(c.mesh, c.size);
  }
}

// The window skips faces turned away from the eye: every face of every model must be
// wound to look out the way its corners' normals do, mirrored parts included.
TEST(Primitives, EveryModelsFacesAreWoundOutward) {
  const MeshLibrary library;
  // Copied out of the library so that the mirrored case can join the list.
  std::vector<std::pair<std::string, Model>> models(library.models().begin(), library.models().end());
  // A part mirrored by its scale, as a left and a right fender are.
  Model mirrored{
      {{std::make_shared<const MeshData>(make_cone(1.f, 2.f, 8)), {}, Quat{}, {-1, 2, 1}}}, {}, {}};
  // Put together by hand, the model gets its bounds here, before fitted() has to size it to a
  // collider.
  mirrored.compute_bounds();
  models.emplace_back("mirrored cone", mirrored);
  for (const auto& [name, model] : models)
    for (const bool fitted : {false, true}) {
      SCOPED_TRACE(name + (fitted ? " fitted to a collider" : ""));
      // The fitted size differs on each axis, so winding and normals are also tried under uneven
      // scaling.
      const MergedMesh m = fitted ? MeshLibrary::fitted(model, {1, 2, 3}, {}).merged() : model.merged();
      // Counted over the whole model, so a bad one gives a single failure with the number of wrong
      // faces instead of a message per triangle.
      int inward = 0;
      for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const Vertex &a = m.vertices[m.indices[t]], &b = m.vertices[m.indices[t + 1]],
                     &c = m.vertices[m.indices[t + 2]];
        // The order of the corners sets the direction of this product: (0,0,0), (0,0,1), (1,0,0)
        // gives (0,1,0), a face that looks up. Its length is twice the triangle's area, so a
        // sliver has no usable direction and would count as inward below.
        const Vec3 face = cross(b.position - a.position, c.position - a.position);
        if (face.length() < 1e-6f) continue;  // a sliver at a cone's tip
        if (dot(face, a.normal + b.normal + c.normal) <= 0.f) ++inward;
      }
      EXPECT_EQ(inward, 0);
    }
}

TEST(Primitives, AuthoredTrianglesAreTakenAndBrokenOnesLeftOut) {
  Mesh mesh;
  mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  // With three corners, index 7 is out of range. The whole triangle has to go, since keeping part
  // of it would shift the grouping by threes.
  mesh.indices = {0, 2, 1, 0, 1, 7};  // the second triangle names a missing corner
  const MeshData m = from_mesh(mesh);
  ExpectWellFormed(m);
  EXPECT_EQ(m.triangle_count(), 1u);
  // The triangle lies flat in y = 0, so its normal is vertical; the absolute value leaves open
  // which way it points.
  EXPECT_NEAR(std::fabs(m.vertices[0].normal.y), 1.f, 1e-5f);
}

// An authored battlefield: a grid of corners, two triangles a cell, hilly.
std::shared_ptr<Mesh> GroundGrid(int cells, float cell) {
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "Terrain";
  // A row of cells has one more corner than cells: 6 cells make 7 corners a side, 49 in all.
  const int n = cells + 1;
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x)
      mesh->vertices.push_back(
          {static_cast<float>(x) * cell,
           3.f * std::sin(static_cast<float>(x) * 0.3f) * std::cos(static_cast<float>(z) * 0.2f),
           static_cast<float>(z) * cell});
  // Corners are stored row by row along x, so with n = 7 the corner x = 2, z = 1 is number 9.
  const auto at = [&](int x, int z) { return static_cast<uint32_t>(z * n + x); };
  // Cells are written row by row, six indices each, wound to face up. The chunk test finds a cell
  // from its place in this list, so a change of order here breaks its hole.
  for (int z = 0; z < cells; ++z)
    for (int x = 0; x < cells; ++x)
      mesh->indices.insert(mesh->indices.end(), {at(x, z), at(x, z + 1), at(x + 1, z), at(x + 1, z),
                                                 at(x, z + 1), at(x + 1, z + 1)});
  return mesh;
}

TEST(Primitives, AuthoredGroundSharesItsCornersWithNormalsUp) {
  const auto mesh = GroundGrid(6, 2.f);
  mesh->indices.insert(mesh->indices.end(), {0, 1, 999});  // a broken triangle is left out
  const MeshData m = from_ground_mesh(*mesh);
  ExpectWellFormed(m);
  // Shared corners keep the count at 49; three separate corners for each of the 72 triangles would
  // make 216.
  EXPECT_EQ(m.vertices.size(), mesh->vertices.size());
  EXPECT_EQ(m.triangle_count(), 72u);
  // The steepest slopes are 3 * 0.3 / 2 = 0.45 along x and 3 * 0.2 / 2 = 0.3 along z, so even
  // together they leave a normal's y near 0.88.
  for (const Vertex& v : m.vertices) EXPECT_GT(v.normal.y, 0.5f);
}

// A wide ground is cut into chunks that each hold a patch of it. The fine patches and
// the coarse ones each cover the ground once (their skirts hang straight down and cover
// nothing), each chunk's corners lie inside its bounds and its vertex range; a coarse
// patch has a quarter of the cells. Cells left out of a grid (the hills round the play
// area leave its middle to the terrain) stay out.
TEST(Primitives, AWideGroundIsCutIntoChunksThatCoverItOnce) {
  struct Case {
    const char* what;
    int cells;
    int hole;     // cells left out each way in the middle
    bool ground;  // shared corners (a grid), else flat shaded
    // Whether more than one chunk is expected, and whether each chunk must carry a coarse patch.
    // The two are independent: the small grid stays whole yet has a coarse patch.
    bool cut, coarse;
  };
  for (const Case c :
       {Case{"small", 8, 0, true, false, true}, Case{"wide grid", 80, 0, true, true, true},
        Case{"grid with a hole", 80, 20, true, true, true}, Case{"flat shaded", 80, 0, false, true, false}}) {
    SCOPED_TRACE(c.what);
    auto mesh = GroundGrid(c.cells, 4.f);
    if (c.hole > 0) {
      std::vector<uint32_t> kept;
      // For 80 cells with a hole of 20 this gives 30 up to but not including 50 on both axes.
      const int lo = (c.cells - c.hole) / 2, hi = lo + c.hole;
      for (size_t t = 0; t < mesh->indices.size(); t += 6) {
        // Undoes the grid's writing order: cell 2430 of an 80-wide grid is x = 30, z = 30, the
        // first one dropped.
        const int cell = static_cast<int>(t / 6), x = cell % c.cells, z = cell / c.cells;
        if (x >= lo && x < hi && z >= lo && z < hi) continue;
        kept.insert(kept.end(), mesh->indices.begin() + static_cast<std::ptrdiff_t>(t),
                    mesh->indices.begin() + static_cast<std::ptrdiff_t>(t + 6));
      }
      mesh->indices = kept;
    }
    const MeshData data = c.ground ? from_ground_mesh(*mesh) : from_mesh(*mesh);
    const Model model{{ModelPart{std::make_shared<const MeshData>(data)}}, {}, {}};
    const MergedMesh m = model.merged();
    ASSERT_FALSE(m.chunks.empty());
    EXPECT_EQ(m.chunks.size() > 1, c.cut);
    // Tints and surfaces run parallel to the vertices, one entry for each, so every length must
    // match.
    EXPECT_EQ(m.vertices.size(), m.tints.size());
    EXPECT_EQ(m.vertices.size(), m.surfaces.size());
    double fine_area = 0, coarse_area = 0;
    size_t fine_cells = 0, coarse_cells = 0;
    // Checks one index range of a chunk and adds its covered area and triangle count to the
    // caller's totals, which is why both are taken by reference. It serves the fine and the coarse
    // range alike.
    auto walk = [&](const MeshChunk& chunk, uint32_t first, uint32_t count, uint32_t lowest, uint32_t highest,
                    double& area, size_t& flat_triangles) {
      for (uint32_t k = first; k < first + count; ++k) {
        const uint32_t i = m.indices[k];
        ASSERT_LT(i, m.vertices.size());
        ASSERT_GE(i, lowest);
        // The highest vertex is part of the range, hence not a strict comparison.
        ASSERT_LE(i, highest);
        const Vec3 p = m.vertices[i].position;
        ASSERT_TRUE(p.x >= chunk.bounds_min.x && p.x <= chunk.bounds_max.x && p.y >= chunk.bounds_min.y &&
                    p.y <= chunk.bounds_max.y && p.z >= chunk.bounds_min.z && p.z <= chunk.bounds_max.z);
      }
      for (uint32_t k = first; k + 2 < first + count; k += 3) {
        const Vec3 a = m.vertices[m.indices[k]].position, b = m.vertices[m.indices[k + 1]].position,
                   d = m.vertices[m.indices[k + 2]].position;
        // Half the y part of the cross product is the triangle's area seen from above: 8 for half
        // of a 4 by 4 cell, whatever its slope. A vertical skirt gives 0, so it adds no area and
        // is not counted below.
        const double across = 0.5 * std::fabs(cross(b - a, d - a).y);
        area += across;
        flat_triangles += across > 1e-3 ? 1 : 0;
      }
    };
    for (const MeshChunk& chunk : m.chunks) {
      walk(chunk, chunk.first, chunk.count, chunk.lowest, chunk.highest, fine_area, fine_cells);
      EXPECT_EQ(chunk.coarse_count > 0, c.coarse);
      if (chunk.coarse_count > 0)
        walk(chunk, chunk.coarse_first, chunk.coarse_count, chunk.coarse_lowest, chunk.coarse_highest,
             coarse_area, coarse_cells);
    }
    const double cell = 4.0 * 4.0;
    // With 80 cells and a hole of 20 this is 16 * (6400 - 400) = 96000. An overlap between chunks
    // would exceed it and a gap would fall short.
    const double whole = cell * (c.cells * c.cells - c.hole * c.hole);
    EXPECT_NEAR(fine_area, whole, whole * 1e-4);
    // Despite their names the counters hold triangles: 12000 for the grid with a hole, the same as
    // in the mesh it was made from.
    EXPECT_EQ(fine_cells, mesh->indices.size() / 3);
    if (c.coarse) {
      EXPECT_NEAR(coarse_area, whole, whole * 1e-4);
      if (c.cells % 2 == 0 && c.hole % 2 == 0) {
        // A quarter of 12000 is 3000; the limit of 4000 leaves room for extra triangles along
        // chunk edges.
        EXPECT_LT(coarse_cells, fine_cells / 3);
      }
    }
  }
}

// Which model a renderer shows: its mesh's triangles, its mesh's name, its object's name,
// its solid collider, a one-metre box; in that order.
struct Shown : ::testing::Test {
  std::unique_ptr<World> world = World::fresh_run();
  MeshLibrary library;

  Renderer& renderer(const std::string& object_name) {
    Renderer* r = nullptr;
    // The pointer carries the new renderer out of the callback. It is dereferenced straight after,
    // so build() has to have run the callback by the time it returns. The renderer belongs to the
    // world, which the fixture keeps for the whole test.
    world->build([&] { r = &world->create(object_name).add<Renderer>(); });
    return *r;
  }
  static Vec3 extent(const Model& m) { return m.bounds_max - m.bounds_min; }
};

TEST_F(Shown, AuthoredTrianglesComeFirst) {
  // Both this object name and the mesh name below could pick a ready-made model, so a single part
  // with one triangle shows that the authored triangles won.
  Renderer& r = renderer("TrackLeft");
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "Tank2_Hull";
  mesh->vertices = {{0, 0, 0}, {4, 0, 0}, {0, 0, 4}};
  mesh->indices = {0, 1, 2};
  r.object().add<MeshFilter>().mesh = mesh;
  const Model& m = library.for_renderer(r);
  ASSERT_EQ(m.parts.size(), 1u);
  EXPECT_EQ(m.parts[0].mesh->triangle_count(), 1u);
}

TEST_F(Shown, TrianglesLeftToBeMadeAreMadeOnceWhenFirstShown) {
  Renderer& r = renderer("Ground");
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "Terrain";
  int made = 0;
  // Counts its own calls through a reference to the local, so the mesh must not be made after this
  // test's scope ends.
  mesh->make = [&made](Mesh& m) {
    ++made;
    m.vertices = {{0, 0, 0}, {4, 0, 0}, {0, 0, 4}, {4, 0, 4}};
    m.indices = {0, 2, 1, 1, 2, 3};
  };
  r.object().add<MeshFilter>().mesh = mesh;
  EXPECT_EQ(made, 0) << "nothing is made before it is shown";
  EXPECT_EQ(library.for_renderer(r).parts.at(0).mesh->triangle_count(), 2u);
  // The second request must be answered without running make again, which the count below
  // confirms.
  EXPECT_EQ(library.for_renderer(r).parts.at(0).mesh->triangle_count(), 2u);
  EXPECT_EQ(made, 1);
  // The triangles were put into the shared mesh itself, so others holding it see them too.
  EXPECT_EQ(mesh->triangle_count(), 2u);
}

TEST_F(Shown, AMeshNameOrAnObjectNamePicksAModelFittedToTheCollider) {
  Renderer& hull = renderer("Hull");
  // A mesh with a name but no triangles, so the choice falls through to the name.
  hull.object().add<MeshFilter>().mesh = std::make_shared<Mesh>(Mesh{"Tank5_Hull", {}, {}, {}});
  hull.object().add<Collider>().set_box({3, 1.5f, 6}, {0, 1, 0});
  // The engagement sphere of an enemy is a trigger: it is no shape to draw.
  hull.object().add<Collider>().set_sphere(70).set_trigger();
  const Model& m = library.for_renderer(hull);
  EXPECT_EQ(m.parts.size(), library.by_name("tank_hull")->parts.size());
  // Size and centre come from the box. Had the trigger sphere of radius 70 been used, the model
  // would be 140 wide.
  EXPECT_NEAR(extent(m).x, 3.f, 1e-3f);
  EXPECT_NEAR(extent(m).z, 6.f, 1e-3f);
  EXPECT_NEAR((m.bounds_min.y + m.bounds_max.y) * 0.5f, 1.f, 1e-3f);

  const Model& track = library.for_renderer(renderer("TrackRight"));
  ASSERT_FALSE(track.parts.empty());
  EXPECT_EQ(track.parts[0].surface, Surface::kTread);
}

TEST_F(Shown, AnUnknownObjectShowsItsColliderOrAMetreBox) {
  Renderer& shell = renderer("Projectile");
  shell.object().add<Collider>().set_sphere(0.15f);
  EXPECT_NEAR(extent(library.for_renderer(shell)).y, 0.3f, 1e-3f);
  Renderer& thing = renderer("Thing");
  // Compares addresses: with neither mesh nor collider, the library hands out its one shared box,
  // not an equal copy.
  EXPECT_EQ(&library.for_renderer(thing), &library.unit_box());
}

// Every clip the scenes name makes a sound a player hears, and none clips.
TEST(Synth, EveryNamedClipSoundsWithoutClipping) {
  const char* names[] = {"buttonclick",
                         "tankupgrade",
                         "getPos",
                         "v_planes",
                         "v_pannels",
                         "coin",
                         "fail",
                         "zoom",
                         "resetturret",
                         "missileattack",
                         "targethit",
                         "enemytankfire",
                         "orderrecieved",
                         "inforcementarrived",
                         "gogogo",
                         "visualontarget",
                         "demoaircraft",
                         "main1",
                         "bg_music",
                         "menu_theme",
                         "TankFire",
                         "ShellExplosion",
                         "EngineIdle",
                         "EngineRunning",
                         "EngineStartUp",
                         "Brake",
                         "effects_preview",
                         "ready",
                         "EnemyShellExplosion",
                         "aircraftgun",
                         "convoy_warning",
                         "missileblast",
                         "something new"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const std::vector<int16_t> pcm = synthesize(sound_kind(name));
    // More than a fiftieth of a second of samples, so an empty or near-empty clip stops here,
    // before the division by its size.
    ASSERT_GT(pcm.size(), static_cast<size_t>(kSynthRate / 50));
    int peak = 0;
    double energy = 0;
    for (int16_t s : pcm) {
      // Widened to int first, because the magnitude of -32768 does not fit in 16 bits.
      peak = std::max(peak, std::abs(static_cast<int>(s)));
      energy += static_cast<double>(s) * s;
    }
    EXPECT_GT(peak, 3000);
    // A sample at either end of the 16-bit range counts as clipped, so the loudest must stay below
    // it.
    EXPECT_LT(peak, 32767);
    // A mean square of 1e4 is an average level of 100. It rejects a clip that has one loud click
    // and is otherwise silent, which the peak test alone would pass.
    EXPECT_GT(energy / static_cast<double>(pcm.size()), 1e4);
  }
}

// Names that say both who makes a sound and what it is get what it is.
TEST(Synth, ClipNamesSayWhatTheyAre) {
  // Pairs that share a word pin down which word decides: aircraftgun is a shot but demoaircraft an
  // aircraft, and missileblast an explosion but missileattack a missile.
  const std::pair<const char*, SoundKind> cases[] = {
      {"enemytankfire", SoundKind::kEnemyShot},  {"TankFire", SoundKind::kGunShot},
      {"ShellExplosion", SoundKind::kExplosion}, {"EnemyShellExplosion", SoundKind::kExplosion},
      {"missileblast", SoundKind::kExplosion},   {"missileattack", SoundKind::kMissile},
      {"aircraftgun", SoundKind::kEnemyShot},    {"demoaircraft", SoundKind::kAircraft},
      {"convoy_warning", SoundKind::kWarning},   {"convoy_engine", SoundKind::kEngine},
      {"EngineRunning", SoundKind::kEngine},     {"bg_music", SoundKind::kMusic},
  };
  for (const auto& [name, kind] : cases) EXPECT_EQ(sound_kind(name), kind) << name;
  EXPECT_TRUE(loops(SoundKind::kMusic));
  EXPECT_FALSE(loops(SoundKind::kCoin));
}

// The hum's note follows the engine's pitch: twice the pitch, half the period.
TEST(Synth, TheEngineHumFollowsThePitch) {
  auto period = [](float pitch) {
    EngineHum hum;
    // One second of interleaved stereo, two samples a frame.
    std::vector<int16_t> stereo(kSynthRate * 2);
    hum.render(stereo.data(), kSynthRate, kSynthRate, pitch);
    std::vector<double> x;
    // Keeps one channel and drops the first 4000 frames, so the start of the hum does not weigh on
    // the match. The scoring loop reads up to 12000 of these, so kSynthRate must be at least
    // 16000.
    for (size_t i = 2 * 4000; i < stereo.size(); i += 2) x.push_back(stereo[i]);
    // The lag where the sound best matches itself, between 5 and 150 ms.
    size_t best = 0;
    // Scores can be negative, so the start value lies far below any of them.
    double best_score = -1e300;
    for (size_t lag = kSynthRate / 200; lag < kSynthRate * 15 / 100; ++lag) {
      double score = 0;
      // Longer lags sum fewer products, which favours one period over its multiples, where the
      // sound matches itself as well.
      for (size_t i = 0; i + lag < 12000; ++i) score += x[i] * x[i + lag];
      if (score > best_score) best_score = score, best = lag;
    }
    return static_cast<double>(best);
  };
  // Testing the ratio leaves the hum's base note free to change; the tolerance allows for lags
  // being whole samples.
  EXPECT_NEAR(period(0.6f) / period(1.2f), 2.0, 0.25);
}

TEST(Sound, PositionalSourcesFadeWithDistanceAndSitOnTheirSide) {
  const Vec3 ear{}, right{1, 0, 0};
  struct Case {
    const char* what;
    Vec3 source;
    float blend;
    float gain, pan;
  };
  // Gain is the minimum distance over the actual one, 1 / 2 = 0.5 and 1 / 100 = 0.01, held at 1
  // inside the minimum and 0 past the maximum. Blend mixes that with a flat gain of 1 and scales
  // the pan: at 0.5 and distance 2 the gain is 0.5 * 0.5 + 0.5 * 1 = 0.75 and the pan -0.5.
  const Case cases[] = {
      {"within the minimum distance", {0, 0, 0.5f}, 1, 1, 0},
      {"at twice the minimum, to the right", {2, 0, 0}, 1, 0.5f, 1},
      {"far to the left", {-100, 0, 0}, 1, 0.01f, -1},
      {"past the maximum", {0, 0, 600}, 1, 0, 0},
      {"flat, however far", {-100, 0, 0}, 0, 1, 0},
      {"half positional", {-2, 0, 0}, 0.5f, 0.75f, -0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The 1 and 500 are the minimum and maximum distances that the cases refer to.
    const Placement p = place_voice(ear, right, c.source, 1.f, 500.f, c.blend);
    EXPECT_NEAR(p.gain, c.gain, 1e-4f);
    EXPECT_NEAR(p.pan, c.pan, 1e-4f);
  }
}

}  // namespace
