#pragma once
// The autopilot's fingers: what they do becomes the input events of the next frame, as a
// person's touches would. One finger holds the drive stick, one the aiming area, one taps
// buttons; a tap goes down in one frame and up in the next.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/entity.h"
#include "platform/input_feed.h"
#include "platform/math.h"
#include "platform/widgets.h"

namespace engine {
class Button;
class Object;
class World;
}  // namespace engine

namespace autopilot {

enum class Finger { Stick = 1, Aim = 2, Tap = 3 };

class Hands {
 public:
  // The start of a frame's decisions: a tap that went down last frame lifts now.
  void begin_frame();
  std::vector<engine::InputEvent> take_events();

  // False while the last tap is still down.
  bool tap(engine::Vec2 at);
  bool tapping() const { return tap_down_; }

  // Puts the finger down at `down_at` if it is up, then moves it to `at`.
  void hold(Finger finger, engine::Vec2 down_at, engine::Vec2 at);
  void lift(Finger finger);
  void lift_all();
  bool holding(Finger finger) const { return slot(finger).down; }
  engine::Vec2 at(Finger finger) const { return slot(finger).at; }

 private:
  struct Slot {
    bool down = false;
    engine::Vec2 at;
  };
  Slot& slot(Finger f) { return fingers_[static_cast<int>(f)]; }
  const Slot& slot(Finger f) const { return fingers_[static_cast<int>(f)]; }
  void send(engine::InputEvent::Kind kind, Finger f, engine::Vec2 at);

  Slot fingers_[4];
  bool tap_down_ = false;
  engine::Vec2 tap_at_;
  std::vector<engine::InputEvent> events_;
};

// What the player sees of the screen this frame: the widgets as they are laid out on the
// canvas, worked out once when first asked.
class Screen {
 public:
  Screen(const engine::World& world, engine::Vec2 canvas) : world_(world), canvas_(canvas) {}

  // The middle of the first button bound to that handler (and argument) that is on the
  // screen, uncovered and can be pressed.
  std::optional<engine::Vec2> button(std::string_view handler, std::string_view argument = {},
                                     const engine::Button** found = nullptr);
  // The same for the button on the object at that path.
  std::optional<engine::Vec2> button_at(std::string_view path);
  // Where a widget is drawn, if it is.
  std::optional<engine::CanvasRect> rect_of(const engine::Object& object) const;
  engine::Vec2 canvas() const { return canvas_; }

 private:
  void place();
  std::optional<engine::Vec2> shown_centre(const engine::Button& button);

  const engine::World& world_;
  engine::Vec2 canvas_;
  bool placed_ = false;
  std::vector<engine::PlacedWidget> widgets_;
};

// Where the buttons a mission presses again and again are: looked up on the screen once,
// then trusted for a few seconds while the button can still be pressed.
class ButtonSpots {
 public:
  std::optional<engine::Vec2> find(Screen& screen, double now, std::string_view handler,
                                   std::string_view argument = {});

 private:
  struct Spot {
    std::string key;
    engine::Ref<const engine::Button> button;
    engine::Vec2 centre;
    double at = 0;
  };
  std::vector<Spot> spots_;
};

}  // namespace autopilot
