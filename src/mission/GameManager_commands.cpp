// The commands of the pause, victory and failure panels and of the rating dialog, and
// the connection notice.
#include <string>

#include "ads/AdPlacements.h"
#include "ads/DeploymentConfig.h"
#include "audio/BGMusicScript.h"
#include "audio/SoundMenager.h"
#include "mission/GameManager.h"
#include "mission/MissionLists.h"
#include "platform/object_list.h"
#include "platform/world.h"
#include "profile/ProfileStore.h"

using engine::lists::set_active;
using engine::lists::set_all_active;

engine::Static<int> GameManager::Adpause{0};

namespace {

constexpr const char* kMenuSceneName = "Main";
constexpr int kMenuSceneIndex = 1;
constexpr int kLastMission = 15;
constexpr size_t kStars = 5;

void PlayClick() { SoundMenager::Play(&SoundMenager::buttonclick); }

void FlatMusic() {
  if (engine::AudioSource* music = BGMusicScript::CurrentMusic()) music->set_spatial_blend(0);
}

}  // namespace

void GameManager::ClickSteps() const {
  if (engine::AudioSource* music = BGMusicScript::CurrentMusic()) music->set_enabled(true);
  PlayClick();
  FlatMusic();
}

void GameManager::AllGPFunctions(const std::string& command) {
  engine::World& w = world();

  if (command == "retry") {
    w.set_time_scale(1);
    for (const auto& panel : LoadingPannel) {
      set_active(panel, true);
      set_active(ObjsTo_DeActive, Control::MissionControls, false);
    }
    start_sequence(loading());
    w.load_scene(w.scene_index());
    ClickSteps();
  }
  if (command == "home") {
    w.set_time_scale(1);
    w.load_scene(kMenuSceneName);
    ClickSteps();
  }
  if (command == "next") {
    if (templvl != kLastMission) {
      // A second press before the reload happens must not skip a mission.
      if (!w.load_pending()) {
        w.set_time_scale(1);
        ProfileStore::SetInt(ProfileKeys::LevelNo, ProfileStore::GetInt(ProfileKeys::LevelNo) + 1);
        w.load_scene(w.scene_index());
        // Moving on has click steps of its own; the common ones below follow them.
        ClickSteps();
      }
    } else {
      set_active(rateOptions, Rating::Dialog, true);
    }
    ClickSteps();
  }
  if (command == "hanger") {
    w.log().write("hanger");
    w.set_time_scale(1);
    if (ProfileStore::GetInt(ProfileKeys::hasCPDisplayed) != 3)
      ProfileStore::SetInt(ProfileKeys::hasCPDisplayed, 1);
    ProfileStore::SetInt(ProfileKeys::x2coins, 1);
    w.load_scene(kMenuSceneName);
  }
  if (command == "onestar") RateStars(1, Rating::LowFollowUp);
  if (command == "twostar") RateStars(2, Rating::LowFollowUp);
  if (command == "threestar") RateStars(3, Rating::LowFollowUp);
  if (command == "fourstar") RateStars(4, Rating::HighFollowUp);
  if (command == "fivestar") RateStars(5, Rating::HighFollowUp);
  if (command == "ratelink") {
    w.web().open(DeploymentConfig::Get().app_store_page, w.log());
    CloseRating(Rating::HighFollowUp);
  }
  if (command == "nothanks") CloseRating(Rating::LowFollowUp);
  if (command == "pause") PauseMission();
  if (command == "resume") ResumeMission();
}

void GameManager::RateStars(size_t filled, size_t follow_up) {
  for (size_t star = 0; star < filled; ++star) set_active(filledStars, star, true);
  set_active(rateOptions, follow_up, true);
}

void GameManager::CloseRating(size_t follow_up) {
  world().load_scene(kMenuSceneIndex);
  world().set_time_scale(1);
  for (size_t star = 0; star < kStars; ++star) set_active(filledStars, star, false);
  set_active(rateOptions, follow_up, false);
}

// --- Pause ---------------------------------------------------------------------------------

void GameManager::RememberShown() {
  enemies_shown_.clear();
  controls_shown_.clear();
  for (const auto& e : Enemies) enemies_shown_.push_back(e && e->active_self());
  for (const auto& c : ObjsTo_DeActive) controls_shown_.push_back(c && c->active_self());
  map_shown_ = Map && Map->active_self();
}

// Resume shows again what the pause hid, and only that: enemies still waiting for their
// cue (mission 6's convoy, the loading screens) and controls an intro holds back stay
// hidden.
void GameManager::RestoreShown() {
  for (size_t n = 0; n < ObjsTo_DeActive.size() && n < controls_shown_.size(); ++n)
    if (controls_shown_[n]) set_active(ObjsTo_DeActive[n], true);
  if (map_shown_) set_active(Map, true);
  for (size_t n = 0; n < Enemies.size() && n < enemies_shown_.size(); ++n)
    if (enemies_shown_[n]) set_active(Enemies[n], true);
}

void GameManager::PauseMission() {
  world().set_time_scale(0);
  // A second pause without a resume between keeps what the first one saw.
  if (!paused_) RememberShown();
  paused_ = true;
  set_active(AllPannels, Panel::Pause, true);
  set_all_active(Enemies, false);
  set_all_active(ObjsTo_DeActive, false);
  set_active(Map, false);
  PlayClick();
  FlatMusic();
  AdPlacements::Pause(world(), Adpause);
}

void GameManager::ResumeMission() {
  world().set_time_scale(1);
  if (paused_) {
    set_active(AllPannels, Panel::Pause, false);
    RestoreShown();
  } else {
    // Nothing was hidden by a pause: everything it names comes back.
    set_all_active(ObjsTo_DeActive, true);
    set_active(AllPannels, Panel::Pause, false);
    set_active(Map, true);
    set_all_active(Enemies, true);
  }
  paused_ = false;
  PlayClick();
  FlatMusic();
  AdPlacements::Resume(world());
}

// --- How the visit stands -------------------------------------------------------------------

std::string_view GameManager::State() const {
  if (lost_) return "lost";
  if (won_) return "won";
  if (!loaded_) return "loading";
  if (paused_) return "paused";
  return "playing";
}

// --- The connection notice ------------------------------------------------------------------

engine::Sequence GameManager::checkConn() {
  co_await engine::wait(2);
  set_active(internetConnectivityPannel, false);
}
