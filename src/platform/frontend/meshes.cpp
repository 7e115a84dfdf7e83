/*
 * Builds the triangle meshes and named models that get drawn, and decides which of them stands for
 * a given object. The make_ functions produce MeshData, build_models assembles parts from a few
 * shared unit shapes, and MeshLibrary keeps the results. for_renderer tries a mesh's own
 * triangles, then the mesh and object names through by_name, then the collider's shape, and falls
 * back to a unit box. Model::merged flattens a model's parts into one vertex and index list and
 * cuts it into chunks, by cells for a regular ground grid and by triangle middles otherwise.
 * Bounds must be computed before a model is fitted, because fitted derives the stretch from them.
 */
#include "platform/frontend/meshes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>

#include "platform/object.h"
#include "platform/physics/collider.h"
#include "platform/render.h"

namespace engine::frontend {

namespace {

using Part = ModelPart;

// The corners run counter-clockwise seen from the side n points to, which makes both triangles
// face that way. The four vertices belong to this quad alone, so a box keeps hard edges where its
// faces meet.
void add_quad(MeshData& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n, float u_span = 1.f, float v_span = 1.f) {
  const auto base = static_cast<uint32_t>(m.vertices.size());
  m.vertices.push_back({a, n, {0, 0}});
  m.vertices.push_back({b, n, {u_span, 0}});
  m.vertices.push_back({c, n, {u_span, v_span}});
  m.vertices.push_back({d, n, {0, v_span}});
  m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// A ring of side faces between two circles on the y axis; radius 0 makes a cone's tip.
void add_side(MeshData& m, float r0, float y0, float r1, float y1, int segments, bool smooth) {
  // The normal's y part for a radial part of 1: a cylinder gives 0, and a cone of radius 0.5 and
  // height 1 gives 0.5, so its normals lean up. The lower bound keeps a side without height from
  // dividing by zero.
  const float slope = (r0 - r1) / std::max(1e-6f, y1 - y0);
  for (int i = 0; i < segments; ++i) {
    const float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
    const float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(segments);
    const Vec3 d0{std::sin(a0), 0, std::cos(a0)}, d1{std::sin(a1), 0, std::cos(a1)};
    const auto normal = [&](Vec3 d) { return Vec3{d.x, slope, d.z}.normalized(); };
    const Vec3 flat = normal((d0 + d1).normalized());
    // Neighbouring segments do not share vertices. That lets a flat-shaded side keep one normal
    // per face, and lets the last segment end at u = 1 instead of running back to 0.
    const auto base = static_cast<uint32_t>(m.vertices.size());
    const float u0 = static_cast<float>(i) / static_cast<float>(segments);
    const float u1 = static_cast<float>(i + 1) / static_cast<float>(segments);
    m.vertices.push_back({d0 * r0 + Vec3{0, y0, 0}, smooth ? normal(d0) : flat, {u0, 0}});
    m.vertices.push_back({d1 * r0 + Vec3{0, y0, 0}, smooth ? normal(d1) : flat, {u1, 0}});
    // With r1 = 0 the two upper corners fall together at the tip. The segment's second triangle
    // then has no area, and the tip still gets a separate normal for each segment.
    m.vertices.push_back({d1 * r1 + Vec3{0, y1, 0}, smooth ? normal(d1) : flat, {u1, 1}});
    m.vertices.push_back({d0 * r1 + Vec3{0, y1, 0}, smooth ? normal(d0) : flat, {u0, 1}});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
}

// A fan around a centre vertex. The rim has segments + 1 vertices because the first point is
// repeated at the end to close the circle: 10 segments make 12 vertices with the centre. The index
// order flips with `up`, so the triangles face the same way as n.
void add_disc(MeshData& m, float r, float y, int segments, bool up) {
  const auto centre = static_cast<uint32_t>(m.vertices.size());
  const Vec3 n{0, up ? 1.f : -1.f, 0};
  m.vertices.push_back({{0, y, 0}, n, {0.5f, 0.5f}});
  for (int i = 0; i <= segments; ++i) {
    const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
    m.vertices.push_back(
        {{std::sin(a) * r, y, std::cos(a) * r}, n, {0.5f + std::sin(a) * 0.5f, 0.5f + std::cos(a) * 0.5f}});
  }
  for (int i = 0; i < segments; ++i) {
    const uint32_t a = centre + 1 + static_cast<uint32_t>(i), b = a + 1;
    if (up) m.indices.insert(m.indices.end(), {centre, a, b});
    else m.indices.insert(m.indices.end(), {centre, b, a});
  }
}

// Bounds are taken here because the mesh is const afterwards, and Model::compute_bounds reads them
// from the shared mesh instead of walking its vertices.
std::shared_ptr<const MeshData> share(MeshData m) {
  m.compute_bounds();
  return std::make_shared<const MeshData>(std::move(m));
}

// Surface comes before rotation and scale here, unlike in the initialiser below, so a part that is
// neither turned nor stretched can name its surface alone.
Part part(std::shared_ptr<const MeshData> mesh, Vec3 offset, Surface surface = Surface::kMaterial,
          Quat rotation = {}, Vec3 scale = Vec3::one()) {
  return {std::move(mesh), offset, rotation, scale, surface};
}

Model model(std::vector<Part> parts) {
  Model m{std::move(parts), {}, {}};
  m.compute_bounds();
  return m;
}

std::string lower(std::string s) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which a plain char can hold for bytes outside ASCII.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The order is scale, then rotation, then offset, so a part's scale is given along the mesh's own
// axes. The barrel's {0.24, 4.0, 0.24} stretches the upright cylinder to 4 m in y before the
// quarter turn lays that length along z.
Vec3 transform(const ModelPart& p, Vec3 v) { return p.offset + p.rotation * scale(v, p.scale); }

// Widens the box [lo, hi] to hold p.
void grow(Vec3& lo, Vec3& hi, Vec3 p) {
  lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
  hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
}

// The models of the battlefield, sized in metres: z forward, y up.
std::map<std::string, Model> build_models() {
  // The box, cylinders, cone and sphere measure 1 along each axis, so a part's scale reads
  // directly as its size in metres. The capsule is 2 high and needs half the y scale for the same
  // height. Parts share these meshes by pointer, so changing one changes the models built from it.
  const auto box = share(make_box(Vec3::one()));
  const auto cylinder = share(make_cylinder(0.5f, 1.f, 10));
  const auto cylinder_fine = share(make_cylinder(0.5f, 1.f, 14));
  const auto cone = share(make_cone(0.5f, 1.f, 16));
  const auto sphere = share(make_sphere(0.5f, 8, 16));
  const auto capsule = share(make_capsule(0.5f, 2.f, 12));
  // Quarter turns that lay the upright cylinder, cone or capsule along z or x.
  const Quat along_z = Quat::euler(90, 0, 0);
  const Quat along_x = Quat::euler(0, 0, 90);

  std::map<std::string, Model> m;
  m["box"] = model({part(box, {})});
  m["cylinder"] = model({part(cylinder, {})});
  m["cone"] = model({part(cone, {})});
  m["sphere"] = model({part(sphere, {})});
  m["capsule"] = model({part(capsule, {}, Surface::kMaterial, {}, {1, 0.5f, 1})});
  // A flat field of 8 by 8 cells, 750 m each, lying 0.4 m below the model's origin.
  m["ground"] = model(
      {part(share(make_height_field(8, 6000.f, [](float, float) { return -0.4f; })), {}, Surface::kTerrain)});

  // Hull: a low tub, a deck with a sloped front plate, a light stripe along the deck.
  m["tank_hull"] = model({
      part(box, {0, 0.85f, 0}, Surface::kMaterial, {}, {3.0f, 0.9f, 6.4f}),
      part(box, {0, 1.55f, -0.3f}, Surface::kMaterial, {}, {3.2f, 0.5f, 5.2f}),
      part(box, {0, 1.35f, 2.55f}, Surface::kMaterial, Quat::euler(-35, 0, 0), {3.1f, 0.25f, 1.9f}),
      part(box, {0, 1.81f, -0.3f}, Surface::kAccent, {}, {0.5f, 0.04f, 5.0f}),
      part(cylinder, {-0.9f, 1.6f, -3.0f}, Surface::kDark, along_z, {0.22f, 0.4f, 0.22f}),
      part(cylinder, {0.9f, 1.6f, -3.0f}, Surface::kDark, along_z, {0.22f, 0.4f, 0.22f}),
  });
  m["tank_turret"] = model({
      part(box, {0, 0.4f, -0.2f}, Surface::kMaterial, {}, {2.3f, 0.75f, 2.8f}),
      part(box, {0, 0.2f, -0.2f}, Surface::kAccent, {}, {2.36f, 0.16f, 2.86f}),
      part(box, {0, 0.45f, 1.35f}, Surface::kDark, {}, {1.0f, 0.55f, 0.45f}),
      part(cylinder, {0.5f, 0.85f, -0.6f}, Surface::kMaterial, {}, {0.7f, 0.18f, 0.7f}),
      part(box, {0, 0.55f, -1.75f}, Surface::kMaterial, {}, {1.8f, 0.5f, 0.6f}),
  });
  // The tube starts at the model's origin: its centre is at z = 2 and it is 4 m long, so it
  // reaches from 0 to 4.
  m["tank_barrel"] = model({
      part(cylinder_fine, {0, 0, 2.0f}, Surface::kMaterial, along_z, {0.24f, 4.0f, 0.24f}),
      part(cylinder_fine, {0, 0, 3.85f}, Surface::kDark, along_z, {0.36f, 0.45f, 0.36f}),
      part(cylinder_fine, {0, 0, 0.15f}, Surface::kDark, along_z, {0.4f, 0.3f, 0.4f}),
  });
  m["tank_track"] = model({part(box, {}, Surface::kTread, {}, {0.7f, 1.0f, 6.8f})});
  // A whole tank in one renderer (the menu's and the hangar's): the parts above, assembled.
  {
    std::vector<Part> whole;
    // The parts are taken by value, so shifting them leaves the source model where it is. Moving
    // the offset is enough, because transform adds it after scale and rotation.
    auto add = [&](const Model& from, Vec3 at) {
      for (Part p : from.parts) {
        p.offset = p.offset + at;
        whole.push_back(p);
      }
    };
    add(m["tank_hull"], {});
    add(m["tank_turret"], {0, 2.0f, 0});
    // The height is the turret's 2.0 plus the 0.45 at which the turret's dark front block sits, so
    // the gun comes out of that block.
    add(m["tank_barrel"], {0, 2.45f, 1.3f});
    for (float side : {-1.f, 1.f}) {
      Part tread = m["tank_track"].parts.front();
      // Replaces the track's own offset. The track is 1 m high, so with its middle at 0.55 it runs
      // from 0.05 to 1.05 above the model's origin.
      tread.offset = {side * 1.35f, 0.55f, 0};
      whole.push_back(tread);
    }
    m["tank_whole"] = model(std::move(whole));
  }
  // The hangar's eight tanks, each its own silhouette: hull, turret and gun in proportions
  // of its own, and what sets it apart (twin guns, missile pods, skirts, wheels).
  struct TankShape {
    Vec3 hull;          // width, height, length of the tub
    Vec3 turret;        // size of the turret box (a cylinder when round)
    bool round_turret;  // a dome instead of a box
    float turret_back;  // how far back the turret sits
    float barrel;       // length
    float calibre;      // thickness
    int barrels;        // side by side
    bool pods;          // missile pods beside the turret
    bool skirts;        // armour skirts over the treads
    bool wheels;        // six road wheels instead of treads
  };
  const TankShape shapes[8] = {
      {{3.0f, 0.9f, 6.4f}, {2.3f, 0.75f, 2.8f}, false, 0.2f, 4.0f, 0.24f, 1, false, false, false},
      {{2.6f, 0.8f, 5.0f}, {1.9f, 0.8f, 1.9f}, true, 0.1f, 2.8f, 0.2f, 1, false, false, false},
      {{3.4f, 1.1f, 7.2f}, {2.8f, 1.0f, 3.2f}, false, 0.6f, 4.8f, 0.34f, 1, false, true, false},
      {{3.1f, 0.65f, 6.8f}, {2.6f, 0.5f, 2.4f}, false, 0.0f, 5.4f, 0.2f, 1, false, false, false},
      {{3.6f, 1.0f, 7.0f}, {3.0f, 0.9f, 3.0f}, false, 0.3f, 4.2f, 0.26f, 2, false, true, false},
      {{3.0f, 0.9f, 6.0f}, {2.0f, 0.7f, 2.2f}, true, 0.4f, 2.4f, 0.2f, 1, true, false, false},
      {{3.8f, 1.2f, 7.8f}, {3.0f, 1.1f, 3.6f}, false, 0.8f, 5.0f, 0.38f, 1, false, true, false},
      {{2.8f, 0.9f, 6.6f}, {2.0f, 0.75f, 2.4f}, true, 0.0f, 3.8f, 0.22f, 1, false, false, true},
  };
  for (int n = 0; n < 8; ++n) {
    const TankShape& t = shapes[n];
    const float ride = t.wheels ? 1.0f : 0.5f;  // wheels lift the hull higher
    // Heights above this are stacked on the hull's top. For the first shape the deck is 0.5 + 0.9
    // = 1.4, and the turret's middle lies half its height above that, at 1.4 + 0.375 = 1.775.
    const float deck = ride + t.hull.y;
    std::vector<Part> parts = {
        part(box, {0, ride + t.hull.y * 0.5f, 0}, Surface::kMaterial, {}, t.hull),
        part(box, {0, deck - 0.1f, t.hull.z * 0.45f}, Surface::kMaterial, Quat::euler(-30, 0, 0),
             {t.hull.x * 0.96f, 0.3f, t.hull.z * 0.25f}),
        part(box, {0, deck + 0.02f, -t.hull.z * 0.05f}, Surface::kAccent, {}, {0.4f, 0.05f, t.hull.z * 0.7f}),
        part(box, {0, deck + 0.1f, -t.hull.z * 0.4f}, Surface::kDark, {},
             {t.hull.x * 0.7f, 0.2f, t.hull.z * 0.15f}),
    };
    const float ty = deck + t.turret.y * 0.5f;
    const float tz = -t.turret_back;
    if (t.round_turret) {
      parts.push_back(
          part(cylinder_fine, {0, ty, tz}, Surface::kMaterial, {}, {t.turret.x, t.turret.y, t.turret.z}));
      parts.push_back(part(sphere, {0, ty + t.turret.y * 0.4f, tz}, Surface::kMaterial, {},
                           {t.turret.x * 0.8f, t.turret.y * 0.7f, t.turret.z * 0.8f}));
    } else {
      parts.push_back(part(box, {0, ty, tz}, Surface::kMaterial, {}, t.turret));
      parts.push_back(part(box, {0, ty, tz - t.turret.z * 0.55f}, Surface::kMaterial, {},
                           {t.turret.x * 0.8f, t.turret.y * 0.7f, t.turret.z * 0.25f}));
    }
    parts.push_back(part(box, {0, ty - t.turret.y * 0.35f, tz}, Surface::kAccent, {},
                         {t.turret.x * 1.03f, 0.14f, t.turret.z * 1.03f}));
    parts.push_back(part(cylinder, {t.turret.x * 0.25f, ty + t.turret.y * 0.6f, tz - 0.3f}, Surface::kDark,
                         {}, {0.6f, 0.2f, 0.6f}));
    for (int b = 0; b < t.barrels; ++b) {
      // Handles one gun in the middle or two at 0.35 to either side; the table above uses no other
      // counts.
      const float x = t.barrels == 1 ? 0.f : (b == 0 ? -0.35f : 0.35f);
      // The turret's front face, where the barrels begin. For the first shape it is -0.2 + 1.4 =
      // 1.2, so the 4 m barrel has its middle at 3.2 and ends at 5.2, with the dark muzzle piece
      // around 5.0.
      const float front = tz + t.turret.z * 0.5f;
      parts.push_back(part(cylinder_fine, {x, ty, front + t.barrel * 0.5f}, Surface::kMaterial, along_z,
                           {t.calibre, t.barrel, t.calibre}));
      parts.push_back(part(cylinder_fine, {x, ty, front + t.barrel - 0.2f}, Surface::kDark, along_z,
                           {t.calibre * 1.5f, 0.45f, t.calibre * 1.5f}));
    }
    if (t.pods)
      for (float side : {-1.f, 1.f})
        parts.push_back(part(box, {side * (t.turret.x * 0.5f + 0.35f), ty + 0.1f, tz}, Surface::kDark, {},
                             {0.6f, 0.6f, 1.8f}));
    for (float side : {-1.f, 1.f}) {
      const float x = side * (t.hull.x * 0.5f - 0.1f);
      if (t.wheels) {
        // Three wheels a side. Their 1.1 m diameter with the middle at 0.55 puts them exactly on
        // the model's y = 0.
        for (float z : {-t.hull.z * 0.33f, 0.f, t.hull.z * 0.33f})
          parts.push_back(part(cylinder_fine, {x, 0.55f, z}, Surface::kDark, along_x, {1.1f, 0.45f, 1.1f}));
      } else {
        parts.push_back(part(box, {x, 0.55f, 0}, Surface::kTread, {}, {0.75f, 1.0f, t.hull.z * 1.05f}));
      }
      if (t.skirts)
        parts.push_back(part(box, {x + side * 0.1f, ride + 0.35f, 0}, Surface::kMaterial, {},
                             {0.12f, 0.7f, t.hull.z * 0.95f}));
    }
    // The names count from 1, and by_name appends the digit of a "TankModel" name to the same
    // prefix, so the two spellings must stay in step.
    m["tank_model_" + std::to_string(n + 1)] = model(std::move(parts));
  }
  // Marks a tank leaves behind are not solid things: nothing is drawn for them.
  m["nothing"] = Model{};
  m["tank_wheel"] = model({
      part(cylinder_fine, {}, Surface::kDark, along_x, {0.9f, 0.28f, 0.9f}),
      part(cylinder, {0.1f, 0, 0}, Surface::kMaterial, along_x, {0.45f, 0.12f, 0.45f}),
  });
  m["shell"] = model({
      part(cylinder, {0, 0, -0.1f}, Surface::kMaterial, along_z, {0.3f, 0.4f, 0.3f}),
      part(cone, {0, 0, 0.25f}, Surface::kMaterial, along_z, {0.3f, 0.3f, 0.3f}),
  });
  m["missile"] = model({
      part(cylinder, {}, Surface::kMaterial, along_z, {0.4f, 2.4f, 0.4f}),
      part(cone, {0, 0, 1.5f}, Surface::kAccent, along_z, {0.4f, 0.6f, 0.4f}),
      part(box, {0, 0, -1.0f}, Surface::kDark, {}, {1.1f, 0.06f, 0.4f}),
      part(box, {0, 0, -1.0f}, Surface::kDark, {}, {0.06f, 1.1f, 0.4f}),
  });
  m["jet"] = model({
      part(capsule, {}, Surface::kMaterial, along_z, {1.2f, 3.5f, 1.2f}),
      part(box, {0, 0, 0.2f}, Surface::kMaterial, {}, {9.0f, 0.2f, 2.2f}),
      part(box, {0, 1.0f, -3.0f}, Surface::kMaterial, {}, {0.2f, 2.0f, 1.4f}),
      part(box, {0, 0.1f, -3.2f}, Surface::kMaterial, {}, {3.5f, 0.15f, 1.0f}),
      part(sphere, {0, 0.5f, 1.8f}, Surface::kDark, {}, {0.8f, 0.6f, 1.4f}),
  });
  m["crate"] = model({
      part(box, {0, 0.5f, 0}, Surface::kMaterial, {}, {1, 1, 1}),
      part(box, {0, 1.0f, 0}, Surface::kAccent, {}, {0.9f, 0.03f, 0.2f}),
      part(box, {0, 1.0f, 0}, Surface::kAccent, {}, {0.2f, 0.03f, 0.9f}),
  });
  m["flag"] = model({
      part(cylinder, {0, 2.5f, 0}, Surface::kDark, {}, {0.1f, 5.0f, 0.1f}),
      part(box, {0.7f, 4.4f, 0}, Surface::kMaterial, {}, {1.4f, 0.9f, 0.04f}),
  });
  return m;
}

// Name fragments, most specific first: the scenes name meshes after the part they are.
const std::vector<std::pair<const char*, const char*>>& name_rules() {
  // by_name takes the first fragment it finds, so order decides: "BarrelCylinder" is a barrel
  // because that rule stands before "cylinder". Fragments must be lower case, since the name is
  // lowered before the search. The second entry must be a key made by build_models, because it is
  // looked up with at(), which throws for an unknown key.
  static const std::vector<std::pair<const char*, const char*>> rules = {
      {"hull", "tank_hull"},
      {"turret", "tank_turret"},
      {"barrel", "tank_barrel"},
      {"track", "tank_track"},
      {"tread", "tank_track"},
      {"wheel", "tank_wheel"},
      {"tyre", "tank_wheel"},
      {"missile", "missile"},
      {"misile", "missile"},
      {"shell", "shell"},
      {"jet", "jet"},
      {"plane", "jet"},
      {"crate", "crate"},
      {"parachute", "crate"},
      {"flag", "flag"},
      {"ground", "ground"},
      {"capsule", "capsule"},
      {"sphere", "sphere"},
      {"cylinder", "cylinder"},
      {"cone", "cone"},
      {"cube", "box"},
      {"box", "box"},
  };
  return rules;
}

}  // namespace

void MeshData::compute_bounds() {
  if (vertices.empty()) {
    bounds_min = bounds_max = {};
    return;
  }
  // Starts from a real vertex and not from zero, so the box of a mesh that lies away from the
  // origin does not stretch back to it.
  bounds_min = bounds_max = vertices.front().position;
  for (const Vertex& v : vertices) {
    grow(bounds_min, bounds_max, v.position);
  }
}

namespace {
// Model::compute_bounds takes a new number at each call, so a rebuilt model can be told from the
// one it replaces even at the same address.
uint64_t next_model_serial = 1;

Vec3 mix3(Vec3 a, Vec3 b, float t) { return a + (b - a) * std::clamp(t, 0.f, 1.f); }
float smooth(float lo, float hi, float x) {
  const float t = std::clamp((x - lo) / (hi - lo), 0.f, 1.f);
  return t * t * (3 - 2 * t);
}
// Two sines, each bent by another so that the patches do not line up in rows, brought into 0..1.
// It depends on the position alone, so vertices copied to the same place get the same value.
float patches(float x, float z) {
  return std::sin(x * 1.7f + std::sin(z * 1.3f)) * std::sin(z * 1.9f + std::sin(x * 0.7f)) * 0.5f + 0.5f;
}

// Sand, olive and dry grass in patches, sand higher up, darker rock on the slopes.
Vec3 ground_tint(Vec3 p, Vec3 n) {
  const Vec3 olive{0.46f, 0.50f, 0.28f}, grass{0.63f, 0.60f, 0.37f}, sand{0.76f, 0.69f, 0.50f};
  const Vec3 rock{0.42f, 0.40f, 0.36f};
  // Broad patches and finer ones in shares of 0.6 and 0.4, which keeps h within 0..1 for the
  // thresholds below.
  const float h = patches(p.x * 0.05f, p.z * 0.05f) * 0.6f + patches(p.x * 0.31f, p.z * 0.31f) * 0.4f;
  Vec3 c = mix3(olive, grass, smooth(0.35f, 0.7f, h));
  c = mix3(c, sand, smooth(0.75f, 0.95f, h) * 0.7f);
  c = mix3(c, sand, smooth(6.f, 30.f, p.y) * 0.5f);
  // Needs a unit normal: level ground has n.y = 1 and gets no rock. On a 45 degree slope 1 - n.y
  // is about 0.29, roughly the middle of the range, and the colour becomes a little under half
  // rock.
  return mix3(c, rock, smooth(0.15f, 0.45f, 1.f - n.y));
}
// Sorts a large mesh's triangles into square cells across x-z by their middles, each
// cell's vertices together, so that a cell is one draw of a short vertex range.
void cut_into_chunks(MergedMesh& m) {
  const size_t triangles = m.indices.size() / 3;
  // Finds a chunk's box and the lowest and highest vertex it uses by walking its indices. It reads
  // through m, so the chunk must refer to the lists m holds at the time of the call.
  auto bounds_of = [&](MeshChunk& c) {
    bool first = true;
    for (uint32_t k = c.first; k < c.first + c.count; ++k) {
      const uint32_t i = m.indices[k];
      const Vec3 p = m.vertices[i].position;
      if (first) {
        c.bounds_min = c.bounds_max = p;
        c.lowest = c.highest = i;
        first = false;
      }
      grow(c.bounds_min, c.bounds_max, p);
      c.lowest = std::min(c.lowest, i);
      c.highest = std::max(c.highest, i);
    }
  };
  // A small mesh stays in one chunk with its lists untouched, and a mesh without triangles gets no
  // chunk.
  if (triangles <= kChunkTriangles) {
    if (triangles > 0) {
      MeshChunk whole{0, static_cast<uint32_t>(m.indices.size())};
      bounds_of(whole);
      m.chunks = {whole};
    }
    return;
  }
  Vec3 lo = m.vertices.front().position, hi = lo;
  for (const Vertex& v : m.vertices) {
    lo = {std::min(lo.x, v.position.x), lo.y, std::min(lo.z, v.position.z)};
    hi = {std::max(hi.x, v.position.x), hi.y, std::max(hi.z, v.position.z)};
  }
  // Cells along each side. A mesh with five times kChunkTriangles gives the root of 5, about 2.24,
  // so 3 by 3 cells. That holds the average per cell within the limit, though an uneven mesh can
  // put more into one cell.
  const int grid = static_cast<int>(
      std::ceil(std::sqrt(static_cast<double>(triangles) / static_cast<double>(kChunkTriangles))));
  // The lower bound matters for a mesh with no extent in x or z, such as an upright wall, where
  // the division below would otherwise be by zero.
  const float cell_x = std::max(1e-3f, (hi.x - lo.x) / static_cast<float>(grid));
  const float cell_z = std::max(1e-3f, (hi.z - lo.z) / static_cast<float>(grid));
  std::vector<std::vector<uint32_t>> cells(static_cast<size_t>(grid * grid));
  for (size_t t = 0; t < triangles; ++t) {
    const Vec3 mid = (m.vertices[m.indices[t * 3]].position + m.vertices[m.indices[t * 3 + 1]].position +
                      m.vertices[m.indices[t * 3 + 2]].position) /
                     3.f;
    // A middle on the far edge would divide out to `grid`, one past the last cell, so it is pulled
    // back in.
    const int cx = std::clamp(static_cast<int>((mid.x - lo.x) / cell_x), 0, grid - 1);
    const int cz = std::clamp(static_cast<int>((mid.z - lo.z) / cell_z), 0, grid - 1);
    cells[static_cast<size_t>(cz * grid + cx)].push_back(static_cast<uint32_t>(t));
  }
  MergedMesh out;
  out.casts_shadow = m.casts_shadow;
  out.ground = m.ground;
  std::vector<uint32_t> moved_to(m.vertices.size());
  // cells.size() is no cell's index, so the first use of a vertex in a cell fails the comparison
  // below and makes a copy. A vertex used by triangles in two cells is copied once for each, which
  // keeps a cell's vertices in one unbroken run.
  std::vector<size_t> moved_in(m.vertices.size(), cells.size());  // the cell it was copied for
  for (size_t c = 0; c < cells.size(); ++c) {
    if (cells[c].empty()) continue;
    MeshChunk chunk{static_cast<uint32_t>(out.indices.size()), 0};
    for (uint32_t t : cells[c])
      for (int k = 0; k < 3; ++k) {
        const uint32_t i = m.indices[t * 3 + static_cast<uint32_t>(k)];
        if (moved_in[i] != c) {
          moved_in[i] = c;
          moved_to[i] = static_cast<uint32_t>(out.vertices.size());
          out.vertices.push_back(m.vertices[i]);
          out.surfaces.push_back(m.surfaces[i]);
          out.tints.push_back(m.tints[i]);
        }
        out.indices.push_back(moved_to[i]);
      }
    chunk.count = static_cast<uint32_t>(out.indices.size()) - chunk.first;
    out.chunks.push_back(chunk);
  }
  m = std::move(out);
  // Has to follow the move: the chunks index the new lists, and bounds_of reads whatever m holds.
  for (MeshChunk& c : m.chunks) bounds_of(c);
}

// Keep this even. With an odd count, the two-by-two blocks of the coarse patch would not fill a
// chunk, and its last row and column would stay fine.
constexpr int kChunkCells = 24;  // a ground grid's chunk: this many cells each way

// A grid's chunks: squares of cells on whole even cells, so that the coarse patch (a cell
// for every two by two) covers exactly the fine one. Skirts hang from every edge as deep
// as the coarse patch can leave a crack.
bool cut_grid_into_chunks(MergedMesh& m, int columns) {
  const int rows = static_cast<int>(m.vertices.size()) / columns;
  // The refusals here and in the loop below come before m is changed, so the caller can still hand
  // the same mesh to cut_into_chunks.
  if (rows < 3 || static_cast<size_t>(rows * columns) != m.vertices.size() || m.indices.size() % 6 != 0)
    return false;
  const int cells_x = columns - 1, cells_z = rows - 1;
  auto corner = [&](int x, int z) { return static_cast<uint32_t>(z * columns + x); };
  // Where each cell's six indices start, if it is there.
  std::vector<int64_t> cell_at(static_cast<size_t>(cells_x * cells_z), -1);
  // Reads the indices six at a time as one cell. Corners are numbered row by row, so the smallest
  // of the six is the cell's corner with the lowest x and z. With 5 columns, the corners 7, 8, 12
  // and 13 give 7, which is x = 2, z = 1.
  for (size_t t = 0; t < m.indices.size(); t += 6) {
    const uint32_t a = *std::min_element(m.indices.begin() + static_cast<std::ptrdiff_t>(t),
                                         m.indices.begin() + static_cast<std::ptrdiff_t>(t + 6));
    const int x = static_cast<int>(a) % columns, z = static_cast<int>(a) / columns;
    // A smallest corner in the last column or row cannot begin a cell, so the indices are not laid
    // out as a grid.
    if (x >= cells_x || z >= cells_z) return false;
    int64_t& at = cell_at[static_cast<size_t>(z * cells_x + x)];
    // Two groups of six on the same cell cannot both be kept in the table, so such a mesh is
    // refused.
    if (at >= 0) return false;
    at = static_cast<int64_t>(t);
  }
  auto present = [&](int x, int z) {
    return x >= 0 && z >= 0 && x < cells_x && z < cells_z &&
           cell_at[static_cast<size_t>(z * cells_x + x)] >= 0;
  };
  auto height = [&](int x, int z) { return m.vertices[corner(x, z)].position.y; };
  // How far a corner stands off the line between its neighbours two cells apart.
  float drop = 0.5f;
  // A coarse edge runs straight across two cells and passes by the corner in the middle. The
  // height of that corner above or below the straight line is the gap that can open beside a fine
  // neighbour, and the largest one over the whole grid is kept.
  for (int z = 0; z < rows; ++z)
    for (int x = 0; x < columns; ++x) {
      if (x > 0 && x + 1 < columns)
        drop = std::max(drop, std::fabs(height(x, z) - 0.5f * (height(x - 1, z) + height(x + 1, z))));
      if (z > 0 && z + 1 < rows)
        drop = std::max(drop, std::fabs(height(x, z) - 0.5f * (height(x, z - 1) + height(x, z + 1))));
    }
  // Adds a margin over the largest gap. Heights of 0, 2, 0 in a row stand 2 off the line and give
  // a skirt of 2 * 1.5 + 0.2 = 3.2; nearly level ground starts from 0.5 and gives 0.95.
  drop = drop * 1.5f + 0.2f;

  MergedMesh out;
  out.casts_shadow = m.casts_shadow;
  out.ground = m.ground;
  // Two sets of tables, because a rim corner can be needed twice in one chunk, at its own height
  // and lowered. The marks hold the chunk a copy was made for, and -1 matches none as chunk_id
  // starts at 0.
  std::vector<uint32_t> moved_to(m.vertices.size()), lowered_to(m.vertices.size());
  std::vector<int> moved_in(m.vertices.size(), -1), lowered_in(m.vertices.size(), -1);
  int chunk_id = 0;
  // chunk_id moves on for empty squares too. It serves only to mark copies and is not a position
  // in out.chunks.
  for (int z0 = 0; z0 < cells_z; z0 += kChunkCells)
    for (int x0 = 0; x0 < cells_x; x0 += kChunkCells, ++chunk_id) {
      const int x1 = std::min(cells_x, x0 + kChunkCells), z1 = std::min(cells_z, z0 + kChunkCells);
      // Gives the chunk's copy of a vertex, making it on first use. The fine and the coarse patch
      // both go through here, so they share the copies and differ in their indices.
      auto take = [&](uint32_t i) {
        if (moved_in[i] != chunk_id) {
          moved_in[i] = chunk_id;
          moved_to[i] = static_cast<uint32_t>(out.vertices.size());
          out.vertices.push_back(m.vertices[i]);
          out.surfaces.push_back(m.surfaces[i]);
          out.tints.push_back(m.tints[i]);
        }
        return moved_to[i];
      };
      auto lowered = [&](uint32_t i) {
        if (lowered_in[i] != chunk_id) {
          lowered_in[i] = chunk_id;
          lowered_to[i] = static_cast<uint32_t>(out.vertices.size());
          Vertex v = m.vertices[i];
          v.position.y -= drop;
          out.vertices.push_back(v);
          out.surfaces.push_back(m.surfaces[i]);
          out.tints.push_back(m.tints[i]);
        }
        return lowered_to[i];
      };
      // Copies the cell's six indices in their source order, which keeps the diagonal and the
      // winding the mesh came with.
      auto fine_cell = [&](int x, int z) {
        if (!present(x, z)) return;
        const auto t = static_cast<size_t>(cell_at[static_cast<size_t>(z * cells_x + x)]);
        for (size_t k = 0; k < 6; ++k) out.indices.push_back(take(m.indices[t + k]));
      };
      // Down from the patch's rim, `step` cells a segment, where the patch has ground.
      auto skirt = [&](int step) {
        // One upright quad below a rim segment. Its top corners are the patch's own vertices, so
        // no seam opens between ground and skirt, and the lowered ones keep the normal and tint of
        // the corner above.
        auto wall = [&](int ax, int az, int bx, int bz) {
          const uint32_t a = corner(ax, az), b = corner(bx, bz);
          const uint32_t ta = take(a), tb = take(b), la = lowered(a), lb = lowered(b);
          out.indices.insert(out.indices.end(), {ta, la, tb, tb, la, lb});
        };
        // Asks whether at least one of the cells along a segment exists. A coarse segment borders
        // two cells, and ground in either is enough for a wall.
        auto any = [&](int x, int z, int dx, int dz, int count) {
          for (int k = 0; k < count; ++k)
            if (present(x + dx * k, z + dz * k)) return true;
          return false;
        };
        for (int x = x0; x < x1; x += step) {
          const int nx = std::min(x + step, x1);
          if (any(x, z0, 1, 0, nx - x)) wall(x, z0, nx, z0);
          // The far rim is the corner line z1, but the cells that touch it from inside are in row
          // z1 - 1; the same shift applies to x1 below.
          if (any(x, z1 - 1, 1, 0, nx - x)) wall(x, z1, nx, z1);
        }
        for (int z = z0; z < z1; z += step) {
          const int nz = std::min(z + step, z1);
          if (any(x0, z, 0, 1, nz - z)) wall(x0, z, x0, nz);
          if (any(x1 - 1, z, 0, 1, nz - z)) wall(x1, z, x1, nz);
        }
      };
      // A chunk's indices lie in two runs, one after the other: fine cells with their skirt, then
      // the coarse patch with its own. Drawing uses one run or the other, so each has to be
      // complete by itself.
      MeshChunk chunk{static_cast<uint32_t>(out.indices.size()), 0};
      for (int z = z0; z < z1; ++z)
        for (int x = x0; x < x1; ++x) fine_cell(x, z);
      skirt(1);
      chunk.count = static_cast<uint32_t>(out.indices.size()) - chunk.first;
      chunk.coarse_first = static_cast<uint32_t>(out.indices.size());
      for (int z = z0; z < z1; z += 2)
        for (int x = x0; x < x1; x += 2) {
          if (x + 2 > x1 || z + 2 > z1 || !present(x, z) || !present(x + 1, z) || !present(x, z + 1) ||
              !present(x + 1, z + 1)) {
            // An odd row or column at the grid's edge, or a block with cells left out, stays fine.
            for (int cz = z; cz < std::min(z + 2, z1); ++cz)
              for (int cx = x; cx < std::min(x + 2, x1); ++cx) fine_cell(cx, cz);
            continue;
          }
          // Joins the block's outer corners and skips the middle ones. A full chunk of 24 by 24
          // cells has 1152 fine triangles and 288 coarse ones, before skirts. The order a, c, b
          // faces up.
          const uint32_t a = take(corner(x, z)), b = take(corner(x + 2, z)), c = take(corner(x, z + 2)),
                         d = take(corner(x + 2, z + 2));
          out.indices.insert(out.indices.end(), {a, c, b, b, c, d});
        }
      skirt(2);
      chunk.coarse_count = static_cast<uint32_t>(out.indices.size()) - chunk.coarse_first;
      // A square without ground adds no indices in either run and is dropped. The kept chunks
      // therefore have both runs filled, which the code below relies on when it reads the first
      // index of each.
      if (chunk.count > 0) out.chunks.push_back(chunk);
    }
  m = std::move(out);
  for (MeshChunk& c : m.chunks) {
    bool first = true;
    // Called for both runs with one shared `first`, so the box spans the fine and coarse patches
    // with their skirts, while each run gets its own lowest and highest vertex.
    auto reach = [&](uint32_t from, uint32_t count, uint32_t& lowest, uint32_t& highest) {
      lowest = highest = m.indices[from];
      for (uint32_t k = from; k < from + count; ++k) {
        const uint32_t i = m.indices[k];
        const Vec3 p = m.vertices[i].position;
        if (first) {
          c.bounds_min = c.bounds_max = p;
          first = false;
        }
        grow(c.bounds_min, c.bounds_max, p);
        lowest = std::min(lowest, i);
        highest = std::max(highest, i);
      }
    };
    reach(c.first, c.count, c.lowest, c.highest);
    reach(c.coarse_first, c.coarse_count, c.coarse_lowest, c.coarse_highest);
  }
  return true;
}

}  // namespace

MergedMesh Model::merged() const {
  MergedMesh m;
  // Starts true for a model that has parts and is cleared by the first part with a mesh that is
  // not terrain, so it holds only for pure ground.
  m.ground = !parts.empty();
  m.two_sided = two_sided;
  for (const ModelPart& p : parts) {
    if (!p.mesh) continue;
    const auto base = static_cast<uint32_t>(m.vertices.size());
    for (const Vertex& v : p.mesh->vertices) {
      // Normals are divided by the scale, not multiplied, to stay at right angles to a stretched
      // surface. With a y scale of 0.5, a normal along (1, 1, 0) becomes (1, 2, 0), as the
      // flattened slope faces further up. No scale component may be zero.
      const Vec3 n =
          p.rotation * Vec3{v.normal.x / p.scale.x, v.normal.y / p.scale.y, v.normal.z / p.scale.z};
      const Vec3 at = transform(p, v.position);
      m.vertices.push_back({at, n.normalized(), v.uv});
      m.surfaces.push_back(static_cast<float>(p.surface));
      // Terrain takes its colour from the final position and normal, so the tint depends on where
      // the part was put. Other surfaces get a neutral white.
      m.tints.push_back(p.surface == Surface::kTerrain ? ground_tint(at, n.normalized()) : Vec3::one());
    }
    // A mirrored part turns its faces inside out: wound back, they look out again.
    const bool mirrored = p.scale.x * p.scale.y * p.scale.z < 0.f;
    for (size_t t = 0; t + 2 < p.mesh->indices.size(); t += 3) {
      const uint32_t* tri = &p.mesh->indices[t];
      m.indices.insert(m.indices.end(), {base + tri[0], base + (mirrored ? tri[2] : tri[1]),
                                         base + (mirrored ? tri[1] : tri[2])});
    }
    // One terrain part turns off shadow casting for the whole merged mesh.
    if (p.surface == Surface::kTerrain) m.casts_shadow = false;
    else m.ground = false;
  }
  // The grid cut needs the corners in their original rows, which holds when a single part was
  // merged, as the loop above keeps its vertex and triangle order. Any other model, or a grid the
  // cut refuses, is divided by triangle middles.
  const int grid = parts.size() == 1 && parts.front().mesh ? parts.front().mesh->grid_columns : 0;
  if (grid == 0 || !cut_grid_into_chunks(m, grid)) cut_into_chunks(m);
  return m;
}

void Model::compute_bounds() {
  serial = next_model_serial++;
  bool first = true;
  for (const ModelPart& p : parts) {
    if (!p.mesh || p.mesh->vertices.empty()) continue;
    const Vec3 lo = p.mesh->bounds_min, hi = p.mesh->bounds_max;
    // The three low bits of the number pick low or high for x, y and z: corner 5 is high x, low y,
    // high z. The result encloses the part's turned box, so for a rotated part it can be larger
    // than the mesh itself.
    for (int corner = 0; corner < 8; ++corner) {
      const Vec3 c =
          transform(p, {corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y, corner & 4 ? hi.z : lo.z});
      if (first) {
        bounds_min = bounds_max = c;
        first = false;
      }
      grow(bounds_min, bounds_max, c);
    }
  }
}

// Centred on the origin, with four vertices for each of the six faces: 24 vertices and 12
// triangles.
MeshData make_box(Vec3 size) {
  MeshData m;
  const Vec3 h = size * 0.5f;
  const float x = h.x, y = h.y, z = h.z;
  // Faces with texture coordinates in metres along their length, so stripes keep their pitch.
  add_quad(m, {-x, -y, z}, {x, -y, z}, {x, y, z}, {-x, y, z}, {0, 0, 1}, size.x, size.y);
  add_quad(m, {x, -y, -z}, {-x, -y, -z}, {-x, y, -z}, {x, y, -z}, {0, 0, -1}, size.x, size.y);
  add_quad(m, {x, -y, z}, {x, -y, -z}, {x, y, -z}, {x, y, z}, {1, 0, 0}, size.z, size.y);
  add_quad(m, {-x, -y, -z}, {-x, -y, z}, {-x, y, z}, {-x, y, -z}, {-1, 0, 0}, size.z, size.y);
  add_quad(m, {-x, y, z}, {x, y, z}, {x, y, -z}, {-x, y, -z}, {0, 1, 0}, size.x, size.z);
  add_quad(m, {-x, -y, -z}, {x, -y, -z}, {x, -y, z}, {-x, -y, z}, {0, -1, 0}, size.x, size.z);
  m.compute_bounds();
  return m;
}

// The side and the two lids have separate rim vertices, so the round side shades smoothly while
// the edge to the lid stays sharp. Fewer than 3 segments would enclose nothing, so the count is
// raised.
MeshData make_cylinder(float radius, float height, int segments) {
  MeshData m;
  segments = std::max(3, segments);
  add_side(m, radius, -height * 0.5f, radius, height * 0.5f, segments, true);
  add_disc(m, radius, height * 0.5f, segments, true);
  add_disc(m, radius, -height * 0.5f, segments, false);
  m.compute_bounds();
  return m;
}

MeshData make_cone(float radius, float height, int segments) {
  MeshData m;
  segments = std::max(3, segments);
  // An upper radius of 0 closes the top to a point, which is why only the base gets a disc.
  add_side(m, radius, -height * 0.5f, 0.f, height * 0.5f, segments, true);
  add_disc(m, radius, -height * 0.5f, segments, false);
  m.compute_bounds();
  return m;
}

MeshData make_sphere(float radius, int rings, int segments) {
  MeshData m;
  rings = std::max(2, rings);
  segments = std::max(3, segments);
  // Rows go from the top pole to the bottom one, and each repeats its first point at the end so
  // that u can reach 1. With 8 rings and 16 segments that is 9 rows of 17 vertices.
  for (int r = 0; r <= rings; ++r) {
    const float phi = kPi * static_cast<float>(r) / static_cast<float>(rings);
    for (int s = 0; s <= segments; ++s) {
      const float theta = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
      const Vec3 n{std::sin(phi) * std::sin(theta), std::cos(phi), std::sin(phi) * std::cos(theta)};
      m.vertices.push_back({n * radius,
                            n,
                            {static_cast<float>(s) / static_cast<float>(segments),
                             static_cast<float>(r) / static_cast<float>(rings)}});
    }
  }
  const auto row = static_cast<uint32_t>(segments + 1);
  for (uint32_t r = 0; r < static_cast<uint32_t>(rings); ++r)
    for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
      // a is above b on the same meridian, and a + 1 and b + 1 are the next step round; this order
      // faces outward. At the poles, one triangle of each pair shrinks to nothing.
      const uint32_t a = r * row + s, b = a + row;
      m.indices.insert(m.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
  m.compute_bounds();
  return m;
}

MeshData make_capsule(float radius, float height, int segments) {
  // Two half spheres joined by a cylinder's side.
  MeshData m;
  segments = std::max(3, segments);
  // Half the length of the straight part. The library's capsule, radius 0.5 and height 2, gets
  // 0.5. A height below twice the radius gives 0, so the shape becomes a sphere and is taller than
  // asked.
  const float half = std::max(0.f, height * 0.5f - radius);
  const int rings = std::max(2, segments / 2);
  for (int r = 0; r <= rings; ++r) {
    const float phi = kPi * static_cast<float>(r) / static_cast<float>(rings);
    // Upper rows move up and the others down by the same amount. With 12 segments there are 6
    // rings: rows 0 to 3 go up, and 4 to 6 go down.
    const float lift = r <= rings / 2 ? half : -half;
    for (int s = 0; s <= segments; ++s) {
      const float theta = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
      const Vec3 n{std::sin(phi) * std::sin(theta), std::cos(phi), std::sin(phi) * std::cos(theta)};
      m.vertices.push_back(
          {n * radius + Vec3{0, lift, 0}, n, {static_cast<float>(s) / static_cast<float>(segments), 0}});
    }
    if (r == rings / 2) {  // the same ring again below, for the straight part
      for (int s = 0; s <= segments; ++s) {
        const float theta = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
        const Vec3 n{std::sin(theta), 0, std::cos(theta)};
        m.vertices.push_back(
            {n * radius + Vec3{0, -half, 0}, n, {static_cast<float>(s) / static_cast<float>(segments), 1}});
      }
    }
  }
  const auto row = static_cast<uint32_t>(segments + 1);
  // Counts the bands between rows of vertices, not the rows. With 6 rings there are 7 rows and the
  // repeated one, 8 in all, and so 7 bands.
  const auto rows = static_cast<uint32_t>(rings + 1);  // one extra row from the straight part
  for (uint32_t r = 0; r < rows; ++r)
    for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
      const uint32_t a = r * row + s, b = a + row;
      m.indices.insert(m.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
  m.compute_bounds();
  return m;
}

MeshData make_height_field(int cells, float size, const std::function<float(float, float)>& height) {
  MeshData m;
  cells = std::max(1, cells);
  const float step = size / static_cast<float>(cells);
  const float start = -size * 0.5f;
  // Neighbouring cells ask for the same corner again, so `height` must give the same answer for
  // the same x and z, or cracks open between them.
  auto at = [&](int i, int j) {
    const float x = start + step * static_cast<float>(i), z = start + step * static_cast<float>(j);
    return Vec3{x, height(x, z), z};
  };
  // Flat shaded: every triangle has its own corners and normal, for the low-poly look.
  for (int j = 0; j < cells; ++j)
    for (int i = 0; i < cells; ++i) {
      const Vec3 a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
      // Both triangles face up. The cell is split along the diagonal from a to c, so on uneven
      // ground that line shows as an edge.
      for (const auto& tri : {std::array<Vec3, 3>{a, d, c}, std::array<Vec3, 3>{a, c, b}}) {
        const Vec3 n = cross(tri[1] - tri[0], tri[2] - tri[0]).normalized();
        const auto base = static_cast<uint32_t>(m.vertices.size());
        for (const Vec3& p : tri) m.vertices.push_back({p, n, {p.x, p.z}});
        m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
      }
    }
  m.compute_bounds();
  return m;
}

// Gives each triangle its own three corners and one normal, so the shape is flat shaded whatever
// vertices the source shared. Indices left over after the last full triangle are ignored.
MeshData from_mesh(const Mesh& mesh) {
  MeshData m;
  const size_t n = mesh.vertices.size();
  for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    const uint32_t ia = mesh.indices[t], ib = mesh.indices[t + 1], ic = mesh.indices[t + 2];
    if (ia >= n || ib >= n || ic >= n) continue;  // a broken triangle is left out
    const Vec3 a = mesh.vertices[ia], b = mesh.vertices[ib], c = mesh.vertices[ic];
    const Vec3 normal = cross(b - a, c - a).normalized();
    const auto base = static_cast<uint32_t>(m.vertices.size());
    for (const Vec3& p : {a, b, c}) m.vertices.push_back({p, normal, {p.x, p.z}});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
  }
  m.compute_bounds();
  return m;
}

MeshData from_ground_mesh(const Mesh& mesh) {
  MeshData m;
  const size_t n = mesh.vertices.size();
  m.vertices.reserve(n);
  // One vertex for each source vertex, in the same order, so the source indices stay usable as
  // they are and the row search below sees the original layout.
  for (const Vec3& p : mesh.vertices) m.vertices.push_back({p, {}, {p.x, p.z}});
  for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    const uint32_t ia = mesh.indices[t], ib = mesh.indices[t + 1], ic = mesh.indices[t + 2];
    if (ia >= n || ib >= n || ic >= n) continue;  // a broken triangle is left out
    // Weighted by area: the cross product's length is twice it.
    const Vec3 face = cross(mesh.vertices[ib] - mesh.vertices[ia], mesh.vertices[ic] - mesh.vertices[ia]);
    // Sums the faces round each corner for smooth shading, and a larger triangle pulls harder: one
    // of area 8 counts eight times as much as one of area 1.
    for (uint32_t i : {ia, ib, ic}) m.vertices[i].normal = m.vertices[i].normal + face;
    m.indices.insert(m.indices.end(), {ia, ib, ic});
  }
  // A vertex that no triangle uses, or whose faces cancel out, has no direction to normalise and
  // is given straight up.
  for (Vertex& v : m.vertices) v.normal = v.normal.length_sq() > 1e-12f ? v.normal.normalized() : Vec3::up();
  m.compute_bounds();
  // A grid: rows of corners, six indices at a time two triangles on one cell's corners
  // (cells may be left out).
  size_t columns = 1;
  while (columns < n && mesh.vertices[columns].z == mesh.vertices[0].z) ++columns;
  // The row length is the count of leading vertices with exactly the same z as the first. If 5 of
  // 20 vertices share it, there are 4 rows. If all share it there is one row, and the test below
  // fails.
  const size_t rows = n / columns;
  // Equal index counts mean that no triangle was left out above. A missing one would shift the
  // groups of six off their cells.
  bool grid = columns >= 3 && rows >= 3 && rows * columns == n && !m.indices.empty() &&
              m.indices.size() == mesh.indices.size() && m.indices.size() % 6 == 0;
  for (size_t t = 0; grid && t < m.indices.size(); t += 6) {
    const size_t a = *std::min_element(m.indices.begin() + static_cast<std::ptrdiff_t>(t),
                                       m.indices.begin() + static_cast<std::ptrdiff_t>(t + 6));
    // The smallest corner needs a neighbour in the next column and the next row, and the six
    // indices may name no corner outside that cell. One group that fails ends the search.
    grid = a % columns + 1 < columns && a / columns + 1 < rows;
    for (size_t k = 0; k < 6 && grid; ++k) {
      const size_t i = m.indices[t + k];
      grid = i == a || i == a + 1 || i == a + columns || i == a + columns + 1;
    }
  }
  // Merged reads this to choose the grid cut; a mesh that failed the test keeps the default and is
  // cut by triangle middles.
  if (grid) m.grid_columns = static_cast<int>(columns);
  return m;
}

MeshLibrary::MeshLibrary() : models_(build_models()) { unit_box_ = models_.at("box"); }

const Model* MeshLibrary::by_name(const std::string& name) const {
  const std::string key = lower(name);
  if (key.empty()) return nullptr;
  // "TankModel1" .. "TankModel8": a whole hangar tank.
  if (const size_t at = key.find("tankmodel"); at != std::string::npos && at + 9 < key.size()) {
    // Reads a single character after the nine letters of "tankmodel", so "TankModel12" gives tank
    // 1. A character without a matching model falls through to the name fragments.
    const auto it = models_.find("tank_model_" + key.substr(at + 9, 1));
    if (it != models_.end()) return &it->second;
  }
  for (const auto& [fragment, model_name] : name_rules())
    if (key.find(fragment) != std::string::npos) return &models_.at(model_name);
  if (key.find("terrain") != std::string::npos || key.find("heightfield") != std::string::npos)
    return &models_.at("ground");
  return nullptr;
}

Model MeshLibrary::fitted(const Model& model, Vec3 size, Vec3 center) {
  const Vec3 extent = model.bounds_max - model.bounds_min;
  const Vec3 mid = (model.bounds_min + model.bounds_max) * 0.5f;
  // An axis on which the model has no thickness keeps a factor of 1, as there is nothing to
  // stretch and the division would be by zero.
  const auto ratio = [](float want, float have) { return have > 1e-6f ? want / have : 1.f; };
  const Vec3 s{ratio(size.x, extent.x), ratio(size.y, extent.y), ratio(size.z, extent.z)};
  Model out;
  out.two_sided = model.two_sided;
  for (const ModelPart& p : model.parts) {
    if (!p.mesh) continue;
    // The source mesh is const and may be shared by other models, so a copy is changed. The
    // stretch is baked into the vertices because it runs along the model's axes after a part's
    // rotation, while a part's own scale is applied before it.
    MeshData baked = *p.mesh;
    for (Vertex& v : baked.vertices) {
      // Places the vertex in the model, measures it from the model's middle, stretches it and
      // moves it to the wanted centre. A track 0.7 wide fitted to 1.4 gets a factor of 2 in x.
      v.position = center + scale(transform(p, v.position) - mid, s);
      // Normals take the inverse of the stretch.
      const Vec3 n =
          p.rotation * Vec3{v.normal.x / p.scale.x, v.normal.y / p.scale.y, v.normal.z / p.scale.z};
      v.normal = Vec3{n.x / s.x, n.y / s.y, n.z / s.z}.normalized();
    }
    // The part's mirror is baked in with its scale: so is the winding that undoes it.
    if (p.scale.x * p.scale.y * p.scale.z * s.x * s.y * s.z < 0.f)
      for (size_t t = 0; t + 2 < baked.indices.size(); t += 3)
        std::swap(baked.indices[t + 1], baked.indices[t + 2]);
    // The new part has no rotation or scale of its own, so merged neither transforms it again nor
    // sees a mirror to undo.
    out.parts.push_back(part(share(std::move(baked)), {}, p.surface));
  }
  out.compute_bounds();
  return out;
}

const Model& MeshLibrary::cached_fit(const Model& model, Vec3 size, Vec3 center) {
  // The key holds the model's address, so this is meant for models that live as long as the
  // library, as those in models_ and unit_box_ do. Sizes and centres are part of it too, so each
  // different collider box gets its own baked copy.
  const FitKey key{&model, {size.x, size.y, size.z}, {center.x, center.y, center.z}};
  auto it = fitted_.find(key);
  if (it == fitted_.end()) it = fitted_.emplace(key, fitted(model, size, center)).first;
  return it->second;
}

const Model& MeshLibrary::for_renderer(const Renderer& renderer) {
  const Object& o = renderer.object();
  const Collider* solid = nullptr;
  // The first collider that is neither destroyed nor a trigger gives the size; later ones are not
  // looked at.
  for (const auto& c : o.components())
    if (auto* col = dynamic_cast<const Collider*>(c.get()); col && !col->destroyed() && !col->is_trigger()) {
      solid = col;
      break;
    }

  if (const auto* filter = o.get<MeshFilter>(); filter && filter->mesh) {
    const std::shared_ptr<Mesh>& mesh = filter->mesh;
    if (!mesh->made().vertices.empty()) {
      // Entries are found by the mesh's address. The weak pointer stored with each one does not
      // keep the mesh alive, and shows when the address no longer belongs to the mesh it was built
      // from.
      auto it = authored_.find(mesh.get());
      // A new mesh at the address of a freed one, or the same mesh with other triangles.
      if (it == authored_.end() || it->second.first.expired() ||
          it->second.second.parts.front().mesh->triangle_count() != mesh->triangle_count()) {
        // Authored triangles are ground unless their name says otherwise.
        const Model* named = by_name(mesh->name);
        // True for a mesh without a name or one whose name leads to the ground model. A name that
        // matches nothing makes by_name return null, and the mesh is then flat shaded as plain
        // material. Comparing addresses works because by_name returns pointers into models_.
        const bool ground = mesh->name.empty() || named == &models_.at("ground");
        Model m{{ground ? part(share(from_ground_mesh(*mesh)), {}, Surface::kTerrain)
                        : part(share(from_mesh(*mesh)), {}, Surface::kMaterial)},
                {},
                {}};
        m.two_sided = true;
        m.compute_bounds();
        it = authored_.insert_or_assign(mesh.get(), std::make_pair(std::weak_ptr<Mesh>(mesh), std::move(m)))
                 .first;
      }
      return it->second.second;
    }
    // A named model is stretched only to a box collider; with another shape, or none, it keeps its
    // own size and place.
    if (const Model* named = by_name(mesh->name))
      return solid && solid->shape() == ShapeKind::box ? cached_fit(*named, solid->size(), solid->center())
                                                       : *named;
  }
  if (const Model* named = by_name(o.name()))
    return solid && solid->shape() == ShapeKind::box ? cached_fit(*named, solid->size(), solid->center())
                                                     : *named;
  if (solid) {
    switch (solid->shape()) {
      case ShapeKind::sphere:
        // The library's sphere is 1 across, and the fit wants full extents, hence twice the
        // radius.
        return cached_fit(models_.at("sphere"), Vec3::one() * (2 * solid->radius()), solid->center());
      case ShapeKind::capsule: {
        const Vec3 across = Vec3::one() * (2 * solid->radius());
        // Direction 0, 1 or 2 stands for x, y or z, and height is the full length along that axis.
        // Radius 0.5 and height 2 along z give a size of 1 by 1 by 2.
        const Vec3 size = solid->direction() == 0   ? Vec3{solid->height(), across.y, across.z}
                          : solid->direction() == 2 ? Vec3{across.x, across.y, solid->height()}
                                                    : Vec3{across.x, solid->height(), across.z};
        // A fit stretches along the axes and does not turn the model, so the upright capsule
        // serves for y alone and a lying one is shown as a box.
        return cached_fit(solid->direction() == 1 ? models_.at("capsule") : models_.at("box"), size,
                          solid->center());
      }
      case ShapeKind::box:
        return cached_fit(unit_box_, solid->size(), solid->center());
      default:
        break;
    }
  }
  return unit_box_;
}

}  // namespace engine::frontend
