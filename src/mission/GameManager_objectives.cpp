// Objectives and the end of a mission: mission 12's countdown, mission 10's completion
// zone, the victory presentation and the start of the completion sequence.
#include <charconv>
#include <string>

#include "achievements/AchievementsScript.h"
#include "ads/AdPlacements.h"
#include "audio/BGMusicScript.h"
#include "audio/SoundMenager.h"
#include "enemies/ConveyControl.h"
#include "enemies/EbulletExplusion.h"
#include "mission/Complete.h"
#include "mission/GameManager.h"
#include "mission/MissionLists.h"
#include "platform/object_list.h"
#include "platform/world.h"
#include "profile/ProfileStore.h"
#include "tank/HVY_TankController.h"
#include "tank/HVY_UIDragController.h"

using engine::lists::enable;
using engine::lists::set_active;
using engine::lists::set_all_active;

engine::Static<int> GameManager::Adcomplete{0};

namespace {

constexpr int kCompletionZoneMission = 10;
constexpr int kCompletionZoneAt = 2;  // targets left when mission 10's zone shows
constexpr int kCountdownWinsAtMost = 8;
constexpr int kCountdownFailsAt = 9;
constexpr double kCountdownStepSeconds = 2.0;
constexpr float kCountdownStep = 0.5f;
constexpr float kVictoryMusicBlend = 0.4f;

// 4.5 shows as "4.5", 4 as "4".
std::string ShortestText(float value) {
  char buf[32];
  const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
  return std::string(buf, end);
}

}  // namespace

// --- Mission 12's countdown ----------------------------------------------------------------

// Two chains run (the intro runs twice), each taking half a second off every two seconds.
// When the time is up the outcome is applied once and both chains stop: a second failure
// ending would count a second failure towards the advertisements and play the fail
// sound again, and a kill after time-up must not turn into a late failure or victory.
engine::Sequence GameManager::Timer() {
  co_await engine::wait(kCountdownStepSeconds);
  if (countdown_over_) co_return;
  if (TimeLeft <= 0) {
    countdown_over_ = true;
    const int standing = Complete::EnemyCount;
    if (standing <= kCountdownWinsAtMost) {
      enable(timerText, false);
      set_all_active(Enemies, true);
      startVictoryWork();
    } else if (standing == kCountdownFailsAt) {
      enable(timerText, false);
      set_all_active(Enemies, false);
      HVY_UIDragController::aimpressed = false;
      EbulletExplusion::activeFail();
    }
    // With more targets standing than the mission has, time-up changes nothing.
    co_return;
  }
  TimeLeft -= kCountdownStep;
  if (engine::Text* shown = timerText.get()) shown->text = ShortestText(TimeLeft);
  start_sequence(Timer());
}

// --- Mission 10's completion zone ------------------------------------------------------------

void GameManager::Activate_CBox() {
  if (Complete::EnemyCount <= kCompletionZoneAt && once_CP_Activator) {
    set_active(CompletionBox, true);
    once_CP_Activator = false;
  }
}

// Ten seconds after the mission's first frame the zone check becomes due, and from then
// on it runs at the end of every frame: the same as asking for it with a ten-second
// delay every frame, without a pile of waiting calls behind it.
void GameManager::RequestCompletionZoneCheck() {
  if (templvl != kCompletionZoneMission) return;
  if (!cbox_requested_) {
    cbox_requested_ = true;
    invoke("Activate_CBox", 10.0, [this] {
      cbox_due_ = true;
      Activate_CBox();
    });
  }
}

void GameManager::on_late_frame() {
  if (cbox_due_ && templvl == kCompletionZoneMission) Activate_CBox();
}

// --- Victory ---------------------------------------------------------------------------------

void GameManager::StopEngine() const {
  if (engine::Object* tank = Hvy_Tank.get())
    if (auto* drive = tank->get<HVY_TankController>()) drive->engineRunning = false;
}

void GameManager::startVictoryWork() {
  if (lost_) return;
  won_ = true;
  const int next = templvl + 1;
  if (ProfileStore::GetInt(ProfileKeys::LockOpened) <= next)
    ProfileStore::SetInt(ProfileKeys::LockOpened, next);
  if (!vicCam) return;

  encapsulation = true;
  set_all_active(OnVictoryTutObjs, false);
  world().render_settings().fog = true;
  StopEngine();

  set_all_active(ObjsTo_DeActive, false);
  if (templvl == 6 || templvl == 9) {
    set_active(ObjsToActive, Scenery::LateA, false);
    set_active(ObjsToActive, Scenery::LateB, false);
    if (ConveyControl* convoy = ConveyControl::Instance()) set_active(convoy->WarningTxt, false);
  }

  set_active(HvyCamera, false);
  set_active(victory_Camera, true);
  vicCam = false;
  set_active(gunRotationnBtn, false);

  SoundMenager::Play(&SoundMenager::v_pannels);
  SoundMenager::Play(&SoundMenager::v_planes);
  start_sequence(victory());
}

engine::Sequence GameManager::victory() {
  co_await engine::wait(2);
  set_active(victoriaJets, true);
  co_await engine::wait(2);
  set_active(victory_text, true);
  if (engine::AudioSource* music = BGMusicScript::CurrentMusic())
    music->set_spatial_blend(kVictoryMusicBlend);
  co_await engine::wait(1.2);
  start_sequence(complete());
}

engine::Sequence GameManager::complete() {
  score = true;
  checkLevelCompCond();
  AdPlacements::MissionWon(world(), Adcomplete);
  if (engine::AudioSource* music = BGMusicScript::CurrentMusic()) music->set_enabled(false);
  co_await engine::wait(2);

  set_active(victory_text, false);
  set_active(AllPannels, Panel::Victory, true);
  set_active(victory_Camera, true);
  if (ProfileStore::GetInt(ProfileKeys::hasCPDisplayed) == 0 && onceForMainTut)
    set_active(GamePlay_MainTut, MainTutorial::NextMissionHint, true);

  co_await Tally();
}

void GameManager::checkLevelCompCond() {
  if (ProfileStore::GetInt(ProfileKeys::Levelcompleted) < templvl)
    ProfileStore::SetInt(ProfileKeys::Levelcompleted, templvl);
  if (templvl == 1) onceForMainTut = true;
  AchievementsScript::ReportMission(world(), templvl);
}
