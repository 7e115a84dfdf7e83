/*
 * Places the camera rig on the tank and switches between the outside view and the gun sight. The
 * first frame with a tank finds the hull and applies the kept view; later frames set the clip
 * distance, add input to the yaw and pitch, then react to the aim being pressed, held or released.
 * ResetCamera is the common path to a known pose and reads cameraMode, so the mode must be set
 * before it is called. The picked view is static and outlives the rig, while cameraMode belongs to
 * this rig.
 */
#include "tank/HVY_MainCamera.h"

#include <algorithm>

#include "audio/SoundMenager.h"
#include "mission/GameManager.h"
#include "mission/LevelsFunctions.h"
#include "mission/MissionLists.h"
#include "platform/math.h"
#include "platform/physics/rigid_body.h"
#include "platform/world.h"
#include "tank/HVY_Settings.h"
#include "tank/HVY_TankGunController.h"
#include "tank/HVY_TouchInput.h"
#include "tank/HVY_UIDragController.h"
#include "tank/HVY_UIMobileButtons.h"

engine::Static<int> HVY_MainCamera::camerano{0};

namespace {

constexpr engine::Vec3 kBehindPivot{-0.1f, 0.42f, -9.76f};
constexpr engine::Vec3 kAtGunSight{0.06f, 0.42f, 15.01f};
constexpr float kOrbitFieldOfView = 60;
constexpr float kGunSightFieldOfView = 10;

// The tank's hull body: the object carrying its rigid body, or the tank itself when it
// has no physics (a still showcase tank).
engine::Object* HullBody(engine::Object& tank) {
  if (auto* body = tank.get_in_children<engine::RigidBody>(true)) return &body->object();
  return &tank;
}

}  // namespace

void HVY_MainCamera::on_awake() {
  cam = engine::Ref<engine::Camera>(object().get_in_children<engine::Camera>(true));
}

float HVY_MainCamera::FarClipForMission() const {
  const GameManager* mission = GameManager::Instance();
  // Without a mission the number counts as 0 and takes the default of 400, as mission 2 or 5 does.
  switch (mission ? mission->templvl : 0) {
    case 7:
    case 8:
    case 9:
      return 600;
    case 1:
    case 3:
    case 4:
    case 6:
      return 800;
    default:
      return 400;
  }
}

void HVY_MainCamera::ChangeCamera() {
  if (camerano == 1) {
    camerano = 0;
    cameraMode = CameraMode::ORBIT;
    SoundMenager::Play(&SoundMenager::zoom);
  } else if (camerano == 0) {
    camerano = 1;
    cameraMode = CameraMode::FPS;
    SoundMenager::Play(&SoundMenager::zoom);
  }
  // Comes after the mode change, because the reset picks the camera position from it.
  ResetCamera();

  const GameManager* mission = GameManager::Instance();
  // The toggle has already happened, so 1 means the gun sight was just entered; leaving it does
  // not open the step.
  if (mission && mission->templvl == 2 && onceForZoom && camerano == 1) {
    LevelsFunctions::OpenGuidedStep(GuidedStep::Zoom);
    onceForZoom = false;
  }
}

// Leaves camerano alone, so the next press of the camera button still toggles from the view picked
// there.
void HVY_MainCamera::ChangeCamera(int mode) {
  cameraMode = mode == 1 ? CameraMode::FPS : CameraMode::ORBIT;
  ResetCamera();
}

void HVY_MainCamera::ResetCamera() {
  engine::Object* tank_object = tank.get();
  if (!tank_object) return;
  // Behind the turret; a tank without one is looked at along its hull.
  const HVY_TankGunController* gun = tank_object->get<HVY_TankGunController>();
  const engine::Object* turret = gun ? gun->mainGun.get() : nullptr;
  // Takes the turret's yaw as the new starting point, so the next swing begins where the gun
  // points. The pitch in orbitY is kept.
  orbitX = (turret ? turret : tank_object)->euler().y;

  if (engine::Object* mount = pivot.get()) {
    object().set_parent(mount, false);
    object().set_local_position({});
  }
  object().set_rotation(tank_object->rotation());

  const bool gun_sight = cameraMode == CameraMode::FPS;
  if (engine::Object* holder = cameramain.get())
    holder->set_local_position(gun_sight ? kAtGunSight : kBehindPivot);
  // Only the narrow angle is set here; the orbit branch of on_frame puts the wide one back.
  if (gun_sight)
    if (engine::Camera* view = cam.get()) view->field_of_view = kGunSightFieldOfView;
}

void HVY_MainCamera::on_frame() {
  engine::Object* tank_object = tank.get();
  // An empty body_ also marks the setup as not done, so the block runs again if the hull body goes
  // away.
  if (!tank_object || !body_.get()) {
    if (!tank_object) return;
    // HullBody falls back to the tank itself, so body_ is filled and the next frame gets past this
    // block.
    body_ = engine::Ref<engine::Object>(HullBody(*tank_object));
    gunCam = engine::Ref<HVY_GunCamera>(tank_object->get_in_children<HVY_GunCamera>(true));
    // The view kept from the last mission; the button toggles from here, so the first
    // press after a reload changes the view rather than confirming it.
    cameraMode = camerano == 1 ? CameraMode::FPS : CameraMode::ORBIT;
    ResetCamera();
    return;
  }

  engine::Camera* view = cam.get();
  if (view) view->far_clip = FarClipForMission();

  const HVY_Settings& settings = HVY_Settings::Instance();
  const float dt = static_cast<float>(world().delta_time());
  if (settings.controllerType == HVY_Settings::ControllerType::Mobile) {
    const MobileInput values = HVY_UIMobileButtons::Values();
    // Full deflection at speed 10 turns 100 degrees per second, or 2 degrees in a frame of 0.02 s.
    orbitX += dt * values.aimingHorizontal * orbitXSpeed * 10.f;
  } else if (settings.controllerType == HVY_Settings::ControllerType::Keyboard) {
    const engine::Input& in = world().input();
    orbitX += dt * in.axis(settings.mainGunXInput) * orbitXSpeed * 10.f;
    // The minus sign makes a positive axis lower the pitch value.
    orbitY += dt * in.axis(settings.mainGunYInput) * orbitYSpeed * -10.f;
    if (in.key_down(settings.changeCameraKB)) ChangeCamera();
  }

  const bool held = HVY_UIDragController::aimpressed.get();
  // Only on the frame the aim goes down: the yaw restarts from the turret, dropping what was added
  // while the aim was up.
  if (held && !aim_was_held_) ResetCamera();

  if (cameraMode == CameraMode::ORBIT) {
    if (held) {
      // Input is added without a limit above, so the pitch is bounded here before use: 95 becomes
      // 80.
      orbitY = std::min(std::max(orbitY, minOrbitY), maxOrbitY);
      object().set_rotation(engine::Quat::euler(orbitY, orbitX, 0.f));
    } else if (aim_was_held_) {
      ResetCamera();
    }
    if (view) view->field_of_view = kOrbitFieldOfView;
  }
  // Must stay last: the press and release checks above compare with the previous frame's value.
  aim_was_held_ = held;
}
