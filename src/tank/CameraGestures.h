#pragma once
// Camera gestures: the two-finger pinch zoom of a camera, and the showcase camera that
// circles a target and can be swung and pushed with the mouse.
#include "platform/component.h"
#include "platform/entity.h"
#include "platform/math.h"
#include "platform/object.h"

class PinchZoom : public engine::Behaviour<PinchZoom> {
 public:
  float perspectiveZoomSpeed = 0.5f;
  float orthoZoomSpeed = 0.5f;

  void on_frame() override;
};

class drag : public engine::Behaviour<drag> {
 public:
  float turnSpeed = 4;
  float zoomSpeed = 4;
  float speedMod = 3;  // degrees per second of the idle circling
  engine::Ref<engine::Object> target;
  engine::Vec2 mouseOrigin;
  bool isRotating = false;
  bool isZooming = false;
  engine::Vec2 screenSize{1280, 720};  // pointer units per viewport

  void on_start() override;
  void on_frame() override;

 private:
  void CircleTarget(float degrees);
};
