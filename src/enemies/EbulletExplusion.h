#pragma once
// The shell an enemy fires. Its trigger volume meeting the player's tank plays the hit
// (flash, camera shake, explosion) and takes the selected tank's armour share off both
// health bars; meeting an obstacle it explodes and goes. At a tenth of the bar or less
// the tank burns, and an empty bar loses the mission: the enemies switch off, the aim is
// let go, the fail camera takes over and the failure panel shows. Every second failure of
// the run offers an interstitial advertisement.
#include "platform/component.h"
#include "platform/entity.h"
#include "platform/object.h"
#include "platform/sequence.h"
#include "platform/statics.h"

namespace engine {
class Collider;
}

class EbulletExplusion : public engine::Behaviour<EbulletExplusion> {
 public:
  // The shell that woke most recently.
  static engine::Static<engine::Ref<EbulletExplusion>> instance;
  engine::Ref<engine::Object> explosioneffect;  // a hidden child, shown on impact
  // Failures counted since the last advertisement step that fired; lives for the run.
  static engine::Static<int> Adfail;

  void on_awake() override;
  // Every collider that enters the shell's volume: the hit on a "Player" collider, the
  // explosion on an "OB" one, then, whatever was met, the burning and empty-bar checks.
  void on_trigger_enter(engine::Collider& other) override;

  // The hit on the player's tank: the shell stops where it struck and hides, the flash
  // and the explosion show for 0.05 s, then the shell is removed.
  engine::Sequence playerhit();
  // The hit on an obstacle: the explosion stays where it went off, the shell is removed.
  engine::Sequence objecthit();

  // The failure ending without the fail camera: the failure panel at once, the enemies
  // switched off, the fail sound, the minimap hidden, then the failure advertisement
  // step. It needs no shell of its own, so a mission timer can end a mission in which no
  // enemy has fired yet; a mission already lost is not lost again.
  static void activeFail();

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

 private:
  void CheckArmourConTank(int tank);
  void EmptyBar();
  // The destroyed tank's ending: 0.01 s, then the fail camera, the silenced tank and HUD
  // and the failure panel; 0.5 s later the enemies again and the advertisement step. It
  // runs on the mission controller, so removing the shell cannot cut it short.
  static engine::Sequence FailSequence();
  static void FailureAdvertisement();

  bool struck_player_ = false;  // the tank was hit: that hit removes the shell
};
