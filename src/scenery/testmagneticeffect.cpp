/*
 * Casts the aiming ray each frame and moves an outline on or off by the tag of what it meets.
 */
#include "scenery/testmagneticeffect.h"

#include "enemies/E1health.h"
#include "platform/physics/collider.h"
#include "tank/AimRay.h"

void testmagneticeffect::on_frame() {
  if (!E1health::E1Highlight.get()) return;
  const engine::Collider* hit = aim::AimedAt(object());
  if (!hit) return;
  if (hit->object().compare_tag("E1")) {
    // The collider sits on a part; its parent is the body SetOutline expects.
    Tank = engine::Ref<engine::Object>(hit->object().parent());
    aim::SetOutline(Tank.get(), true);
  } else if (Tank) {
    aim::SetOutline(Tank.get(), false);
  }
}
