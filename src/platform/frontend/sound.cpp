#include "platform/frontend/sound.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/audio.h"
#include "platform/frontend/synth.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/world.h"

namespace engine::frontend {

namespace {
constexpr int kChannels = 48;
}  // namespace

struct SoundOut::Chunk {
  Mix_Chunk* chunk = nullptr;
  SoundKind kind = SoundKind::kBlip;
  ~Chunk() {
    if (chunk) Mix_FreeChunk(chunk);
  }
};

// The live hum of one channel: its pitch is set on the game's thread, read on the audio one.
struct SoundOut::Live {
  EngineHum hum;
  std::atomic<float> pitch{1.f};
  std::atomic<bool> on{false};
  int rate = kSynthRate;
};

namespace {

void hum_effect(int /*channel*/, void* stream, int len, void* user) {
  auto* live = static_cast<SoundOut::Live*>(user);
  if (!live->on.load()) return;
  // The chunk under it is only the carrier: the hum replaces it, at the source's pitch.
  live->hum.render(static_cast<int16_t*>(stream), len / 4, live->rate, live->pitch.load());
}

// The standard WAV layout, so that the mixer converts the samples to the device's format.
std::vector<unsigned char> wav(const std::vector<int16_t>& samples) {
  const auto data_bytes = static_cast<uint32_t>(samples.size() * 2);
  std::vector<unsigned char> out(44 + data_bytes);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
  };
  auto put16 = [&](size_t at, uint16_t v) {
    out[at] = static_cast<unsigned char>(v);
    out[at + 1] = static_cast<unsigned char>(v >> 8);
  };
  std::memcpy(out.data(), "RIFF", 4);
  put32(4, 36 + data_bytes);
  std::memcpy(out.data() + 8, "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, 1);  // PCM
  put16(22, 1);  // mono
  put32(24, kSynthRate);
  put32(28, kSynthRate * 2);
  put16(32, 2);
  put16(34, 16);
  std::memcpy(out.data() + 36, "data", 4);
  put32(40, data_bytes);
  for (size_t i = 0; i < samples.size(); ++i) put16(44 + i * 2, static_cast<uint16_t>(samples[i]));
  return out;
}

bool open_device() { return Mix_OpenAudio(kSynthRate, AUDIO_S16SYS, 2, 1024) == 0; }

}  // namespace

std::unique_ptr<SoundOut> SoundOut::open(std::string& why) {
  // A machine without sound devices (a server, CI) goes straight to the dummy driver, so
  // that the sound library does not complain about the missing card on every start.
  std::error_code ec;
  const char* named = std::getenv("SDL_AUDIODRIVER");
  if ((!named || !*named) && !std::filesystem::exists("/dev/snd", ec))
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || !open_device()) {
    // No sound card (a server, CI): SDL does not fall back by itself.
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || !open_device()) {
      why = std::string("no audio device: ") + SDL_GetError();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return nullptr;
    }
  }
  std::unique_ptr<SoundOut> s(new SoundOut());
  s->driver_ = SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "";
  Mix_AllocateChannels(kChannels);
  int rate = 0, channels = 0;
  Uint16 format = 0;
  Mix_QuerySpec(&rate, &format, &channels);
  // Every sound is made now, at start, so that none waits for its first play.
  for (int k = 0; k <= static_cast<int>(SoundKind::kBlip); ++k) {
    const auto kind = static_cast<SoundKind>(k);
    auto c = std::make_unique<Chunk>();
    c->kind = kind;
    const std::vector<unsigned char> bytes = wav(synthesize(kind));
    c->chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
    s->chunks_[k] = std::move(c);
  }
  const bool live_ok = format == AUDIO_S16SYS && channels == 2;
  for (int ch = 0; ch < kChannels; ++ch) {
    auto live = std::make_unique<Live>();
    live->rate = rate;
    if (live_ok) Mix_RegisterEffect(ch, hum_effect, nullptr, live.get());
    s->live_.push_back(std::move(live));
  }
  return s;
}

SoundOut::~SoundOut() {
  Mix_HaltChannel(-1);
  for (int ch = 0; ch < kChannels; ++ch) Mix_UnregisterAllEffects(ch);
  chunks_.clear();
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Placement place_voice(Vec3 ear, Vec3 ear_right, Vec3 source, float min_distance, float max_distance,
                      float blend) {
  const Vec3 to = source - ear;
  const float d = to.length();
  const float min_d = std::max(0.01f, min_distance);
  const float far_gain = d > max_distance ? 0.f : d <= min_d ? 1.f : min_d / d;
  blend = std::clamp(blend, 0.f, 1.f);
  return {(1 - blend) + blend * far_gain, d > 1e-3f ? blend * dot(to / d, ear_right) : 0.f};
}

SoundOut::Chunk& SoundOut::chunk_for(const std::string& clip_name) {
  return *chunks_.at(static_cast<int>(sound_kind(clip_name)));
}

int SoundOut::playing() const { return Mix_Playing(-1); }

int SoundOut::audible() const {
  int n = 0;
  for (int ch = 0; ch < kChannels; ++ch)
    n += Mix_Playing(ch) && !Mix_Paused(ch) && Mix_Volume(ch, -1) > 0 ? 1 : 0;
  return n;
}

void SoundOut::stop(int channel) {
  if (channel < 0) return;
  live_[static_cast<size_t>(channel)]->on = false;
  Mix_HaltChannel(channel);
}

void SoundOut::update(World& world) {
  // The listener is the player's view.
  Vec3 ear{};
  Quat ear_rotation{};
  if (Camera* cam = Camera::main(world)) {
    ear = cam->object().position();
    ear_rotation = cam->object().rotation();
  }
  const Vec3 ear_right = ear_rotation * Vec3::right();

  // A clip that ran out before the model's voice did stays finished, and its channel goes
  // back to the mixer before anything new starts on it.
  for (auto& [serial, p] : playing_)
    if (p.channel >= 0 && !p.paused && !Mix_Playing(p.channel)) {
      live_[static_cast<size_t>(p.channel)]->on = false;
      p.channel = -1;
    }

  std::map<uint64_t, bool> wanted;
  for (AudioSource* src : world.find_all<AudioSource>()) {
    if (!src->running()) continue;
    for (const AudioSource::VoiceView& v : src->voices()) {
      wanted[v.serial] = true;
      auto it = playing_.find(v.serial);
      Chunk& c = chunk_for(v.clip->name);
      if (it == playing_.end()) {
        if (v.paused || !c.chunk) continue;
        const bool loop = v.main && (src->loop || loops(c.kind));
        const int channel = Mix_PlayChannel(-1, c.chunk, loop ? -1 : 0);
        if (channel < 0) continue;  // every channel busy: this one is not heard
        live_[static_cast<size_t>(channel)]->on = c.kind == SoundKind::kEngine;
        it = playing_.emplace(v.serial, Playing{channel, Ref<AudioSource>(src), false}).first;
      }
      const int ch = it->second.channel;
      if (ch < 0) continue;  // its clip has played out
      if (v.paused != it->second.paused) {
        if (v.paused) Mix_Pause(ch);
        else Mix_Resume(ch);
        it->second.paused = v.paused;
      }
      const Placement at = place_voice(ear, ear_right, src->object().position(), src->min_distance,
                                       src->max_distance, src->spatial_blend());
      const float gain = at.gain, pan = at.pan;
      const float level = std::clamp(src->effective_volume() * v.volume_scale * gain, 0.f, 1.f);
      // One-shots sound while the main clip is stopped: their volume is the source's own.
      const float shot_level = std::clamp(
          (src->mute ? 0.f : src->volume() * world.listener_volume()) * v.volume_scale * gain, 0.f, 1.f);
      Mix_Volume(ch, static_cast<int>(std::lround((v.main ? level : shot_level) * MIX_MAX_VOLUME)));
      const float angle = (pan + 1.f) * 0.25f * kPi;  // equal power
      Mix_SetPanning(ch, static_cast<Uint8>(std::lround(std::cos(angle) * 254)),
                     static_cast<Uint8>(std::lround(std::sin(angle) * 254)));
      live_[static_cast<size_t>(ch)]->pitch = src->pitch;
    }
  }
  for (auto it = playing_.begin(); it != playing_.end();) {
    Playing& p = it->second;
    if (!wanted.count(it->first) || !p.source) {
      stop(p.channel);
      it = playing_.erase(it);
      continue;
    }
    ++it;
  }
}

}  // namespace engine::frontend
