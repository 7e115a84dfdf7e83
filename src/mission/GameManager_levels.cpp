// The per-mission setup and the timed openings of missions 1, 8 and 12.
#include <string>

#include "audio/SoundMenager.h"
#include "enemies/EnemyShooting.h"
#include "mission/GameManager.h"
#include "mission/MissionLists.h"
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

// The first missions show only a few controls: the tutorial's every entry off, then the
// joystick, fire and repair controls back on and the airstrike hidden; the guided
// mission adds the airstrike and the mission controls to what is shown.
constexpr int kTutorialShown[] = {Control::Joystick, Control::FireButton, Control::RepairControl};
constexpr int kTutorialHidden = Control::AirstrikeControl;
constexpr int kGuidedShown[] = {Control::Joystick, Control::FireButton, Control::AirstrikeControl,
                                Control::MissionControls};

}  // namespace

void GameManager::CheckLevelno() {
  // A damaged "LevelNo" plays mission 1 rather than a scene with no mission in it.
  templvl = ProfileStore::MissionToPlay();
  // The mission number is the list position as it stands, so mission 3 shows entry 3, counted from
  // 0. No other entry is hidden.
  set_active(levels, static_cast<size_t>(templvl), true);
  ApplyMissionRow(templvl);
}

// Optional fields change something only when the row has them, so an absent one keeps the value
// set before. Without a row nothing changes, the loading time included.
void GameManager::ApplyMissionRow(int mission) {
  const MissionRow* row = FindMissionRow(mission);
  if (!row) return;

  // LoadmainScene() picks the scenery by this number, and on_start() calls it before its own
  // CheckLevelno(), so there it works with the mode set earlier.
  if (row->mode) modeno = *row->mode;
  engine::RenderSettings& look = world().render_settings();
  // A row can only turn fog on. on_start() clears it first and applies the row after
  // LoadmainScene(), whose desert case clears it too, so the row has the last word.
  if (row->fog_on) look.fog = true;
  // Colour and light are only stored here and reach the scene through LoadmainScene(); the density
  // goes straight to the render settings.
  if (row->fog_color) tempFogColor = row->fog_color;
  if (row->fog_density) look.fog_density = *row->fog_density;
  if (row->light) directionalIntensity = *row->light;

  switch (row->controls) {
    case ControlsSwitch::kTutorial:
      // Hiding comes first; the other way round it would undo the three that are switched on.
      set_all_active(ObjsTo_DeActive, false);
      for (int pos : kTutorialShown) set_active(ObjsTo_DeActive, pos, true);
      set_active(ObjsTo_DeActive, kTutorialHidden, false);
      break;
    case ControlsSwitch::kGuided:
      for (int pos : kGuidedShown) set_active(ObjsTo_DeActive, pos, true);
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
    // This sets the whole rotation, so pitch and roll become 0; a row without a yaw keeps the
    // tank's present rotation.
    if (row->yaw) tank->set_euler({0.f, *row->yaw, 0.f});
  }

  // loading() waits this long right after CheckLevelno() returns, so it must be set by then.
  loadingTime = row->loading_time;

  if (row->has(kObjectiveText)) enable(at(LevelObjsText, ObjectiveText::Mission1), true);
  if (row->counter) ShowObjectiveCounter(static_cast<size_t>(*row->counter));

  if (row->has(kNoHighlight)) SetHighlightEnabled(false);
  if (row->has(kDemoPlanes)) {
    set_active(demoPlanes, DemoPlane::First, true);
    set_active(demoPlanes, DemoPlane::Second, true);
    start_sequence(demoplanesounds());
  }
  if (row->has(kNoSupplyDrops)) DonotGeneratePowers = false;
  if (row->has(kEnableScroll)) ProfileStore::SetInt(ProfileKeys::enableScroll, 1);
  // With this false startVictoryWork() still records the win and unlocks the next mission, but
  // returns before the camera change, the sounds and the victory sequence.
  if (row->has(kNoVictoryCamera)) vicCam = false;
  if (row->has(kTerritory)) EnemyShooting::enemyTeritory = true;
  if (row->has(kIntro)) start_sequence(LevelsAnimControl());
}

void GameManager::ShowObjectiveCounter(size_t target_position) {
  enable(at(LevelObjsText, ObjectiveText::Caption), true);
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

// Switches the camera component and not its object, so HighlightEnemy on the same object needs its
// own switch.
void GameManager::SetCameraEnabled(bool on) const {
  if (engine::Object* cam = HvyCamera.get())
    if (auto* camera = cam->get<engine::Camera>()) camera->set_enabled(on);
}

// --- Openings ------------------------------------------------------------------------------

engine::Sequence GameManager::demoplanesounds() {
  // The sound plays 4.5 seconds after the start and again at 7.8.
  co_await engine::wait(4.5);
  SoundMenager::Play(&SoundMenager::demoaircraft);
  co_await engine::wait(3.3);
  SoundMenager::Play(&SoundMenager::demoaircraft);
}

// Mission 8 waits 15 seconds here and 17 in waitForLevel(), 32 in all; mission 12 takes 5 + 5 + 10
// = 20. The camera and highlight switched off here are switched on again by waitForLevel(), so a
// change to one needs the other checked.
engine::Sequence GameManager::LevelsAnimControl() {
  if (templvl == 8) {
    co_await engine::wait(15.0);
    SetCameraEnabled(false);
    set_active(ObjsTo_DeActive, Control::MissionControls, false);
    SetHighlightEnabled(false);
    set_all_active(objs_L8_animation, true);
    start_sequence(waitForLevel());
  } else if (templvl == 12) {
    EnemyShooting::enemyTeritory = true;
    co_await engine::wait(5.0);
    SetCameraEnabled(false);
    set_active(ObjsTo_DeActive, Control::MissionControls, false);
    SetHighlightEnabled(false);
    set_active(objs_L12_animation, Level12Intro::Camera, true);
    co_await engine::wait(5.0);
    set_active(objs_L12_animation, Level12Intro::Bombers, true);
    set_active(objs_L12_animation, Level12Intro::BaseSmoke, true);
    start_sequence(waitForLevel());
  }
}

engine::Sequence GameManager::waitForLevel() {
  if (templvl == 8) {
    co_await engine::wait(17.0);
    set_all_active(objs_L8_animation, false);
    set_all_active(ObjsTo_DeActive, true);
    set_active(ObjsTo_DeActive, Control::MissionControls, true);
    SetCameraEnabled(true);
    SetHighlightEnabled(true);
    // The counter of mission 8 shows the total of the second list position.
    ShowObjectiveCounter(1);
  } else if (templvl == 12) {
    co_await engine::wait(10.0);
    // Everything goes off first, the intro camera and bombers included, and then three entries
    // come back; in the reverse order they would be hidden too.
    set_all_active(objs_L12_animation, false);
    set_active(objs_L12_animation, Level12Intro::BaseSmoke, true);
    set_active(objs_L12_animation, Level12Intro::Reinforcements, true);
    set_active(objs_L12_animation, Level12Intro::Wreckage, true);
    set_all_active(ObjsTo_DeActive, true);
    set_active(ObjsTo_DeActive, Control::MissionControls, true);
    SetCameraEnabled(true);
    SetHighlightEnabled(true);
    enable(timerText, true);
    start_sequence(Timer());
  }
}
