#pragma once
// A player's devices as the game takes them: one event at a time between frames, in
// canvas units. The window turns its device events into these, the autopilot makes its
// own, and a replay reads them back from a record; all three go through one feed, so the
// same events always play the same way. The feed hands the raw pointer and the fingers to
// the world's input, presses to the widgets under them, and keys to the buttons bound to
// them; whoever listens (a recorder) hears every event the feed takes.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/math.h"
#include "platform/widgets.h"

namespace engine {

class World;

struct InputEvent {
  enum class Kind : std::uint8_t {
    key_down,      // name
    key_up,        // name
    pointer_down,  // the mouse: button in id (0 left, 1 right, 2 middle), at
    pointer_move,  // at
    pointer_up,    // button in id, at
    finger_down,   // finger id, at
    finger_move,   // finger id, at
    finger_up,     // finger id, at
    axis,          // name, value: an input axis from the next frame on (the mouse's look)
    canvas,        // at: the canvas size, when the window's shape changes
  };
  Kind kind = Kind::key_down;
  int id = 0;
  Vec2 at;
  float value = 0;
  std::string name;

  static InputEvent key(bool down, std::string name) {
    InputEvent e;
    e.kind = down ? Kind::key_down : Kind::key_up;
    e.name = std::move(name);
    return e;
  }
  static InputEvent pointer(Kind kind, int button, Vec2 at) {
    InputEvent e;
    e.kind = kind;
    e.id = button;
    e.at = at;
    return e;
  }
  static InputEvent finger(Kind kind, int finger, Vec2 at) { return pointer(kind, finger, at); }
  static InputEvent axis_value(std::string name, float value) {
    InputEvent e;
    e.kind = Kind::axis;
    e.name = std::move(name);
    e.value = value;
    return e;
  }
  static InputEvent canvas_size(Vec2 size) {
    InputEvent e;
    e.kind = Kind::canvas;
    e.at = size;
    return e;
  }

  bool operator==(const InputEvent&) const = default;
};

// A key that clicks the button at an object path ("Canvas/Controls/FireButton"). Several
// bindings of one key are tried in order; the first button that can be clicked takes it.
struct KeyButton {
  std::string key;
  std::string path;
};

class InputFeed {
 public:
  void set_key_buttons(std::vector<KeyButton> bindings) { key_buttons_ = std::move(bindings); }
  // Hears every event the feed takes, in order, before it acts on it; events that change
  // nothing (a held key pressed again, an axis set to its value) are not heard.
  void set_listener(std::function<void(const InputEvent&)> listener) { listener_ = std::move(listener); }

  // One event for the world's next frame.
  void send(World& world, const InputEvent& event);
  // After the frame's events, before the frame: the fingers as they now stand reach the
  // world's input (a finger that lifted is gone a frame later, the rest stand still
  // until they move).
  void deliver(World& world);

  Vec2 canvas() const { return canvas_; }
  // True while a drive key (WASD or the arrows) is held.
  bool drive_keys_held() const;
  bool key_held(const std::string& name) const { return held_.count(name) != 0; }
  // The widget the first held press went down on, drawn pressed.
  Object* held_widget() const { return router_.held(); }

 private:
  void key(World& world, const std::string& name, bool down);

  struct Finger {
    int id = 0;
    Vec2 position, delta;
    TouchPhase phase = TouchPhase::began;
    Vec2 down_at;
    bool on_widget = false;
  };

  std::function<void(const InputEvent&)> listener_;
  std::vector<KeyButton> key_buttons_;
  std::set<std::string> held_;
  std::map<std::string, float> axes_;
  PointerRouter router_;
  std::vector<Finger> fingers_;
  std::vector<Touch> touches_;  // handed to the world each frame, its room kept
  bool touches_changed_ = false;
  bool left_held_ = false;
  Vec2 canvas_{1280.f, 720.f};
};

}  // namespace engine
