/*
 * Builds the state the logic reads during a frame from what was handed in between frames.
 * begin_frame clears the previous edges, takes over or ages the touches, then replays the queued
 * events in order. Axes bypass the queue.
 */
#include "platform/input.h"

namespace engine {

float Input::axis(const std::string& name) const {
  auto it = axes_.find(name);
  return it == axes_.end() ? 0.f : it->second;
}

void Input::begin_frame() {
  down_.clear();
  up_.clear();
  for (int b = 0; b < 3; ++b) buttons_down_[b] = buttons_up_[b] = false;
  // A touch that ended last frame is gone; one that began or moved is now stationary.
  origins_.clear();
  if (touches_given_) {
    // The swap gives the old list's storage back to next_touches_, which set_touches fills again.
    touches_.swap(next_touches_);
    next_touches_.clear();
    origins_ = std::move(next_origins_);
    next_origins_.clear();
    touches_given_ = false;
  } else {
    std::erase_if(touches_, [](const Touch& t) {
      return t.phase == TouchPhase::ended || t.phase == TouchPhase::canceled;
    });
    for (auto& t : touches_) {
      t.phase = TouchPhase::stationary;
      t.delta = {};
    }
  }
  for (const Event& e : queued_) {
    // Key events carry button 0 and pass; a pointer button outside 0..2 would index past the
    // arrays.
    if (e.button < 0 || e.button > 2) continue;
    switch (e.kind) {
      case Kind::key_down:
        // insert is true only for a key not yet held, so a repeat makes no second edge.
        if (held_.insert(e.key).second) down_.insert(e.key);
        break;
      case Kind::key_up:
        if (held_.erase(e.key)) up_.insert(e.key);
        break;
      case Kind::ptr_down:
        pointer_ = e.at;
        if (e.button == 0) {
          pointer_down_at_ = e.at;
          pointer_down_on_widget_ = e.on_widget;
        }
        if (!buttons_[e.button]) buttons_down_[e.button] = true;
        buttons_[e.button] = true;
        break;
      case Kind::ptr_move:
        pointer_ = e.at;
        break;
      case Kind::ptr_up:
        pointer_ = e.at;
        if (buttons_[e.button]) buttons_up_[e.button] = true;
        buttons_[e.button] = false;
        break;
    }
  }
  queued_.clear();
}

}  // namespace engine
