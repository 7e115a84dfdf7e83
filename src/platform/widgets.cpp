/*
 * A click or drag becomes an event queued on the world, and the event checks again when it runs
 * that the widget still exists and is usable, since earlier events may have changed that.
 */
#include "platform/widgets.h"

#include "platform/world.h"

namespace engine {

bool Button::click() {
  if (!clickable()) return false;
  Ref<Button> self(this);
  world().post_ui_event([self] {
    Button* b = self.get();
    if (b && b->clickable() && b->action) b->action();
  });
  return true;
}

void Slider::set_value(float v) {
  const float next = clamp(v);
  if (next == value_) return;
  value_ = next;
  if (on_changed) on_changed(value_);
}

bool Slider::drag_to(float v) {
  if (!running() || !interactable) return false;
  Ref<Slider> self(this);
  world().post_ui_event([self, v] {
    if (Slider* s = self.get(); s && s->running() && s->interactable) s->set_value(v);
  });
  return true;
}

}  // namespace engine
