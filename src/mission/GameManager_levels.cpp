// The per-mission setup and the timed openings of missions 1, 8 and 12.
#include <string>

#include "audio/SoundMenager.h"
#include "enemies/EnemyShooting.h"
#include "mission/GameManager.h"
#include "mission/MissionRows.h"
#include "platform/object_list.h"
#include "platform/render.h"
#include "platform/world.h"
#include "profile/ProfileStore.h"
#include "tank/HighlightEnemy.h"

using engine::lists::at;
using engine::lists::enable;
using engine::lists::set_active;
using engine::lists::set_all_active;

namespace {

// Every entry off, then the joystick, aim and fire controls back on, the rest hidden.
constexpr size_t kTutorialShown[] = {3, 12, 21};
constexpr size_t kTutorialHidden = 4;
constexpr size_t kGuidedShown[] = {3, 12, 4, 17};
// The controls that come and go with loading and the intros.
constexpr size_t kMainControls = 17;

}  // namespace

void GameManager::CheckLevelno() {
  templvl = ProfileStore::GetInt(ProfileKeys::LevelNo);
  if (templvl >= 0) set_active(levels, static_cast<size_t>(templvl), true);
  ApplyMissionRow(templvl);
}

void GameManager::ApplyMissionRow(int mission) {
  const MissionRow* row = FindMissionRow(mission);
  if (!row) return;

  if (row->mode) modeno = *row->mode;
  engine::RenderSettings& look = world().render_settings();
  if (row->fog_on) look.fog = true;
  if (row->fog_color) tempFogColor = row->fog_color;
  if (row->fog_density) look.fog_density = *row->fog_density;
  if (row->light) directionalIntensity = *row->light;

  switch (row->controls) {
    case ControlsSwitch::kTutorial:
      set_all_active(ObjsTo_DeActive, false);
      for (size_t pos : kTutorialShown) set_active(ObjsTo_DeActive, pos, true);
      set_active(ObjsTo_DeActive, kTutorialHidden, false);
      break;
    case ControlsSwitch::kGuided:
      for (size_t pos : kGuidedShown) set_active(ObjsTo_DeActive, pos, true);
      break;
    case ControlsSwitch::kAllOn:
      set_all_active(ObjsTo_DeActive, true);
      break;
    case ControlsSwitch::kAllOff:
      set_all_active(ObjsTo_DeActive, false);
      break;
    case ControlsSwitch::kUntouched:
      break;
  }

  if (engine::Object* tank = Hvy_Tank.get()) {
    if (engine::Object* start = at(levelpos, static_cast<size_t>(row->start)))
      tank->set_position(start->position());
    if (row->yaw) tank->set_euler({0.f, *row->yaw, 0.f});
  }

  loadingTime = row->loading_time;

  if (row->has(kObjectiveText)) enable(at(LevelObjsText, 0), true);
  if (row->counter) ShowObjectiveCounter(static_cast<size_t>(*row->counter));

  if (row->has(kNoHighlight)) SetHighlightEnabled(false);
  if (row->has(kDemoPlanes)) {
    set_active(demoPlanes, 0, true);
    set_active(demoPlanes, 1, true);
    start_sequence(demoplanesounds());
  }
  if (row->has(kNoSupplyDrops)) DonotGeneratePowers = false;
  if (row->has(kEnableScroll)) ProfileStore::SetInt(ProfileKeys::enableScroll, 1);
  if (row->has(kNoVictoryCamera)) vicCam = false;
  if (row->has(kTerritory)) EnemyShooting::enemyTeritory = true;
  if (row->has(kIntro)) start_sequence(LevelsAnimControl());
}

void GameManager::ShowObjectiveCounter(size_t target_position) {
  enable(at(LevelObjsText, 1), true);
  enable(totalObjs, true);
  enable(objsremaining, true);
  enable(slash, true);
  if (engine::Text* total = totalObjs.get(); total && target_position < totaltargetamount.size())
    total->text = std::to_string(totaltargetamount[target_position]);
}

void GameManager::SetHighlightEnabled(bool on) const {
  if (engine::Object* cam = HvyCamera.get())
    if (auto* highlight = cam->get<HighlightEnemy>()) highlight->set_enabled(on);
}

void GameManager::SetCameraEnabled(bool on) const {
  if (engine::Object* cam = HvyCamera.get())
    if (auto* camera = cam->get<engine::Camera>()) camera->set_enabled(on);
}

// --- Openings ------------------------------------------------------------------------------

engine::Sequence GameManager::demoplanesounds() {
  co_await engine::wait(4.5);
  SoundMenager::Play(&SoundMenager::demoaircraft);
  co_await engine::wait(3.3);
  SoundMenager::Play(&SoundMenager::demoaircraft);
}

engine::Sequence GameManager::LevelsAnimControl() {
  if (templvl == 8) {
    co_await engine::wait(15.0);
    SetCameraEnabled(false);
    set_active(ObjsTo_DeActive, kMainControls, false);
    SetHighlightEnabled(false);
    set_all_active(objs_L8_animation, true);
    start_sequence(waitForLevel());
  } else if (templvl == 12) {
    EnemyShooting::enemyTeritory = true;
    co_await engine::wait(5.0);
    SetCameraEnabled(false);
    set_active(ObjsTo_DeActive, kMainControls, false);
    SetHighlightEnabled(false);
    set_active(objs_L12_animation, 0, true);
    co_await engine::wait(5.0);
    set_active(objs_L12_animation, 1, true);
    set_active(objs_L12_animation, 2, true);
    start_sequence(waitForLevel());
  }
}

engine::Sequence GameManager::waitForLevel() {
  if (templvl == 8) {
    co_await engine::wait(17.0);
    set_all_active(objs_L8_animation, false);
    set_all_active(ObjsTo_DeActive, true);
    set_active(ObjsTo_DeActive, kMainControls, true);
    SetCameraEnabled(true);
    SetHighlightEnabled(true);
    // The counter of mission 8 shows the total of the second list position.
    ShowObjectiveCounter(1);
  } else if (templvl == 12) {
    co_await engine::wait(10.0);
    set_all_active(objs_L12_animation, false);
    set_active(objs_L12_animation, 2, true);
    set_active(objs_L12_animation, 3, true);
    set_active(objs_L12_animation, 4, true);
    set_all_active(ObjsTo_DeActive, true);
    set_active(ObjsTo_DeActive, kMainControls, true);
    SetCameraEnabled(true);
    SetHighlightEnabled(true);
    enable(timerText, true);
    start_sequence(Timer());
  }
}
