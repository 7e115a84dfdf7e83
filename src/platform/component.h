#pragma once
// Components: the game's logic, called by the world at fixed moments.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "platform/entity.h"
#include "platform/sequence.h"

namespace engine {

class Object;
class World;
class Collider;
struct Collision;

class Component : public Entity {
 public:
  // The moments of every frame that a component's class has code for; the world calls
  // a component only at those.
  enum Moment : uint8_t { kFrame = 1, kLateFrame = 2, kPhysicsStep = 4 };

  Component() = default;
  Component(const Component& o) : Entity(o), enabled_(o.enabled_), moments_(o.moments_) {}
  Component& operator=(const Component&) = delete;
  ~Component() override = default;

  Object& object() const { return *object_; }
  World& world() const;

  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled);
  // Enabled, not destroyed, and its object active in the hierarchy.
  bool running() const;
  bool destroyed() const { return destroyed_; }

  // Timed sequences belong to this component's object; see World for the rules.
  SequenceHandle start_sequence(Sequence sequence);
  void stop_sequence(SequenceHandle handle);
  void stop_all_sequences();

  // Delayed named call in game time; each request is independent.
  void invoke(std::string name, double delay_seconds, std::function<void()> call);
  void cancel_invoke(const std::string& name);
  void cancel_all_invokes();
  bool is_invoking(const std::string& name) const;

  virtual std::unique_ptr<Component> clone() const = 0;

  // Moments. Set-up once when first active; start once before the first frame step.
  virtual void on_awake() {}
  virtual void on_enable() {}
  virtual void on_start() {}
  virtual void on_frame() {}
  virtual void on_late_frame() {}
  virtual void on_physics_step() {}
  virtual void on_disable() {}
  virtual void on_destroy() {}
  virtual void on_trigger_enter(Collider&) {}
  virtual void on_trigger_exit(Collider&) {}
  virtual void on_collision_enter(const Collision&) {}

 protected:
  explicit Component(uint8_t moments) : moments_(moments) {}

 private:
  friend class Object;
  friend class World;
  Object* object_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool start_queued_ = false;
  bool was_running_ = false;  // enable/disable moments fire on changes of this
  bool destroyed_ = false;
  uint8_t moments_ = kFrame | kLateFrame | kPhysicsStep;
};

// Base for game components: gives them a copy for template instantiation.
template <class T>
class Behaviour : public Component {
 public:
  Behaviour() : Component(own_moments()) {}
  Behaviour(const Behaviour&) = default;
  std::unique_ptr<Component> clone() const override {
    return std::make_unique<T>(static_cast<const T&>(*this));
  }

 private:
  // A moment is T's own when T, or a class between it and Component, defines it: then
  // the member is no longer Component's.
  static constexpr uint8_t own_moments() {
    using Inherited = void (Component::*)();
    return static_cast<uint8_t>(
        (std::is_same_v<decltype(&T::on_frame), Inherited> ? 0 : kFrame) |
        (std::is_same_v<decltype(&T::on_late_frame), Inherited> ? 0 : kLateFrame) |
        (std::is_same_v<decltype(&T::on_physics_step), Inherited> ? 0 : kPhysicsStep));
  }
};

}  // namespace engine
