#include "tank/DI_Controller.h"

#include "platform/input.h"
#include "platform/object.h"
#include "platform/physics/physics.h"
#include "platform/world.h"

namespace {
constexpr float kFeetLift = 0.5f;     // the ground ray starts this far above the feet
constexpr float kGroundSkin = 0.05f;  // feet this close to the ground stand on it
}  // namespace

bool DI_Controller::GroundBelow(engine::Vec3 feet, float reach, float& ground_y) const {
  engine::RaycastHit hit;
  const engine::Vec3 from = feet + engine::Vec3{0.f, kFeetLift, 0.f};
  auto& physics = world().system<engine::PhysicsSystem>();
  if (!physics.raycast(from, {0.f, -1.f, 0.f}, hit, kFeetLift + reach, engine::kAllLayers)) return false;
  ground_y = hit.point.y;
  return true;
}

void DI_Controller::on_frame() {
  const engine::Input& in = world().input();
  const float dt = static_cast<float>(world().delta_time());
  if (grounded_) {
    const engine::Vec3 local{in.axis("Horizontal"), 0.f, in.axis("Vertical")};
    moveDirection = object().transform_direction(local) * speed;
    if (in.key("Jump")) moveDirection.y = jumpSpeed;
  }
  moveDirection.y -= gravity * dt;

  const engine::Vec3 step = moveDirection * dt;
  const float was_y = object().position().y;
  object().translate(step);
  // Falling through the ground stops on it, however long the frame; rising never lands.
  float ground_y = 0;
  grounded_ = false;
  engine::Vec3 from = object().position();
  from.y = was_y;
  if (moveDirection.y <= 0.f && GroundBelow(from, kGroundSkin - step.y, ground_y) &&
      object().position().y <= ground_y + kGroundSkin) {
    const engine::Vec3 p = object().position();
    object().set_position({p.x, ground_y, p.z});
    moveDirection.y = 0.f;
    grounded_ = true;
  }
}
