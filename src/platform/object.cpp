/*
 * Keeps a tree of scene objects in which local transforms are stored and world poses are derived
 * on demand. A change of place raises counters up through the ancestors and marks poses stale down
 * through the descendants; the next read refreshes from the topmost stale ancestor down. Changes
 * of tag, parent or sibling order raise a separate structure count up the same chain.
 */
#include "platform/object.h"

#include <algorithm>

#include "platform/world.h"

namespace engine {

Object::Object(World& world, std::string name) : world_(&world), name_(std::move(name)) {}

Object::~Object() = default;

void Object::set_layer(int layer) {
  // Clamped before the comparison, so asking for 40 on an object already on layer 31 is no change
  // and tells the world nothing.
  const int now = std::clamp(layer, 0, 31);
  if (now == layer_) return;
  layer_ = now;
  world_->layer_changed();
}

void Object::set_active(bool active) {
  if (destroyed_ || active_self_ == active) return;
  active_self_ = active;
  world_->object_activity_changed(*this);
}

void Object::set_parent(Object* parent, bool keep_world_pose) {
  if (destroyed_ || parent == parent_ || parent == this) return;
  for (Object* p = parent; p; p = p->parent_)
    if (p == this) return;  // would make a cycle
  if (parent && parent->destroyed_) return;
  // Read while the old parent is still linked; after the relinking below these would give the pose
  // under the new parent.
  const Vec3 wp = position();
  const Quat wr = rotation();
  if (parent_) {
    std::erase(parent_->children_, this);
    parent_->held_changed();
  } else {
    world_->remove_root(*this);
  }
  parent_ = parent;
  if (parent_) {
    parent_->children_.push_back(this);
    parent_->held_changed();
  } else {
    world_->add_root(*this);
  }
  // Only position and rotation are kept: the local scale stays, so the world scale follows the new
  // parent.
  if (keep_world_pose) {
    set_position(wp);
    set_rotation(wr);
  }
  // Needed even after the setters above, which do nothing when the local values come out bit for
  // bit the same.
  moved();
  world_->hierarchy_changed();
  world_->object_activity_changed(*this);
}

// Takes the first child of each name and never backtracks: with two children "a", of which only
// the second holds "b", "a/b" gives null. An empty path gives null too.
Object* Object::find(std::string_view path) const {
  const Object* at = this;
  while (!path.empty() && at) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const Object* next = nullptr;
    for (Object* c : at->children_)
      if (c->name_ == part) {
        next = c;
        break;
      }
    at = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Object*>(at == this ? nullptr : at);
}

size_t Object::sibling_index() const {
  const auto& list = parent_ ? parent_->children_ : world_->roots();
  return static_cast<size_t>(std::find(list.begin(), list.end(), this) - list.begin());
}

void Object::set_sibling_index(size_t index) {
  if (!parent_) return;
  auto& list = parent_->children_;
  std::erase(list, this);
  // The index is clamped after the removal: of three children, index 9 becomes 2, the end.
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(index, list.size())), this);
  parent_->held_changed();
  world_->hierarchy_changed();
}

Object* Object::root() {
  Object* o = this;
  while (o->parent_) o = o->parent_;
  return o;
}

std::string Object::path() const {
  std::string p = name_;
  for (const Object* o = parent_; o; o = o->parent_) p = o->name_ + "/" + p;
  return p;
}

void Object::refresh_pose() const {
  // The same sums, in the same order, as composing the parent chain at every read: the
  // world values are the same numbers whether they were kept or worked out just now.
  if (parent_) {
    // Reading the parent's pose refreshes it first, so a fresh object never sits below a stale
    // one, which mark_stale's early stop relies on.
    const WorldTransform& p = parent_->pose();
    pose_.position = p.rotation * engine::scale(local_position_, p.scale) + Vec3{} + p.position;
    pose_.rotation = (p.rotation * local_rotation_).normalized();
    pose_.scale = engine::scale(p.scale, local_scale_);
  } else {
    pose_.position = local_position_;
    pose_.rotation = local_rotation_;
    pose_.scale = local_scale_;
  }
  // Counts refreshes, not moves: three moves before one read raise it by one.
  ++pose_.version;
  pose_stale_ = false;
}

void Object::moved() {
  ++local_version_;
  for (Object* at = this; at; at = at->parent_) ++at->subtree_moves_;
  world_->object_moved();
  mark_stale();
}

void Object::set_tag(std::string tag) {
  if (tag_ == tag) return;
  tag_ = std::move(tag);
  held_changed();
}

void Object::set_position(Vec3 p) { set_local_position(parent_ ? parent_->inverse_transform_point(p) : p); }

void Object::set_rotation(Quat q) {
  // Normalised once, as before: the local value set is the one a direct set would store.
  const Quat local = parent_ ? (parent_->rotation().conjugate() * q).normalized() : q.normalized();
  if (same_bits(local_rotation_, local)) return;
  local_rotation_ = local;
  moved();
}

Vec3 Object::transform_point(Vec3 local) const {
  const WorldTransform& w = pose();
  const Vec3 p = w.rotation * engine::scale(local, w.scale) + Vec3{};
  return p + w.position;
}

Vec3 Object::inverse_transform_point(Vec3 world) const {
  const WorldTransform& w = pose();
  const Vec3 d = w.rotation.conjugate() * (world - w.position);
  const Vec3 s = w.scale;
  // An axis scaled to nothing gives 0 instead of a division by zero. Otherwise, under an unturned
  // object at x 10 with scale 2, world x 14 gives (14 - 10) / 2 = 2.
  auto safe = [](float v, float by) { return std::fabs(by) < 1e-12f ? 0.f : v / by; };
  return {safe(d.x, s.x), safe(d.y, s.y), safe(d.z, s.z)};
}

void Object::attach(std::unique_ptr<Component> c) {
  Component& ref = *c;
  // Set before the world hears of the component, so that its object is already known then.
  c->object_ = this;
  components_.push_back(std::move(c));
  world_->object_attached(*this, ref);
}

}  // namespace engine
