// Hinge joints: made in Bullet once both bodies are in the world, made again when
// their settings or bodies change, and let go before a body leaves.
#include <algorithm>

#include "platform/object.h"
#include "platform/physics/bullet_scene.h"

namespace engine {

using namespace physics_detail;

// Keeps one Bullet hinge per attached joint component. attach only records the component;
// sync_joints later compares each record with the component's settings and the two bodies, and
// builds, rebuilds or drops the constraint. release_joint is the shared way out, used there, by
// detach and when a body is removed, so that Bullet never holds a constraint whose bodies are
// gone.
void PhysicsSystem::Impl::release_joint(JointRec& j) {
  if (j.constraint) {
    // Bullet keeps a bare pointer to the constraint, so it must leave the world before the reset
    // below frees it.
    dynamics->removeConstraint(j.constraint.get());
    // What the joint held may fall or swing now.
    if (j.a) wake(*j.a);
    if (j.b) wake(*j.b);
  }
  j.constraint.reset();
  j.a = j.b = nullptr;
}

void PhysicsSystem::Impl::sync_joints() {
  for (auto& jp : joints) {
    JointRec& j = *jp;
    // j.j is a bare pointer; the reference tells whether the component behind it still exists.
    if (!j.ref.get()) continue;
    const HingeJoint& h = *j.j;
    // The bodies' records stand while no body joined or left.
    RigidBody* other = h.connected_body.get();
    if (j.found_bodies != bodies_version || j.found_other != other) {
      auto own = body_by_object.find(&h.object());
      j.found_a = own != body_by_object.end() ? own->second : nullptr;
      auto it = other ? body_index.find(other) : body_index.end();
      j.found_b = it != body_index.end() ? it->second : nullptr;
      j.found_bodies = bodies_version;
      j.found_other = other;
    }
    BodyRec* a = j.found_a && j.found_a->rb->running() ? j.found_a : nullptr;
    BodyRec* b = nullptr;
    if (other) {
      b = j.found_b;
      // A joint whose named body is not in the world is released, not pinned to the world instead.
      if (!b || !b->in_world) a = nullptr;
    }
    if (!a || !a->in_world || a == b) {
      // The record stays listed, so the hinge is made once both bodies are ready.
      release_joint(j);
      continue;
    }
    const Vec3 com_b = b ? b->com : Vec3{};
    if (j.constraint && j.a == a && j.b == b && j.anchor == h.anchor && j.axis == h.axis &&
        j.com_a == a->com && j.com_b == com_b && j.collide == h.enable_collision &&
        j.limits == h.use_limits && j.lo == h.min_angle && j.hi == h.max_angle)
      continue;
    release_joint(j);
    const Object& o = h.object();
    const Vec3 pivot = o.transform_point(h.anchor);
    const Vec3 axis = (o.rotation() * h.axis).normalized();
    auto in_frame = [&](const BodyRec& body, btVector3& p, btVector3& ax) {
      // Bullet places a body by its centre of mass, so pivot and axis are given in that frame.
      // Unrotated and unscaled, an anchor at y 1 with the centre at y 0.25 gives a pivot at y
      // 0.75.
      const Pose com = world_pose(*body.obj) * body.com_pose();
      const Quat inv = com.q.conjugate();
      p = bt(inv * (pivot - com.p));
      ax = bt(inv * axis);
    };
    btVector3 pa, aa, pb, ab;
    in_frame(*a, pa, aa);
    if (b) {
      in_frame(*b, pb, ab);
      j.constraint = std::make_unique<btHingeConstraint>(*a->body, *b->body, pa, pb, aa, ab, false);
    } else {
      j.constraint = std::make_unique<btHingeConstraint>(*a->body, pa, aa, false);
    }
    if (h.use_limits) j.constraint->setLimit(h.min_angle * kDeg2Rad, h.max_angle * kDeg2Rad);
    // Bullet's flag turns collisions off, hence the negation.
    dynamics->addConstraint(j.constraint.get(), !h.enable_collision);
    wake(*a);
    if (b) wake(*b);
    j.a = a;
    j.b = b;
    j.anchor = h.anchor;
    j.axis = h.axis;
    j.com_a = a->com;
    j.com_b = com_b;
    j.collide = h.enable_collision;
    j.limits = h.use_limits;
    j.lo = h.min_angle;
    j.hi = h.max_angle;
  }
}

void PhysicsSystem::attach(HingeJoint& joint) {
  for (auto& j : impl_->joints)
    if (j->j == &joint) return;
  auto rec = std::make_unique<JointRec>();
  rec->j = &joint;
  rec->ref = Ref<HingeJoint>(joint);
  impl_->joints.push_back(std::move(rec));
}

void PhysicsSystem::detach(HingeJoint& joint) {
  auto& list = impl_->joints;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& j) { return j->j == &joint; });
  if (it == list.end()) return;
  impl_->release_joint(**it);
  list.erase(it);
}

}  // namespace engine
