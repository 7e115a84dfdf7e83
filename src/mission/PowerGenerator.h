#pragma once
// The mission's stocks of repairs and airstrikes, carried from mission to mission, and the
// generator of supply drops: when an enemy dies it may leave a repair kit or an airstrike
// where it stood, on the ground at once or floated down in a smoke box under a parachute.
// Items and smoke boxes come from authored pools and go back to them when collected.
// The stored profile values are authoritative: every mission start loads them again.
#include <vector>

#include "platform/component.h"
#include "platform/entity.h"
#include "platform/object.h"
#include "platform/sequence.h"
#include "platform/statics.h"

class PowerGenerator : public engine::Behaviour<PowerGenerator> {
 public:
  using ObjectRef = engine::Ref<engine::Object>;
  using ObjectList = std::vector<ObjectRef>;

  // Which pool a drop takes from, and which stock a pick-up raises.
  static constexpr int kNone = 0;
  static constexpr int kRepairKit = 1;
  static constexpr int kAirstrike = 2;

  ObjectRef Power1Parent;       // the idle repair kits
  ObjectRef Power2Parent;       // the idle airstrike items
  ObjectRef parachutePowerPos;  // the current smoke box's hanging point
  ObjectRef SmokeBoxParent;     // the idle smoke boxes
  // The drop point: the enemy that just died is moved here before each roll.
  static engine::Static<engine::Ref<engine::Object>> Enemy_Targets;
  ObjectRef dumy;                                 // the object that serves as drop point
  ObjectRef tempPower;                            // the item of the drop being made
  ObjectList allPower1, allPower2, allSmokeBox;   // idle, in the order they are handed out
  int powercon = 2;                               // kinds of item to choose from
  int randCon = kNone;                            // this drop's kind
  int paraCon = 2;                                // range of the parachute roll
  int randConParashute = 0;                       // 1: by parachute, else on the ground
  static engine::Static<int> powercollectedtype;  // kind of the item being collected
  static engine::Static<int> airStrikes;
  static engine::Static<int> healths;
  ObjectRef SmokeBox;    // the smoke box of the latest parachute drop
  ObjectRef player;      // the player's tank, which the smoke box faces
  ObjectRef levelfuncs;  // mission 3: the hint last chosen
  bool facing_towards_player = false;

  void on_awake() override;
  void on_frame() override;

  // Loads both stocks from the profile and shows them on the mission HUD: green while
  // there is something in stock, white when empty.
  static void checkPowersPrefs();

  // One roll per killed enemy, after the drop point was moved to it. A drop whose pool
  // (or, by parachute, whose smoke-box pool) is empty is skipped.
  void randomlyGene();
  // Returns a collected item or smoke box to the end of its pool. addPower also raises
  // and stores the stock of powercollectedtype.
  void addPower(engine::Object& item);
  void addsmokeBox(engine::Object& box);

  // The per-mission rules that override the rolls.
  void conditioncheck();
  void powerPos(ObjectList& pool);
  // False when the pool or the smoke-box pool had nothing to give.
  bool parashutePos(ObjectList& pool);
  // Mission 3 only: its hint moves onto the dropped item, or shows.
  void checkconditionPos(engine::Object* item);
  void checkconditionactives();

  engine::Sequence delaySound();
  engine::Sequence parachuteoff(ObjectRef item);

 private:
  void ChooseHint();
};
