#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "platform/object.h"
#include "platform/widgets.h"
#include "platform/world.h"

namespace engine {

namespace {

// Each axis has its own share, and shares outside 0 to 1 reach past the ends.
Vec2 lerp2(Vec2 a, Vec2 b, Vec2 t) { return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y}; }

// How far a scroll view's children reach past its own width.
float scroll_extent(const std::vector<PlacedWidget>& placed, size_t first, size_t end,
                    const CanvasRect& view) {
  // Starting from the view's own edge makes the extent 0 when the children fit. A view ending at
  // 400 with a child ending at 1000 gives 600.
  float right = view.max.x;
  for (size_t i = first; i < end; ++i) right = std::max(right, placed[i].rect.max.x);
  return right - view.max.x;
}

// Does not ask whether the layout is running: a root whose layouts are all disabled is still
// walked, not flowed.
bool has_layout(const Object& o) {
  if (o.get<Layout>()) return true;
  for (const Object* c : o.children())
    if (has_layout(*c)) return true;
  return false;
}

// The same for a root, kept: a mission's root holds the whole battlefield, and the screen
// is laid out several times a frame. A root found with a layout keeps it while the scene's
// make-up stands; one found without stays so while no layout is made and nothing changes
// parents, however many shells and blasts come and go below it.
bool root_has_layout(const World& world, const Object& root) {
  thread_local uint64_t with_at = 0;
  thread_local std::vector<const Object*> with;
  thread_local const World* without_in = nullptr;
  thread_local uint64_t without_at_hierarchy = 0, without_at_made = 0;
  thread_local std::vector<const Object*> without;
  if (with_at != world.structure_version()) {
    with.clear();
    with_at = world.structure_version();
  }
  if (without_in != &world || without_at_hierarchy != world.hierarchy_version() ||
      without_at_made != Layout::made()) {
    without.clear();
    without_in = &world;
    without_at_hierarchy = world.hierarchy_version();
    without_at_made = Layout::made();
  }
  if (std::find(with.begin(), with.end(), &root) != with.end()) return true;
  if (std::find(without.begin(), without.end(), &root) != without.end()) return false;
  const bool has = has_layout(root);
  (has ? with : without).push_back(&root);
  return has;
}

bool flows(const Object& o) {
  if (const auto* b = o.get<Button>(); b && b->running()) return true;
  if (const auto* s = o.get<Slider>(); s && s->running()) return true;
  if (const auto* t = o.get<Text>(); t && t->running() && !t->text.empty()) return true;
  return false;
}

// Counter-clockwise with y up: (1, 0) turned by 90 degrees becomes (0, 1).
Vec2 rotated(Vec2 p, float degrees) {
  const float a = degrees * kDeg2Rad;
  const float c = std::cos(a), s = std::sin(a);
  return {c * p.x - s * p.y, s * p.x + c * p.y};
}

// The parent's turn, then the object's own about `centre` (in the parent's unturned frame).
WidgetTurn turned(const WidgetTurn& parent, const Object& o, Vec2 centre) {
  // A turn by d about z has z = sin(d/2) and w = cos(d/2), hence the doubled arc tangent: z = w =
  // 0.707 gives 45, doubled to 90 degrees.
  const Quat q = o.local_rotation();
  // The twist about the view's axis; widgets are not tilted about the others.
  const float own = 2.f * std::atan2(q.z, q.w) * kRad2Deg;
  if (std::abs(own) < 1e-4f) return parent;
  // A turn about a centre is a turn about the origin plus this shift. For centre (10, 0) and 90
  // degrees the shift is (10, -10), which brings the turned centre (0, 10) back to (10, 0). The
  // parent's turn then acts on the shift too.
  const Vec2 about = centre - rotated(centre, own);
  return {parent.degrees + own, rotated(about, parent.degrees) + parent.offset};
}

struct Placer {
  Vec2 canvas;
  std::vector<PlacedWidget> out;
  // Runs on from root to root, so several flowed roots share the columns instead of covering each
  // other.
  int flow_index = 0;
  // Where every widget landed in a first pass, for the widgets that follow another; none
  // in that first pass.
  const std::unordered_map<const Object*, std::pair<CanvasRect, CanvasRect>>* first_pass = nullptr;
  bool has_followers = false;

  // Buttons, sliders and texts one under the other, a new column when one is full; a
  // button's own texts go with it.
  void flow(Object& o, const CanvasRect& screen) {
    if (!o.active_in_hierarchy()) return;
    if (flows(o)) {
      // At a height of 720 this is 714 / 46, so 15 rows, and the sixteenth widget opens the second
      // column at x = 252. At least one row keeps the division below valid on a very low canvas.
      const int rows = std::max(1, static_cast<int>((canvas.y - kFlowGap) / (kFlowCell.y + kFlowGap)));
      const float x = kFlowGap + static_cast<float>(flow_index / rows) * (kFlowCell.x + kFlowGap);
      const float top =
          canvas.y - kFlowGap - static_cast<float>(flow_index % rows) * (kFlowCell.y + kFlowGap);
      ++flow_index;
      out.push_back({&o, {{x, top - kFlowCell.y}, {x + kFlowCell.x, top}}, screen, true, 0});
      if (o.get<Button>()) return;
    }
    for (Object* c : o.children()) flow(*c, screen);
  }

  // Adds an object before its children, so children are drawn over it. Once a running layout is
  // met, everything active below it is placed as well, with or without a layout of its own.
  void walk(Object& o, const CanvasRect& parent_rect, const CanvasRect& parent_clip, bool placed_above,
            int parent_layer = 0, WidgetTurn parent_turn = {}) {
    if (!o.active_in_hierarchy()) return;
    const Layout* layout = o.get<Layout>();
    CanvasRect parent = parent_rect, clip = parent_clip;
    if (layout && layout->running() && layout->follow) {
      has_followers = true;
      if (first_pass) {
        const auto it = first_pass->find(layout->follow.get());
        if (it == first_pass->end()) return;  // what it follows is not on screen
        // The clip comes along with the rectangle, so a follower is cut off where its target would
        // be.
        parent = it->second.first;
        clip = it->second.second;
      }
    }
    const bool placed = placed_above || (layout && layout->running());
    // A layer can only rise on the way down: under a parent on layer 2, a child asking for 1 stays
    // on 2.
    const int layer =
        layout && layout->running() && layout->layer > parent_layer ? layout->layer : parent_layer;
    const Vec3 local = o.local_position();
    // Without a layout the default box applies: 100 by 100 units, its middle on the parent's
    // bottom left corner plus the local position.
    const RectLayout rect_layout = layout ? layout->rect : RectLayout{};
    const CanvasRect rect = rect_layout.resolve(parent, {local.x, local.y});
    CanvasRect inner_clip = clip;
    WidgetTurn turn = parent_turn;
    if (placed) {
      turn = turned(parent_turn, o, rect.center());
      out.push_back({&o, rect, clip, false, layer, turn});
      // The mask cuts only what lies below; the object's own entry keeps the outer clip.
      if (layout && layout->mask) inner_clip = clip.intersect(rect);
    }
    const size_t first_child = out.size();
    // An object that is not placed hands its parent's rectangle down unchanged, so the first
    // layout below it is measured against the canvas.
    for (Object* c : o.children()) walk(*c, placed ? rect : parent, inner_clip, placed, layer, turn);
    if (const ScrollView* view = o.get<ScrollView>(); placed && view) {
      // Needs all children in the list, for the extent comes from where they landed. With an
      // extent of 600, position 0.5 shifts them left by 300, and position 1 brings the furthest
      // right edge to the view's edge.
      const float shift = view->horizontal_position() * scroll_extent(out, first_child, out.size(), rect);
      for (size_t i = first_child; i < out.size(); ++i) {
        out[i].rect.min.x -= shift;
        out[i].rect.max.x -= shift;
      }
    }
  }
};

bool blocks(const Object& o) {
  const auto* l = o.get<Layout>();
  return l && l->running() && l->blocks_pointer;
}

// A button or slider that is not interactable does not take the press, which then falls through to
// whatever lies beneath.
bool takes_pointer(const Object& o) {
  if (blocks(o)) return true;
  if (const auto* b = o.get<Button>(); b && b->clickable()) return true;
  if (const auto* s = o.get<Slider>(); s && s->running() && s->interactable) return true;
  if (const auto* v = o.get<ScrollView>(); v && v->running() && v->input_enabled) return true;
  return false;
}

}  // namespace

Vec2 WidgetTurn::apply(Vec2 p) const { return rotated(p, degrees) + offset; }

// In a 1280 x 720 parent, anchor and pivot (1, 1), position (-10, -10) and size 200 x 50 give the
// box from (1070, 660) to (1270, 710). With anchors 0 and 1, a size of -20 leaves 10 units free on
// either side.
CanvasRect RectLayout::resolve(const CanvasRect& parent, Vec2 local_offset) const {
  const Vec2 lo = lerp2(parent.min, parent.max, anchor_min);
  const Vec2 hi = lerp2(parent.min, parent.max, anchor_max);
  const Vec2 full = (hi - lo) + size;
  const Vec2 at = lerp2(lo, hi, pivot) + position + local_offset;
  const Vec2 min{at.x - full.x * pivot.x, at.y - full.y * pivot.y};
  return {min, min + full};
}

// The aspect ratios are compared by cross-multiplying. 2560 x 1080 gives about 1707 x 720, and
// 1024 x 768 gives 1280 x 960. A window without area gets the reference canvas, which avoids a
// division by zero.
Vec2 canvas_size_for(int width_px, int height_px) {
  if (width_px <= 0 || height_px <= 0) return kReferenceCanvas;
  const float w = static_cast<float>(width_px), h = static_cast<float>(height_px);
  if (w * kReferenceCanvas.y >= h * kReferenceCanvas.x)
    return {kReferenceCanvas.y * w / h, kReferenceCanvas.y};
  return {kReferenceCanvas.x, kReferenceCanvas.x * h / w};
}

namespace {

// Down from the root to `o`, each placed object's rectangle in its parent's; the HUD asks
// this of its widgets every frame, so the chain is walked without a list of its own.
void place_down_to(const Object& o, CanvasRect& rect, bool& placed) {
  if (const Object* parent = o.parent()) place_down_to(*parent, rect, placed);
  const Layout* layout = o.get<Layout>();
  placed = placed || (layout && layout->running());
  if (!placed) return;
  const Vec3 local = o.local_position();
  rect = (layout ? layout->rect : RectLayout{}).resolve(rect, {local.x, local.y});
}

}  // namespace

std::optional<CanvasRect> layout_rect(const Object& object, Vec2 canvas) {
  CanvasRect rect{{0, 0}, canvas};
  bool placed = false;
  place_down_to(object, rect, placed);
  if (!placed) return std::nullopt;
  return rect;
}

std::vector<PlacedWidget> place_widgets(const World& world, Vec2 canvas) {
  const CanvasRect screen{{0, 0}, canvas};
  auto pass = [&](Placer& p) {
    for (Object* root : world.roots()) {
      if (root_has_layout(world, *root)) p.walk(*root, screen, screen, false);
      else p.flow(*root, screen);
    }
  };
  auto by_layer = [](std::vector<PlacedWidget>& out) {
    // The sort must be stable: within a layer the hierarchy order still decides what is drawn on
    // top.
    std::stable_sort(out.begin(), out.end(),
                     [](const PlacedWidget& a, const PlacedWidget& b) { return a.layer < b.layer; });
    return std::move(out);
  };
  Placer first{canvas, {}, 0};
  pass(first);
  if (!first.has_followers) return by_layer(first.out);
  // Followers take the rectangles of what they follow from the first pass.
  std::unordered_map<const Object*, std::pair<CanvasRect, CanvasRect>> where;
  for (const PlacedWidget& w : first.out) where.emplace(w.object, std::make_pair(w.rect, w.clip));
  // Starts afresh with the flow at 0, so flowed widgets land in the same cells as in the first
  // pass.
  Placer second{canvas, {}, 0};
  second.first_pass = &where;
  pass(second);
  return by_layer(second.out);
}

CanvasRect visible_rect(const PlacedWidget& widget, Vec2 canvas) {
  // Rectangles that do not overlap give a min beyond the max, which empty() reports.
  return widget.rect.intersect(widget.clip).intersect({{0, 0}, canvas});
}

bool button_shown(const std::vector<PlacedWidget>& placed, size_t index, Vec2 canvas) {
  if (index >= placed.size()) return false;
  const PlacedWidget& w = placed[index];
  const auto* button = w.object->get<Button>();
  if (!button || !button->running()) return false;
  const CanvasRect seen = visible_rect(w, canvas);
  if (seen.empty()) return false;
  // The middle of the visible part is tested, so a button half scrolled out is judged by what
  // still shows.
  const Vec2 middle = seen.center();
  // Goes from the top down to the entry just above the button: with five entries and index 2 it
  // looks at 4 and 3.
  for (size_t i = placed.size(); i-- > index + 1;) {
    const PlacedWidget& over = placed[i];
    if (!over.rect.contains(middle) || !over.clip.contains(middle)) continue;
    // What a button holds (its label, its badge) is part of it.
    bool inside = false;
    for (const Object* p = over.object; p && !inside; p = p->parent()) inside = p == w.object;
    if (inside) continue;
    const Object& o = *over.object;
    // Stricter than hit_test: a running button that is not interactable covers what is beneath it
    // too.
    if (blocks(o) || o.get<Slider>() || (o.get<Button>() && o.get<Button>()->running())) return false;
    if (const auto* v = o.get<ScrollView>(); v && v->running() && v->input_enabled) return false;
  }
  return true;
}

WidgetHit hit_test(const std::vector<PlacedWidget>& placed, Vec2 point) {
  for (auto it = placed.rbegin(); it != placed.rend(); ++it)
    if (it->rect.contains(point) && it->clip.contains(point) && takes_pointer(*it->object))
      return {it->object, it->rect};
  return {};
}

Object* PointerRouter::held() const { return presses_.empty() ? nullptr : presses_.front().target.get(); }

bool PointerRouter::down(World& world, int finger, Vec2 at, Vec2 canvas) {
  // A finger that goes down again without an up loses its old press, so one finger never holds
  // two.
  std::erase_if(presses_, [&](const Press& p) { return p.finger == finger; });
  const WidgetHit hit = hit_test(place_widgets(world, canvas), at);
  if (!hit.object) return false;
  if (blocks(*hit.object) && !hit.object->get<Button>() && !hit.object->get<Slider>() &&
      !hit.object->get<ScrollView>())
    return true;  // a dialog's backdrop: the press is its own, and does nothing
  presses_.push_back({finger, Ref<Object>(hit.object), hit.rect, at});
  // A slider jumps to where it is pressed.
  if (hit.object->get<Slider>()) drag(presses_.back(), at);
  return true;
}

void PointerRouter::move(World& /*world*/, int finger, Vec2 at, Vec2 /*canvas*/) {
  for (Press& p : presses_)
    if (p.finger == finger) drag(p, at);
}

void PointerRouter::up(World& world, int finger, Vec2 at, Vec2 canvas) {
  for (auto it = presses_.begin(); it != presses_.end(); ++it) {
    if (it->finger != finger) continue;
    Object* o = it->target.get();
    // Copied because erasing ends the iterator, while the last drag still needs the press.
    Press press = *it;
    presses_.erase(it);
    if (!o) return;
    // Applies the release point even when no move came before it.
    drag(press, at);
    // A click needs the release over the same button it went down on.
    if (Button* b = o->get<Button>()) {
      const WidgetHit hit = hit_test(place_widgets(world, canvas), at);
      // Widgets are placed anew, so the button must be top-most under the finger where it is now.
      if (hit.object == o) b->click();
    }
    return;
  }
}

void PointerRouter::drag(Press& p, Vec2 at) {
  Object* o = p.target.get();
  if (!o) return;
  if (Slider* s = o->get<Slider>()) {
    const float width = p.rect.size().x;
    // On a slider from 0 to 10 whose rectangle spans x 100 to 300, a finger at 150 gives 0.25 and
    // so 2.5. A rectangle without width gives the minimum.
    const float t = width > 0 ? clamp01((at.x - p.rect.min.x) / width) : 0.f;
    const float v = s->min_value + (s->max_value - s->min_value) * t;
    // The value changes only when the queued event runs; an unchanged one is not queued.
    if (v != s->value()) s->drag_to(v);
  } else if (ScrollView* v = o->get<ScrollView>(); v && v->input_enabled) {
    // Dragging left by the view's width moves one view's worth along the list.
    const float width = p.rect.size().x;
    if (width > 0) v->set_horizontal_position(v->horizontal_position() - (at.x - p.last.x) / width);
  }
  // Scrolling adds up the differences between calls, so the last point must move on each time.
  p.last = at;
}

}  // namespace engine
