#pragma once
// The game's sounds, synthesized when the game starts: no sound files. A clip's name
// says what it is ("TankFire", "coin", "bg_music" ...); a name that says nothing
// recognisable gets a soft blip, so nothing the scenes play is silent.
#include <cstdint>
#include <string>
#include <vector>

namespace engine::frontend {

inline constexpr int kSynthRate = 44100;

enum class SoundKind {
  kEngine,  // a loop; the window plays it live at the engine's pitch
  kEngineStart,
  kBrake,
  kGunShot,
  kEnemyShot,
  kExplosion,
  kMissile,
  kHit,
  kClick,
  kCoin,
  kUpgrade,
  kVictory,
  kFailure,
  kRadio,  // the radio calls of the mission's start and drops
  kAircraft,
  kWarning,  // an alarm, looped while it is on
  kMusic,    // a loop
  kBlip,
};

SoundKind sound_kind(const std::string& clip_name);
bool loops(SoundKind kind);

// Mono 16-bit samples at kSynthRate.
std::vector<int16_t> synthesize(SoundKind kind);

// The engine's hum, generated on the fly: `pitch` 1 is the idle note. Keeps its phase
// between calls so that the sound is continuous. Writes `frames` stereo frames.
class EngineHum {
 public:
  void render(int16_t* stereo, int frames, int rate, float pitch);

 private:
  double phase_ = 0, phase2_ = 0;
  float low_ = 0, rumble_ = 0;
  uint32_t noise_ = 12345;
};

}  // namespace engine::frontend
