#pragma once
// A collision shape on a scene object. Its body is the RigidBody on its object or on
// the nearest ancestor that has one; without one it is static. Sizes are in the
// object's local units and follow its scale.
#include <cstdint>
#include <memory>
#include <utility>

#include "platform/component.h"
#include "platform/math.h"
#include "platform/physics/physics_types.h"

namespace engine {

enum class ShapeKind { box, sphere, capsule, mesh, height_field };

class Collider : public Behaviour<Collider> {
 public:
  ShapeKind shape() const { return shape_; }
  Vec3 center() const { return center_; }       // offset in the object's local space
  Vec3 size() const { return size_; }           // box
  float radius() const { return radius_; }      // sphere and capsule
  float height() const { return height_; }      // capsule, end to end
  int direction() const { return direction_; }  // capsule axis: 0 x, 1 y, 2 z
  // On a body a mesh collides as its convex hull; static meshes keep every triangle.
  const std::shared_ptr<const CollisionMesh>& mesh() const { return mesh_; }
  const std::shared_ptr<const HeightField>& height_field() const { return height_field_; }
  bool is_trigger() const { return is_trigger_; }
  float friction() const { return friction_; }
  float bounciness() const { return bounciness_; }

  Collider& set_box(Vec3 box_size, Vec3 offset = {});
  Collider& set_sphere(float r, Vec3 offset = {});
  Collider& set_capsule(float r, float h, int axis = 1, Vec3 offset = {});
  Collider& set_mesh(std::shared_ptr<const CollisionMesh> m);
  Collider& set_height_field(std::shared_ptr<const HeightField> h);
  Collider& set_shape(ShapeKind kind) { return set(shape_, kind); }
  Collider& set_center(Vec3 offset) { return set(center_, offset); }
  Collider& set_size(Vec3 box_size) { return set(size_, box_size); }
  Collider& set_radius(float r) { return set(radius_, r); }
  Collider& set_height(float h) { return set(height_, h); }
  Collider& set_direction(int axis) { return set(direction_, axis); }
  Collider& set_trigger(bool trigger = true) { return set(is_trigger_, trigger); }
  Collider& set_friction(float f) { return set(friction_, f); }
  Collider& set_bounciness(float b) { return set(bounciness_, b); }

  // Counts every change of any collider's settings, in every world: while it stands
  // still, the physics need not look at the settings again.
  static uint64_t edits() { return edits_; }

  // The body this collider moves with, or none when static.
  RigidBody* attached_rigid_body() const;

  void on_enable() override;
  void on_disable() override;

 private:
  Collider& edited() {
    ++edits_;
    return *this;
  }
  template <class T>
  Collider& set(T& setting, T value) {
    setting = std::move(value);
    return edited();
  }

  inline static uint64_t edits_ = 0;
  ShapeKind shape_ = ShapeKind::box;
  Vec3 center_{};
  Vec3 size_ = Vec3::one();
  float radius_ = 0.5f;
  float height_ = 2.f;
  int direction_ = 1;
  std::shared_ptr<const CollisionMesh> mesh_;
  std::shared_ptr<const HeightField> height_field_;
  bool is_trigger_ = false;
  float friction_ = 0.6f;
  float bounciness_ = 0;
};

}  // namespace engine
