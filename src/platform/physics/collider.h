#pragma once
// A collision shape on a scene object. Its body is the RigidBody on its object or on
// the nearest ancestor that has one; without one it is static. Sizes are in the
// object's local units and follow its scale.
#include <memory>

#include "platform/component.h"
#include "platform/math.h"
#include "platform/physics/physics_types.h"

namespace engine {

enum class ShapeKind { box, sphere, capsule, mesh, height_field };

class Collider : public Behaviour<Collider> {
 public:
  ShapeKind shape = ShapeKind::box;
  Vec3 center{};            // offset in the object's local space
  Vec3 size = Vec3::one();  // box
  float radius = 0.5f;      // sphere and capsule
  float height = 2.f;       // capsule, end to end
  int direction = 1;        // capsule axis: 0 x, 1 y, 2 z
  // On a body a mesh collides as its convex hull; static meshes keep every triangle.
  std::shared_ptr<const CollisionMesh> mesh;
  std::shared_ptr<const HeightField> height_field;
  bool is_trigger = false;
  float friction = 0.6f;
  float bounciness = 0;

  Collider& set_box(Vec3 box_size, Vec3 offset = {});
  Collider& set_sphere(float r, Vec3 offset = {});
  Collider& set_capsule(float r, float h, int axis = 1, Vec3 offset = {});
  Collider& set_mesh(std::shared_ptr<const CollisionMesh> m);
  Collider& set_height_field(std::shared_ptr<const HeightField> h);
  Collider& set_trigger(bool trigger = true) {
    is_trigger = trigger;
    return *this;
  }

  // The body this collider moves with, or none when static.
  RigidBody* attached_rigid_body() const;

  void on_enable() override;
  void on_disable() override;
};

}  // namespace engine
