/*
 * Waits out the descent, then freezes the box and swaps its parachute for the landing smoke.
 */
#include "enemies/parachute.h"

#include "enemies/SupplyItems.h"
#include "mission/MissionLists.h"
#include "platform/object_list.h"
#include "platform/physics/rigid_body.h"

namespace {
constexpr double kDescentSeconds = 9.5;
}

void parachute::off(engine::Ref<engine::Object> item) { start_sequence(turnoff(std::move(item))); }

engine::Sequence parachute::turnoff(engine::Ref<engine::Object> item) {
  co_await engine::wait(kDescentSeconds);
  if (auto* body = object().get<engine::RigidBody>()) {
    body->is_kinematic = true;
    body->velocity = {};
  }
  engine::lists::set_active(engine::Ref<engine::Object>(object().child(SmokeBoxPart::Parachute)), false);
  engine::lists::set_active(engine::Ref<engine::Object>(object().child(SmokeBoxPart::LandingSmoke)), true);
  // The item may have gone during the wait; the box lands all the same.
  if (engine::Object* o = item.get()) {
    // Activation and hiding follow each other with no wait between them, so the item is not seen
    // in between.
    o->set_active(true);
    SupplyItems::ShowMesh(*o, false);
  }
}
