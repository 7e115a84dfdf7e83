/*
 * While one object holds the instance, a later one destroys itself on waking; on() does nothing
 * without a slider.
 */
#include "audio/Sound.h"

#include "platform/object.h"
#include "platform/world.h"

engine::Static<engine::Ref<Sound>> Sound::instance;

void Sound::on_awake() {
  if (instance.get()) {
    world().destroy(object());
    return;
  }
  instance = engine::Ref<Sound>(this);
  world().keep_alive(object());
}

void Sound::on() {
  if (engine::Slider* slider = sliderVolume.get()) world().set_listener_volume(slider->value());
}
