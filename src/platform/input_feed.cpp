/*
 * Takes device events one at a time and keeps its own record of held keys, axes, fingers and
 * canvas. send drops events that change nothing, tells the listener, then updates that record and
 * passes the event on to the world's input, the widget router or bound buttons. Fingers only
 * gather in fingers_ until deliver hands them over as one list, so deliver has to follow the
 * frame's sends.
 */
#include "platform/input_feed.h"

#include <algorithm>

#include "platform/object.h"
#include "platform/world.h"

namespace engine {

namespace {

// The same eight keys that key() turns into the Vertical and Horizontal axes.
constexpr const char* kDriveKeys[] = {"W", "A", "S", "D", "Up", "Down", "Left", "Right"};

}  // namespace

bool InputFeed::drive_keys_held() const {
  for (const char* k : kDriveKeys)
    if (held_.count(k)) return true;
  return false;
}

// send updates held_ before calling this, because the axes are worked out from it: W and Down
// together give 1 - 1 = 0, and letting go of Down gives 1.
void InputFeed::key(World& world, const std::string& name, bool down) {
  Input& in = world.input();
  if (down) {
    in.press_key(name);
    for (const KeyButton& k : key_buttons_) {
      if (k.key != name) continue;
      Object* o = world.find_path(k.path);
      Button* b = o ? o->get<Button>() : nullptr;
      // A missing object, one without a Button, or a click that is refused leaves the key to its
      // next binding.
      if (b && b->click()) break;
    }
  } else {
    in.release_key(name);
  }
  // Two keys for one direction count once, so W with Up gives 1, not 2.
  auto held = [&](const char* a, const char* b) { return held_.count(a) || held_.count(b) ? 1.f : 0.f; };
  in.set_axis("Vertical", held("W", "Up") - held("S", "Down"));
  in.set_axis("Horizontal", held("D", "Right") - held("A", "Left"));
}

void InputFeed::send(World& world, const InputEvent& e) {
  using Kind = InputEvent::Kind;
  Input& in = world.input();
  // What would change nothing is not taken: a held key repeating, a key let go twice, an
  // axis or a canvas set to what it is, a finger that is not down moving.
  switch (e.kind) {
    case Kind::key_down:
      if (held_.count(e.name)) return;
      break;
    case Kind::key_up:
      if (!held_.count(e.name)) return;
      break;
    case Kind::axis:
      if (auto it = axes_.find(e.name); it != axes_.end() && it->second == e.value) return;
      // A name not yet in axes_ counts as 0, so a first value of 0 is dropped.
      if (!axes_.count(e.name) && e.value == 0.f) return;
      break;
    case Kind::canvas:
      if (e.at == canvas_) return;
      break;
    case Kind::finger_move:
    case Kind::finger_up:
      // Also ensures that the find_if further down has a finger to find, as its result is used
      // unchecked.
      if (std::none_of(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == e.id; }))
        return;
      break;
    case Kind::pointer_down:
    case Kind::pointer_up:
      if (e.id < 0 || e.id > 2) return;
      break;
    default:
      break;
  }
  if (listener_) listener_(e);

  switch (e.kind) {
    case Kind::key_down:
      held_.insert(e.name);
      key(world, e.name, true);
      break;
    case Kind::key_up:
      held_.erase(e.name);
      key(world, e.name, false);
      break;
    case Kind::axis:
      axes_[e.name] = e.value;
      in.set_axis(e.name, e.value);
      break;
    case Kind::canvas:
      canvas_ = e.at;
      in.set_canvas(canvas_);
      break;
    case Kind::pointer_down: {
      // The mouse shares the router with the fingers under id -1, and only its left button gets
      // there. The router goes first because its answer travels with the queued press.
      const bool on_widget = e.id == 0 && router_.down(world, -1, e.at, canvas_);
      in.pointer_down(e.at, e.id, on_widget);
      if (e.id == 0) left_held_ = true;
      break;
    }
    case Kind::pointer_move:
      in.pointer_move(e.at);
      // Without a left press, a move changes only the pointer in the input.
      if (left_held_) router_.move(world, -1, e.at, canvas_);
      break;
    case Kind::pointer_up:
      in.pointer_up(e.at, e.id);
      if (e.id == 0) {
        left_held_ = false;
        router_.up(world, -1, e.at, canvas_);
      }
      break;
    case Kind::finger_down: {
      touches_changed_ = true;
      const bool on_widget = router_.down(world, e.id, e.at, canvas_);
      if (std::none_of(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == e.id; }))
        fingers_.push_back({e.id, e.at, {}, TouchPhase::began, e.at, on_widget});
      break;
    }
    case Kind::finger_move:
    case Kind::finger_up: {
      touches_changed_ = true;
      auto it = std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == e.id; });
      // Moves within a frame add up: from x 10 to 14 and then 20 gives 4 + 6 = 10. The old
      // position is needed here, so it is overwritten afterwards.
      it->delta = it->delta + (e.at - it->position);
      it->position = e.at;
      if (e.kind == Kind::finger_up) {
        it->phase = TouchPhase::ended;
        router_.up(world, e.id, e.at, canvas_);
      } else {
        // A new finger stays began even if it moves before the frame, since deliver sends an
        // origin only for that phase.
        if (it->phase != TouchPhase::began) it->phase = TouchPhase::moved;
        router_.move(world, e.id, e.at, canvas_);
      }
      break;
    }
  }
}

void InputFeed::deliver(World& world) {
  // After the last finger has gone nothing is sent, and Input::begin_frame drops the ended touch
  // itself.
  if (touches_changed_ || !fingers_.empty()) {
    touches_.clear();
    std::map<int, TouchOrigin> origins;
    for (const Finger& f : fingers_) {
      touches_.push_back({f.id, f.position, f.delta, f.phase});
      if (f.phase == TouchPhase::began) origins[f.id] = {f.down_at, f.on_widget};
    }
    world.input().set_touches(touches_, std::move(origins));
  }
  touches_changed_ = false;
  // Fingers that lifted are gone by the next frame; the rest stand still until they move.
  std::erase_if(fingers_, [](const Finger& f) { return f.phase == TouchPhase::ended; });
  // Done after the handover, so that each movement is reported in one frame only.
  for (Finger& f : fingers_) {
    f.phase = TouchPhase::stationary;
    f.delta = {};
  }
}

}  // namespace engine
