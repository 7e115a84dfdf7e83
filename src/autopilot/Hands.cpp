/*
 * Turns finger gestures into queued input events and finds where buttons can be pressed. A frame
 * starts with begin_frame(), which ends the last tap; taps, holds and lifts then add events, and
 * take_events() hands the queue over and empties it. Screen lays the widgets out at most once per
 * instance, and ButtonSpots remembers its answers so that repeated presses need no new layout.
 */
#include "autopilot/Hands.h"

#include <algorithm>

#include "platform/object.h"
#include "platform/widgets.h"
#include "platform/world.h"

namespace autopilot {

using Kind = engine::InputEvent::Kind;

void Hands::send(Kind kind, Finger f, engine::Vec2 at) {
  events_.push_back(engine::InputEvent::finger(kind, static_cast<int>(f), at));
}

void Hands::begin_frame() {
  if (tap_down_) {
    send(Kind::finger_up, Finger::Tap, tap_at_);
    tap_down_ = false;
  }
}

std::vector<engine::InputEvent> Hands::take_events() {
  std::vector<engine::InputEvent> out;
  out.swap(events_);
  return out;
}

bool Hands::tap(engine::Vec2 at) {
  if (tap_down_) return false;
  send(Kind::finger_down, Finger::Tap, at);
  tap_down_ = true;
  tap_at_ = at;
  return true;
}

void Hands::hold(Finger finger, engine::Vec2 down_at, engine::Vec2 at) {
  Slot& s = slot(finger);
  // A fresh press yields a down and, if the target differs, a move in the same frame; a finger
  // that stays put sends nothing.
  if (!s.down) {
    send(Kind::finger_down, finger, down_at);
    s.down = true;
    s.at = down_at;
  }
  if (!(at == s.at)) {
    send(Kind::finger_move, finger, at);
    s.at = at;
  }
}

void Hands::lift(Finger finger) {
  Slot& s = slot(finger);
  if (!s.down) return;
  send(Kind::finger_up, finger, s.at);
  s.down = false;
}

// The tap finger is left out, since begin_frame() lifts it.
void Hands::lift_all() {
  lift(Finger::Stick);
  lift(Finger::Aim);
}

void Screen::place() {
  if (placed_) return;
  widgets_ = engine::place_widgets(world_, canvas_);
  placed_ = true;
}

std::optional<engine::Vec2> Screen::shown_centre(const engine::Button& b) {
  // Tested before the layout, so a button that cannot be pressed costs no placing.
  if (!b.clickable()) return std::nullopt;
  place();
  for (size_t i = 0; i < widgets_.size(); ++i) {
    if (widgets_[i].object != &b.object()) continue;
    const engine::CanvasRect r = engine::visible_rect(widgets_[i], canvas_);
    if (r.empty() || !engine::button_shown(widgets_, i, canvas_)) return std::nullopt;
    return r.center();
  }
  return std::nullopt;
}

std::optional<engine::Vec2> Screen::button(std::string_view handler, std::string_view argument,
                                           const engine::Button** found) {
  for (const engine::Button* b : world_.find_all<engine::Button>())
    if (b->bound_to(handler) && b->argument == argument)
      if (const auto at = shown_centre(*b)) {
        // Written only on success, so the caller sets its own starting value.
        if (found) *found = b;
        return at;
      }
  return std::nullopt;
}

std::optional<engine::Vec2> ButtonSpots::find(Screen& screen, double now, std::string_view handler,
                                              std::string_view argument) {
  constexpr double kTrusted = 3.0;
  std::string key(handler);
  key += '|';
  key += argument;
  auto it = std::find_if(spots_.begin(), spots_.end(), [&](const Spot& s) { return s.key == key; });
  // Misses are remembered too: a button not found at 10.0 counts as absent until 13.0. Within that
  // time only clickable() is asked again, not whether something covers the button.
  if (it != spots_.end() && now - it->at < kTrusted) {
    const engine::Button* b = it->button.get();
    if (b && b->clickable()) return it->centre;
    return std::nullopt;
  }
  const engine::Button* b = nullptr;
  const auto at = screen.button(handler, argument, &b);
  // insert() may move the storage, so the iterator is taken anew.
  if (it == spots_.end()) it = spots_.insert(spots_.end(), Spot{key, {}, {}, 0});
  it->button = engine::Ref<const engine::Button>(b);
  it->centre = at.value_or(engine::Vec2{});
  it->at = now;
  return at;
}

std::optional<engine::Vec2> Screen::button_at(std::string_view path) {
  const engine::Object* o = world_.find_path(path);
  const engine::Button* b = o ? o->get<engine::Button>() : nullptr;
  return b ? shown_centre(*b) : std::nullopt;
}

std::optional<engine::CanvasRect> Screen::rect_of(const engine::Object& object) const {
  return engine::layout_rect(object, canvas_);
}

}  // namespace autopilot
