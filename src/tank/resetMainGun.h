#pragma once
// The turret reset: its button swings the turret back toward `target` (ahead of the
// hull) at a limited rate, and it keeps facing there until the aim is taken again.
#include "platform/component.h"
#include "platform/entity.h"
#include "platform/object.h"
#include "platform/statics.h"

class resetMainGun : public engine::Behaviour<resetMainGun> {
 public:
  static engine::Static<engine::Ref<resetMainGun>> instance;
  static resetMainGun* Instance() { return instance.get().get(); }

  engine::Ref<engine::Object> target;  // the point the turret faces after a reset
  bool resetturret = false;
  engine::Ref<engine::Object> Gunrotation;  // the reset button, shown while aiming

  void resetGunPos();

  void on_awake() override;
  void on_start() override;
  void on_frame() override;
};

// Freezes the turret-turn command for the rest of the mission once the shuttle closes.
class rotateMainGun : public engine::Behaviour<rotateMainGun> {
 public:
  static engine::Static<bool> shuttleclose;

  void shuttlemove() { shuttleclose = true; }
  void on_start() override { shuttleclose = false; }
};
