#include "mission/pause.h"

#include "mission/SceneLists.h"
#include "platform/world.h"

using scene_lists::SetActive;

void pause::Pause() {
  SetActive(Map, false);
  SetActive(pauseBtn, false);
  SetActive(reusme, true);
  world().set_time_scale(0);
}

void pause::Resume() {
  SetActive(Map, true);
  SetActive(pauseBtn, true);
  SetActive(reusme, false);
  world().set_time_scale(1);
}
