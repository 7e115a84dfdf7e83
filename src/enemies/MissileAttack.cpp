/*
 * Carries an airstrike from the button press to the missile's return, and runs the blast on the
 * missile itself. fire checks stock and aim, starts eS and stores the reduced stock. After its
 * wait, eS takes the front missile out of allMissiles, sends it down at the target and starts
 * ReturnToPool, which appends it again. The list holds idle missiles only, so overlapping launches
 * cannot pick the same one. Misile_explosion relies on the pool switching missiles off and on: the
 * first ends its blast, the second resets its looks.
 */
#include "enemies/MissileAttack.h"

#include <string>

#include "audio/SoundMenager.h"
#include "enemies/E1health.h"
#include "mission/GameManager.h"
#include "mission/PowerGenerator.h"
#include "platform/audio.h"
#include "platform/object_list.h"
#include "platform/physics/physics.h"
#include "platform/render.h"
#include "platform/widgets.h"
#include "platform/world.h"
#include "profile/ProfileStore.h"

engine::Static<bool> MissileAttack::highlighted{false};
engine::Static<engine::Ref<engine::Object>> MissileAttack::Enemy_Targets;

namespace {

constexpr double kLaunchDelay = 1.0;
constexpr float kDropHeight = 40.f;
constexpr float kDropSpeed = 50.f;  // units per second, along the target's own down
constexpr double kBackToPoolAfter = 1.2;
constexpr size_t kBlasts = 2;
constexpr double kBlastSeconds = 10.0;

}  // namespace

void MissileAttack::on_awake() {
  // The flag is shared by the whole class, so it is cleared here; fire launches nothing until the
  // aim sets it again.
  highlighted = false;
  allMissiles.clear();
  if (engine::Object* parent = MissileParent.get())
    for (engine::Object* missile : parent->children()) {
      allMissiles.emplace_back(missile);
      missile->set_active(false);
    }
}

void MissileAttack::fire() {
  // A reference, so the subtraction below changes PowerGenerator's own counter.
  int& stock = PowerGenerator::airStrikes;
  GameManager* mission = GameManager::Instance();
  engine::Text* count = mission ? mission->airStrikes_text.get() : nullptr;
  // A count below zero (a damaged profile) launches nothing, like an empty stock.
  if (stock > 0 && highlighted.get()) {
    SoundMenager::Play(&SoundMenager::missileattack);
    start_sequence(eS());
    stock -= 1;
    ProfileStore::SetInt(ProfileKeys::Airstrikes, stock);
    if (count) count->text = std::to_string(stock);
    SoundMenager::Play(&SoundMenager::buttonclick);
  }
  // Checked after the launch, so the press that takes the stock from 1 to 0 also turns the counter
  // white.
  if (stock == 0 && count) count->color = engine::Color::white();
}

engine::Sequence MissileAttack::eS() {
  if (!Enemy_Targets.get()) co_return;
  co_await engine::wait(kLaunchDelay);
  // Every missile still in flight: this airstrike has nothing to fly and is spent.
  if (allMissiles.empty()) co_return;
  // Copied before the erase, which destroys the list's own entry.
  engine::Ref<engine::Object> missile = allMissiles.front();
  allMissiles.erase(allMissiles.begin());
  tempMissile = missile;
  engine::Object* m = missile.get();
  // A missile that no longer exists has already left the list, so it drops out of the pool for
  // good.
  if (!m) co_return;
  m->set_active(true);
  projectile = engine::Ref<engine::RigidBody>(m->get<engine::RigidBody>());
  m->set_parent(nullptr, true);
  // The target is read now, after the wait; one that has gone since is not aimed at.
  if (const engine::Object* target = Enemy_Targets.get().get()) {
    m->set_position(target->position() + engine::Vec3{0.f, kDropHeight, 0.f});
    // At 50 units per second the 40-unit drop takes about 0.8 s above an upright target, which
    // fits inside the 1.2 s before the return.
    if (engine::RigidBody* body = projectile.get()) body->velocity = -target->up() * kDropSpeed;
  }
  start_sequence(ReturnToPool(missile));
}

engine::Sequence MissileAttack::addMis() { return ReturnToPool(tempMissile); }

// The handle is taken by value so that it lives in the coroutine through the wait, whatever later
// launches do to tempMissile.
engine::Sequence MissileAttack::ReturnToPool(engine::Ref<engine::Object> missile) {
  co_await engine::wait(kBackToPoolAfter);
  engine::Object* m = missile.get();
  if (!m) co_return;
  allMissiles.push_back(missile);
  m->set_active(false);
  // A launch whose target has gone sets no velocity, so the speed of the last fall must not stay
  // on the body.
  if (engine::RigidBody* body = m->get<engine::RigidBody>()) body->velocity = {};
  if (engine::Object* parent = MissileParent.get()) m->set_parent(parent, true);
}

// --- The missile ---------------------------------------------------------------------------

void Misile_explosion::on_awake() {
  blastSound = engine::Ref<engine::AudioSource>(object().get<engine::AudioSource>());
}

void Misile_explosion::on_enable() {
  if (auto* body = object().get<engine::Renderer>()) body->set_enabled(true);
  engine::lists::set_active(smoke, true);
  // The return after 1.2 s ends playerhit long before its 10 s are over, so its own clean-up does
  // not run and the explosions are reset here.
  for (size_t n = 0; n < kBlasts; ++n) engine::lists::set_active(explosioneffect, n, false);
}

void Misile_explosion::on_trigger_enter(engine::Collider& other) {
  const engine::Object& hit = other.object();
  if (!hit.compare_tag("E1")) return;
  // A part without a health above it is an authoring slip: nothing to destroy.
  if (E1health* enemy = hit.parent() ? hit.parent()->get<E1health>() : nullptr) enemy->killEnemy();
  start_sequence(playerhit());
}

engine::Sequence Misile_explosion::playerhit() {
  engine::lists::set_active(smoke, false);
  for (i = 0; i < static_cast<int>(kBlasts); ++i) {
    engine::lists::set_active(explosioneffect, i, true);
    if (engine::AudioSource* sound = blastSound.get()) sound->play();
  }
  // Only the renderer goes off: deactivating the whole object would end this sequence.
  if (auto* body = object().get<engine::Renderer>()) body->set_enabled(false);
  co_await engine::wait(kBlastSeconds);
  for (size_t n = 0; n < kBlasts; ++n) engine::lists::set_active(explosioneffect, n, false);
  if (engine::AudioSource* sound = blastSound.get()) sound->stop();
}
