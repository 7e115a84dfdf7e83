/*
 * Runs as a coroutine that waits first, then checks each reference just before switching its
 * object.
 */
#include "enemies/ActivationStep.h"

#include "platform/animation.h"
#include "platform/widgets.h"

// Lists come by value because references could dangle while the coroutine is suspended.
engine::Sequence activeDeactive(double delay, ActivationList activate, ActivationList deactivate) {
  co_await engine::wait(delay);
  for (const engine::Ref<engine::Object>& entry : activate) {
    engine::Object* o = entry.get();
    if (!o) continue;
    o->set_active(true);
    // Captions pop in each time they come on.
    if (o->get<engine::Text>())
      if (auto* pop = o->get<engine::Tween>()) pop->restart();
  }
  for (const engine::Ref<engine::Object>& entry : deactivate)
    if (engine::Object* o = entry.get()) o->set_active(false);
}
