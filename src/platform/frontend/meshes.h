#pragma once
// Geometry for the window: a few procedural primitives and the models assembled from
// them. Meshes are known by name in the scenes; the library turns a renderer into the
// model it shows, with no model files. Plain data, no GL: tests read it headless.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/math.h"

namespace engine {
class Renderer;
struct Mesh;
}  // namespace engine

namespace engine::frontend {

struct Vertex {
  Vec3 position;
  Vec3 normal;
  Vec2 uv;
};

struct MeshData {
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;  // three per triangle
  Vec3 bounds_min{}, bounds_max{};
  int grid_columns = 0;  // a ground of corners on a grid, row by row: corners in a row
  void compute_bounds();
  size_t triangle_count() const { return indices.size() / 3; }
};

// Centred on the origin unless said otherwise; cylinders, cones and capsules stand on
// the y axis.
MeshData make_box(Vec3 size);
MeshData make_cylinder(float radius, float height, int segments = 16);
MeshData make_cone(float radius, float height, int segments = 16);  // base at -h/2, tip at +h/2
MeshData make_sphere(float radius, int rings = 8, int segments = 16);
MeshData make_capsule(float radius, float height, int segments = 16);  // height end to end
// A square grid of cells × cells quads, `size` metres wide, lying in x-z around the origin.
MeshData make_height_field(int cells, float size, const std::function<float(float x, float z)>& height);
// Triangles authored on a mesh, flat shaded.
MeshData from_mesh(const Mesh& mesh);
// Authored ground: the corners stay shared, each with the normal of the faces around it
// (the window still lights every face flat), so a battlefield is a sixth of the vertices.
MeshData from_ground_mesh(const Mesh& mesh);

// How a part's surface is coloured. The shader draws the procedural patterns.
enum class Surface : int {
  kMaterial = 0,  // the material's tint
  kTread = 1,     // stripes across, scrolled by the material's texture offset
  kTerrain = 2,   // tinted by height and slope
  kAccent = 3,    // the tank's accent band
  kDark = 4,      // gun metal, rubber
  kGrid = 5,      // concrete with a faint grid
};

struct ModelPart {
  std::shared_ptr<const MeshData> mesh;
  Vec3 offset{};
  Quat rotation{};
  Vec3 scale = Vec3::one();
  Surface surface = Surface::kMaterial;
};

// A run of a merged mesh's triangles that lie together, with their bounds: a wide ground
// is drawn piece by piece, and only the pieces in view.
struct MeshChunk {
  uint32_t first = 0, count = 0;     // indices
  uint32_t lowest = 0, highest = 0;  // the vertices they name
  // The same patch with half the corners each way, for afar (none unless the ground is a
  // grid). Both are skirted along their edges, so that a coarse patch beside a fine one
  // leaves no crack to see through.
  uint32_t coarse_first = 0, coarse_count = 0, coarse_lowest = 0, coarse_highest = 0;
  Vec3 bounds_min{}, bounds_max{};
};

// All parts of a model in one mesh, each vertex with its part's surface: one draw, or
// one per chunk of a large one.
struct MergedMesh {
  std::vector<Vertex> vertices;
  std::vector<float> surfaces;  // one per vertex
  std::vector<Vec3> tints;      // one per vertex: the ground's colour by height, slope and patch
  std::vector<uint32_t> indices;
  std::vector<MeshChunk> chunks;  // cover the indices in order
  bool casts_shadow = true;       // terrain does not
  bool ground = false;            // every part is terrain
  bool two_sided = false;         // seen from behind too: not every face looks out
};

// Meshes of more triangles than this are cut into chunks on a grid across x-z.
inline constexpr size_t kChunkTriangles = 1536;

struct Model {
  std::vector<ModelPart> parts;
  Vec3 bounds_min{}, bounds_max{};  // over every part, in the model's space
  uint64_t serial = 0;              // tells a rebuilt model from the one before it
  // Authored triangles may be open or wound either way; the library's shapes are closed
  // and look out, so their far sides need not be drawn.
  bool two_sided = false;
  void compute_bounds();
  MergedMesh merged() const;
};

// Models by name, built once. A renderer shows, in this order: the triangles of its mesh;
// the model its mesh's name asks for; the model its object's name asks for; its object's
// solid collider; a one-metre box.
class MeshLibrary {
 public:
  MeshLibrary();
  // The model for a mesh or object name ("Tank2_Hull", "TrackLeft", "Sphere" ...), or none.
  const Model* by_name(const std::string& name) const;
  const Model& for_renderer(const Renderer& renderer);
  const Model& unit_box() const { return unit_box_; }
  const std::map<std::string, Model>& models() const { return models_; }
  // A copy of `model` fitted into a box of the given size and centre (a collider's).
  static Model fitted(const Model& model, Vec3 size, Vec3 center);

 private:
  const Model& cached_fit(const Model& model, Vec3 size, Vec3 center);
  std::map<std::string, Model> models_;
  Model unit_box_;
  struct FitKey {
    const Model* model;
    float size[3], center[3];
    auto operator<=>(const FitKey&) const = default;
  };
  std::map<FitKey, Model> fitted_;
  std::map<const Mesh*, std::pair<std::weak_ptr<Mesh>, Model>> authored_;
};

}  // namespace engine::frontend
