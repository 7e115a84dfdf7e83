#pragma once
// Interface widgets as models: the logic drives them, the window draws them, tests read them.
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/component.h"
#include "platform/entity.h"
#include "platform/math.h"

namespace engine {

// Which way a partly filled image grows from empty to full.
enum class FillDirection { kLeftToRight, kRightToLeft, kBottomToTop, kTopToBottom };

class Image : public Behaviour<Image> {
 public:
  float fill_amount() const { return fill_; }
  void set_fill_amount(float fill) { fill_ = clamp01(fill); }
  Color color = Color::white();
  std::string sprite;
  FillDirection fill_direction = FillDirection::kLeftToRight;
  float corner_radius = 0.f;  // canvas units; buttons are drawn rounded

 private:
  float fill_ = 1.f;
};

enum class TextAlign { kLeft, kCenter, kRight };

class Text : public Behaviour<Text> {
 public:
  std::string text;
  Color color = Color::white();
  float font_size = 18.f;  // canvas units
  TextAlign alignment = TextAlign::kCenter;
  bool bold = false;
};

// A button records the handler and argument it is bound to, so that a player (or the
// runner) can find and click it by them. Handlers are named "Class.method"; a binding
// may also keep an older name of its handler, which still finds it.
class Button : public Behaviour<Button> {
 public:
  bool interactable = true;
  std::string handler;
  std::string argument;
  std::string alias;  // an older name of the handler, or empty
  std::function<void()> action;

  void bind(std::string handler_name, std::string arg, std::function<void()> call,
            std::string old_name = {}) {
    handler = std::move(handler_name);
    argument = std::move(arg);
    action = std::move(call);
    alias = std::move(old_name);
  }
  // Bound to the handler of that name (or older name).
  bool bound_to(std::string_view name) const { return handler == name || (!alias.empty() && alias == name); }
  // Clickable when running and interactable.
  bool clickable() const { return running() && interactable; }
  // A click as the player makes it: runs in the input step of the next frame.
  bool click();
};

// A slider runs its handler only when its value changes.
class Slider : public Behaviour<Slider> {
 public:
  float min_value = 0.f;
  float max_value = 1.f;
  bool interactable = true;
  std::function<void(float)> on_changed;

  float value() const { return value_; }
  // Sets the value as the logic does; the handler runs when it changes.
  void set_value(float v);
  // Quietly, as authoring does.
  void set_value_without_notify(float v) { value_ = clamp(v); }
  // A drag by the player: runs in the input step of the next frame.
  bool drag_to(float v);

 private:
  float clamp(float v) const { return v < min_value ? min_value : (v > max_value ? max_value : v); }
  float value_ = 0.f;
};

class ScrollView : public Behaviour<ScrollView> {
 public:
  bool input_enabled = true;
  float horizontal_position() const { return horizontal_; }
  void set_horizontal_position(float p) { horizontal_ = clamp01(p); }

 private:
  float horizontal_ = 0.f;
};

// A map of the ground around an object, drawn in the widget's rectangle: north up, the
// minimap markers within `range` metres shown where they are, the centre's own marker in
// the middle.
class MinimapView : public Behaviour<MinimapView> {
 public:
  Ref<Object> centre;
  float range = 120.f;
};

// --- Layout -------------------------------------------------------------------------
//
// Widgets sit on a reference canvas of 1280 x 720 units, origin bottom left, y up, the
// same units the touch controls and the input's pointer use. The window scales the canvas
// to its height, so a wider window shows a wider canvas.
inline constexpr Vec2 kReferenceCanvas{1280.f, 720.f};

struct CanvasRect {
  Vec2 min, max;
  Vec2 size() const { return max - min; }
  Vec2 center() const { return {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f}; }
  bool contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
  CanvasRect intersect(const CanvasRect& o) const {
    return {{std::max(min.x, o.min.x), std::max(min.y, o.min.y)},
            {std::min(max.x, o.max.x), std::min(max.y, o.max.y)}};
  }
  bool empty() const { return !(min.x < max.x && min.y < max.y); }
};

// Where a widget sits in its parent's rectangle. Anchors are shares of the parent (0,0
// bottom left, 1,1 top right); with both anchors equal the widget keeps `size`, with them
// apart it stretches between them and `size` adds to the stretch. The pivot (a share of
// the widget) lands `position` away from the anchors' point. The object's local x and y
// move it further, which is how the joystick's knob follows a finger.
struct RectLayout {
  Vec2 anchor_min{0.f, 0.f};
  Vec2 anchor_max{0.f, 0.f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 position{};
  Vec2 size{100.f, 100.f};

  // Helpers for authoring: a fixed-size box at an anchor of the parent, or a stretch.
  static RectLayout at(Vec2 anchor, Vec2 position, Vec2 size, Vec2 pivot = {0.5f, 0.5f}) {
    return {anchor, anchor, pivot, position, size};
  }
  static RectLayout fill(Vec2 inset = {}) {
    return {{0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {-2 * inset.x, -2 * inset.y}};
  }
  CanvasRect resolve(const CanvasRect& parent, Vec2 local_offset) const;
};

// The layout of a widget's object. Widgets whose object and ancestors have none are not
// placed on the canvas: they are neither drawn nor reached by the pointer (the runner's
// press and slider steps still reach them). A scene root with no layout anywhere below it
// is not laid out yet: its buttons, sliders and texts are flowed into columns from the
// top left of the canvas, so that every screen can be seen and played before it is laid
// out.
class Layout : public Behaviour<Layout> {
 public:
  RectLayout rect;
  bool mask = false;  // clips what lies below it to its rectangle (scroll views)
  // A dialog or card: every press inside it is its own, so nothing beneath it is reached
  // (neither a button nor the touch controls).
  bool blocks_pointer = false;
  // Placed against another widget's rectangle instead of the parent's, and shown only
  // while that widget is: a hint on the screen it speaks of, an arrow beside what it
  // points at (scrolling with it). The follower's own active flag still counts.
  Ref<Object> follow;
  // Drawn (and hit) over every widget of a lower layer, whatever the hierarchy: dialogs
  // over the guides' hints over the screens. Children share their parent's layer.
  int layer = 0;

  // Every layout made so far, added by hand or copied with its object: a part of the scene
  // with none below it gains one only when this grows or objects change parents.
  static uint64_t made() { return Made::count; }

 private:
  struct Made {
    static inline uint64_t count = 0;
    Made() { ++count; }
    Made(const Made&) { ++count; }
    Made& operator=(const Made&) = delete;
  };
  Made made_;
};

// Canvas size in reference units for a window of that many pixels: the whole reference
// canvas always shows, scaled to fit; a wider window shows a wider canvas, a narrower
// (or taller) one a taller canvas.
Vec2 canvas_size_for(int width_px, int height_px);

// Where an object sits on a canvas of that size, from its own layout and its ancestors';
// none when neither it nor an ancestor has one. Scroll views' positions are not applied.
class World;
class Object;
std::optional<CanvasRect> layout_rect(const Object& object, Vec2 canvas);

// How a widget is turned as it is drawn: its object and each placed ancestor turned about
// the view's axis (their local rotation about z, counter-clockwise on the canvas) turn it
// about the middle of that one's rectangle, a needle on a dial with it. Only the look turns:
// a widget is placed, clipped and hit as its rectangle lies.
struct WidgetTurn {
  float degrees = 0;
  Vec2 offset{};  // a point p of the rectangle is drawn at p turned by `degrees`, plus this
  Vec2 apply(Vec2 p) const;
  bool none() const { return degrees == 0 && offset.x == 0 && offset.y == 0; }
};

// A placed widget's rectangle, and the clip it is drawn within.
struct PlacedWidget {
  Object* object = nullptr;
  CanvasRect rect;
  CanvasRect clip;
  bool flowed = false;  // placed by the flow of a root without a layout
  int layer = 0;
  WidgetTurn turn{};
};

// The cells of the flow, in canvas units.
inline constexpr Vec2 kFlowCell{240.f, 40.f};
inline constexpr float kFlowGap = 6.f;

// Every placed object that is active in the hierarchy, in drawing order (depth first in
// hierarchy order: later ones are drawn over earlier ones). Scroll views shift their
// children by their horizontal position.
std::vector<PlacedWidget> place_widgets(const World& world, Vec2 canvas);

// The top-most running button, slider or scroll view under the point, or none.
struct WidgetHit {
  Object* object = nullptr;
  CanvasRect rect;
};
// A dialog that blocks the pointer is hit too (it takes the press and does nothing).
WidgetHit hit_test(const std::vector<PlacedWidget>& placed, Vec2 point);

// What shows of a placed widget: its rectangle within its clip and the canvas.
CanvasRect visible_rect(const PlacedWidget& widget, Vec2 canvas);
// A button the player can see and reach: something of it shows, and nothing drawn over
// the middle of that takes the pointer (another control, a dialog). An inactive or
// non-interactable button can still be shown; only a clickable one takes a press.
bool button_shown(const std::vector<PlacedWidget>& placed, size_t index, Vec2 canvas);

// Turns pointer and touch presses on the canvas into widget input: a press and release on
// the same button clicks it, a press on a slider drags its value, a drag on a scroll
// view scrolls it. The raw pointer reaches the game's input as well (joystick, aiming
// area, showroom drag); this only adds the widgets' part.
class PointerRouter {
 public:
  // True when the press went down on a widget (or a dialog), which then owns it: the
  // touch controls beneath do not take it.
  bool down(World& world, int finger, Vec2 at, Vec2 canvas);
  void move(World& world, int finger, Vec2 at, Vec2 canvas);
  void up(World& world, int finger, Vec2 at, Vec2 canvas);
  // The widget the first held press went down on, drawn pressed.
  Object* held() const;

 private:
  struct Press {
    int finger = 0;
    Ref<Object> target;
    CanvasRect rect;
    Vec2 last;
  };
  void drag(Press& p, Vec2 at);
  std::vector<Press> presses_;
};

}  // namespace engine
