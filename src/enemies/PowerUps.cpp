/*
 * Keeps a pick-up facing the tank and, when the player enters it, sorts the collection by tag.
 * Smoke box, repair kit and airstrike are separate checks in that order, and each hands its object
 * to PowerGenerator when there is one. A single delayed call then clears the captions.
 */
#include "enemies/PowerUps.h"

#include "enemies/SupplyItems.h"
#include "mission/MissionLists.h"
#include "mission/PowerGenerator.h"
#include "platform/object_list.h"
#include "platform/physics/collider.h"

namespace {
constexpr double kCaptionSeconds = 3.0;
}

void PowerUps::on_frame() {
  engine::Object* shown = power.get();
  engine::Object* tank = player.get();
  if (shown && tank) SupplyItems::FaceLevel(*shown, tank->position());
}

void PowerUps::on_trigger_enter(engine::Collider& other) {
  if (!other.object().compare_tag("Player")) return;
  engine::Object* gen_object = powerGen.get();
  PowerGenerator* generator = gen_object ? gen_object->get<PowerGenerator>() : nullptr;
  engine::Object& item = object();

  engine::Object* holder = item.parent();
  // This check does not end the pick-up: a repair kit directly under a smoke box runs this block
  // and then the powerHealth one.
  if (holder && holder->compare_tag("Parachute")) {
    if (generator) generator->addsmokeBox(*holder);
    PowerGenerator::checkPowersPrefs();
  }
  if (item.compare_tag("powerHealth")) {
    // Set before addPower, so the shared type already names this kind while the item is being
    // added.
    PowerGenerator::powercollectedtype = PowerGenerator::kRepairKit;
    if (generator) generator->addPower(item);
    engine::lists::set_active(powersCollectedTexts, PickupCaption::Repair, true);
    PowerGenerator::checkPowersPrefs();
  }
  if (item.compare_tag("powerAirStrike")) {
    PowerGenerator::powercollectedtype = PowerGenerator::kAirstrike;
    if (generator) generator->addPower(item);
    engine::lists::set_active(powersCollectedTexts, PickupCaption::Airstrike, true);
    PowerGenerator::checkPowersPrefs();
  }
  invoke("deactivePowertexts", kCaptionSeconds, [this] { deactivePowertexts(); });
}

void PowerUps::deactivePowertexts() { engine::lists::set_all_active(powersCollectedTexts, false); }
