#pragma once
// The firing cycle that ground guns and aircraft guns share: wait the first-shot delay,
// fire a shell if the gun is still loaded, show the muzzle smoke and sound the shot, put
// the smoke away after 3 s, and 0.01 s later go round again while the gun stays loaded.
// A gun is loaded while it has both its shell template and its fire point; the enemy's
// death clears them, so a cycle that is already running fires nothing more and ends.
#include "platform/entity.h"
#include "platform/object.h"
#include "platform/object_list.h"
#include "platform/sequence.h"

namespace firing {

inline constexpr float kShellSpeed = 300.f;  // units per second along the fire point's forward
// A shell that meets nothing (one that flew out over the walls) is removed after this
// long: crossing the widest battlefield takes it a few seconds.
inline constexpr double kShellLifetime = 20.0;
inline constexpr double kSmokeSeconds = 3.0;
inline constexpr double kRearmSeconds = 0.01;

// A copy of the shell template at the fire point, flying off along its forward direction,
// for at most kShellLifetime. Nothing when the gun is unloaded.
void Shoot(const engine::Ref<engine::Object>& projectile, const engine::Ref<engine::Object>& fire_point);

// Turns the gun's object to face its target, when there is one.
void Face(engine::Object& gun, const engine::Ref<engine::Object>& target);

// Gun is EnemyShooting or AircraftGunShooting: it has projectile, Bullet_Fire_Pos and smoke,
// and eS(), the cycle itself, which calls this. The next round is a new cycle of the same
// component, so stopping the component's sequences (the target leaving) ends them all.
template <class Gun, class ShotSound>
engine::Sequence Cycle(Gun& gun, double first_shot_seconds, ShotSound play_shot) {
  co_await engine::wait(first_shot_seconds);
  Shoot(gun.projectile, gun.Bullet_Fire_Pos);
  // The smoke and the report come even from a gun that has just been unloaded.
  engine::lists::set_active(gun.smoke, true);
  play_shot(gun);
  co_await engine::wait(kSmokeSeconds);
  engine::lists::set_active(gun.smoke, false);
  co_await engine::wait(kRearmSeconds);
  if (gun.projectile && gun.Bullet_Fire_Pos) gun.start_sequence(gun.eS());
}

}  // namespace firing
