/*
 * Computes the game's sounds instead of loading them. A clip name is reduced to a kind by
 * sound_kind, and synthesize turns that kind into mono 16-bit samples: most kinds add tones and
 * filtered noise into a float buffer, which finish then scales to a common peak. EngineHum::render
 * stands apart, writing stereo blocks directly and keeping its phases and filters between calls,
 * so that successive blocks join without a break. Noise starts from fixed seeds, so a kind sounds
 * the same on every run.
 */
#include "platform/frontend/synth.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

namespace engine::frontend {

namespace {

// One full turn in radians: sin(kTau * f * t) makes f cycles a second.
constexpr double kTau = 6.283185307179586;

// A linear congruential generator that relies on unsigned wrap-around. Equal seeds give equal
// noise, so layers that should differ need different seeds.
struct Noise {
  uint32_t state = 22222;
  float next() {
    state = state * 1664525u + 1013904223u;
    // The low 8 bits are dropped because they repeat soonest in such a generator. The 24 left fit
    // a float exactly and map to -1 up to just under 1.
    return static_cast<float>(state >> 8) / static_cast<float>(1 << 24) * 2.f - 1.f;
  }
};

// One-pole low pass: `a` near 0 is darker.
struct LowPass {
  // The filter's memory, starting from silence. Each signal needs an instance of its own, or one
  // would leak into the other.
  float y = 0;
  // Moves y by the share `a` of the gap: with a = 0.5 a jump from 0 to 1 gives 0.5, then 0.75. An
  // `a` of 1 passes the input through, and the output stays bounded while `a` is between 0 and 2.
  float operator()(float x, float a) { return y += a * (x - y); }
};

// Starts as zeros because tone and blast add to what is there.
std::vector<float> buffer(double seconds) {
  return std::vector<float>(static_cast<size_t>(seconds * kSynthRate), 0.f);
}
double t_of(size_t i) { return static_cast<double>(i) / kSynthRate; }

// A soft attack and an exponential decay.
float envelope(double t, double attack, double decay) {
  // An attack of 0 means full level at once and avoids the division. The decay is the time to fall
  // to about 0.37 and must be above 0.
  const double a = attack > 0 ? std::min(1.0, t / attack) : 1.0;
  return static_cast<float>(a * std::exp(-t / decay));
}

// Adds one note to the buffer, so notes may overlap and their sum may pass 1; finish brings it
// back into range.
void tone(std::vector<float>& out, double start, double length, double freq, float level, double decay = 0.3,
          double attack = 0.005) {
  const auto s0 = static_cast<size_t>(start * kSynthRate);
  const auto n = static_cast<size_t>(length * kSynthRate);
  // The second test cuts a note that reaches past the buffer, as the last pads of music() do: they
  // start at 14 s, last 2.2 s and the buffer ends at 16.
  for (size_t i = 0; i < n && s0 + i < out.size(); ++i) {
    const double t = t_of(i);
    // A little second harmonic keeps it round rather than thin.
    const double v = std::sin(kTau * freq * t) + 0.25 * std::sin(kTau * 2 * freq * t);
    out[s0 + i] += level * envelope(t, attack, decay) * static_cast<float>(v);
  }
}

// Filtered noise with a low thump: shots and blasts.
void blast(std::vector<float>& out, double start, float level, double decay, float brightness,
           double thump_hz, uint32_t seed) {
  // Explosions layer two blasts, and a shared seed would make their noise related instead of
  // independent.
  Noise noise{seed};
  LowPass lp, lp2;
  const auto s0 = static_cast<size_t>(start * kSynthRate);
  // There is no length argument: a blast rings on to the end of the buffer, and only its decay
  // quiets it.
  for (size_t i = s0; i < out.size(); ++i) {
    const double t = t_of(i - s0);
    const float env = envelope(t, 0.002, decay);
    // The filter closes faster than the sound fades, so a shot cracks first and then dulls. For
    // kGunShot the decay is 0.22 s and the brightness falls with 0.088 s.
    const float bright = brightness * static_cast<float>(std::exp(-t / (decay * 0.4)));
    const float n = lp2(lp(noise.next(), 0.02f + bright), 0.3f + bright);
    // The factor slides from 1 towards 0.5, which lets the thump sag in pitch.
    const double f = thump_hz * (0.5 + 0.5 * std::exp(-t * 8));
    const float thump = static_cast<float>(std::sin(kTau * f * t)) * envelope(t, 0.001, decay * 0.5);
    out[i] += level * (env * n * 2.2f + thump * 0.9f);
  }
}

std::vector<int16_t> finish(const std::vector<float>& in, float gain = 1.f) {
  // The tiny floor keeps a silent buffer from dividing by zero below.
  float peak = 1e-6f;
  for (float v : in) peak = std::max(peak, std::fabs(v));
  // Loud enough to hear, never clipping: everything peaks at the same level times gain.
  const float scale = 0.7f * gain / peak * 32767.f;
  std::vector<int16_t> out(in.size());
  // Up to 220 samples are faded, but at most a quarter of a short clip, so that the end does not
  // click. Under four samples fade is 0 and the branch below is never taken.
  const size_t fade = std::min<size_t>(in.size() / 4, 220);
  for (size_t i = 0; i < in.size(); ++i) {
    float v = in[i] * scale;
    // With a fade of 220 the factor runs from 220/221 down to 1/221 on the last sample.
    if (i + fade >= in.size()) v *= static_cast<float>(in.size() - i) / static_cast<float>(fade + 1);
    // Clamping precedes the cast because converting an out-of-range float is undefined. At a gain
    // of 1 the peak is about 22937, so the clamp acts only for gains above roughly 1.43.
    out[i] = static_cast<int16_t>(std::clamp(v, -32767.f, 32767.f));
  }
  return out;
}

std::vector<float> music() {
  // Am - F - C - G, two seconds each, twice: soft pads over a slow bass.
  const double chords[4][3] = {
      {220.0, 261.63, 329.63}, {174.61, 220.0, 261.63}, {196.0, 261.63, 329.63}, {196.0, 246.94, 293.66}};
  const double bass[4] = {110.0, 87.31, 130.81, 98.0};
  auto out = buffer(16.0);
  for (int bar = 0; bar < 8; ++bar) {
    const int c = bar % 4;
    const double start = bar * 2.0;
    // Pads last 0.2 s longer than the bar and rise over 0.35 s, so one chord melts into the next.
    for (double f : chords[c]) tone(out, start, 2.2, f, 0.18f, 1.6, 0.35);
    tone(out, start, 2.0, bass[c], 0.3f, 1.0, 0.05);
    // Halfway through the bar the bass moves up a fifth: 110 Hz becomes 165.
    tone(out, start + 1.0, 1.0, bass[c] * 1.5, 0.15f, 0.5, 0.05);
  }
  return out;
}

}  // namespace

SoundKind sound_kind(const std::string& clip_name) {
  std::string n = clip_name;
  // The cast to unsigned char matters: tolower is undefined for negative values, which plain char
  // may hold for non-ASCII bytes.
  for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto has = [&](const char* s) { return n.find(s) != std::string::npos; };
  // What a clip is comes before who makes it: "EnemyShellExplosion" is an explosion,
  // "aircraftgun" gunfire; then the most specific first: "enemytankfire" is an enemy's
  // shot, not the player's.
  static const std::pair<const char*, SoundKind> rules[] = {
      {"music", SoundKind::kMusic},
      {"theme", SoundKind::kMusic},
      {"startup", SoundKind::kEngineStart},
      {"start_up", SoundKind::kEngineStart},
      {"enginestart", SoundKind::kEngineStart},
      {"engine", SoundKind::kEngine},
      {"idle", SoundKind::kEngine},
      {"running", SoundKind::kEngine},
      {"brake", SoundKind::kBrake},
      {"explo", SoundKind::kExplosion},
      {"blast", SoundKind::kExplosion},
      {"warning", SoundKind::kWarning},
      {"alarm", SoundKind::kWarning},
      {"enemy", SoundKind::kEnemyShot},
      {"gun", SoundKind::kEnemyShot},
      {"missile", SoundKind::kMissile},
      {"misile", SoundKind::kMissile},
      {"attack", SoundKind::kMissile},
      {"fire", SoundKind::kGunShot},
      {"shot", SoundKind::kGunShot},
      {"hit", SoundKind::kHit},
      {"coin", SoundKind::kCoin},
      {"upgrade", SoundKind::kUpgrade},
      {"v_pannel", SoundKind::kVictory},
      {"victory", SoundKind::kVictory},
      {"win", SoundKind::kVictory},
      {"fail", SoundKind::kFailure},
      {"plane", SoundKind::kAircraft},
      {"aircraft", SoundKind::kAircraft},
      {"jet", SoundKind::kAircraft},
      {"click", SoundKind::kClick},
      {"zoom", SoundKind::kClick},
      {"resetturret", SoundKind::kClick},
      {"button", SoundKind::kClick},
      {"getpos", SoundKind::kRadio},
      {"order", SoundKind::kRadio},
      {"inforcement", SoundKind::kRadio},
      {"gogogo", SoundKind::kRadio},
      {"visual", SoundKind::kRadio},
      {"radio", SoundKind::kRadio},
  };
  // The first fragment found anywhere in the name wins, so table order is part of the logic, and
  // fragments must be lower case. "Tank_Engine_StartUp" meets "startup" before "engine" and
  // becomes kEngineStart.
  for (const auto& [fragment, kind] : rules)
    if (has(fragment)) return kind;
  // An empty or unmatched name still gets a sound.
  return SoundKind::kBlip;
}

// SoundOut::update repeats the main voice of these kinds even when the source does not ask for it.
// Other kinds, kWarning among them, repeat only if the source's own loop flag is set.
bool loops(SoundKind kind) {
  return kind == SoundKind::kEngine || kind == SoundKind::kMusic || kind == SoundKind::kBrake;
}

std::vector<int16_t> synthesize(SoundKind kind) {
  switch (kind) {
    // This clip skips finish, so it has no fade at its end. SoundOut lays the live hum over it
    // where the device takes 16-bit stereo; elsewhere the clip itself is heard, at pitch 1.
    case SoundKind::kEngine: {
      std::vector<int16_t> out(static_cast<size_t>(kSynthRate), 0);
      std::vector<int16_t> stereo(out.size() * 2);
      EngineHum hum;
      hum.render(stereo.data(), static_cast<int>(out.size()), kSynthRate, 1.f);
      // Both sides carry the same sample, so the left one alone gives the mono clip.
      for (size_t i = 0; i < out.size(); ++i) out[i] = stereo[i * 2];
      return out;
    }
    case SoundKind::kEngineStart: {
      auto out = buffer(2.0);
      std::vector<int16_t> chunk(256 * 2);
      EngineHum hum;
      // render takes one pitch per call, so the run-up is made in steps of 256 frames.
      for (size_t i = 0; i < out.size(); i += 256) {
        const double t = t_of(i);
        // Pitch climbs from 0.3 to 1 over 1.4 s; the comparison counts as 1 or 0 and so ends the
        // starter's wobble at 0.8 s.
        const float pitch =
            static_cast<float>(0.3 + 0.7 * std::min(1.0, t / 1.4) + 0.1 * std::sin(t * 40) * (t < 0.8));
        hum.render(chunk.data(), 256, kSynthRate, pitch);
        // The last block is rendered whole, but copying stops at the buffer's end.
        for (size_t k = 0; k < 256 && i + k < out.size(); ++k) out[i + k] = chunk[k * 2] / 32767.f;
      }
      return finish(out, 0.8f);
    }
    case SoundKind::kBrake: {
      auto out = buffer(1.0);
      Noise noise;
      LowPass lp;
      for (size_t i = 0; i < out.size(); ++i) out[i] = lp(noise.next(), 0.5f) * 0.5f;
      return finish(out, 0.4f);
    }
    case SoundKind::kGunShot: {
      auto out = buffer(1.3);
      blast(out, 0, 1.f, 0.22, 0.5f, 70, 1);
      return finish(out);
    }
    case SoundKind::kEnemyShot: {
      auto out = buffer(1.0);
      blast(out, 0, 1.f, 0.16, 0.65f, 95, 2);
      return finish(out, 0.85f);
    }
    case SoundKind::kExplosion: {
      auto out = buffer(2.2);
      blast(out, 0, 1.f, 0.6, 0.25f, 45, 3);
      // A second, darker and slower layer enters 0.05 s late and carries the tail.
      blast(out, 0.05, 0.5f, 0.9, 0.05f, 32, 4);
      return finish(out);
    }
    case SoundKind::kMissile: {
      auto out = buffer(2.6);
      Noise noise;
      LowPass lp;
      // For one second the noise grows louder and brighter, the filter share going from 0.02 to
      // 0.32, until the blast takes over at 1.0 s.
      for (size_t i = 0; i < static_cast<size_t>(1.0 * kSynthRate); ++i) {
        const double t = t_of(i);
        out[i] += lp(noise.next(), static_cast<float>(0.02 + 0.3 * t)) * static_cast<float>(t) * 1.5f;
      }
      blast(out, 1.0, 1.f, 0.55, 0.3f, 45, 5);
      return finish(out);
    }
    case SoundKind::kHit: {
      auto out = buffer(0.7);
      // Partials that are not multiples of one another ring like metal. Higher ones die sooner:
      // the decay is about 0.166 s at 523 Hz and 0.129 s at 2693.
      for (double f : {523.0, 1187.0, 1760.0, 2693.0}) tone(out, 0, 0.7, f, 0.25f, 0.12 + 120 / f * 0.2);
      blast(out, 0, 0.4f, 0.05, 0.8f, 120, 6);
      return finish(out, 0.8f);
    }
    case SoundKind::kClick: {
      auto out = buffer(0.06);
      tone(out, 0, 0.06, 1250, 1.f, 0.012, 0.001);
      return finish(out, 0.6f);
    }
    case SoundKind::kCoin: {
      auto out = buffer(0.4);
      tone(out, 0, 0.1, 987.8, 1.f, 0.05, 0.002);
      tone(out, 0.08, 0.32, 1318.5, 1.f, 0.12, 0.002);
      return finish(out, 0.6f);
    }
    case SoundKind::kUpgrade: {
      auto out = buffer(0.9);
      const double notes[] = {523.25, 659.25, 783.99, 1046.5};
      for (int i = 0; i < 4; ++i) tone(out, i * 0.1, 0.5, notes[i], 0.8f, 0.15);
      return finish(out, 0.7f);
    }
    case SoundKind::kVictory: {
      auto out = buffer(2.2);
      const double notes[] = {392.0, 523.25, 659.25};
      for (int i = 0; i < 3; ++i) tone(out, i * 0.18, 0.4, notes[i], 0.7f, 0.2);
      // The closing chord enters at 0.6 s, while the third note, begun at 0.36 s, is still
      // sounding.
      for (double f : {523.25, 659.25, 783.99}) tone(out, 0.6, 1.6, f, 0.5f, 0.8, 0.02);
      return finish(out, 0.8f);
    }
    case SoundKind::kFailure: {
      auto out = buffer(2.2);
      const double notes[] = {392.0, 349.23, 311.13, 261.63};
      for (int i = 0; i < 4; ++i) tone(out, i * 0.35, 0.9, notes[i], 0.6f, 0.4, 0.02);
      return finish(out, 0.8f);
    }
    case SoundKind::kRadio: {
      auto out = buffer(1.4);
      tone(out, 0, 0.08, 1800, 0.6f, 0.05);
      tone(out, 0.1, 0.08, 1800, 0.6f, 0.05);
      // A voice-like murmur through a radio: band-limited noise in syllables.
      Noise noise;
      // Two filters over the same noise: subtracting the darker from the brighter leaves the band
      // between them. Both must see the same n, or nothing cancels.
      LowPass lo, hi;
      for (size_t i = static_cast<size_t>(0.25 * kSynthRate); i < out.size() - kSynthRate / 10; ++i) {
        const double t = t_of(i);
        // Negative half waves become pauses, which gives 4.5 syllables a second with gaps of equal
        // length.
        const float syllable = static_cast<float>(std::max(0.0, std::sin(kTau * 4.5 * t)));
        const float n = noise.next();
        const float band = lo(n, 0.25f) - hi(n, 0.03f);
        out[i] += band * syllable * 0.8f * static_cast<float>(0.6 + 0.4 * std::sin(kTau * 160 * t));
      }
      return finish(out, 0.6f);
    }
    case SoundKind::kAircraft: {
      auto out = buffer(3.5);
      Noise noise;
      LowPass lp;
      for (size_t i = 0; i < out.size(); ++i) {
        const double t = t_of(i) / 3.5;
        // A bell curve that is 1 halfway through and about 0.02 at either end; it drives both
        // loudness and brightness, as if the aircraft passed overhead.
        const float near = static_cast<float>(std::exp(-std::pow((t - 0.5) * 4, 2)));
        out[i] = lp(noise.next(), 0.05f + 0.25f * near) * (0.2f + near);
      }
      return finish(out, 0.8f);
    }
    case SoundKind::kWarning: {
      // Two urgent high-low beeps a second, square-edged so they cut through the battle;
      // the clip loops while the alarm is on.
      auto out = buffer(1.0);
      for (int i = 0; i < 2; ++i) {
        tone(out, i * 0.5, 0.2, 1320, 0.8f, 0.5, 0.004);
        tone(out, i * 0.5 + 0.22, 0.2, 880, 0.8f, 0.5, 0.004);
      }
      // After tripling, whatever exceeded about 0.27 is flattened at 0.8, which turns the sines
      // nearly square.
      for (float& v : out) v = std::clamp(v * 3.f, -0.8f, 0.8f);
      return finish(out, 0.7f);
    }
    case SoundKind::kMusic:
      return finish(music(), 0.5f);
    case SoundKind::kBlip:
      break;
  }
  auto out = buffer(0.15);
  tone(out, 0, 0.15, 880, 1.f, 0.04, 0.003);
  return finish(out, 0.5f);
}

// `stereo` must hold two samples per frame. The state carries over between calls, so every
// independent hum needs its own EngineHum, as each mixer channel has in SoundOut.
void EngineHum::render(int16_t* stereo, int frames, int rate, float pitch) {
  // A low saw and its fifth below, darkened, over a rumble that follows the revolutions.
  const double f = 46.0 * std::clamp(static_cast<double>(pitch), 0.05, 3.0);
  // A higher pitch opens the filter as well, so a racing engine sounds brighter: the share is
  // 0.065 at pitch 0.5 and 0.09 at 1.
  const float cutoff = std::clamp(0.04f + 0.05f * pitch, 0.01f, 0.3f);
  for (int i = 0; i < frames; ++i) {
    phase_ += f / rate;
    // Half the step of phase_, so this saw sounds an octave lower.
    phase2_ += f * 0.5 / rate;
    // Wrapping to 0..1 makes the saw's drop and keeps precision however long the hum runs.
    phase_ -= std::floor(phase_);
    phase2_ -= std::floor(phase2_);
    const float saw = static_cast<float>(phase_ * 2 - 1) + 0.6f * static_cast<float>(phase2_ * 2 - 1);
    noise_ = noise_ * 1664525u + 1013904223u;
    const float n = static_cast<float>(noise_ >> 8) / static_cast<float>(1 << 24) * 2.f - 1.f;
    low_ += cutoff * (saw - low_);
    // The very small share leaves just the slow swings of the noise; the factor 2 below restores
    // some of their level.
    rumble_ += 0.01f * (n - rumble_);
    const float v = std::clamp((low_ * 0.8f + rumble_ * 2.f) * 0.5f, -1.f, 1.f);
    // Full scale is 26000, which leaves headroom under the 16-bit limit.
    const auto s = static_cast<int16_t>(v * 26000.f);
    stereo[i * 2] = s;
    stereo[i * 2 + 1] = s;
  }
}

}  // namespace engine::frontend
