#pragma once
// The audio model: clips and sources. The logic plays and stops sources; playback is
// simulated (there is no sound device in a headless run) and every started sound is
// recorded in the world, so tests can hear what played.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/playback.h"

namespace engine {

class AudioSystem;

struct AudioClip {
  std::string name;
  double length_seconds = 0;
};

inline std::shared_ptr<const AudioClip> make_clip(std::string name, double length_seconds) {
  return std::make_shared<const AudioClip>(AudioClip{std::move(name), length_seconds});
}

// A source plays its clip, and any number of one-shot clips over it.
//
// Playback runs on unscaled time times the pitch: pausing the game (time scale 0) must
// not freeze the music or cut a button click short. A source stops when it is disabled
// or its object is deactivated, and plays again from the start when it runs again with
// play_on_awake set (the game switches its music and warning sounds on and off that way).
class AudioSource : public Behaviour<AudioSource> {
 public:
  std::shared_ptr<const AudioClip> clip;
  bool mute = false;
  float pitch = 1.f;  // playback rate; 0 holds the sound where it is
  bool loop = false;
  bool play_on_awake = true;
  float min_distance = 1.f;
  float max_distance = 500.f;
  float doppler_level = 1.f;
  // A one-shot source on an object of its own: when its sounds have played to their end,
  // the object is destroyed.
  bool remove_when_done = false;

  float volume() const { return volume_; }
  void set_volume(float v) { volume_ = unit(v); }
  // 0 is flat (menus, music), 1 fully positional.
  float spatial_blend() const { return spatial_blend_; }
  void set_spatial_blend(float b) { spatial_blend_ = unit(b); }

  // Plays the clip from its start. False (and nothing recorded) when there is no clip or
  // the source is not enabled on an active object.
  bool play();
  // Plays another clip over whatever plays; it does not loop and does not replace clip.
  bool play_one_shot(std::shared_ptr<const AudioClip> one_shot, float volume_scale = 1.f);
  // Stops every sound of the source; the position goes back to the start.
  void stop();
  // Holds every sound where it is, until unpause().
  void pause();
  void unpause();
  // True while the clip or a one-shot is sounding (held sounds do not count).
  bool is_playing() const;
  bool is_paused() const;
  // Position in the clip, in seconds; setting it moves a playing or held clip.
  double time() const { return run_->main.head.seconds(); }
  void set_time(double seconds);
  // What the player hears from the clip: 0 when silent or muted, else the volume times
  // the global listener volume.
  float effective_volume() const;

  // What sounds now, for the window's playback: each playing or held voice, the main clip
  // first. A voice keeps its serial from its start to its end; a restart gets a new one.
  struct VoiceView {
    const AudioClip* clip = nullptr;
    uint64_t serial = 0;
    double seconds = 0;
    float volume_scale = 1.f;
    bool main = false;
    bool paused = false;
  };
  std::vector<VoiceView> voices() const;

  void on_enable() override;
  void on_disable() override;
  void on_destroy() override;

 private:
  friend class AudioSystem;
  struct Voice {
    std::shared_ptr<const AudioClip> clip;
    detail::Playhead head;
    float volume_scale = 1.f;
    uint64_t serial = 0;
  };
  struct Playback {
    Voice main;
    std::vector<Voice> one_shots;
  };

  static float unit(float v) { return v >= 0.f ? (v <= 1.f ? v : 1.f) : 0.f; }  // NaN reads 0
  bool can_play() const;
  void start_voice(Voice& voice);
  void advance(double unscaled_dt, uint64_t frame);

  float volume_ = 1.f;
  float spatial_blend_ = 0.f;
  detail::Fresh<Playback> run_;
};

}  // namespace engine
