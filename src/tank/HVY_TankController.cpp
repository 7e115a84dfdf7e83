/*
 * Turns driver commands into wheel torques in the physics step, and handles sounds, track
 * scrolling, key presses and the roll-over reset in the frame step. Each physics step reads the
 * inputs, drives both tracks, rebuilds the torque curve if the top speed changed, and averages the
 * wheel speeds for the next step. The start sequence switches engineRunning on, and DriveTracks
 * derives fuelInput from it to scale torque, yaw assist and engine speed. Waking sorts the wheels
 * into tracks, which driving depends on. Sounds and the reset use the values left by the last
 * physics step.
 */
#include "tank/HVY_TankController.h"

#include <algorithm>
#include <cmath>

#include "platform/input.h"
#include "platform/math.h"
#include "platform/world.h"
#include "profile/TankStats.h"
#include "tank/HVY_Settings.h"
#include "tank/HVY_UIMobileButtons.h"

HVY_TankController::SpawnedEvent HVY_TankController::OnHVYSpawned;

namespace {

using engine::clamp01;

float Clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

HVY_WheelCollider* MiddleWheel(const std::vector<engine::Ref<HVY_WheelCollider>>& track) {
  // The half rounds down, so both four and five wheels give index 2. The entry itself may be an
  // empty reference, so callers must check for null even on a track that has wheels.
  return track.empty() ? nullptr : track[track.size() / 2].get();
}

float MeanWheelSpeed(const std::vector<engine::Ref<HVY_WheelCollider>>& track) {
  // Empty references are left out of the sum and the count, so a lost wheel does not pull the mean
  // down. A track with none left gives 0 instead of a division by zero.
  float sum = 0;
  int n = 0;
  for (const auto& w : track)
    if (w) {
      sum += w->wheelRPMToSpeed;
      ++n;
    }
  return n ? sum / static_cast<float>(n) : 0.f;
}

}  // namespace

// --- Torque curve ---------------------------------------------------------------

float HVY_TorqueCurve::Evaluate(float t) const {
  if (keys.empty()) return 0;
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  // Keys must be sorted by time: the first key at or after t closes the segment that holds t.
  for (size_t i = 1; i < keys.size(); ++i) {
    const Key& a = keys[i - 1];
    const Key& b = keys[i];
    if (t > b.time) continue;
    const float span = b.time - a.time;
    if (span <= 0) return b.value;
    // Flat tangents: the smooth step between the two keys.
    const float u = (t - a.time) / span;
    // With the keys (0, 1) and (60, 0), t = 15 gives u = 0.25, a step of 0.15625 and a result of
    // about 0.84; t = 30 gives 0.5.
    return a.value + (b.value - a.value) * (3.f * u * u - 2.f * u * u * u);
  }
  return keys.back().value;
}

HVY_TorqueCurve HVY_TorqueCurve::FallingTo(float maxSpeed) {
  return HVY_TorqueCurve{{{0.f, 1.f}, {maxSpeed, 0.f}}};
}

// --- Spawned notification ------------------------------------------------------

int HVY_TankController::SpawnedEvent::Add(Handler handler) {
  // The id is the caller's handle for Remove. Ids count up from 1 and are not reused after a
  // removal.
  const int id = next_id_.get()++;
  handlers_.get().emplace(id, std::move(handler));
  return id;
}

void HVY_TankController::SpawnedEvent::Remove(int id) { handlers_.get().erase(id); }

void HVY_TankController::SpawnedEvent::Raise(HVY_TankController& controller) {
  // A handler may unsubscribe while it runs.
  const std::map<int, Handler> listeners = handlers_.get();
  // The loop runs over a copy, so a handler removed during the round is still called in it and one
  // added waits for the next. Empty handlers are skipped because calling an empty std::function
  // throws.
  for (const auto& [id, handler] : listeners)
    if (handler) handler(controller);
}

// --- Life ----------------------------------------------------------------------

engine::AudioSource& HVY_TankController::CreateSound(const char* name,
                                                     std::shared_ptr<const engine::AudioClip> clip,
                                                     float volume, bool loop) {
  // The source gets a holder object of its own, placed at the tank's origin. Starting playback is
  // left to the caller.
  engine::Object& holder = world().create(name, &object());
  holder.set_local_position({});
  auto& source = holder.add<engine::AudioSource>();
  source.min_distance = 5;
  source.max_distance = 50;
  source.set_volume(volume);
  source.loop = loop;
  source.clip = std::move(clip);
  source.set_spatial_blend(1);
  return source;
}

void HVY_TankController::on_awake() {
  std::vector<HVY_WheelCollider*> wheels;
  object().get_all_in_children(wheels, true);
  for (HVY_WheelCollider* w : wheels) {
    allWheelColliders.emplace_back(w);
    // The side comes from the wheel's local x, and a wheel at exactly 0 counts as left. The order
    // in which wheels are found becomes the track order that MiddleWheel and the brake sound index
    // into.
    const bool left = w->object().local_position().x <= 0;
    (left ? wheelColliders_L : wheelColliders_R).emplace_back(w);
  }

  engineIdleAudio = CreateSound("engineIdleAudio", engineIdleAudioClip, 0, true);
  engineRunningAudio = CreateSound("engineRunningAudio", engineRunningAudioClip, 0, true);
  brakeAudio = CreateSound("Brake Sound AudioSource", brakeClip, 0, true);
  // The loops start at volume 0; UpdateSounds then moves only their volume and pitch.
  for (auto* s : {engineIdleAudio.get(), engineRunningAudio.get(), brakeAudio.get()}) s->play();

  const HVY_Settings& settings = HVY_Settings::Instance();
  if (settings.overrideFixedTimeStep) world().set_fixed_delta_time(settings.fixedTimeStep);

  rigid = object().get<engine::RigidBody>();
  if (engine::RigidBody* body = rigid.get()) {
    body->max_angular_velocity = settings.maxAngularVelocity;
    // The marker's local position leaves out the tank's own scale, so it is multiplied in: at
    // scale 2, a marker at y = -0.5 puts the centre at y = -1.
    if (COM) body->center_of_mass = engine::scale(COM->local_position(), object().local_scale());
  }

  if (settings.runEngineAtAwake) StartEngine();
}

void HVY_TankController::on_enable() { OnHVYSpawned.Raise(*this); }

void HVY_TankController::on_start() {
  // A listener that subscribed after on_enable still hears of the tank here. One that was there
  // earlier gets the same controller twice and must cope with that.
  OnHVYSpawned.Raise(*this);
  // The selected tank's upgraded top speed, once per mission.
  CheckSpeedConTank1();
  CheckSpeedConTank2();
  CheckSpeedConTank3();
  CheckSpeedConTank4();
  CheckSpeedConTank5();
  CheckSpeedConTank6();
  CheckSpeedConTank7();
  CheckSpeedConTank8();
}

// --- Engine --------------------------------------------------------------------

void HVY_TankController::SetEngine(bool state) {
  if (state) StartEngine();
  else engineRunning = false;
}

void HVY_TankController::StartEngine() {
  if (!engineRunning) start_sequence(StartEngineDelayed());
}

// The start-up takes two seconds: torque after the first, the starter quiet after the
// second. It belongs to the tank, so switching the tank off cuts it short.
engine::Sequence HVY_TankController::StartEngineDelayed() {
  engineRunning = false;
  engineStarting = true;
  engine::AudioSource& starter = CreateSound("Engine Start AudioSource", engineStartUpAudioClip, 1, false);
  starter.remove_when_done = true;
  engineStartUpAudio = starter;
  // Without a clip nothing plays, so nothing would ever remove the holder.
  if (!starter.play()) world().destroy(starter.object());
  // In the second between the two waits both flags are true: the tank can already drive while it
  // still counts as starting.
  co_await engine::wait(1);
  engineRunning = true;
  co_await engine::wait(1);
  engineStarting = false;
}

float HVY_TankController::EffectiveGas() const {
  // DriveTracks sets fuelInput to 0 or 1, so this test means the engine is off. In reverse the two
  // commands swap roles: a stick at -0.8 gives gasInput -0.8 and brakeInput 0.8, and with
  // direction -1 this returns 0.8 while EffectiveBrake returns 0.
  if (fuelInput <= 0.25f) return 0;
  return direction == 1 ? clamp01(gasInput) : clamp01(brakeInput);
}

float HVY_TankController::EffectiveBrake() const {
  return direction == 1 ? clamp01(brakeInput) : clamp01(gasInput);
}

// --- Physics step --------------------------------------------------------------

void HVY_TankController::ReadInputs() {
  if (!canControl) {
    // Zeroing the commands, rather than just returning, keeps the tank from driving on with its
    // last input once control is taken away. It applies to the Custom type too.
    gasInput = brakeInput = steerInput = 0;
    return;
  }
  const HVY_Settings& settings = HVY_Settings::Instance();
  switch (settings.controllerType) {
    case HVY_Settings::ControllerType::Mobile: {
      const MobileInput touch = HVY_UIMobileButtons::Values();
      gasInput = touch.controllingVertical;
      steerInput = touch.controllingHorizontal;
      // One axis serves both commands: -0.6 gives gasInput -0.6 and brakeInput 0.6. DriveTracks
      // decides whether that brakes or reverses.
      brakeInput = clamp01(-touch.controllingVertical);
      break;
    }
    case HVY_Settings::ControllerType::Keyboard: {
      const engine::Input& in = world().input();
      const float gas = in.axis(settings.gasInput);
      gasInput = gas;
      steerInput = in.axis(settings.steerInput);
      brakeInput = -Clamp(gas, -1, 0);
      break;
    }
    case HVY_Settings::ControllerType::Custom:
      // Nothing is read, so commands written from outside stay in place between steps.
      break;
  }
}

void HVY_TankController::DriveTracks(float step) {
  engine::RigidBody* body = rigid.get();
  const engine::Vec3 velocity = body ? body->velocity : engine::Vec3{};
  const float forward_velocity = engine::dot(velocity, object().forward());

  // Converts m/s to km/h, so 10 m/s reads as 36. The full length counts sideways and falling
  // motion as well, whereas forward_velocity stays signed and in m/s.
  speed = velocity.length() * 3.6f;
  fuelInput = engineRunning ? 1.f : 0.f;

  const float gas = EffectiveGas();
  // The averages date from the end of the previous step and cancel out when the tracks run in
  // opposite directions. With 30 on both sides and a limit of 60, t is 0.5, base is 2800 and the
  // target at full gas is 3400.
  const float t = clamp01(std::fabs(averageWheelColliderRPM_L + averageWheelColliderRPM_R) * 0.5f / maxSpeed);
  const float base = engine::lerp(minEngineRPM, maxEngineRPM, t);
  const float target =
      Clamp((base + minEngineRPM) * clamp01(gas + std::fabs(steerInput)), minEngineRPM, maxEngineRPM);
  const float noise = world().random().range(-50.f, 50.f);
  // With the engine off the target becomes 0 and the revs wind down. A step of 0.02 s closes 4 %
  // of the gap.
  engineRPM = engine::lerp(engineRPM, (target + noise) * fuelInput, std::min(1.f, 2.f * step));

  // canGoReverseNow still holds the previous step's answer here, since it is updated below.
  if (gasInput < 0 && forward_velocity < 1) direction = canGoReverseNow ? -1 : 1;
  else direction = 1;

  // At 0.02 s a step, the half second takes about 25 steps of braking below 5 km/h. The delay is
  // cleared by braking while rolling forward faster than 1 m/s, not by letting go of the brake.
  if (brakeInput > 0.1f && speed < 5) reverseDelay += step;
  else if (brakeInput > 0 && forward_velocity > 1) reverseDelay = 0;
  canGoReverseNow = reverseDelay >= 0.5f;

  // Direction may have changed: the commands are read again for the torques.
  const float drive = EffectiveGas() * static_cast<float>(direction);
  const float brake = brakeTorque * EffectiveBrake();
  const float factor = engineTorqueCurve.Evaluate(speed) * fuelInput;
  for (const auto& w : wheelColliders_L)
    if (w) {
      // Steering is added on the left and subtracted on the right. Drive 1 with steer 0.5 gives 1
      // (clamped from 1.5) and 0.5; steer 1 without gas gives 1 and -1, which turns the tank on
      // the spot.
      w->ApplyMotorTorque(engineTorque * Clamp(steerInput + drive, -1, 1) * factor, speed, maxSpeed);
      w->ApplyBrakeTorque(brake);
    }
  for (const auto& w : wheelColliders_R)
    if (w) {
      w->ApplyMotorTorque(engineTorque * Clamp(drive - steerInput, -1, 1) * factor, speed, maxSpeed);
      w->ApplyBrakeTorque(brake);
    }

  // Yaw assist, so that a heavy hull still turns on the spot.
  HVY_WheelCollider* pivot = MiddleWheel(wheelColliders_L);
  // One middle wheel stands for ground contact, left first and then right. If neither touches the
  // ground, there is no yaw assist.
  if (!pivot || !pivot->isGrounded()) pivot = MiddleWheel(wheelColliders_R);
  if (!pivot || !pivot->isGrounded() || !body) return;
  const engine::Vec3 up = object().up();
  // The assist stops once the hull turns at 1 rad/s about its up axis, so the torque cannot keep
  // building up spin. Half steering asks for 2.5 rad/s² at the default steerTorque.
  if (std::fabs(engine::dot(body->angular_velocity, up)) < 1.f)
    body->add_torque(up * (steerInput * steerTorque * fuelInput), engine::ForceMode::acceleration);
}

void HVY_TankController::on_physics_step() {
  const float step = static_cast<float>(world().fixed_delta_time());
  ReadInputs();
  DriveTracks(step);
  // This follows DriveTracks, so the step that notices a new limit has still driven with the old
  // curve.
  if (orgMaxSpeed != maxSpeed) {
    engineTorqueCurve = HVY_TorqueCurve::FallingTo(maxSpeed);
    orgMaxSpeed = maxSpeed;
  }
  averageWheelColliderRPM_L = MeanWheelSpeed(wheelColliders_L);
  averageWheelColliderRPM_R = MeanWheelSpeed(wheelColliders_R);
}

// --- Frame step ----------------------------------------------------------------

void HVY_TankController::ScrollTracks() {
  if (!leftTrackMesh || !rightTrackMesh) return;
  const auto scroll = [this](engine::Renderer& track, HVY_WheelCollider* wheel) {
    if (!wheel || !wheel->Wheel()) return;
    // A wheel angle of 500 with multiplier 1 gives 0.5. Once the track owns its material, an
    // offset of 0 is written too, or the texture would stay at its last position.
    const float offset = wheel->Wheel()->rotation_angle() / 1000.f * trackScrollSpeedMultiplier;
    // Only this tank's treads move: the shared track material stays as authored.
    if (track.owns_material() || offset != 0) track.own_material().main_texture_offset.x = offset;
  };
  scroll(*leftTrackMesh, MiddleWheel(wheelColliders_L));
  scroll(*rightTrackMesh, MiddleWheel(wheelColliders_R));
}

void HVY_TankController::UpdateSounds(float frame) {
  // At 60 frames per second this closes about a sixth of the gap per frame. The cap keeps frames
  // longer than 0.1 s from overshooting the target.
  const float t = std::min(1.f, 10.f * frame);
  const float gas = EffectiveGas();
  const float pitch_target =
      engineRunning ? engine::lerp(minEngineSoundPitch, maxEngineSoundPitch, engineRPM / maxEngineRPM) : 0.f;
  if (engineRunningAudioClip && engineRunningAudio) {
    engine::AudioSource& s = *engineRunningAudio;
    const float volume =
        Clamp(clamp01(gas + std::fabs(steerInput * 0.5f)), minEngineSoundVolume, maxEngineSoundVolume);
    s.set_volume(engine::lerp(s.volume(), volume, t));
    s.pitch = engine::lerp(s.pitch, pitch_target, t);
  }
  if (engineIdleAudioClip && engineIdleAudio) {
    engine::AudioSource& s = *engineIdleAudio;
    s.set_volume(engine::lerp(s.volume(), Clamp(gas + 1, minEngineSoundVolume, 1), t));
    s.pitch = engine::lerp(s.pitch, pitch_target, t);
  }
  // A track with fewer than three wheels has no brake wheel to listen to.
  if (brakeAudio && wheelColliders_L.size() >= 3 && wheelColliders_L[2])
    brakeAudio->set_volume(maxBrakeSoundVolume * clamp01(brakeInput) *
                           clamp01(wheelColliders_L[2]->rpm() / 50.f));
}

void HVY_TankController::AutoReset(float frame) {
  engine::RigidBody* body = rigid.get();
  if (!HVY_Settings::Instance().autoReset || !body || body->is_kinematic || speed >= 5) return;
  const engine::Vec3 angles = object().euler();
  // Roll is read as 0 to 360, so 350 is a 10-degree lean and passes as upright, while 90 or 180
  // counts as tipped over.
  if (angles.z <= 60 || angles.z >= 300) return;
  resetTime += frame;
  if (resetTime <= 3) return;
  // The heading is kept while pitch and roll are dropped, and the lift gives the hull room to come
  // down upright.
  object().set_rotation(engine::Quat::euler(0, angles.y, 0));
  object().set_position(object().position() + engine::Vec3{0, 3, 0});
  resetTime = 0;
}

void HVY_TankController::ReadKeys() {
  const HVY_Settings& settings = HVY_Settings::Instance();
  if (settings.controllerType != HVY_Settings::ControllerType::Keyboard || !canControl) return;
  const engine::Input& in = world().input();
  if (in.key_down(settings.headlightsKB)) headLightsOn = !headLightsOn;
  if (in.key_down(settings.startEngineKB)) {
    // Switching off takes effect at once, while switching on goes through the start sequence.
    if (engineRunning) engineRunning = false;
    else StartEngine();
  }
}

void HVY_TankController::on_frame() {
  const float frame = static_cast<float>(world().delta_time());
  // Key presses last one frame, and a frame need not hold a physics step: read them here.
  ReadKeys();
  ScrollTracks();
  UpdateSounds(frame);
  AutoReset(frame);
}

// --- Speed lookups -------------------------------------------------------------

void HVY_TankController::CheckSpeedConTank(int tank) {
  // A lookup without a value leaves maxSpeed alone, so on_start can try all eight tanks in turn.
  // The torque curve catches up in on_physics_step, which compares maxSpeed with orgMaxSpeed.
  if (auto limit = TankStats::SelectedMaxSpeed(tank)) maxSpeed = *limit;
}

void HVY_TankController::CheckSpeedConTank1() { CheckSpeedConTank(1); }
void HVY_TankController::CheckSpeedConTank2() { CheckSpeedConTank(2); }
void HVY_TankController::CheckSpeedConTank3() { CheckSpeedConTank(3); }
void HVY_TankController::CheckSpeedConTank4() { CheckSpeedConTank(4); }
void HVY_TankController::CheckSpeedConTank5() { CheckSpeedConTank(5); }
void HVY_TankController::CheckSpeedConTank6() { CheckSpeedConTank(6); }
void HVY_TankController::CheckSpeedConTank7() { CheckSpeedConTank(7); }
void HVY_TankController::CheckSpeedConTank8() { CheckSpeedConTank(8); }
