#pragma once
// Playback of the audio model through SDL2_mixer. Every frame the sources that play in
// the world are matched with mixer channels: a voice that starts gets a channel, one that
// ends loses it, and each channel's volume and panning follow its source, the listener
// (the main camera); the game sets the player's levels in the sources' own volumes. Engine
// hums are generated live at their source's pitch.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/entity.h"
#include "platform/math.h"

namespace engine {
class World;
class AudioSource;
}  // namespace engine

namespace engine::frontend {

// How loud and on which side a source is heard: positional sources (spatial blend 1)
// fade with distance past their minimum distance (a half at twice it) and are silent past
// their maximum; flat ones (blend 0) are heard as they are, in the middle.
struct Placement {
  float gain = 1.f;  // 0..1
  float pan = 0.f;   // -1 left .. 1 right
};
Placement place_voice(Vec3 ear, Vec3 ear_right, Vec3 source, float min_distance, float max_distance,
                      float blend);

class SoundOut {
 public:
  // None, with the reason, when no audio device opens (not even SDL's dummy driver).
  static std::unique_ptr<SoundOut> open(std::string& why);
  ~SoundOut();
  SoundOut(const SoundOut&) = delete;
  SoundOut& operator=(const SoundOut&) = delete;

  void update(World& world);
  // Channels playing now, and those of them at a volume above 0, for tests.
  int playing() const;
  int audible() const;
  const std::string& driver() const { return driver_; }

  struct Live;  // the live hum of a channel

 private:
  SoundOut() = default;
  struct Chunk;
  Chunk& chunk_for(const std::string& clip_name);
  void stop(int channel);

  std::map<int, std::unique_ptr<Chunk>> chunks_;  // by sound kind
  struct Playing {
    int channel = -1;
    Ref<AudioSource> source;
    bool paused = false;
  };
  std::map<uint64_t, Playing> playing_;      // by voice serial
  std::vector<std::unique_ptr<Live>> live_;  // by channel
  std::string driver_;
};

}  // namespace engine::frontend
