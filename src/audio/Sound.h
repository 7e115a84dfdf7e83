#pragma once
// The listener volume control; its first object stays for the whole run.
#include "platform/audio.h"
#include "platform/component.h"
#include "platform/entity.h"
#include "platform/statics.h"
#include "platform/widgets.h"

class Sound : public engine::Behaviour<Sound> {
 public:
  static engine::Static<engine::Ref<Sound>> instance;

  engine::Ref<engine::AudioSource> sound;
  engine::Ref<engine::Slider> sliderVolume;

  // Sets the global listener volume to the slider's value.
  void on();

  void on_awake() override;
};
