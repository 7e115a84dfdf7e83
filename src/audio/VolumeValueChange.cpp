#include "audio/VolumeValueChange.h"

#include "platform/world.h"
#include "profile/ProfileStore.h"

engine::Static<float> VolumeValueChange::slidval{0.5f};

void VolumeValueChange::on_start() {
  musicAudioObj = world().find_with_tag("music");
  audioSrc = musicAudioObj ? musicAudioObj->get<engine::AudioSource>() : nullptr;
  engine::Slider* slider = slide.get();
  if (!slider) return;
  // The stored level once the player has set one, else this run's level. This run's
  // level is not forced over the stored one afterwards: at an application start it is
  // still 0.5, and that would throw the player's setting away at every start.
  slider->set_value(ProfileStore::IsSet(ProfileKeys::once) ? ProfileStore::GetFloat(ProfileKeys::check)
                                                           : slidval.get());
  // A slider authored at that very level calls nothing; the music must follow it still.
  Apply(slider->value());
}

void VolumeValueChange::SetVolume(float vol) {
  Apply(vol);
  ProfileStore::SetFloat(ProfileKeys::check, vol);
  ProfileStore::SetInt(ProfileKeys::once, 1);
}

void VolumeValueChange::Apply(float vol) {
  musicVolume = vol;
  slidval = vol;
  // Without a music object there is nothing to turn up or down.
  if (engine::AudioSource* music = audioSrc.get()) music->set_volume(vol);
}
