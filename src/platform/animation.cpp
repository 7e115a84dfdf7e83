/*
 * Keeps running animations and tweens in two rosters that one system steps each frame. Starting or
 * enabling a component adds it to its roster, and disabling or destroying it takes it out; a
 * component found not running during a step also leaves. The playhead holds the position, while
 * the code here picks the clip, chooses the clock and reacts when the end is reached.
 */
#include "platform/animation.h"

#include <algorithm>

#include "platform/world.h"

namespace engine {

// Advances the running animations and tweens.
class AnimationSystem : public System {
 public:
  using System::System;
  void add(Animation& a) { animations_.add(a); }
  void remove(const Animation& a) { animations_.remove(a); }
  void add(Tween& t) { tweens_.add(t); }
  void remove(const Tween& t) { tweens_.remove(t); }
  void frame_step(double dt) override {
    // Both clocks are handed on, because each tween chooses its own by ignore_time_scale;
    // animations get scaled time only.
    const double unscaled = world_.unscaled_delta_time();
    const uint64_t frame = world_.frame_count();
    animations_.for_each([&](Animation& a) { a.advance(dt, frame); });
    tweens_.for_each([&](Tween& t) { t.advance(dt, unscaled, frame); });
  }

 private:
  detail::Roster<Animation> animations_;
  detail::Roster<Tween> tweens_;
};

namespace {
// Tests the flags themselves rather than running(), which reports a stored state, so a clip can
// start before the component's enable moment has come.
bool can_play(const Component& c) {
  return !c.destroyed() && c.enabled() && c.object().active_in_hierarchy();
}
}  // namespace

// ---------------------------------------------------------------------------
// Animation

void Animation::add_clip(std::string name, double length_seconds, bool clip_loops) {
  clips.push_back({std::move(name), length_seconds, clip_loops});
}

const AnimationClip* Animation::find_clip(const std::string& name) const {
  for (const auto& c : clips)
    if (c.name == name) return &c;
  return nullptr;
}

bool Animation::play(const std::string& name) {
  std::string wanted = name;
  // An empty name means default_clip, or the first clip if that is empty too. With clips "a" and
  // "b" and no default, play() starts "a".
  if (wanted.empty()) wanted = default_clip.empty() && !clips.empty() ? clips.front().name : default_clip;
  const AnimationClip* clip = find_clip(wanted);
  if (!clip || !can_play(*this)) return false;
  run_->current = clip->name;
  run_->head.start(world().frame_count());
  world().system<AnimationSystem>().add(*this);
  return true;
}

void Animation::stop() {
  run_->head.stop();
  run_->current.clear();
}

bool Animation::is_playing(const std::string& name) const {
  return run_->head.playing() && (name.empty() || name == run_->current);
}

void Animation::on_enable() {
  world().system<AnimationSystem>().add(*this);
  // A clip that was already started before this moment keeps playing instead of being replaced by
  // the default one.
  if (play_automatically && !run_->head.playing()) play();
}

void Animation::on_disable() {
  // Stopping here drops the position, so the next enable begins the default clip afresh when
  // play_automatically is set.
  stop();
  if (auto* s = world().find_system<AnimationSystem>()) s->remove(*this);
}

void Animation::on_destroy() {
  if (auto* s = world().find_system<AnimationSystem>()) s->remove(*this);
}

void Animation::advance(double dt, uint64_t frame) {
  if (!running()) {
    stop();
    world().system<AnimationSystem>().remove(*this);
    return;
  }
  if (!run_->head.playing()) return;
  const AnimationClip* clip = find_clip(run_->current);
  if (!clip) {  // the clip was taken away while it played
    stop();
    return;
  }
  if (run_->head.advance(detail::to_ticks(dt, speed), clip->length_seconds, clip->loop, frame) ==
      detail::Playhead::Step::kEnded)
    run_->current.clear();
}

// ---------------------------------------------------------------------------
// Tween

void Tween::restart() {
  run_->completed = false;
  run_->head.start(world().frame_count());
  // On an inactive object the playhead is started but not stepped; on_enable adds the tween to the
  // roster later.
  if (can_play(*this)) world().system<AnimationSystem>().add(*this);
}

void Tween::play() {
  if (run_->completed) return;
  // A tween that is already playing matches neither branch and carries on undisturbed.
  if (run_->head.paused()) run_->head.resume(world().frame_count());
  else if (run_->head.stopped()) restart();
}

void Tween::pause() { run_->head.pause(); }

float Tween::progress() const {
  if (run_->completed) return 1.f;
  // Written as a negated comparison so that a NaN duration is caught along with zero and negative
  // ones, before the division.
  if (!(duration > 0)) return 0.f;
  return clamp01(static_cast<float>(elapsed() / duration));
}

void Tween::on_enable() {
  world().system<AnimationSystem>().add(*this);
  // auto_played limits this to the first enable. Since on_disable leaves the playhead alone, a
  // tween switched off halfway goes on from there.
  if (auto_play && !run_->auto_played) {
    run_->auto_played = true;
    restart();
  }
}

void Tween::on_disable() {
  if (auto* s = world().find_system<AnimationSystem>()) s->remove(*this);
}

void Tween::on_destroy() {
  if (auto* s = world().find_system<AnimationSystem>()) s->remove(*this);
}

void Tween::advance(double scaled_dt, double unscaled_dt, uint64_t frame) {
  if (!running()) {
    world().system<AnimationSystem>().remove(*this);
    return;
  }
  const int64_t dt = detail::to_ticks(ignore_time_scale ? unscaled_dt : scaled_dt);
  if (run_->head.advance(dt, duration, loop, frame) != detail::Playhead::Step::kEnded) return;
  // Set before the handler runs, so a handler that calls restart() clears it again and the tween
  // plays on.
  run_->completed = true;
  // A copy: the handler may set a new handler, or destroy this tween's object.
  if (auto done = on_complete) done();
}

// ---------------------------------------------------------------------------
// HealthLabel

float HealthLabel::fraction() const {
  // A health of 150 out of 100 reads 1, and -20 reads 0.
  if (!(max_health > 0.f)) return 0.f;
  const float f = health_ / max_health;
  return f >= 0.f ? (f <= 1.f ? f : 1.f) : 0.f;  // NaN reads empty
}

}  // namespace engine
