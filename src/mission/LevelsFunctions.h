#pragma once
// Holds the guided steps of mission 2 for the tutorial, and pops the health bar.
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

  void on_awake() override;
  // Replays the health bar's pop; a scene event may call it.
  void popup();
};
