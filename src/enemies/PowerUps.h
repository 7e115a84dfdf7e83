#pragma once
// A supply item (repair kit or airstrike) on the battlefield. Its visible part turns to the
// player's tank; driving into its trigger volume collects it: the stock rises and is
// stored at once, a caption shows for 3 s and the item (and its smoke box) go back to
// their pools.
#include <vector>

#include "platform/component.h"
#include "platform/entity.h"
#include "platform/object.h"

class PowerUps : public engine::Behaviour<PowerUps> {
 public:
  using ObjectRef = engine::Ref<engine::Object>;

  ObjectRef player;                             // the player's tank
  ObjectRef powerGen;                           // carries the mission's PowerGenerator
  ObjectRef power;                              // the visible part
  std::vector<ObjectRef> powersCollectedTexts;  // PickupCaption

  void on_frame() override;
  void on_trigger_enter(engine::Collider& other) override;
  // Hides every pick-up caption.
  void deactivePowertexts();
};
