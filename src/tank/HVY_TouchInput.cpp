#include "tank/HVY_TouchInput.h"

#include <algorithm>
#include <optional>

#include "platform/math.h"
#include "tank/HVY_Settings.h"

#include "platform/object.h"

const std::vector<TouchEvent>& TouchFollower::poll(const engine::Input& input,
                                                   const std::function<TouchArea()>& area) {
  using engine::TouchPhase;
  std::vector<TouchEvent>& out = events_;
  out.clear();
  auto release = [&](engine::Vec2 at) {
    out.push_back({TouchEvent::Kind::release, at, at - last_});
    last_ = at;
    touch_id_ = -1;
    mouse_ = false;
  };
  auto move_to = [&](engine::Vec2 at) {
    if (at == last_) return;
    out.push_back({TouchEvent::Kind::move, at, at - last_});
    last_ = at;
  };
  auto press = [&](engine::Vec2 at) {
    last_ = at;
    out.push_back({TouchEvent::Kind::press, at, {}});
  };

  if (touch_id_ >= 0) {
    const engine::Touch* mine = nullptr;
    for (const engine::Touch& t : input.touches())
      if (t.id == touch_id_) mine = &t;
    // A finger the platform lost counts as lifted where it was last seen.
    if (!mine) {
      release(last_);
    } else {
      move_to(mine->position);
      if (mine->phase == TouchPhase::ended || mine->phase == TouchPhase::canceled) release(mine->position);
    }
    return out;
  }

  if (mouse_) {
    move_to(input.pointer());
    if (!input.button(0)) release(input.pointer());
    return out;
  }

  // A press that a button (or a dialog) took is the widget's, not the control's. A press
  // and a drag between two frames start where the finger went down.
  std::optional<TouchArea> where;
  const auto contains = [&](engine::Vec2 p) {
    if (!where) where = area();
    return where->contains(p);
  };
  for (const engine::Touch& t : input.touches()) {
    const std::optional<engine::TouchOrigin> origin = input.touch_origin(t.id);
    const engine::Vec2 down = origin ? origin->down_at : t.position;
    if (t.phase != TouchPhase::began || (origin && origin->on_widget) || !contains(down)) continue;
    touch_id_ = t.id;
    press(down);
    move_to(t.position);
    return out;
  }
  if (input.touches().empty() && input.button_down(0) && !input.pointer_down_on_widget() &&
      contains(input.pointer_down_at())) {
    mouse_ = true;
    press(input.pointer_down_at());
    move_to(input.pointer());
    // A click that went down and up between two frames.
    if (!input.button(0)) release(input.pointer());
  }
  return out;
}

void SettleInputs(float& vertical, float& horizontal, bool pressed, double dt) {
  if (!pressed) {
    const float step = HVY_Settings::Instance().UIButtonGravity * static_cast<float>(dt);
    vertical = engine::move_towards(vertical, 0.f, step);
    horizontal = engine::move_towards(horizontal, 0.f, step);
  }
  vertical = std::clamp(vertical, -1.f, 1.f);
  horizontal = std::clamp(horizontal, -1.f, 1.f);
}
