/*
 * Swaps the map and pause button for the resume button and stops scaled time; Resume sets the
 * scale to 1, whatever it was before.
 */
#include "mission/pause.h"

#include "platform/object_list.h"
#include "platform/world.h"

using engine::lists::set_active;

void pause::Pause() {
  set_active(Map, false);
  set_active(pauseBtn, false);
  set_active(reusme, true);
  world().set_time_scale(0);
}

void pause::Resume() {
  set_active(Map, true);
  set_active(pauseBtn, true);
  set_active(reusme, false);
  world().set_time_scale(1);
}
