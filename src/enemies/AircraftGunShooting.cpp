/*
 * Entering the trigger raises an alert and starts the firing sequence, leaving ends both, and late
 * frames turn the aircraft while the alert is up.
 */
#include "enemies/AircraftGunShooting.h"

#include "enemies/FiringCycle.h"
#include "platform/physics/collider.h"
#include "platform/world.h"

// One flag serves all aircraft guns, so one gun's trigger sets or clears it for the others too.
engine::Static<bool> AircraftGunShooting::enemyTeritory{false};

namespace {
constexpr double kFirstShotSeconds = 3.0;
}  // namespace

void AircraftGunShooting::on_awake() {
  enemyTeritory = false;
  Ptank = engine::Ref<engine::Object>(world().find_with_tag("Ptank"));
  E_fireSound = engine::Ref<engine::AudioSource>(object().get<engine::AudioSource>());
}

void AircraftGunShooting::on_late_frame() {
  if (enemyTeritory) firing::Face(object(), Ptank);
}

void AircraftGunShooting::on_trigger_enter(engine::Collider& other) {
  if (!other.object().compare_tag("Ptank")) return;
  enemyTeritory = true;
  // Facing now follows the object that entered, not the one found at set-up.
  Ptank = engine::Ref<engine::Object>(other.object());
  start_sequence(eS());
}

void AircraftGunShooting::on_trigger_exit(engine::Collider& other) {
  if (!other.object().compare_tag("Ptank")) return;
  enemyTeritory = false;
  // Ends the cycle, so coming back starts over with the 3 s wait.
  stop_all_sequences();
}

engine::Sequence AircraftGunShooting::eS() {
  return firing::Cycle(*this, kFirstShotSeconds, [](AircraftGunShooting& gun) {
    if (engine::AudioSource* sound = gun.E_fireSound.get()) sound->play();
  });
}
