#pragma once
// The mission's stocks of repairs and airstrikes, carried from mission to mission, and
// (later) the generator of supply drops. The stored profile values are authoritative:
// every mission start loads them again.
#include "platform/component.h"
#include "platform/statics.h"

class PowerGenerator : public engine::Behaviour<PowerGenerator> {
 public:
  static engine::Static<int> airStrikes;
  static engine::Static<int> healths;

  // Loads both stocks from the profile and shows them on the mission HUD: green while
  // there is something in stock, white when empty.
  static void checkPowersPrefs();
};
