#pragma once
// The player tank's gun controller, on the tank's root next to the drive controller.
// It turns the turret and pitches the barrel from the aim, fires shells from the
// selected ammunition type once the gun is loaded, kicks the hull back at every shot,
// and after each shot runs the fire-speed lookups that set the next reload time and
// fill the reload indicator.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio.h"
#include "platform/component.h"
#include "platform/entity.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/sequence.h"
#include "profile/TankStats.h"

namespace engine {
class RigidBody;
}
class HVY_TankController;
class HVY_MainCamera;
struct Ammunation;

class HVY_TankGunController : public engine::Behaviour<HVY_TankGunController> {
 public:
  enum class AimType { Orbit = 0, Direct = 1 };

  engine::Ref<engine::RigidBody> tankRigid;     // the hull; takes the recoil
  engine::Ref<engine::RigidBody> mainGunRigid;  // the turret's own body, turned by torque
  engine::Ref<HVY_TankController> tank;
  engine::Ref<HVY_MainCamera> tankCamera;  // the player's view; aiming needs it
  AimType aimType = AimType::Orbit;
  float horizontalSensitivity = 0.05f;
  float verticalSensitivity = 0.15f;
  engine::Ref<engine::Object> mainGun;  // the turret
  bool canControl = true;
  engine::Ref<engine::Object> barrel;     // child of the turret, pitched here
  engine::Ref<engine::Object> barrelOut;  // muzzle point and direction
  float steerInput = 0;
  float elevatorInput = 0;
  int rotationTorque = 1000;
  float maximumAngularVelocity = 1.5f;  // radians per second
  float minimumElevationLimit = 10;     // degrees down
  float maximumElevationLimit = 25;     // degrees up
  float rotationVelocity = 0;
  float rotationOfTheGun = 0;                  // turret yaw on the hull, -180..180
  engine::Ref<engine::Object> locatedTarget;   // 100 ahead of the camera
  engine::Ref<engine::Object> directedTarget;  // 100 ahead of the muzzle
  int selectedAmmunation = 0;
  int currentAmmo = 15;   // a shot needs at least one; shots do not spend it
  float loadingTime = 0;  // controlled seconds since the last shot
  engine::Ref<engine::AudioSource> fireSoundSource;

  // The selected ammunition type's values (the built-in ones for an index out of range).
  engine::Object* projectile() const;
  std::string ammunationName() const;  // empty for an index out of range
  int bulletVelocity() const;
  int recoilForce() const;
  float reloadTime() const;
  std::shared_ptr<const engine::AudioClip> fireSoundClip() const;
  engine::Object* groundSmoke() const;
  engine::Object* fireSmoke() const;
  bool reloading() const;

  // One shell, if the gun is loaded and has rounds.
  void Fire();
  // The next ammunition type, wrapping to the first.
  void ChangeAmmunation();
  // Type ammunationIndex, if there is one.
  void ChangeAmmunation(int ammunationIndex);

  void on_awake() override;
  void on_start() override;
  void on_frame() override;
  void on_physics_step() override;

  // Fire-speed lookups, one per tank. For the selected tank: empty both reload images,
  // shake the camera, write the reload time of ammunition type 0 and start the tank's
  // reload sequence on this gun. Fire runs all eight in order after every shot.
  void CheckAttackPowConTank1();
  void CheckAttackPowConTank2();
  void CheckAttackPowConTank3();
  void CheckAttackPowConTank4();
  void CheckAttackPowConTank5();
  void CheckAttackPowConTank6();
  void CheckAttackPowConTank7();
  void CheckAttackPowConTank8();

  // The reload indicator's fill after a shot, by tank and fire-speed level.
  engine::Sequence timeReloadT1Def();
  engine::Sequence timeReloadT1_1000();
  engine::Sequence timeReloadT1_2000();
  engine::Sequence timeReloadT1_3000();
  engine::Sequence timeReloadT2Def();
  engine::Sequence timeReloadT2_1000();
  engine::Sequence timeReloadT2_2000();
  engine::Sequence timeReloadT2_3000();
  engine::Sequence timeReloadT3Def();
  engine::Sequence timeReloadT3_1000();
  engine::Sequence timeReloadT3_2000();
  engine::Sequence timeReloadT3_3000();
  engine::Sequence timeReloadT4Def();
  engine::Sequence timeReloadT4_1000();
  engine::Sequence timeReloadT4_2000();
  engine::Sequence timeReloadT4_3000();
  engine::Sequence timeReloadT5Def();
  engine::Sequence timeReloadT5_1000();
  engine::Sequence timeReloadT5_2000();
  engine::Sequence timeReloadT5_3000();
  engine::Sequence timeReloadT6Def();
  engine::Sequence timeReloadT6_1000();
  engine::Sequence timeReloadT6_2000();
  engine::Sequence timeReloadT6_3000();
  engine::Sequence timeReloadT7Def();
  engine::Sequence timeReloadT7_1000();
  engine::Sequence timeReloadT7_2000();
  engine::Sequence timeReloadT7_3000();
  engine::Sequence timeReloadT8Def();
  engine::Sequence timeReloadT8_1000();
  engine::Sequence timeReloadT8_2000();
  engine::Sequence timeReloadT8_3000();

 private:
  const Ammunation* Selected() const;
  void FindParts();
  bool Controlled() const;
  void ReadAim(float frame_seconds);
  void PlayFireSound();
  void FireTutorialStep();
  // Controlled time counted in whole nanoseconds: summed float frame times would leave a
  // 3-second reload a hair short after 180 frames. loaded_seen_ notices a loadingTime
  // written from outside (scene or tests) and takes it over.
  int64_t loaded_ns_ = 0;
  float loaded_seen_ = 0;

  void CheckAttackPowConTank(int tank_no);
  engine::Sequence StartReload(int tank_no, int level);
  // Wait, fill, wait, fill, wait, full; it only writes the two reload images.
  static engine::Sequence RunReload(const ReloadSequence& steps);
  static void SetReloadFill(float fill);
};
