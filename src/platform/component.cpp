/*
 * Passes a component's requests on to its world and the world's scheduler, naming the component as
 * owner so that stopping and cancelling apply to its own entries. Calls made without an object do
 * nothing.
 */
#include "platform/component.h"

#include "platform/object.h"
#include "platform/world.h"

namespace engine {

World& Component::world() const { return object_->world(); }

void Component::set_enabled(bool enabled) {
  // The world is told of real changes only, and after the new value is stored.
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (object_ && !destroyed_) world().component_enabled_changed(*this);
}

// The state last recorded for the enable and disable moments, which can differ for a while from
// enabled().
bool Component::running() const { return was_running_; }

SequenceHandle Component::start_sequence(Sequence sequence) {
  // Only an object that is active in the hierarchy runs sequences.
  if (destroyed_ || !object_ || !object_->active_in_hierarchy()) return {};
  return world().scheduler().start(this, std::move(sequence));
}

void Component::stop_sequence(SequenceHandle handle) {
  if (object_) world().scheduler().stop(this, handle);
}

void Component::stop_all_sequences() {
  if (object_) world().scheduler().stop_all(this);
}

void Component::invoke(std::string name, double delay_seconds, std::function<void()> call) {
  // Unlike start_sequence, this accepts a call while the object is inactive.
  if (destroyed_ || !object_) return;
  world().scheduler().invoke(this, std::move(name), delay_seconds, std::move(call));
}

void Component::cancel_invoke(const std::string& name) {
  if (object_) world().scheduler().cancel_invoke(this, name);
}

void Component::cancel_all_invokes() {
  if (object_) world().scheduler().cancel_invokes(this);
}

bool Component::is_invoking(const std::string& name) const {
  return object_ && world().scheduler().is_invoking(this, name);
}

}  // namespace engine
