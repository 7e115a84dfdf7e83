#pragma once
// Input as the logic reads it during a frame. Events given between frames (by the
// window or the runner) take effect at the start of the next frame.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/math.h"

namespace engine {

enum class TouchPhase { began, moved, stationary, ended, canceled };

struct Touch {
  int id = 0;
  Vec2 position;
  Vec2 delta;
  TouchPhase phase = TouchPhase::began;
};

// How a finger that began this frame went down: where (it may have moved on since, a
// press and a drag between two frames) and whether a widget took it.
struct TouchOrigin {
  Vec2 down_at;
  bool on_widget = false;
};

class Input {
 public:
  // Read side, valid during a frame.
  float axis(const std::string& name) const;
  bool key(const std::string& name) const { return held_.count(name) != 0; }
  bool key_down(const std::string& name) const { return down_.count(name) != 0; }
  bool key_up(const std::string& name) const { return up_.count(name) != 0; }
  Vec2 pointer() const { return pointer_; }
  bool button(int b) const { return b >= 0 && b < 3 && buttons_[b]; }
  bool button_down(int b) const { return b >= 0 && b < 3 && buttons_down_[b]; }
  bool button_up(int b) const { return b >= 0 && b < 3 && buttons_up_[b]; }
  // Where the left button went down this frame (the pointer may have moved on since),
  // and whether a widget took that press.
  Vec2 pointer_down_at() const { return pointer_down_at_; }
  bool pointer_down_on_widget() const { return pointer_down_on_widget_; }
  const std::vector<Touch>& touches() const { return touches_; }
  std::optional<TouchOrigin> touch_origin(int id) const {
    auto it = origins_.find(id);
    if (it == origins_.end()) return std::nullopt;
    return it->second;
  }
  // The canvas the widgets are laid out on, in canvas units (the window's shape).
  Vec2 canvas() const { return canvas_; }
  Vec3 acceleration() const { return acceleration_; }

  // Write side, for the next frame.
  void set_axis(const std::string& name, float value) { axes_[name] = value; }
  void press_key(const std::string& name) { queued_.push_back({Kind::key_down, name, {}, 0, false}); }
  void release_key(const std::string& name) { queued_.push_back({Kind::key_up, name, {}, 0, false}); }
  void pointer_down(Vec2 at, int b = 0, bool on_widget = false) {
    queued_.push_back({Kind::ptr_down, {}, at, b, on_widget});
  }
  void pointer_move(Vec2 at) { queued_.push_back({Kind::ptr_move, {}, at, 0, false}); }
  void pointer_up(Vec2 at, int b = 0) { queued_.push_back({Kind::ptr_up, {}, at, b, false}); }
  // Copied into a list that keeps its room from frame to frame: a finger held down for a
  // whole battle costs no allocation a frame.
  void set_touches(const std::vector<Touch>& touches, std::map<int, TouchOrigin> origins = {}) {
    next_touches_.assign(touches.begin(), touches.end());
    next_origins_ = std::move(origins);
    touches_given_ = true;
  }
  void set_acceleration(Vec3 a) { acceleration_ = a; }
  void set_canvas(Vec2 canvas) { canvas_ = canvas; }

  // Called by the world at frame boundaries.
  void begin_frame();

 private:
  enum class Kind { key_down, key_up, ptr_down, ptr_move, ptr_up };
  struct Event {
    Kind kind;
    std::string key;
    Vec2 at;
    int button;
    bool on_widget = false;
  };
  std::map<std::string, float> axes_;
  std::set<std::string> held_, down_, up_;
  Vec2 pointer_;
  bool buttons_[3] = {false, false, false};
  bool buttons_down_[3] = {false, false, false};
  bool buttons_up_[3] = {false, false, false};
  std::vector<Touch> touches_, next_touches_;
  std::map<int, TouchOrigin> origins_, next_origins_;
  bool touches_given_ = false;
  Vec3 acceleration_;
  Vec2 pointer_down_at_;
  bool pointer_down_on_widget_ = false;
  Vec2 canvas_{1280.f, 720.f};
  std::vector<Event> queued_;
};

}  // namespace engine
