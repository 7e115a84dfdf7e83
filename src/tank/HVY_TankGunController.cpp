/*
 * Aims and fires the tank's gun and shows its reload. The frame step counts the load time, places
 * two aiming markers and turns input into steerInput and elevatorInput; the physics step then
 * applies those to turret and barrel. Fire launches the selected ammunition type, restarts the
 * count and tries the reload lookup of each tank, which may set a new reload time and start a fill
 * on the indicator. That fill is display only: reloading decides whether the gun may fire by
 * comparing the count with the type's reload time.
 */
#include "tank/HVY_TankGunController.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "mission/GameManager.h"
#include "mission/LevelsFunctions.h"
#include "mission/MissionLists.h"
#include "platform/animation.h"
#include "platform/input.h"
#include "platform/object.h"
#include "platform/physics/physics.h"
#include "platform/ticks.h"
#include "platform/widgets.h"
#include "platform/world.h"
#include "tank/HVY_Ammunation.h"
#include "tank/HVY_MainCamera.h"
#include "tank/HVY_Settings.h"
#include "tank/HVY_TankController.h"
#include "tank/HVY_TouchInput.h"
#include "tank/HVY_UIDragController.h"
#include "tank/HVY_UIMobileButtons.h"
#include "tank/HighlightEnemy.h"

namespace {

GameManager* Mission() { return GameManager::instance.get().get(); }

}  // namespace

void HVY_TankGunController::SetReloadFill(float fill) {
  GameManager* mission = Mission();
  // Without a mission manager there is no indicator to fill. The two images are checked
  // separately, so one works without the other.
  if (!mission) return;
  if (engine::Image* image = mission->reloader.get()) image->set_fill_amount(fill);
  if (engine::Image* image = mission->reloaderMain.get()) image->set_fill_amount(fill);
}

engine::Sequence HVY_TankGunController::RunReload(const ReloadSequence& steps) {
  // The fill rises in three jumps: with waits of 1, 2 and 1 s it shows f1 at 1 s, f2 at 3 s and
  // full at 4 s. The coroutine keeps steps as a reference across its waits, so the row passed in
  // must outlive the last one.
  co_await engine::wait(steps.w1);
  SetReloadFill(steps.f1);
  co_await engine::wait(steps.w2);
  SetReloadFill(steps.f2);
  co_await engine::wait(steps.w3);
  SetReloadFill(1.f);
}

void HVY_TankGunController::CheckAttackPowConTank(int tank_no) {
  const std::optional<int> level = TankStats::SelectedLevel(TankStat::FireSpeed, tank_no);
  // No level means this tank's lookup has nothing to apply, and the indicator, the camera shake
  // and the reload time are left untouched.
  if (!level) return;
  SetReloadFill(0.f);
  if (GameManager* mission = Mission())
    if (engine::Object* pivot = mission->pivot_CamShake.get())
      if (engine::Animation* shake = pivot->get<engine::Animation>()) shake->play("shakeCam");
  HVY_Ammunation& table = HVY_Ammunation::Instance();
  // Only the first ammunition type gets the tank's reload time; the others keep their own. Fire
  // has just zeroed the count, so the new time already governs the reload of the shot just fired.
  if (!table.ammunations.empty()) table.ammunations[0].reloadTime = TankStats::ReloadTime(tank_no, *level);
  // Not cancelled by the next shot: two fills may overlap on the indicator.
  start_sequence(StartReload(tank_no, *level));
}

namespace {

using Starter = engine::Sequence (*)(HVY_TankGunController&);

// Wraps a member function in a plain function with the member fixed at compile time, so that the
// named fills share one pointer type and fit in a constant table.
template <engine::Sequence (HVY_TankGunController::*Named)()>
engine::Sequence Start(HVY_TankGunController& gun) {
  return (gun.*Named)();
}

// The named fill of each tank and fire-speed level.
constexpr Starter kSequences[8][4] = {
    {Start<&HVY_TankGunController::timeReloadT1Def>, Start<&HVY_TankGunController::timeReloadT1_1000>,
     Start<&HVY_TankGunController::timeReloadT1_2000>, Start<&HVY_TankGunController::timeReloadT1_3000>},
    {Start<&HVY_TankGunController::timeReloadT2Def>, Start<&HVY_TankGunController::timeReloadT2_1000>,
     Start<&HVY_TankGunController::timeReloadT2_2000>, Start<&HVY_TankGunController::timeReloadT2_3000>},
    {Start<&HVY_TankGunController::timeReloadT3Def>, Start<&HVY_TankGunController::timeReloadT3_1000>,
     Start<&HVY_TankGunController::timeReloadT3_2000>, Start<&HVY_TankGunController::timeReloadT3_3000>},
    {Start<&HVY_TankGunController::timeReloadT4Def>, Start<&HVY_TankGunController::timeReloadT4_1000>,
     Start<&HVY_TankGunController::timeReloadT4_2000>, Start<&HVY_TankGunController::timeReloadT4_3000>},
    {Start<&HVY_TankGunController::timeReloadT5Def>, Start<&HVY_TankGunController::timeReloadT5_1000>,
     Start<&HVY_TankGunController::timeReloadT5_2000>, Start<&HVY_TankGunController::timeReloadT5_3000>},
    {Start<&HVY_TankGunController::timeReloadT6Def>, Start<&HVY_TankGunController::timeReloadT6_1000>,
     Start<&HVY_TankGunController::timeReloadT6_2000>, Start<&HVY_TankGunController::timeReloadT6_3000>},
    {Start<&HVY_TankGunController::timeReloadT7Def>, Start<&HVY_TankGunController::timeReloadT7_1000>,
     Start<&HVY_TankGunController::timeReloadT7_2000>, Start<&HVY_TankGunController::timeReloadT7_3000>},
    {Start<&HVY_TankGunController::timeReloadT8Def>, Start<&HVY_TankGunController::timeReloadT8_1000>,
     Start<&HVY_TankGunController::timeReloadT8_2000>, Start<&HVY_TankGunController::timeReloadT8_3000>},
};

}  // namespace

// tank_no must be 1 to 8 and level 0 to 3. Tanks count from 1 and rows from 0, so tank 3 at level
// 2 takes kSequences[2][2], which is timeReloadT3_2000.
engine::Sequence HVY_TankGunController::StartReload(int tank_no, int level) {
  return kSequences[tank_no - 1][level](*this);
}

// These fix the tank number for callers that need a function without arguments.
void HVY_TankGunController::CheckAttackPowConTank1() { CheckAttackPowConTank(1); }
void HVY_TankGunController::CheckAttackPowConTank2() { CheckAttackPowConTank(2); }
void HVY_TankGunController::CheckAttackPowConTank3() { CheckAttackPowConTank(3); }
void HVY_TankGunController::CheckAttackPowConTank4() { CheckAttackPowConTank(4); }
void HVY_TankGunController::CheckAttackPowConTank5() { CheckAttackPowConTank(5); }
void HVY_TankGunController::CheckAttackPowConTank6() { CheckAttackPowConTank(6); }
void HVY_TankGunController::CheckAttackPowConTank7() { CheckAttackPowConTank(7); }
void HVY_TankGunController::CheckAttackPowConTank8() { CheckAttackPowConTank(8); }

// Each named fill plays its row of the reload table.
#define TANK_RELOAD_SEQUENCE(name, tank, level) \
  engine::Sequence HVY_TankGunController::name() { return RunReload(TankStats::Reload(tank, level)); }
// The suffixes Def, _1000, _2000 and _3000 stand for levels 0 to 3. They must stay in step with
// the columns of kSequences, or a level would play another level's fill.
TANK_RELOAD_SEQUENCE(timeReloadT1Def, 1, 0)
TANK_RELOAD_SEQUENCE(timeReloadT1_1000, 1, 1)
TANK_RELOAD_SEQUENCE(timeReloadT1_2000, 1, 2)
TANK_RELOAD_SEQUENCE(timeReloadT1_3000, 1, 3)
TANK_RELOAD_SEQUENCE(timeReloadT2Def, 2, 0)
TANK_RELOAD_SEQUENCE(timeReloadT2_1000, 2, 1)
TANK_RELOAD_SEQUENCE(timeReloadT2_2000, 2, 2)
TANK_RELOAD_SEQUENCE(timeReloadT2_3000, 2, 3)
TANK_RELOAD_SEQUENCE(timeReloadT3Def, 3, 0)
TANK_RELOAD_SEQUENCE(timeReloadT3_1000, 3, 1)
TANK_RELOAD_SEQUENCE(timeReloadT3_2000, 3, 2)
TANK_RELOAD_SEQUENCE(timeReloadT3_3000, 3, 3)
TANK_RELOAD_SEQUENCE(timeReloadT4Def, 4, 0)
TANK_RELOAD_SEQUENCE(timeReloadT4_1000, 4, 1)
TANK_RELOAD_SEQUENCE(timeReloadT4_2000, 4, 2)
TANK_RELOAD_SEQUENCE(timeReloadT4_3000, 4, 3)
TANK_RELOAD_SEQUENCE(timeReloadT5Def, 5, 0)
TANK_RELOAD_SEQUENCE(timeReloadT5_1000, 5, 1)
TANK_RELOAD_SEQUENCE(timeReloadT5_2000, 5, 2)
TANK_RELOAD_SEQUENCE(timeReloadT5_3000, 5, 3)
TANK_RELOAD_SEQUENCE(timeReloadT6Def, 6, 0)
TANK_RELOAD_SEQUENCE(timeReloadT6_1000, 6, 1)
TANK_RELOAD_SEQUENCE(timeReloadT6_2000, 6, 2)
TANK_RELOAD_SEQUENCE(timeReloadT6_3000, 6, 3)
TANK_RELOAD_SEQUENCE(timeReloadT7Def, 7, 0)
TANK_RELOAD_SEQUENCE(timeReloadT7_1000, 7, 1)
TANK_RELOAD_SEQUENCE(timeReloadT7_2000, 7, 2)
TANK_RELOAD_SEQUENCE(timeReloadT7_3000, 7, 3)
TANK_RELOAD_SEQUENCE(timeReloadT8Def, 8, 0)
TANK_RELOAD_SEQUENCE(timeReloadT8_1000, 8, 1)
TANK_RELOAD_SEQUENCE(timeReloadT8_2000, 8, 2)
TANK_RELOAD_SEQUENCE(timeReloadT8_3000, 8, 3)
#undef TANK_RELOAD_SEQUENCE

// --- Set-up, aim and fire ---------------------------------------------------------------

namespace {

// Turns the whole-nanosecond count back into the seconds published in loadingTime.
constexpr double kNsPerSecond = 1e9;
// Frame times do not come in whole nanoseconds (1/60 s is not), so counts are a few
// nanoseconds off the exact sum; a microsecond of slack keeps "3 s after" at 3 s.
constexpr int64_t kSlackNs = 1000;

// The fire key may name a pointer button ("Mouse0" is the first) or a key. A press that a
// button of the HUD took is that button's, not the gun's.
bool WentDown(const engine::Input& input, const std::string& name) {
  // Matches exactly "Mouse0" to "Mouse2"; other names, such as "Mouse3", are looked up as keys.
  // The length is tested first, so reading the sixth character stays in bounds.
  if (name.size() == 6 && name.rfind("Mouse", 0) == 0 && name[5] >= '0' && name[5] <= '2') {
    const int button = name[5] - '0';
    // Just the first button is checked against the widgets, so the other two reach the gun even
    // over the HUD.
    return input.button_down(button) && !(button == 0 && input.pointer_down_on_widget());
  }
  return input.key_down(name);
}

// Yaw or pitch read in [0, 360) as a signed angle the way the gun uses it.
float Signed(float degrees) { return (degrees > 0.f && degrees < 180.f) ? degrees : degrees - 360.f; }

// Supplies the numbers for the getters below when the selected index lies outside the table.
const Ammunation kBuiltIn{};

}  // namespace

// The pointer leads into the shared table's own storage, so use it at once and do not keep it
// across changes to the table. With three types, indices 0 to 2 are valid and others give null.
// The negative test must come before the cast to an unsigned size.
const Ammunation* HVY_TankGunController::Selected() const {
  const HVY_Ammunation& table = HVY_Ammunation::Instance();
  if (selectedAmmunation < 0 || static_cast<size_t>(selectedAmmunation) >= table.ammunations.size())
    return nullptr;
  return &table.ammunations[static_cast<size_t>(selectedAmmunation)];
}

engine::Object* HVY_TankGunController::projectile() const {
  const Ammunation* a = Selected();
  return a ? a->projectile.get() : nullptr;
}
std::string HVY_TankGunController::ammunationName() const {
  const Ammunation* a = Selected();
  return a ? a->name : "";
}
// The three numeric getters fall back to the built-in type, while the object and sound getters
// return null. Both branches are const objects of the same type, so choosing between them copies
// nothing.
int HVY_TankGunController::bulletVelocity() const { return (Selected() ? *Selected() : kBuiltIn).velocity; }
int HVY_TankGunController::recoilForce() const { return (Selected() ? *Selected() : kBuiltIn).recoilForce; }
float HVY_TankGunController::reloadTime() const { return (Selected() ? *Selected() : kBuiltIn).reloadTime; }
std::shared_ptr<const engine::AudioClip> HVY_TankGunController::fireSoundClip() const {
  const Ammunation* a = Selected();
  return a ? a->fireSoundClip : nullptr;
}
engine::Object* HVY_TankGunController::groundSmoke() const {
  const Ammunation* a = Selected();
  return a ? a->groundSmoke.get() : nullptr;
}
engine::Object* HVY_TankGunController::fireSmoke() const {
  const Ammunation* a = Selected();
  return a ? a->fireSmoke.get() : nullptr;
}

bool HVY_TankGunController::reloading() const {
  // The published seconds may have been written from outside since the last count.
  const int64_t ns = loadingTime == loaded_seen_ ? loaded_ns_ : engine::to_ticks(loadingTime);
  // With a reload time of 3 s, a count of 2,999,999,990 ns passes as loaded thanks to the slack,
  // while 2.9 s is still reloading.
  return ns + kSlackNs < engine::to_ticks(reloadTime());
}

// The two markers exist from here on, and on_frame moves them to their places.
void HVY_TankGunController::on_awake() {
  locatedTarget = engine::Ref<engine::Object>(world().create("Located Target"));
  directedTarget = engine::Ref<engine::Object>(world().create("Directed Target"));
  FindParts();
}

void HVY_TankGunController::on_start() {
  // Objects wake in hierarchy order, so the camera rig (and a turret authored after the
  // tank) may not have been there yet at wake-up; every object of the load is by now.
  FindParts();
}

// Runs at wake-up and again at start. Each reference is looked up only while it is empty, so the
// second pass fills gaps and keeps what was found or assigned earlier.
void HVY_TankGunController::FindParts() {
  engine::Object& self = object();
  if (!tankRigid) tankRigid = engine::Ref<engine::RigidBody>(self.get<engine::RigidBody>());
  if (!mainGunRigid)
    if (engine::Object* turret = mainGun.get())
      if (engine::RigidBody* body = turret->get<engine::RigidBody>()) {
        mainGunRigid = engine::Ref<engine::RigidBody>(*body);
        // Caps the spin that the torque added in each physics step can build up.
        body->max_angular_velocity = maximumAngularVelocity;
        body->interpolate = true;
      }
  if (!tank) tank = engine::Ref<HVY_TankController>(self.get<HVY_TankController>());
  if (!tankCamera) tankCamera = engine::Ref<HVY_MainCamera>(world().find<HVY_MainCamera>());
}

// The gun needs the drive controller on the same object, and both that controller's flag and its
// own must allow control.
bool HVY_TankGunController::Controlled() const {
  const HVY_TankController* drive = tank.get();
  return drive && drive->canControl && canControl;
}

void HVY_TankGunController::on_frame() {
  // Returning here also stops the load count, so a reload does not progress while control is off.
  // The same holds below when there is no camera rig.
  if (!Controlled()) return;
  HVY_MainCamera* rig = tankCamera.get();
  if (!rig) {
    world().log().write("HVY Tank Camera not found! Camera needed for aiming...");
    return;
  }
  const double dt = world().delta_time();
  // A difference means outside code wrote loadingTime, and its value is adopted before this frame
  // is added. Writing 10 makes the count 10 s plus the frame. Publishing the float and its copy
  // together then marks the pair as in step again.
  if (loadingTime != loaded_seen_) loaded_ns_ = engine::to_ticks(loadingTime);
  loaded_ns_ += engine::to_ticks(dt);
  loadingTime = loaded_seen_ = static_cast<float>(static_cast<double>(loaded_ns_) / kNsPerSecond);

  // The rig's camera is what the player looks through; the rig itself stands in without one.
  const engine::Object& view = rig->cam ? rig->cam->object() : rig->object();
  // The first marker sits 100 units ahead of the view and is what ReadAim steers towards, so it
  // must be moved before that call. The second shows where the barrel points at the moment.
  if (engine::Object* located = locatedTarget.get())
    located->set_position(view.position() + view.forward() * 100.f);
  if (engine::Object* directed = directedTarget.get())
    if (const engine::Object* muzzle = barrelOut.get())
      directed->set_position(muzzle->position() + muzzle->forward() * 100.f);

  // The first-person view steers the gun straight from input; other views make it follow the
  // camera.
  aimType = rig->cameraMode == HVY_MainCamera::CameraMode::FPS ? AimType::Direct : AimType::Orbit;
  ReadAim(static_cast<float>(dt));
}

// Stores the aim for on_physics_step instead of moving the gun. With the Custom type it returns
// before the fire keys as well, leaving aim and firing to outside code.
void HVY_TankGunController::ReadAim(float frame_seconds) {
  const HVY_Settings& settings = HVY_Settings::Instance();
  if (settings.controllerType == HVY_Settings::ControllerType::Custom) return;
  const bool keyboard = settings.controllerType == HVY_Settings::ControllerType::Keyboard;

  const engine::Object* turret = mainGun.get();
  const engine::Object* pitch = barrel.get();
  const engine::Object* located = locatedTarget.get();
  if (aimType == AimType::Direct) {
    float horizontal = 0, vertical = 0;
    if (keyboard) {
      horizontal = world().input().axis(settings.mainGunXInput);
      vertical = world().input().axis(settings.mainGunYInput);
    } else {
      const MobileInput touch = HVY_UIMobileButtons::Values();
      horizontal = touch.aimingHorizontal;
      vertical = touch.aimingVertical;
    }
    // At 60 frames per second the keyboard type closes about a sixth of the gap per frame, while
    // touch reaches the cap of 1 and follows at once. Without the cap, long frames would
    // overshoot.
    const float t = std::min(1.f, (keyboard ? 10.f : 100.f) * frame_seconds);
    steerInput = std::lerp(steerInput, horizontal * horizontalSensitivity, t);
    // The sign is flipped because a positive pitch angle points the barrel down.
    elevatorInput = std::lerp(elevatorInput, -vertical * verticalSensitivity, t);
  } else if (turret && pitch && located) {
    // The target is taken into the turret's and the barrel's own space, and its sideways or
    // vertical share of the distance becomes the command. A target level with the turret gives 0
    // straight ahead and 0.5 at 30 degrees to the side, so the turning eases off as the gun lines
    // up.
    const engine::Vec3 p = turret->inverse_transform_point(located->position());
    const engine::Vec3 q = pitch->inverse_transform_point(located->position());
    // The length tests avoid dividing by zero when the marker sits exactly on the part; the last
    // command then stays.
    if (p.length() > 0.f) steerInput = p.x / p.length();
    if (q.length() > 0.f) elevatorInput = -q.y / q.length();
  }

  if (keyboard) {
    // Firing comes before the type change, so pressing both in one frame fires the type selected
    // until then.
    if (WentDown(world().input(), settings.fireKB)) Fire();
    if (WentDown(world().input(), settings.changeAmmunation)) ChangeAmmunation();
  }
}

void HVY_TankGunController::on_physics_step() {
  if (!Controlled()) return;
  if (engine::Object* turret = mainGun.get()) {
    if (const engine::RigidBody* body = mainGunRigid.get())
      rotationVelocity = engine::dot(body->angular_velocity, turret->up());
    // Gives a reading of 350 degrees as -10.
    rotationOfTheGun = Signed(turret->local_euler().y);
    // The turret turns only while this shared flag is set, in each control type. The barrel's
    // pitch below does not depend on it.
    if (HVY_UIDragController::aimpressed.get())
      if (engine::RigidBody* body = mainGunRigid.get())
        body->add_torque(engine::Vec3::up() * (steerInput * static_cast<float>(rotationTorque)),
                         engine::ForceMode::acceleration, engine::Space::local);
  }
  if (engine::Object* pitch = barrel.get()) {
    // The command is an angle per physics step, so 0.1 moves the barrel by 1 degree. The new angle
    // is then clamped within the same step.
    pitch->rotate({elevatorInput * 10.f, 0.f, 0.f});
    // With a lower limit of 10 and an upper limit of 20, a reading of 12 is set to 10, and 335 is
    // read as -25 and set to -20. Setting the angles also clears yaw and roll from the barrel.
    const float x = pitch->local_euler().x;
    // Down is 0..180, up is 180..360.
    if (x > 0.f && x < 180.f) pitch->set_local_euler({std::min(x, minimumElevationLimit), 0.f, 0.f});
    else if (x > 180.f && x < 360.f)
      pitch->set_local_euler({std::max(x - 360.f, -maximumElevationLimit), 0.f, 0.f});
  }
}

void HVY_TankGunController::Fire() {
  // A shot is refused while the gun is loading or without ammunition, before anything is spawned
  // or pushed.
  if (reloading() || currentAmmo <= 0) return;
  const Ammunation* type = Selected();
  if (!type) return;  // an index past the table has nothing to fire

  engine::Object& self = object();
  if (engine::RigidBody* hull = tankRigid.get()) {
    // The recoil pushes the hull against the turret's heading, not the barrel's, so the elevation
    // does not change its direction.
    const engine::Vec3 aim = mainGun ? mainGun->forward() : self.forward();
    hull->add_force(-aim * static_cast<float>(type->recoilForce), engine::ForceMode::impulse);
  }

  const engine::Object* muzzle = barrelOut.get();
  // Without a muzzle object, the shell and the smoke start from the tank's own position and
  // rotation.
  const engine::Vec3 at = muzzle ? muzzle->position() : self.position();
  const engine::Quat facing = muzzle ? muzzle->rotation() : self.rotation();
  if (const engine::Object* templ = type->projectile.get()) {
    engine::Object& shell = world().instantiate(*templ, at, facing);
    // A template kept switched off in the scene gives a switched-off copy.
    if (!shell.active_self()) shell.set_active(true);
    if (engine::RigidBody* body = shell.get<engine::RigidBody>())
      body->add_force(shell.forward() * static_cast<float>(type->velocity),
                      engine::ForceMode::velocity_change);
  }
  // The dust appears at the tank itself and the smoke at the muzzle. Each is optional, like the
  // shell.
  if (const engine::Object* dust = type->groundSmoke.get())
    world().instantiate(*dust, self.position(), self.rotation());
  if (const engine::Object* smoke = type->fireSmoke.get()) world().instantiate(*smoke, at, facing);

  PlayFireSound();

  // The three values are reset together. Equal floats tell reloading and on_frame that nobody
  // outside changed the time, so the exact count is used.
  loadingTime = loaded_seen_ = 0;
  loaded_ns_ = 0;

  // All eight tanks are tried after a shot, and those without a selected level do nothing.
  CheckAttackPowConTank1();
  CheckAttackPowConTank2();
  CheckAttackPowConTank3();
  CheckAttackPowConTank4();
  CheckAttackPowConTank5();
  CheckAttackPowConTank6();
  CheckAttackPowConTank7();
  CheckAttackPowConTank8();

  FireTutorialStep();
}

void HVY_TankGunController::PlayFireSound() {
  // Each shot creates a holder of its own, so a new shot does not cut off the sound of the one
  // before.
  engine::Object& holder = world().create("FireSound", &object());
  auto& source = holder.add<engine::AudioSource>();
  source.min_distance = 30;
  source.max_distance = 500;
  source.set_volume(0.5f);
  source.clip = fireSoundClip();
  source.loop = false;
  source.doppler_level = 0.5f;
  source.set_spatial_blend(1.f);
  source.play_on_awake = false;
  source.remove_when_done = true;
  // Refers to the latest shot's source; earlier ones play on without it.
  fireSoundSource = engine::Ref<engine::AudioSource>(source);
  // Without a clip nothing plays and nothing would ever remove the holder.
  if (!source.play()) world().destroy(holder);
}

void HVY_TankGunController::FireTutorialStep() {
  GameManager* mission = Mission();
  // Mission 2's first shot opens its next guided step, once.
  if (mission && mission->templvl == 2 && !HighlightEnemy::disabletutFire.get())
    LevelsFunctions::OpenGuidedStep(GuidedStep::FirstShot);
  // Set by a shot in whatever mission, even when no step was opened, so the guided step needs the
  // flag to be still clear when mission 2's shot is fired.
  HighlightEnemy::disabletutFire = true;
}

void HVY_TankGunController::ChangeAmmunation() {
  const int types = static_cast<int>(HVY_Ammunation::Instance().ammunations.size());
  // Steps through the types and wraps round: with three types 0, 1, 2, then 0 again. An empty
  // table gives 0, for which Selected returns null and Fire does nothing. The load count carries
  // over, but it is now measured against the new type's reload time.
  selectedAmmunation = selectedAmmunation + 1 < types ? selectedAmmunation + 1 : 0;
}

void HVY_TankGunController::ChangeAmmunation(int ammunationIndex) {
  const int types = static_cast<int>(HVY_Ammunation::Instance().ammunations.size());
  // An index outside the table is ignored and the current type stays selected.
  if (ammunationIndex >= 0 && ammunationIndex < types) selectedAmmunation = ammunationIndex;
}
