#pragma once
// The player camera rig. It rides on the tank's camera pivot and has two views: the
// outside (orbit) view, where holding the aim swings the rig around the tank and the
// turret follows the look point, and the gun-sight view, a narrow view from the gun
// where the aim turns the turret directly. Letting go of the aim in the orbit view
// snaps the rig back behind the tank, along the turret.
#include "platform/component.h"
#include "platform/entity.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/statics.h"

// Marks the gun-sight position among the tank's children.
class HVY_GunCamera : public engine::Behaviour<HVY_GunCamera> {};

class HVY_MainCamera : public engine::Behaviour<HVY_MainCamera> {
 public:
  enum class CameraMode { ORBIT = 0, FPS = 1 };

  engine::Ref<engine::Camera> cam;  // among the rig's children, found at wake-up
  CameraMode cameraMode = CameraMode::ORBIT;
  static engine::Static<int> camerano;  // the view picked with the camera button, kept across missions
  engine::Ref<HVY_GunCamera> gunCam;
  bool onceForZoom = true;  // mission 2's zoom step is still due
  float orbitX = 0;         // yaw, degrees
  float orbitY = 0;         // pitch, degrees
  float orbitXSpeed = 10;
  float orbitYSpeed = 10;
  float minOrbitY = -20;
  float maxOrbitY = 80;

  // Scene authoring: the tank the rig follows, the pivot on it the rig hangs from, and
  // the child that carries the camera.
  engine::Ref<engine::Object> tank;
  engine::Ref<engine::Object> pivot;
  engine::Ref<engine::Object> cameramain;

  // The camera button: toggles between the two views.
  void ChangeCamera();
  void ChangeCamera(int mode);

  void on_awake() override;
  void on_frame() override;

 private:
  void ResetCamera();
  float FarClipForMission() const;

  engine::Ref<engine::Object> body_;  // the tank's hull body, fetched on the first frame
  bool aim_was_held_ = false;
};
