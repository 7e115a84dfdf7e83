#pragma once
// The mission's stocks of repairs and airstrikes, carried from mission to mission, and
// the generator of supply drops. The stored profile values are authoritative: every
// mission start loads them again.
#include "platform/component.h"
#include "platform/entity.h"
#include "platform/object.h"
#include "platform/statics.h"

class PowerGenerator : public engine::Behaviour<PowerGenerator> {
 public:
  static engine::Static<int> airStrikes;
  static engine::Static<int> healths;
  // Where the next drop comes down: a destroyed enemy moves it to its body.
  static engine::Static<engine::Ref<engine::Object>> Enemy_Targets;
  engine::Ref<engine::Object> dumy;  // the drop point's own object

  // Loads both stocks from the profile and shows them on the mission HUD: green while
  // there is something in stock, white when empty.
  static void checkPowersPrefs();

  // A destroyed enemy's roll for a supply drop at Enemy_Targets. The drops themselves
  // (repair kits, airstrikes, parachute crates) are not in the game yet, so for now every
  // roll comes up empty.
  void randomlyGene();

  // When the mission starts, the drop point is the generator's own.
  void on_start() override;
};
