/*
 * Sounds are looked up in two steps: PlayedBy and StoppedBy turn an identifier into a pointer to a
 * member, and PlaySound and StopSound read that member on their own object. Play skips the lookup
 * and goes through the manager that on_awake registered. An identifier without a member, or a
 * source that is not set, is passed over silently.
 */
#include "audio/SoundMenager.h"

engine::Static<engine::Ref<SoundMenager>> SoundMenager::registered_;

SoundMenager* SoundMenager::Singlton() { return registered_.get().get(); }

// `which` must not be null: it is used unchecked here, so a result of PlayedBy needs a test first.
void SoundMenager::Play(Source SoundMenager::*which) {
  if (SoundMenager* sounds = Singlton())
    if (engine::AudioSource* source = (sounds->*which).get()) source->play();
}

void SoundMenager::on_awake() {
  // A manager whose scene has ended reads as none, so the new scene's takes over.
  if (!registered_.get()) registered_ = engine::Ref<SoundMenager>(this);
}

SoundMenager::Source SoundMenager::*SoundMenager::PlayedBy(SoundGame sound) {
  switch (sound) {
    case SoundGame::Button:
      return &SoundMenager::buttonclick;
    case SoundGame::main1:
      return nullptr;
    case SoundGame::GetIntoPos:
      return &SoundMenager::getPos;
    case SoundGame::Upgrade:
      return &SoundMenager::tankupgrade;
    case SoundGame::coin:
      return &SoundMenager::coin;
    case SoundGame::Plane:
      return &SoundMenager::v_planes;
    case SoundGame::VPannel:
      return &SoundMenager::v_pannels;
    case SoundGame::Fail:
      return &SoundMenager::fail;
    case SoundGame::Attack:
      return &SoundMenager::missileattack;
    case SoundGame::TargetHit:
      return &SoundMenager::targethit;
    case SoundGame::Enemyfire:
      return &SoundMenager::enemytankfire;
    case SoundGame::OrderRecieved:
      return &SoundMenager::orderrecieved;
    case SoundGame::InforcementArived:
      return &SoundMenager::inforcementarrived;
    case SoundGame::GoGoGo:
      return &SoundMenager::gogogo;
    case SoundGame::VisualOnTarget:
      return &SoundMenager::visualontarget;
    // The aircraft identifier has always sounded the visual-on-target call.
    case SoundGame::DemoAircraft:
      return &SoundMenager::visualontarget;
  }
  // Reached only by a value outside the enumerators, such as 16 cast to SoundGame.
  return nullptr;
}

SoundMenager::Source SoundMenager::*SoundMenager::StoppedBy(SoundGame sound) {
  switch (sound) {
    case SoundGame::Button:
    case SoundGame::main1:
    case SoundGame::Upgrade:
      return nullptr;
    // DemoAircraft, for instance, goes on to PlayedBy and gives visualontarget, so stopping it
    // also stops a VisualOnTarget call playing on that shared source.
    default:
      return PlayedBy(sound);
  }
}

void SoundMenager::PlaySound(SoundGame sound) {
  if (auto member = PlayedBy(sound))
    if (engine::AudioSource* source = (this->*member).get()) source->play();
}

void SoundMenager::StopSound(SoundGame sound) {
  if (auto member = StoppedBy(sound))
    if (engine::AudioSource* source = (this->*member).get()) source->stop();
}
