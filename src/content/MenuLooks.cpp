#include "content/MenuLooks.h"

#include <array>
#include <memory>
#include <string>

#include "platform/object.h"
#include "platform/render.h"
#include "platform/world.h"
#include "tank/CameraGestures.h"

namespace {

using engine::Color;
using engine::Object;
using engine::Vec3;
using engine::World;

struct TankPaint {
  Color body, accent;
};
// One colour per tank, so that each reads as its own machine at a glance.
constexpr std::array<TankPaint, 8> kPaint = {{
    {{0.40f, 0.45f, 0.25f, 1}, {0.86f, 0.83f, 0.64f, 1}},  // olive
    {{0.72f, 0.64f, 0.44f, 1}, {0.35f, 0.30f, 0.22f, 1}},  // sand
    {{0.24f, 0.33f, 0.22f, 1}, {0.80f, 0.74f, 0.40f, 1}},  // forest
    {{0.40f, 0.46f, 0.52f, 1}, {0.90f, 0.90f, 0.86f, 1}},  // steel blue
    {{0.46f, 0.33f, 0.22f, 1}, {0.85f, 0.62f, 0.30f, 1}},  // rust brown
    {{0.78f, 0.50f, 0.18f, 1}, {0.20f, 0.18f, 0.16f, 1}},  // hornet orange
    {{0.26f, 0.27f, 0.28f, 1}, {0.75f, 0.16f, 0.12f, 1}},  // gunmetal with red
    {{0.82f, 0.84f, 0.82f, 1}, {0.34f, 0.40f, 0.36f, 1}},  // winter white
}};

constexpr Vec3 kShowroomTarget{0, 1.6f, 0};
constexpr float kHangarViewTurn = 16.f;  // degrees: the tank stands left of the stats card

std::shared_ptr<engine::Mesh> NamedMesh(const std::string& name) {
  auto m = std::make_shared<engine::Mesh>();
  m->name = name;
  return m;
}

void Dress(Object& tank, int n) {
  auto* r = tank.get<engine::Renderer>();
  if (!r) return;
  if (auto m = r->material()) {
    m->color = kPaint[static_cast<size_t>(n - 1)].body;
    m->accent_color = kPaint[static_cast<size_t>(n - 1)].accent;
  }
  auto* f = tank.get<engine::MeshFilter>();
  if (!f) f = &tank.add<engine::MeshFilter>();
  f->mesh = NamedMesh("TankModel" + std::to_string(n));
}

void Prop(World& world, Object& parent, const char* name, const char* mesh, Vec3 at, Vec3 scale, Color c) {
  Object& o = world.create(name, &parent);
  o.set_local_position(at);
  o.set_local_scale(scale);
  auto& r = o.add<engine::Renderer>();
  auto m = engine::make_material(name);
  m->color = c;
  r.set_material(m);
  o.add<engine::MeshFilter>().mesh = NamedMesh(mesh);
}

// The ground both views stand on, a pad under the tank, a few crates and a flag.
void Yard(World& world, Object& scenery, bool hangar) {
  Prop(world, scenery, "Ground", "Ground", {}, Vec3::one(), {1, 1, 1, 1});
  Prop(world, scenery, "PadCylinder", "Cylinder", {0, 0.05f, 0}, {13, 0.3f, 13}, {0.46f, 0.47f, 0.44f, 1});
  if (hangar) {
    Prop(world, scenery, "RingCylinder", "Cylinder", {0, 0.02f, 0}, {15, 0.2f, 15}, {0.55f, 0.42f, 0.16f, 1});
    return;
  }
  Prop(world, scenery, "Crate1", "Crate", {-8, 0, -5}, {1.6f, 1.6f, 1.6f}, {0.45f, 0.38f, 0.24f, 1});
  Prop(world, scenery, "Crate2", "Crate", {-6.4f, 0, -6.8f}, {1.3f, 1.3f, 1.3f}, {0.45f, 0.38f, 0.24f, 1});
  Prop(world, scenery, "Flag", "Flag", {-4, 0, -9}, {1.2f, 1.2f, 1.2f}, {0.72f, 0.14f, 0.10f, 1});
}

}  // namespace

void AuthorMenuLooks(World& world) {
  world.build([&] {
    world.render_settings().fog = true;
    world.render_settings().fog_color = {0.66f, 0.74f, 0.80f, 1};
    world.render_settings().fog_density = 0.006f;

    Object& sun = world.create("Sun");
    auto& light = sun.add<engine::Light>();
    light.type = engine::LightType::kDirectional;
    light.intensity = 1.1f;
    sun.set_euler({48.f, -35.f, 0.f});

    Object* menu = world.find_path("MainMenuScenery");
    Object* hangar = world.find_path("HangarScenery");
    if (menu) Yard(world, *menu, false);
    if (hangar) Yard(world, *hangar, true);
    for (int n = 1; n <= 8; ++n) {
      const std::string id = std::to_string(n);
      if (Object* t = world.find_path("MainMenuScenery/MenuTank" + id)) {
        Dress(*t, n);
        t->set_euler({0, 35, 0});
      }
      if (Object* t = world.find_path("HangarScenery/HangarTank" + id)) Dress(*t, n);
    }

    // The main menu's view: the tank right of the column of actions.
    if (Object* cam = world.find_path("MainMenuCamera")) {
      cam->set_position({5.5f, 6.5f, 21.f});
      cam->look_at({6.5f, 1.4f, 0});
      if (auto* c = cam->get<engine::Camera>()) c->field_of_view = 40;
    }

    // The showroom: a rig that circles the tank (a drag swings it), the camera on it
    // turned a little so that the tank stands clear of the stats card.
    Object* cam = world.find_path("HangarScenery/HangarCamera");
    if (hangar && cam && !cam->parent()->get<drag>()) {
      Object& target = world.create("ShowroomTarget", hangar);
      target.set_position(kShowroomTarget);
      Object& rig = world.create("HangarCameraRig", hangar);
      rig.set_position({0, 6.5f, 19.f});
      rig.look_at(kShowroomTarget);
      auto& orbit = rig.add<drag>();
      orbit.target = engine::Ref<Object>(target);
      orbit.speedMod = 6;
      cam->set_parent(&rig, false);
      cam->set_local_position({});
      cam->set_local_euler({0, kHangarViewTurn, 0});
      if (auto* c = cam->get<engine::Camera>()) c->field_of_view = 40;
    }
  });
}
