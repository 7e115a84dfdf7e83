#pragma once
// The fail camera: it turns to the wreck once, as it comes on.
#include "platform/component.h"
#include "platform/entity.h"
#include "platform/math.h"
#include "platform/object.h"

class cameraFailRotation : public engine::Behaviour<cameraFailRotation> {
 public:
  engine::Ref<engine::Object> target;
  engine::Vec3 point{};  // where the target stood when the camera came on
  float speedMod = 8;    // kept for the scene; the camera does not orbit

  void on_start() override;
};
