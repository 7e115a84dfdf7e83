#include "platform/audio.h"

#include <cmath>

#include "platform/world.h"

namespace engine {

// Advances the playing sources on unscaled time (see AudioSource).
class AudioSystem : public System {
 public:
  using System::System;
  void add(AudioSource& s) { sources_.add(s); }
  void remove(const AudioSource& s) { sources_.remove(s); }
  void frame_step(double /*scaled dt*/) override {
    const double dt = world_.unscaled_delta_time();
    const uint64_t frame = world_.frame_count();
    sources_.for_each([&](AudioSource& s) { s.advance(dt, frame); });
  }

 private:
  detail::Roster<AudioSource> sources_;
};

bool AudioSource::can_play() const {
  // Enabled on an active object; its enable moment may still be on its way in the same
  // set-up (a component before it on the object plays it from its own set-up).
  return !destroyed() && enabled() && object().active_in_hierarchy();
}

namespace {
uint64_t next_voice_serial = 1;  // one thread, one counter for the run of the process
}  // namespace

void AudioSource::start_voice(Voice& voice) {
  voice.head.start(world().frame_count());
  voice.serial = next_voice_serial++;
  world().system<AudioSystem>().add(*this);
  world().record_sound(object().path(), voice.clip->name);
}

bool AudioSource::play() {
  if (!clip || !can_play()) return false;
  run_->main.clip = clip;
  run_->main.volume_scale = 1.f;
  start_voice(run_->main);
  return true;
}

bool AudioSource::play_one_shot(std::shared_ptr<const AudioClip> one_shot, float volume_scale) {
  if (!one_shot || !can_play()) return false;
  auto& shots = run_->one_shots;
  shots.push_back({std::move(one_shot), {}, volume_scale >= 0.f ? volume_scale : 0.f});
  start_voice(shots.back());
  return true;
}

void AudioSource::stop() {
  run_->main.head.stop();
  run_->one_shots.clear();
}

void AudioSource::pause() {
  run_->main.head.pause();
  for (auto& v : run_->one_shots) v.head.pause();
}

void AudioSource::unpause() {
  if (!can_play()) return;
  const uint64_t frame = world().frame_count();
  run_->main.head.resume(frame);
  for (auto& v : run_->one_shots) v.head.resume(frame);
}

std::vector<AudioSource::VoiceView> AudioSource::voices() const {
  std::vector<VoiceView> out;
  auto add = [&](const Voice& v, bool main) {
    if (v.clip && (v.head.playing() || v.head.paused()))
      out.push_back({v.clip.get(), v.serial, v.head.seconds(), v.volume_scale, main, v.head.paused()});
  };
  add(run_->main, true);
  for (const auto& v : run_->one_shots) add(v, false);
  return out;
}

bool AudioSource::is_playing() const {
  if (run_->main.head.playing()) return true;
  for (const auto& v : run_->one_shots)
    if (v.head.playing()) return true;
  return false;
}

bool AudioSource::is_paused() const {
  if (run_->main.head.paused()) return true;
  for (const auto& v : run_->one_shots)
    if (v.head.paused()) return true;
  return false;
}

void AudioSource::set_time(double seconds) {
  Voice& m = run_->main;
  if (m.clip && !m.head.stopped()) m.head.seek(seconds, m.clip->length_seconds);
}

float AudioSource::effective_volume() const {
  if (mute || !run_->main.head.playing()) return 0.f;
  return volume_ * world().listener_volume();
}

void AudioSource::on_enable() {
  // Not twice when a component set up before it already played it. The system advances
  // the source from its first voice on.
  if (play_on_awake && !run_->main.head.playing()) play();
}

void AudioSource::on_disable() {
  stop();
  if (auto* s = world().find_system<AudioSystem>()) s->remove(*this);
}

void AudioSource::on_destroy() {
  if (auto* s = world().find_system<AudioSystem>()) s->remove(*this);
}

void AudioSource::advance(double unscaled_dt, uint64_t frame) {
  if (!running()) {
    // Played before its enable moment, then switched off before that moment came.
    stop();
    world().system<AudioSystem>().remove(*this);
    return;
  }
  // Pitch below zero plays backwards on a device; here it takes as long as forwards.
  const int64_t dt = detail::to_ticks(unscaled_dt, std::fabs(static_cast<double>(pitch)));
  bool ended = false;

  Voice& m = run_->main;
  if (!m.head.stopped() && m.clip != clip) m.head.stop();  // a new clip silences the old one
  if (m.clip && m.head.advance(dt, m.clip->length_seconds, loop, frame) == detail::Playhead::Step::kEnded) {
    m.head.stop();  // a finished clip reads position 0 again
    ended = true;
  }

  auto& shots = run_->one_shots;
  for (auto& v : shots)
    if (v.head.advance(dt, v.clip->length_seconds, false, frame) == detail::Playhead::Step::kEnded)
      ended = true;
  std::erase_if(shots, [](const Voice& v) { return v.head.stopped(); });

  if (m.head.stopped() && shots.empty()) {
    if (ended && remove_when_done) world().destroy(object());
    // Nothing left to advance until a voice starts again.
    else world().system<AudioSystem>().remove(*this);
  }
}

}  // namespace engine
