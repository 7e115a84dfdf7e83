/*
 * Enrols a collider with its world's PhysicsSystem while it is enabled, stores its shape settings,
 * with each setter here adding to the edit count that all colliders share, and looks up the body
 * it moves with.
 */
#include "platform/physics/collider.h"

#include "platform/object.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigid_body.h"
#include "platform/world.h"

namespace engine {

void Collider::on_enable() { world().system<PhysicsSystem>().attach(*this); }
void Collider::on_disable() { world().system<PhysicsSystem>().detach(*this); }

// Fields of the other shapes keep their values: after set_sphere(2) and then this,
// set_shape(ShapeKind::sphere) brings back radius 2.
Collider& Collider::set_box(Vec3 box_size, Vec3 offset) {
  shape_ = ShapeKind::box;
  size_ = box_size;
  center_ = offset;
  return edited();
}

Collider& Collider::set_sphere(float r, Vec3 offset) {
  shape_ = ShapeKind::sphere;
  radius_ = r;
  center_ = offset;
  return edited();
}

Collider& Collider::set_capsule(float r, float h, int axis, Vec3 offset) {
  shape_ = ShapeKind::capsule;
  radius_ = r;
  height_ = h;
  direction_ = axis;
  center_ = offset;
  return edited();
}

// Takes no offset, so center_ keeps whatever an earlier call left there.
Collider& Collider::set_mesh(std::shared_ptr<const CollisionMesh> m) {
  shape_ = ShapeKind::mesh;
  mesh_ = std::move(m);
  return edited();
}

Collider& Collider::set_height_field(std::shared_ptr<const HeightField> h) {
  shape_ = ShapeKind::height_field;
  height_field_ = std::move(h);
  return edited();
}

RigidBody* Collider::attached_rigid_body() const {
  // Nearest object first, passing over a body that is not running: with a stopped one on the
  // parent and a running one on the grandparent, the grandparent's is returned. Nothing is cached,
  // so the answer can change between calls.
  for (const Object* o = &object(); o; o = o->parent())
    for (const auto& c : o->components())
      if (auto* rb = dynamic_cast<RigidBody*>(c.get()); rb && rb->running()) return rb;
  return nullptr;
}

}  // namespace engine
