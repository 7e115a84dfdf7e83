#pragma once
// The player tank's drive controller: the driver's gas, brake and steer commands become
// motor and brake torques on the left and right track wheels, limited to the tank's
// upgraded top speed; it also runs the engine start and stop, the engine and brake
// sounds, the track scrolling and the reset of a tank that lies on its side.
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/audio.h"
#include "platform/component.h"
#include "platform/entity.h"
#include "platform/object.h"
#include "platform/physics/physics.h"
#include "platform/render.h"
#include "platform/sequence.h"
#include "platform/statics.h"
#include "tank/HVY_WheelCollider.h"

// Torque factor by speed: keys with flat tangents, held at the end keys beyond them.
struct HVY_TorqueCurve {
  struct Key {
    float time = 0;
    float value = 0;
  };
  std::vector<Key> keys;
  float Evaluate(float t) const;
  static HVY_TorqueCurve FallingTo(float maxSpeed);  // 1 at standstill, 0 at maxSpeed
};

class HVY_TankController : public engine::Behaviour<HVY_TankController> {
 public:
  engine::Ref<engine::RigidBody> rigid;  // the hull's body, set at wake-up
  bool canControl = true;                // accepts driver input; also gates the gun
  bool engineRunning = false;            // off means no drive torque
  bool engineStarting = false;           // the start sequence is running
  bool externalController = false;       // driven by something else; dashboard buttons skip it
  bool canGoReverseNow = false;
  float reverseDelay = 0;  // seconds of braking at low speed before the tank backs up
  float resetTime = 0;     // seconds spent tipped over

  std::vector<engine::Ref<HVY_WheelCollider>> allWheelColliders;
  std::vector<engine::Ref<HVY_WheelCollider>> wheelColliders_L;
  std::vector<engine::Ref<HVY_WheelCollider>> wheelColliders_R;

  engine::Ref<engine::Renderer> leftTrackMesh, rightTrackMesh;
  float trackOffset = 0.025f;
  float trackScrollSpeedMultiplier = 1;

  float averageWheelColliderRPM_L = 0, averageWheelColliderRPM_R = 0;

  engine::Ref<engine::Object> COM;  // centre-of-mass marker
  HVY_TorqueCurve engineTorqueCurve = HVY_TorqueCurve::FallingTo(60);
  float engineTorque = 15000;  // per wheel
  float brakeTorque = 15000;   // per wheel
  float minEngineRPM = 600;
  float maxEngineRPM = 5000;
  float maxSpeed = 60;     // km/h; set per tank and speed level at start
  float orgMaxSpeed = 60;  // the limit engineTorqueCurve was built for
  float steerTorque = 5;   // yaw assist, rad/s²
  float speed = 0;         // km/h
  float engineRPM = 0;
  float gasInput = 0;    // -1 … 1
  float brakeInput = 0;  // 0 … 1
  float steerInput = 0;  // -1 … 1, positive turns right
  float fuelInput = 1;
  int direction = 1;  // 1 forward, -1 reverse

  engine::Ref<engine::AudioSource> engineStartUpAudio, engineIdleAudio, engineRunningAudio, brakeAudio;
  std::shared_ptr<const engine::AudioClip> engineStartUpAudioClip, engineIdleAudioClip,
      engineRunningAudioClip, brakeClip;
  float minEngineSoundPitch = 0.5f;
  float maxEngineSoundPitch = 1.15f;
  float minEngineSoundVolume = 0.05f;
  float maxEngineSoundVolume = 0.85f;
  float maxBrakeSoundVolume = 0.35f;

  bool headLightsOn = false;

  // Raised when a controller is enabled and again when it starts. The touch controls
  // and the dashboard subscribe to learn about the tank.
  class SpawnedEvent {
   public:
    using Handler = std::function<void(HVY_TankController&)>;
    int Add(Handler handler);
    void Remove(int id);
    void Raise(HVY_TankController& controller);

   private:
    engine::Static<std::map<int, Handler>> handlers_;
    engine::Static<int> next_id_{1};
  };
  static SpawnedEvent OnHVYSpawned;

  void StartEngine();
  void KillEngine() { engineRunning = false; }
  void SetCanControl(bool state) { canControl = state; }
  void SetEngine(bool state);

  // Speed lookups, one per tank: the selected tank's top speed at its speed level.
  void CheckSpeedConTank1();
  void CheckSpeedConTank2();
  void CheckSpeedConTank3();
  void CheckSpeedConTank4();
  void CheckSpeedConTank5();
  void CheckSpeedConTank6();
  void CheckSpeedConTank7();
  void CheckSpeedConTank8();

  // The commands after the engine's cut-off and the reverse switch.
  float EffectiveGas() const;
  float EffectiveBrake() const;

  void on_awake() override;
  void on_enable() override;
  void on_start() override;
  void on_physics_step() override;
  void on_frame() override;

 private:
  void CheckSpeedConTank(int tank);
  engine::Sequence StartEngineDelayed();
  engine::AudioSource& CreateSound(const char* name, std::shared_ptr<const engine::AudioClip> clip,
                                   float volume, bool loop);
  void ReadInputs();
  void ReadKeys();
  void DriveTracks(float step);
  void ScrollTracks();
  void UpdateSounds(float frame);
  void AutoReset(float frame);
};
