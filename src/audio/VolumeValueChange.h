#pragma once
// The music slider of the settings panel: restores the stored music level when it starts
// and stores every change. Bind the slider's change handler to SetVolume.
#include "platform/audio.h"
#include "platform/component.h"
#include "platform/entity.h"
#include "platform/object.h"
#include "platform/statics.h"
#include "platform/widgets.h"

class VolumeValueChange : public engine::Behaviour<VolumeValueChange> {
 public:
  engine::Ref<engine::Slider> slide;
  engine::Ref<engine::AudioSource> audioSrc;  // the music source
  engine::Ref<engine::Object> musicAudioObj;  // the object tagged "music"
  float musicVolume = 0.5f;

  // The music level of this run; 0.5 when the application starts.
  static engine::Static<float> slidval;

  void SetVolume(float vol);

  void on_start() override;

 private:
  // Takes a level into use without storing it.
  void Apply(float vol);
};
