#include "enemies/ConveyControl.h"

#include "audio/BGMusicScript.h"
#include "audio/SoundMenager.h"
#include "mission/GameManager.h"
#include "mission/MissionLists.h"
#include "platform/audio.h"
#include "platform/object_list.h"
#include "platform/physics/collider.h"

engine::Static<engine::Ref<ConveyControl>> ConveyControl::instance;

namespace {
constexpr double kOutOfRangeSeconds = 10.0;
}

void ConveyControl::on_awake() { instance = engine::Ref<ConveyControl>(this); }

void ConveyControl::SetWarningSound(bool on) {
  if (auto* alarm = object().get<engine::AudioSource>()) alarm->set_enabled(on);
}

void ConveyControl::on_trigger_exit(engine::Collider& other) {
  if (!other.object().compare_tag("Player")) return;
  // Once the mission has its ending, straying from the convoy warns of nothing.
  if (const GameManager* gm = GameManager::Instance(); gm && (gm->encapsulation || gm->Lost())) return;
  engine::lists::set_active(WarningTxt, true);
  SetWarningSound(true);
  // A second exit without a return in between keeps the first deadline.
  if (!condChecker) condChecker = start_sequence(ActiveFail());
}

void ConveyControl::on_trigger_enter(engine::Collider& other) {
  if (!other.object().compare_tag("Player")) return;
  engine::lists::set_active(WarningTxt, false);
  SetWarningSound(false);
  if (condChecker) {
    stop_sequence(condChecker);
    condChecker = {};
  }
}

engine::Sequence ConveyControl::ActiveFail() {
  co_await engine::wait(kOutOfRangeSeconds);
  SetWarningSound(false);
  GameManager* gm = GameManager::Instance();
  // A mission already won (the convoy arrived while the player was away) or already lost
  // (the tank was destroyed) keeps its ending.
  if (gm && (gm->encapsulation || gm->Lost())) {
    engine::lists::set_active(WarningTxt, false);
    co_return;
  }
  if (gm) {
    using engine::lists::set_active;
    gm->MarkLost();
    set_active(gm->AllPannels, Panel::Failure, true);
    set_active(gm->ObjsToActive, Scenery::EscortLostHides, false);
    engine::lists::set_all_active(gm->Enemies, false);
    engine::lists::set_all_active(gm->ObjsTo_DeActive, false);
    if (engine::AudioSource* music = BGMusicScript::CurrentMusic()) music->set_enabled(false);
    set_active(gm->failCamera, true);
    set_active(gm->HvyCamera, false);
  }
  SoundMenager::Play(&SoundMenager::fail);
  if (ConveyControl* current = Instance()) engine::lists::set_active(current->WarningTxt, false);
}
