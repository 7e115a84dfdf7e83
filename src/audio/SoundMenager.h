#pragma once
// The sound effects of a scene, played or stopped by identifier, or taken one by one
// by the code that plays them directly.
#include "platform/audio.h"
#include "platform/component.h"
#include "platform/entity.h"
#include "platform/statics.h"

enum class SoundGame : int {
  Button = 0,
  main1 = 1,
  GetIntoPos = 2,
  Upgrade = 3,
  coin = 4,
  Plane = 5,
  VPannel = 6,
  Fail = 7,
  Attack = 8,
  TargetHit = 9,
  Enemyfire = 10,
  OrderRecieved = 11,
  InforcementArived = 12,
  GoGoGo = 13,
  VisualOnTarget = 14,
  DemoAircraft = 15,
};

class SoundMenager : public engine::Behaviour<SoundMenager> {
 public:
  using Source = engine::Ref<engine::AudioSource>;

  Source main1;
  Source buttonclick;
  Source tankupgrade;
  Source getPos;
  Source v_planes;
  Source v_pannels;
  Source coin;
  Source fail;
  Source zoom;
  Source resetturret;
  Source missileattack;
  Source targethit;
  Source enemytankfire;
  Source orderrecieved;
  Source inforcementarrived;
  Source gogogo;
  Source visualontarget;
  Source demoaircraft;

  // The manager of the running scene; none before one wakes or after its scene ended.
  static SoundMenager* Singlton();

  void PlaySound(SoundGame sound);
  // Stops what PlaySound would play, except the button, upgrade and main1 sounds.
  void StopSound(SoundGame sound);

  // Plays one of the running scene's named sources, when there is a manager and that source.
  static void Play(Source SoundMenager::*which);

  // The source an identifier plays, as a member; null for identifiers without one.
  static Source SoundMenager::*PlayedBy(SoundGame sound);
  static Source SoundMenager::*StoppedBy(SoundGame sound);

  void on_awake() override;

 private:
  static engine::Static<engine::Ref<SoundMenager>> registered_;
};
