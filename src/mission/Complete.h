#pragma once
// The objective tracker on the enemy group: its direct children are the mission's
// targets. It counts the kills, ends the mission at the last one, runs the
// reinforcement clocks of missions 9 and 12, and mission 7's flag sequence.
#include <vector>

#include "platform/component.h"
#include "platform/entity.h"
#include "platform/object.h"
#include "platform/sequence.h"
#include "platform/statics.h"

class GameManager;

class Complete : public engine::Behaviour<Complete> {
 public:
  using ObjectRef = engine::Ref<engine::Object>;
  using ObjectList = std::vector<ObjectRef>;

  // Targets still standing.
  static engine::Static<int> EnemyCount;
  // 150 per destroyed target.
  static engine::Static<int> final_destroyedunits;

  int tempEnemyCount = 0;        // targets at the start
  ObjectRef Manager;             // carries the mission controller
  ObjectList insideCastleEnemy;  // mission 7: defenders called in when 4 targets remain
  ObjectRef CameraForFlagAnimation;
  ObjectList flagPirated;  // CastleFlag: mission 7's enemy flag, then the flag being taken down
  ObjectRef flagvictory;
  ObjectList EnemyIndex;   // reinforcement waves of missions 9 and 12, in order
  int i = 0;               // the last wave released
  int timeLeft = 30;       // mission 9's wave clock, in steps of 3 seconds
  int timeLeftfor12 = 20;  // mission 12's wave clock
  ObjectRef completePanel;

  void on_awake() override;
  void on_start() override;
  void on_trigger_enter(engine::Collider& other) override;

  // One destroyed target; the kill of each enemy reports here once.
  void DestroyEnemies();
  // The wave clock: one step every 3 seconds, re-arming itself.
  engine::Sequence Timer();
  // Mission 7: the flag over the castle changes hands before the completion sequence.
  engine::Sequence vicFlag();
  void activecom();

 private:
  GameManager* Mission() const;
  // The clock and the flag sequence run on the mission controller, so that hiding the
  // enemy sets (pause, failure) holds them instead of cutting them short.
  void StartOnMission(engine::Sequence sequence);
  bool wave_clock_running_ = false;
  bool flag_sequence_started_ = false;
};
