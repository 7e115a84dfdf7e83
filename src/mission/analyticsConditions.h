#pragma once
// The guided missions' zones: the tank rolling into a marked zone (or, in mission 3,
// picking up a repair kit) calls in the next enemy and its captions.
#include <vector>

#include "platform/component.h"
#include "platform/entity.h"
#include "platform/object.h"

class analyticsConditions : public engine::Behaviour<analyticsConditions> {
 public:
  using ObjectRef = engine::Ref<engine::Object>;
  using ObjectList = std::vector<ObjectRef>;

  ObjectRef EnemyL2B;
  ObjectRef EnemyL3;
  ObjectRef EnemyL4;
  ObjectList infoL2;
  ObjectList infoL2B;
  ObjectList infoL3;
  ObjectList infoL4;
  ObjectRef EnemyL2;  // kept for the scene; no zone calls it in

  void on_trigger_enter(engine::Collider& other) override;
};
