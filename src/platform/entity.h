#pragma once
// Scene objects and components share a life token, so that a reference held anywhere
// reads as none from the moment its target is destroyed.
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine {

class Entity;

struct Life {
  Entity* target = nullptr;  // cleared when the entity is destroyed
};

class Entity {
 public:
  Entity() : life_(std::make_shared<Life>(Life{this})) {}
  // A copy is a new entity with a life of its own.
  Entity(const Entity&) : life_(std::make_shared<Life>(Life{this})) {}
  Entity& operator=(const Entity&) { return *this; }
  virtual ~Entity() { life_->target = nullptr; }

  bool alive() const { return life_->target != nullptr; }
  const std::shared_ptr<Life>& life() const { return life_; }

 protected:
  void end_life() { life_->target = nullptr; }

 private:
  std::shared_ptr<Life> life_;
};

namespace detail {
class RefBase;

// While a template is copied, references into the template are collected here and
// pointed at the matching parts of the copy once every part exists.
struct CloneContext {
  std::unordered_map<const Life*, std::shared_ptr<Life>> map;
  std::vector<RefBase*> pending;
  static CloneContext*& current() {
    static CloneContext* ctx = nullptr;
    return ctx;
  }
};

class RefBase {
 public:
  RefBase() = default;
  explicit RefBase(std::shared_ptr<Life> life) : life_(std::move(life)) {}
  RefBase(const RefBase& o) : life_(o.life_) { note_clone(); }
  RefBase(RefBase&&) noexcept = default;
  RefBase& operator=(const RefBase& o) {
    life_ = o.life_;
    note_clone();
    return *this;
  }
  RefBase& operator=(RefBase&&) noexcept = default;
  ~RefBase() = default;

  Entity* target() const { return life_ ? life_->target : nullptr; }
  void remap(const std::unordered_map<const Life*, std::shared_ptr<Life>>& map) {
    if (!life_) return;
    auto it = map.find(life_.get());
    if (it != map.end()) life_ = it->second;
  }

 protected:
  std::shared_ptr<Life> life_;

 private:
  void note_clone() {
    if (auto* ctx = CloneContext::current(); ctx && life_) ctx->pending.push_back(this);
  }
};
}  // namespace detail

// Weak reference to a scene object or component: reads as none once its target is
// destroyed. Copies made while a template is instantiated point into the copy.
template <class T>
class Ref : public detail::RefBase {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : RefBase(p ? static_cast<const Entity*>(p)->life() : nullptr) {}
  Ref(T& p) : RefBase(static_cast<const Entity&>(p).life()) {}
  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& o) : Ref(o.get()) {}

  T* get() const { return static_cast<T*>(target()); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return target() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }
};

}  // namespace engine
