#pragma once
// Scene objects: name, tag, layer, active flag, ordered children, a transform and
// components.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/component.h"
#include "platform/entity.h"
#include "platform/math.h"

namespace engine {

class World;

namespace detail {

// A component as a T, as dynamic_cast gives it, with the answer kept by the component's
// class: scenes ask "is it a T?" of thousands of components a frame, and a failed
// dynamic_cast compares class names. Hits are still cast, for the right address.
template <class T>
T* component_as(Component* c) {
  struct Seen {
    const std::type_info* type = nullptr;
    bool is_t = false;
  };
  thread_local std::array<Seen, 64> seen{};
  const std::type_info* type = &typeid(*c);
  Seen& s = seen[(reinterpret_cast<std::uintptr_t>(type) >> 4) % seen.size()];
  if (s.type == type) return s.is_t ? dynamic_cast<T*>(c) : nullptr;
  T* t = dynamic_cast<T*>(c);
  s = {type, t != nullptr};
  return t;
}

}  // namespace detail

class Object : public Entity {
 public:
  Object(World& world, std::string name);
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  ~Object() override;

  World& world() const { return *world_; }
  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void set_tag(std::string tag);
  bool compare_tag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void set_layer(int layer);
  bool destroyed() const { return destroyed_; }

  // Activation: own flag, and active in the hierarchy when every ancestor is too.
  bool active_self() const { return active_self_; }
  bool active_in_hierarchy() const { return active_in_hierarchy_; }
  void set_active(bool active);

  // Hierarchy.
  Object* parent() const { return parent_; }
  void set_parent(Object* parent, bool keep_world_pose = true);
  const std::vector<Object*>& children() const { return children_; }
  Object* child(size_t index) const { return index < children_.size() ? children_[index] : nullptr; }
  size_t child_count() const { return children_.size(); }
  // Child by name, or a path of names "a/b/c" below this object (inactive ones too).
  Object* find(std::string_view path) const;
  size_t sibling_index() const;
  void set_sibling_index(size_t index);
  Object* root();
  const Object* root() const {
    const Object* o = this;
    while (o->parent_) o = o->parent_;
    return o;
  }
  // "Parent/Child" names from the scene root down to this object.
  std::string path() const;

  // Transform. Local values are relative to the parent; world values are derived.
  Vec3 local_position() const { return local_position_; }
  Quat local_rotation() const { return local_rotation_; }
  Vec3 local_scale() const { return local_scale_; }
  // Setting a value the object already holds, bit for bit, is no move: a camera or a
  // turret that keeps to its place leaves everything that waits on moves alone.
  void set_local_position(Vec3 p) {
    if (same_bits(local_position_, p)) return;
    local_position_ = p;
    moved();
  }
  void set_local_rotation(Quat q) {
    const Quat n = q.normalized();
    if (same_bits(local_rotation_, n)) return;
    local_rotation_ = n;
    moved();
  }
  void set_local_scale(Vec3 s) {
    if (same_bits(local_scale_, s)) return;
    local_scale_ = s;
    moved();
  }
  Vec3 local_euler() const { return local_rotation_.to_euler(); }
  void set_local_euler(Vec3 deg) { set_local_rotation(Quat::euler(deg)); }
  // World values are kept from the last read until this object or an ancestor moves
  // or changes parent; a read after a move works them out again down from the root.
  Vec3 position() const { return pose().position; }
  Quat rotation() const { return pose().rotation; }
  Vec3 lossy_scale() const { return pose().scale; }
  void set_position(Vec3 p);
  void set_rotation(Quat q);
  Vec3 euler() const { return rotation().to_euler(); }
  void set_euler(Vec3 deg) { set_rotation(Quat::euler(deg)); }
  Vec3 forward() const { return rotation() * Vec3::forward(); }
  Vec3 right() const { return rotation() * Vec3::right(); }
  Vec3 up() const { return rotation() * Vec3::up(); }
  Vec3 transform_point(Vec3 local) const;
  Vec3 inverse_transform_point(Vec3 world) const;
  Vec3 transform_direction(Vec3 local) const { return rotation() * local; }
  Vec3 inverse_transform_direction(Vec3 world) const { return rotation().conjugate() * world; }
  void translate(Vec3 delta_world) { set_position(position() + delta_world); }
  void rotate(Vec3 euler_deg_local) { set_local_rotation(local_rotation_ * Quat::euler(euler_deg_local)); }
  void look_at(Vec3 target, Vec3 up = Vec3::up()) {
    set_rotation(Quat::look_rotation(target - position(), up));
  }
  // Bumped whenever this object's or an ancestor's transform was set by hand (or its
  // parent changed) since the last read: equal versions mean an unchanged world pose.
  unsigned transform_version() const { return pose().version; }
  // Whether the world pose is still the one of which transform_version() gave `version`,
  // told without working it out: no longer once this object or an ancestor was set by hand.
  bool pose_still_since(unsigned version) const { return !pose_stale_ && pose_.version == version; }
  // Bumped whenever this object's own local values or its parent were set; moves of its
  // ancestors leave it as it is. Its place below an ancestor changes only with these.
  unsigned local_version() const { return local_version_; }
  // Bumped whenever this object or anything below it was set by hand, so that a still
  // part of the scene can be passed over without looking at each of its objects.
  unsigned subtree_moves() const { return subtree_moves_; }
  // Bumped whenever what this object or anything below it holds changed: an object made,
  // destroyed, retagged or moved to another parent or place below it, a component added
  // or destroyed. A walk over this part of the scene stands while the count does.
  unsigned subtree_structure() const { return subtree_structure_; }

  // Components, in the order they were added.
  template <class T, class... Args>
  T& add(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    attach(std::move(c));
    return ref;
  }
  template <class T>
  T* get() const {
    for (const auto& c : components_)
      if (!c->destroyed_)
        if (auto* t = detail::component_as<T>(c.get())) return t;
    return nullptr;
  }
  // Every T on this object itself, in the order they were added, appended to `out`.
  template <class T>
  void get_all(std::vector<T*>& out) const {
    for (const auto& c : components_)
      if (!c->destroyed_)
        if (auto* t = detail::component_as<T>(c.get())) out.push_back(t);
  }
  template <class T>
  T* get_in_children(bool include_inactive = false) const;
  template <class T>
  void get_all_in_children(std::vector<T*>& out, bool include_inactive = false) const;
  template <class T>
  T* get_in_parent() const {
    for (const Object* o = this; o; o = o->parent_)
      if (auto* t = o->get<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class World;
  friend class Component;
  struct WorldTransform {
    unsigned version = 0;
    Vec3 position{};
    Quat rotation{};
    Vec3 scale = Vec3::one();
  };

  void attach(std::unique_ptr<Component> c);
  // What this object holds changed: so did what each of its ancestors holds.
  void held_changed() {
    for (Object* at = this; at; at = at->parent_) ++at->subtree_structure_;
  }
  // Every write of a local value or of the parent ends here.
  void moved();
  // This object and everything below it work out their world values again at their next
  // read. An object already marked has all of its descendants marked, so the walk stops.
  void mark_stale() {
    if (pose_stale_) return;
    pose_stale_ = true;
    for (Object* c : children_) c->mark_stale();
  }
  const WorldTransform& pose() const {
    if (pose_stale_) refresh_pose();
    return pose_;
  }
  void refresh_pose() const;
  void refresh_hierarchy_activity();

  World* world_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  // World values as of the last read, valid while not stale; next to the layer, as the
  // physics reads both of every collider's object at every sync.
  mutable bool pose_stale_ = true;
  mutable WorldTransform pose_;
  unsigned local_version_ = 0;
  unsigned subtree_moves_ = 0;
  unsigned subtree_structure_ = 0;
  bool active_self_ = true;
  bool active_in_hierarchy_ = false;  // set when it joins the scene
  bool destroyed_ = false;
  bool keep_alive_ = false;
  bool in_scene_ = false;  // set-up moments only run once an object is part of the scene
  size_t owned_at_ = 0;    // where the world holds it among all its objects
  Object* parent_ = nullptr;
  std::vector<Object*> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Vec3 local_position_{};
  Quat local_rotation_{};
  Vec3 local_scale_ = Vec3::one();
};

template <class T>
T* Object::get_in_children(bool include_inactive) const {
  if (!include_inactive && !active_in_hierarchy_) return nullptr;
  if (auto* t = get<T>()) return t;
  for (Object* c : children_)
    if (auto* t = c->get_in_children<T>(include_inactive)) return t;
  return nullptr;
}

template <class T>
void Object::get_all_in_children(std::vector<T*>& out, bool include_inactive) const {
  if (!include_inactive && !active_in_hierarchy_) return;
  for (const auto& c : components_)
    if (!c->destroyed_)
      if (auto* t = detail::component_as<T>(c.get())) out.push_back(t);
  for (Object* c : children_) c->get_all_in_children<T>(out, include_inactive);
}

}  // namespace engine
