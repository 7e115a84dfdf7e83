#pragma once
// The effects slider of the settings panel: restores the stored effects level when it
// starts and stores every change. Its level also gates the menu's click sounds.
// Bind the slider's change handler to SetVolume.
#include "platform/audio.h"
#include "platform/component.h"
#include "platform/entity.h"
#include "platform/statics.h"
#include "platform/widgets.h"

class othersound : public engine::Behaviour<othersound> {
 public:
  engine::Ref<engine::Slider> slide1;
  engine::Ref<engine::AudioSource> audioSrc;  // the source on this slider's own object
  float musicVolume = 0.5f;                   // the effects level, despite the name

  // The effects level of this run; 0.5 when the application starts.
  static engine::Static<float> slidval;

  void SetVolume(float vol);

  void on_start() override;
  void on_frame() override;

 private:
  // Takes a level into use without storing it.
  void Apply(float vol);
};
