/*
 * Enters a collider into the world's physics system while it is enabled, and fills in its shape
 * through setters that can be chained. The setters write plain fields and do not notify the
 * physics system themselves.
 */
#include "platform/physics/collider.h"

#include "platform/object.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigid_body.h"
#include "platform/world.h"

namespace engine {

void Collider::on_enable() { world().system<PhysicsSystem>().attach(*this); }
void Collider::on_disable() { world().system<PhysicsSystem>().detach(*this); }

Collider& Collider::set_box(Vec3 box_size, Vec3 offset) {
  shape = ShapeKind::box;
  size = box_size;
  center = offset;
  return *this;
}

Collider& Collider::set_sphere(float r, Vec3 offset) {
  shape = ShapeKind::sphere;
  radius = r;
  center = offset;
  return *this;
}

Collider& Collider::set_capsule(float r, float h, int axis, Vec3 offset) {
  shape = ShapeKind::capsule;
  radius = r;
  height = h;
  direction = axis;
  center = offset;
  return *this;
}

// Leaves center alone, so an offset from an earlier set_box stays in the field.
Collider& Collider::set_mesh(std::shared_ptr<const CollisionMesh> m) {
  shape = ShapeKind::mesh;
  mesh = std::move(m);
  return *this;
}

Collider& Collider::set_height_field(std::shared_ptr<const HeightField> h) {
  shape = ShapeKind::height_field;
  height_field = std::move(h);
  return *this;
}

// Starts at the collider's own object and climbs, so the nearest running body wins. A body that is
// not running is passed over and the search goes on upwards.
RigidBody* Collider::attached_rigid_body() const {
  for (const Object* o = &object(); o; o = o->parent())
    for (const auto& c : o->components())
      if (auto* rb = dynamic_cast<RigidBody*>(c.get()); rb && rb->running()) return rb;
  return nullptr;
}

}  // namespace engine
