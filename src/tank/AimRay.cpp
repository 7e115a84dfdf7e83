/*
 * Turns a physics raycast into the collider aimed at and, separately, switches an outline; no
 * state is kept, so callers remember the body between calls.
 */
#include "tank/AimRay.h"

#include <cstdint>

#include "platform/animation.h"
#include "platform/object.h"
#include "platform/physics/physics.h"
#include "platform/world.h"

namespace aim {

namespace {
// Inverted, so the ray can hit each layer but 8.
constexpr uint32_t kAimMask = ~engine::layer_bit(8);
}  // namespace

engine::Collider* AimedAt(const engine::Object& from) {
  return AimedAt(from.world().system<engine::PhysicsSystem>(), from);
}

engine::Collider* AimedAt(engine::PhysicsSystem& physics, const engine::Object& from) {
  engine::RaycastHit hit;
  if (!physics.raycast(from.position(), from.forward(), hit, kAimMask)) return nullptr;
  return hit.collider.get();
}

void SetOutline(const engine::Object* body, bool on) {
  // Null is tested first, so callers may pass a body they no longer have.
  if (!body || !body->parent()) return;
  if (engine::Outline* outline = body->parent()->get<engine::Outline>()) outline->set_enabled(on);
}

}  // namespace aim
