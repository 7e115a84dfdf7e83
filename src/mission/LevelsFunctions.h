#pragma once
// Holds the guided steps of mission 2 for the tutorial, and pops the health bar.
#include <cstddef>
#include <vector>

#include "platform/component.h"
#include "platform/entity.h"
#include "platform/object.h"
#include "platform/statics.h"

class LevelsFunctions : public engine::Behaviour<LevelsFunctions> {
 public:
  static engine::Static<engine::Ref<LevelsFunctions>> instance;
  static LevelsFunctions* Instance() { return instance.get().get(); }

  std::vector<engine::Ref<engine::Object>> levelFunc;  // GuidedStep: mission 2's guided steps

  // Opens the guided step at `position` of levelFunc: its object comes on and the step's
  // LevelStarterArg is set off. The gun, the aim, the camera, the turret reset and the
  // enemies' health open them; a position the list lacks is skipped.
  static void OpenGuidedStep(size_t position);

  void on_awake() override;
  // Replays the health bar's pop; a scene event may call it.
  void popup();
};
