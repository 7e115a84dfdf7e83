#include "audio/othersound.h"

#include "platform/object.h"
#include "profile/ProfileStore.h"

engine::Static<float> othersound::slidval{0.5f};

void othersound::on_start() {
  audioSrc = object().get<engine::AudioSource>();
  engine::Slider* slider = slide1.get();
  if (!slider) return;
  slider->set_value(ProfileStore::IsSet(ProfileKeys::onces) ? ProfileStore::GetFloat(ProfileKeys::sound)
                                                            : 1.f);
  // A slider authored at that very level calls nothing; the effects level (and the
  // menu's click gate) must follow it still.
  Apply(slider->value());
}

void othersound::on_frame() {
  if (engine::AudioSource* source = audioSrc.get()) source->set_volume(musicVolume);
}

void othersound::SetVolume(float vol) {
  Apply(vol);
  ProfileStore::SetFloat(ProfileKeys::sound, vol);
  ProfileStore::SetInt(ProfileKeys::onces, 1);
}

void othersound::Apply(float vol) {
  musicVolume = vol;
  slidval = vol;
}
