/*
 * Turns the state of a running world into JSON and converts between window pixels and canvas
 * units. Objects, buttons and the mission are described by separate functions that only read the
 * world and the game's statics, so they can be called in any order. Floats meant for output pass
 * through one helper that keeps them short. Canvas y grows upwards and window y downwards, so the
 * button and pointer conversions both flip it, in opposite directions.
 */
#include "app/scene_dump.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include <cxxabi.h>

#include <charconv>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

#include "content/MissionScene.h"
#include "mission/Complete.h"
#include "mission/GameManager.h"
#include "mission/PowerGenerator.h"
#include "platform/object.h"
#include "platform/object_list.h"
#include "platform/physics/collider.h"
#include "platform/widgets.h"
#include "platform/world.h"

namespace app {

namespace {

// The class name as the source spells it, without its namespaces.
std::string class_name(const engine::Component& c) {
  // Taken through a reference to a polymorphic type, typeid names the object's real class and not
  // Component.
  const char* mangled = typeid(c).name();
  int status = 0;
  // The demangler allocates its result with malloc, hence std::free as the deleter. If it fails,
  // the mangled name is used instead.
  std::unique_ptr<char, decltype(&std::free)> plain(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                    &std::free);
  std::string name = status == 0 && plain ? plain.get() : mangled;
  // Cuts after the last "::", so "engine::Button" becomes "Button"; a name without a scope stays
  // whole.
  if (const size_t scope = name.rfind("::"); scope != std::string::npos) name.erase(0, scope + 2);
  return name;
}

const char* shape_name(engine::ShapeKind shape) {
  switch (shape) {
    case engine::ShapeKind::box:
      return "Collider:box";
    case engine::ShapeKind::sphere:
      return "Collider:sphere";
    case engine::ShapeKind::capsule:
      return "Collider:capsule";
    case engine::ShapeKind::mesh:
      return "Collider:mesh";
    case engine::ShapeKind::height_field:
      return "Collider:heightfield";
  }
  // Reached only by a value outside the cases above.
  return "Collider";
}

}  // namespace

// Widens a float by way of its shortest decimal text: 0.7f gives 0.7, where a plain cast would
// give 0.699999988079071.
double shortest(float f) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, f);
  double d = 0;
  std::from_chars(buf, r.ptr, d);
  return d;
}

nlohmann::json describe_object(const engine::Object& o) {
  const engine::Vec3 p = o.position();
  nlohmann::json components = nlohmann::json::array();
  for (const auto& c : o.components()) {
    if (c->destroyed()) continue;
    // Colliders are picked out before the general case because their entry tells the shape, which
    // the class name alone need not.
    if (const auto* collider = dynamic_cast<const engine::Collider*>(c.get()))
      components.push_back(shape_name(collider->shape()));
    else components.push_back(class_name(*c));
  }
  // A braced list made only of pairs that start with a string becomes a JSON object; the position,
  // three bare numbers, becomes an array.
  return {{"path", o.path()},
          {"active", o.active_in_hierarchy()},
          {"position", {shortest(p.x), shortest(p.y), shortest(p.z)}},
          {"heading", shortest(o.euler().y)},
          {"tag", o.tag()},
          {"components", std::move(components)}};
}

engine::Vec2 window_to_canvas(double x, double y, int window_width, int window_height) {
  const engine::Vec2 canvas = engine::canvas_size_for(window_width, window_height);
  // At least 1, so that a window of zero size does not divide by zero. With a height of 720, y =
  // 180 lands at 0.75 of the canvas height.
  const double w = std::max(1, window_width), h = std::max(1, window_height);
  return {static_cast<float>(x / w * canvas.x), static_cast<float>((h - y) / h * canvas.y)};
}

// Lists each button found, even one that was not laid out or has no visible part: its rect is then
// null and shown is false.
nlohmann::json describe_buttons(const engine::World& world, int window_width, int window_height) {
  const engine::Vec2 canvas = engine::canvas_size_for(window_width, window_height);
  const std::vector<engine::PlacedWidget> placed = engine::place_widgets(world, canvas);
  // Maps an object to its position in the layout list, which button_shown needs as well as the
  // rectangle.
  std::unordered_map<const engine::Object*, size_t> index;
  for (size_t i = 0; i < placed.size(); ++i) index.emplace(placed[i].object, i);
  const double scale = static_cast<double>(window_height) / canvas.y;  // pixels per canvas unit
  nlohmann::json out = nlohmann::json::array();
  for (const engine::Button* b : world.find_all<engine::Button>(true)) {
    nlohmann::json rect = nullptr;
    bool shown = false;
    if (const auto it = index.find(&b->object()); it != index.end()) {
      const engine::CanvasRect r = engine::visible_rect(placed[it->second], canvas);
      if (!r.empty()) {
        // Whole pixels: the rectangle's corners rounded outwards keep its centre inside.
        const double x0 = std::floor(r.min.x * scale), x1 = std::ceil(r.max.x * scale);
        // The upper edge on the canvas gives the top in the window. With a canvas 1000 high and a
        // scale of 0.5, y from 101 to 201 gives top 399 and bottom 450, so a height of 51.
        const double top = std::floor((canvas.y - r.max.y) * scale),
                     bottom = std::ceil((canvas.y - r.min.y) * scale);
        rect = {x0, top, x1 - x0, bottom - top};
        shown = engine::button_shown(placed, it->second, canvas);
      }
    }
    out.push_back({{"path", b->object().path()},
                   {"handler", b->handler},
                   {"argument", b->argument},
                   {"pressable", b->clickable()},
                   {"rect", std::move(rect)},
                   {"shown", shown}});
  }
  return out;
}

// Gives null outside the mission scene or while there is no game manager, so a caller must expect
// either null or an object.
nlohmann::json describe_mission(const engine::World& world) {
  const GameManager* gm = GameManager::Instance();
  if (world.scene_name() != kMissionSceneName || !gm) return nullptr;
  // The mission's enemy group counts its targets once it has started; until then (while
  // loading) its children are the targets.
  int total = 0, left = 0;
  // The level may be null, and so may its enemy group; both totals then stay 0.
  const engine::Object* level = engine::lists::at(gm->levels, gm->templvl);
  if (const Complete* group = level ? level->get_in_children<Complete>(true) : nullptr) {
    const int targets = static_cast<int>(group->object().child_count());
    // A positive tempEnemyCount marks the group as started. With 5 children the result is 5 of 5
    // before that; afterwards, a tempEnemyCount of 5 and an EnemyCount of 3 give 3 left of 5.
    const bool counting = group->tempEnemyCount > 0;
    total = counting ? group->tempEnemyCount : targets;
    left = counting ? Complete::EnemyCount.get() : targets;
  }
  // Health is reported as the fill of the health bar, and as 0 when there is no bar.
  const engine::Image* bar = gm->Player_health.get();
  return {{"number", gm->templvl},
          {"state", std::string(gm->State())},
          {"health", bar ? shortest(bar->fill_amount()) : 0.0},
          {"targets_total", total},
          {"targets_left", left},
          {"airstrikes", PowerGenerator::airStrikes.get()},
          {"repairs", PowerGenerator::healths.get()}};
}

}  // namespace app
