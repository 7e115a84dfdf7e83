/*
 * The first music object to wake claims the shared instance and is kept alive across scenes. After
 * that, play and playhome only switch the mute flag of the source, by the level in
 * VolumeValueChange::slidval.
 */
#include "audio/BGMusicScript.h"

#include "audio/VolumeValueChange.h"
#include "platform/object.h"
#include "platform/world.h"

engine::Static<engine::Ref<BGMusicScript>> BGMusicScript::instance;

void BGMusicScript::on_awake() {
  BGMusicScript* first = Instance();
  if (first && first != this) {
    // The music already plays from an earlier scene; this scene's copy goes at once.
    world().destroy(object());
    return;
  }
  instance = engine::Ref<BGMusicScript>(this);
  world().keep_alive(object());
}

engine::AudioSource* BGMusicScript::Music() const { return object().get<engine::AudioSource>(); }

void BGMusicScript::play() {
  engine::AudioSource* music = Music();
  if (!music) return;
  const float level = VolumeValueChange::slidval;
  // A level of exactly 0 meets neither test, so mute stays as it was.
  if (level < 0) music->mute = true;
  if (level > 0) music->mute = false;
}

void BGMusicScript::playhome() {
  engine::AudioSource* music = Music();
  if (music && VolumeValueChange::slidval > 0) music->mute = false;
}
