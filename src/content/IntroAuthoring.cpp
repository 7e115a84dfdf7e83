/*
 * Sets up the opening scenes: the camera is stood over the ground and aimed, and each named piece
 * is placed, turned and given its visible parts. AuthorIntros walks the missions inside one
 * world.build call and hands each intro it finds to AuthorIntro, which takes positions from the
 * mission's layout and heights from its terrain. A piece gets its parts through the kDresses
 * table, matched by name, and the parts become its children in its own frame. Children already
 * there mark a piece as dressed, so another run moves it but adds nothing.
 */
#include "content/IntroAuthoring.h"

#include <array>
#include <memory>
#include <string>

#include "content/MissionLayout.h"
#include "content/MissionTerrain.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/world.h"

namespace {

using engine::Color;
using engine::Object;
using engine::Quat;
using engine::Vec3;
using engine::World;

constexpr Color kJetGrey{0.55f, 0.58f, 0.60f, 1};
constexpr Color kEnemy{0.47f, 0.43f, 0.38f, 1};
constexpr Color kFriendly{0.40f, 0.45f, 0.25f, 1};
constexpr Color kBurnt{0.17f, 0.16f, 0.15f, 1};
constexpr Color kStripe{0.86f, 0.83f, 0.64f, 1};
constexpr Color kBand{0.72f, 0.14f, 0.10f, 1};

std::shared_ptr<engine::Material> Paint(const std::string& name, Color c, Color accent) {
  auto m = engine::make_material(name);
  m->color = c;
  m->accent_color = accent;
  return m;
}

// The mesh object carries just a name; a null mesh leaves the part with a renderer and no mesh
// filter.
Object& Part(World& world, Object& parent, const std::string& name, Vec3 at,
             const std::shared_ptr<engine::Material>& paint, const char* mesh, Vec3 scale = Vec3::one()) {
  Object& o = world.create(name, &parent);
  o.set_local_position(at);
  o.set_local_scale(scale);
  o.add<engine::Renderer>().set_material(paint);
  if (mesh) {
    auto m = std::make_shared<engine::Mesh>();
    m->name = mesh;
    o.add<engine::MeshFilter>().mesh = std::move(m);
  }
  return o;
}

// Three aircraft in a vee, flying along the piece's forward.
void Jets(World& world, Object& piece, Color paint) {
  auto m = Paint("IntroJet", paint, kStripe);
  // Offsets in the piece's frame with +z ahead: the leader at the origin, the other two 14 to
  // either side and 12 behind.
  const std::array<Vec3, 3> vee = {{{0, 0, 0}, {-14, 0, -12}, {14, 0, -12}}};
  for (size_t n = 0; n < vee.size(); ++n) Part(world, piece, "Jet" + std::to_string(n + 1), vee[n], m, "Jet");
}

// A tank as one piece: hull, turret, barrel and treads.
void Tank(World& world, Object& parent, const std::string& name, Vec3 at, float heading,
          const std::shared_ptr<engine::Material>& paint) {
  Object& tank = world.create(name, &parent);
  tank.set_local_position(at);
  tank.set_local_rotation(Quat::euler(0, heading, 0));
  Part(world, tank, "Hull", {}, paint, "Tank_Hull");
  Part(world, tank, "Turret", {0, 2.0f, 0}, paint, "Tank_Turret");
  Part(world, tank, "Barrel", {0, 2.45f, 1.3f}, paint, "Tank_Barrel");
  for (const float side : {-1.f, 1.f})
    Part(world, tank, side < 0 ? "TrackLeft" : "TrackRight", {side * 1.35f, 0.55f, 0}, paint, "Tank_Track");
}

void Column(World& world, Object& piece) {
  auto m = Paint("IntroEnemy", kEnemy, kBand);
  // The three vehicles stand at z 0, -12 and -24, so the first leads and the others trail behind
  // it.
  for (int n = 0; n < 3; ++n) Tank(world, piece, "Vehicle" + std::to_string(n + 1), {0, 0, -12.f * n}, 0, m);
}

void Reinforcements(World& world, Object& piece) {
  auto m = Paint("IntroFriendly", kFriendly, kStripe);
  Tank(world, piece, "Tank1", {-6, 0, 0}, 0, m);
  Tank(world, piece, "Tank2", {6, 0, -4}, 0, m);
}

void Wreckage(World& world, Object& piece) {
  auto m = Paint("IntroWreck", kBurnt, {0.35f, 0.18f, 0.10f, 1});
  Tank(world, piece, "Wreck1", {-10, -0.3f, 4}, 35, m);
  Tank(world, piece, "Wreck2", {9, -0.3f, -6}, -70, m);
}

void Smoke(World& world, Object& piece) {
  const std::array<Vec3, 3> plumes = {{{0, 0, 0}, {-18, 0, 8}, {15, 0, -10}}};
  for (size_t n = 0; n < plumes.size(); ++n) {
    Object& plume = world.create("Plume" + std::to_string(n + 1), &piece);
    plume.set_local_position(plumes[n]);
    plume.add<engine::ParticleSystem>();
  }
}

struct Dress {
  const char* name;
  void (*dress)(World&, Object&);
};
// The names must match the layout's piece names exactly. A piece without a row here is still
// placed and turned, just left undressed.
const std::array<Dress, 6> kDresses = {{
    {"Flyover8", [](World& w, Object& o) { Jets(w, o, kJetGrey); }},
    {"Bombers", [](World& w, Object& o) { Jets(w, o, kEnemy); }},
    {"ConvoyArrival", Column},
    {"BaseSmoke", Smoke},
    {"Reinforcements", Reinforcements},
    {"Wreckage", Wreckage},
}};

void AuthorIntro(World& world, Object& root, const MissionLayout& layout, const MissionTerrain& ground) {
  // Needs a layout with an intro; AuthorIntros skips the others before calling.
  const IntroShot& intro = *layout.intro;
  const Vec3 target = ground.on_ground(intro.looks_at, 2.f);
  for (Object* o : root.children())
    if (o->get<engine::Camera>()) {
      // The position comes first because the aim is worked out from where the camera stands.
      o->set_position(ground.on_ground(intro.camera, intro.camera_height));
      o->look_at(target);
    }
  for (size_t n = 0; n < intro.pieces.size(); ++n) {
    const IntroPiece& piece = intro.pieces[n];
    Object* o = root.find(piece.name);
    if (!o)
      throw MissionDataError(layout.file.string() + ": intro.pieces[" + std::to_string(n) + "].name: \"" +
                             piece.name + "\" is no piece of the mission's intro");
    o->set_position(ground.on_ground(piece.at, piece.height));
    // Pieces face the way from the camera to what it watches.
    Vec3 along = target - ground.on_ground(intro.camera);
    // Dropping the height difference keeps the pieces level: from a camera at x 0, z 0 to a target
    // at x 30, z 40 the heading is (30, 0, 40). With the camera straight above or below the target
    // nothing is left to turn towards, and the piece keeps its rotation.
    along.y = 0;
    if (along.length_sq() > 0) o->set_rotation(Quat::look_rotation(along));
    if (o->child_count() > 0) continue;  // dressed already
    for (const Dress& d : kDresses)
      if (piece.name == d.name) d.dress(world, *o);
  }
}

}  // namespace

void AuthorIntros(World& world) {
  world.build([&] {
    for (int m = 1; m <= kMissionCount; ++m) {
      const MissionLayout& layout = MissionLayoutFor(m);
      if (!layout.intro) continue;
      Object* root = world.find_path("Intros/Level" + std::to_string(m) + "Intro");
      if (!root)
        throw MissionDataError(layout.file.string() + ": intro: the scene has no intro for mission " +
                               std::to_string(m));
      AuthorIntro(world, *root, layout, MissionTerrain::For(m));
    }
  });
}
