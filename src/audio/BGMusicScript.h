#pragma once
// The background music: one object that plays on through every scene. The copy each
// later scene brings along removes itself as it wakes.
#include "platform/audio.h"
#include "platform/component.h"
#include "platform/entity.h"
#include "platform/statics.h"

class BGMusicScript : public engine::Behaviour<BGMusicScript> {
 public:
  static engine::Static<engine::Ref<BGMusicScript>> instance;

  static BGMusicScript* Instance() { return instance.get().get(); }
  // The source of the music that plays on through the scenes, if any.
  static engine::AudioSource* CurrentMusic() {
    BGMusicScript* music = Instance();
    return music ? music->Music() : nullptr;
  }
  // The music source: the audio source on the music object.
  engine::AudioSource* Music() const;

  // Mutes or unmutes the music by the music level; neither starts playback.
  void play();
  void playhome();

  void on_awake() override;
};
