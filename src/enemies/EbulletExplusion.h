#pragma once
// The shell an enemy fires. For now: the armour lookups that take a share of the
// player's health bar at each hit, the process-wide failure counter, and the failure
// ending the mission timer uses.
#include "platform/component.h"
#include "platform/entity.h"
#include "platform/statics.h"

class EbulletExplusion : public engine::Behaviour<EbulletExplusion> {
 public:
  // The shell that woke most recently; the mission timer ends a mission through it.
  static engine::Static<engine::Ref<EbulletExplusion>> instance;
  // Failures counted since the last advertisement step that fired.
  static engine::Static<int> Adfail;

  // Armour lookups, one per tank: for the selected tank, subtract its armour share
  // from both health images, each from its own current fill.
  void CheckArmourConTank1();
  void CheckArmourConTank2();
  void CheckArmourConTank3();
  void CheckArmourConTank4();
  void CheckArmourConTank5();
  void CheckArmourConTank6();
  void CheckArmourConTank7();
  void CheckArmourConTank8();

  // The failure ending without the fail camera: the failure panel at once, the enemies
  // switched off, the fail sound, the minimap hidden, then the failure advertisement
  // step. It needs no shell of its own, so a mission timer can end a mission in which
  // no enemy has fired yet.
  static void activeFail();

  void on_awake() override;

 private:
  void CheckArmourConTank(int tank);
};
