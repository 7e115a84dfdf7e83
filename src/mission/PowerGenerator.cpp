/*
 * Chooses and places supply drops, and keeps the player's stock of repairs and airstrikes.
 * on_awake has to run first, because it fills the pools of switched-off items and smoke boxes that
 * the drops draw from. randomlyGene rolls the kind of item and the way it arrives, conditioncheck
 * overrules the rolls on some missions, and powerPos then places an item on the ground or passes
 * it to parashutePos. addPower and addsmokeBox put used objects back into the pools. The stock
 * counts are static and shared with GameManager, and a pick-up also writes its count to the
 * profile.
 */
#include "mission/PowerGenerator.h"

#include <string>

#include "audio/SoundMenager.h"
#include "enemies/SupplyItems.h"
#include "enemies/parachute.h"
#include "mission/Complete.h"
#include "mission/GameManager.h"
#include "mission/LevelsFunctions.h"
#include "mission/MissionLists.h"
#include "platform/animation.h"
#include "platform/object_list.h"
#include "platform/physics/rigid_body.h"
#include "platform/widgets.h"
#include "platform/world.h"
#include "profile/ProfileStore.h"

// The drop point: ground and parachute drops both read its position when they start.
engine::Static<engine::Ref<engine::Object>> PowerGenerator::Enemy_Targets;
engine::Static<int> PowerGenerator::powercollectedtype{0};
engine::Static<int> PowerGenerator::airStrikes{0};
// GameManager::repairPlayerHealth spends from this same count.
engine::Static<int> PowerGenerator::healths{0};

namespace {

constexpr float kGroundDropHeight = 2.f;      // a ground drop appears this far above the kill
constexpr float kParachuteHeight = 100.f;     // a smoke box starts this far above it
constexpr float kParachuteStartSpeed = 0.1f;  // along the drop point's downward axis
constexpr double kArrivalSoundDelay = 2.0;
constexpr double kHintFollowsAfter = 26.2;

// Missions with their own drop rules.
constexpr int kGuidedDrops = 3;
constexpr int kGroundOnly = 10;
constexpr bool NoDrops(int mission) { return mission == 8 || mission == 12 || mission == 15; }

// Gives 0 without a manager; no special drop rule matches 0, so the rolls then stand.
int Mission() {
  GameManager* gm = GameManager::Instance();
  return gm ? gm->templvl : 0;
}

void Show(const engine::Ref<engine::Text>& text, int count, bool in_stock) {
  engine::Text* t = text.get();
  if (!t) return;
  t->text = std::to_string(count);
  t->color = in_stock ? engine::Color::green() : engine::Color::white();
}

void ShowCount(const engine::Ref<engine::Text>& text, int count) {
  if (engine::Text* t = text.get()) t->text = std::to_string(count);
}

// Takes the first entry of a pool that still exists; entries that are gone are dropped.
engine::Object* TakeFirst(PowerGenerator::ObjectList& pool) {
  // The entry returned leaves the pool too: from {gone, A, B} the caller gets A and {B} remains.
  while (!pool.empty()) {
    engine::Object* o = pool.front().get();
    pool.erase(pool.begin());
    if (o) return o;
  }
  return nullptr;
}

// Looks without removing anything, so a drop can be given up before it has taken an object.
bool HasAny(const PowerGenerator::ObjectList& pool) {
  for (const auto& entry : pool)
    if (entry) return true;
  return false;
}

void Collect(engine::Object* parent, PowerGenerator::ObjectList& pool) {
  if (!parent) return;
  for (engine::Object* child : parent->children()) {
    pool.emplace_back(child);
    child->set_active(false);
  }
}

}  // namespace

void PowerGenerator::on_awake() {
  conditioncheck();
  Enemy_Targets = dumy;
  // Emptied before collecting, so that awaking again doesn't list a child twice.
  allPower1.clear();
  allPower2.clear();
  allSmokeBox.clear();
  Collect(Power1Parent.get(), allPower1);
  Collect(Power2Parent.get(), allPower2);
  Collect(SmokeBoxParent.get(), allSmokeBox);
  facing_towards_player = false;
}

void PowerGenerator::on_frame() {
  // Idle until parashutePos raises the flag. SmokeBox holds the latest box only, so an earlier box
  // still in the air is no longer turned.
  if (!facing_towards_player) return;
  engine::Object* box = SmokeBox.get();
  engine::Object* tank = player.get();
  if (box && tank) SupplyItems::FaceLevel(*box, tank->position());
}

void PowerGenerator::checkPowersPrefs() {
  // The counts are loaded even when there is no manager to show them.
  healths = ProfileStore::GetInt(ProfileKeys::Healths);
  airStrikes = ProfileStore::GetInt(ProfileKeys::Airstrikes);
  GameManager* manager = GameManager::Instance();
  if (!manager) return;
  Show(manager->repairhealth_text, healths, healths >= 1);
  Show(manager->airStrikes_text, airStrikes, airStrikes > 0);
}

void PowerGenerator::randomlyGene() {
  engine::Random& dice = world().random();
  randCon = dice.range(1, powercon + 1);
  randConParashute = dice.range(0, paraCon);
  // Must come after both rolls, which would otherwise overwrite the mission's own choice.
  conditioncheck();
  if (randCon == kRepairKit) powerPos(allPower1);
  else if (randCon == kAirstrike) powerPos(allPower2);
}

// Overrules the rolled values. Missions without a rule keep both rolls, and so does mission 3
// while the enemy count is neither 2 nor 1.
void PowerGenerator::conditioncheck() {
  const int mission = Mission();
  if (mission == kGuidedDrops) {
    // The tutorial hands out one airstrike on the ground, then one repair from the sky.
    if (Complete::EnemyCount == 2) {
      randConParashute = 0;
      randCon = kAirstrike;
    } else if (Complete::EnemyCount == 1) {
      randConParashute = 1;
      randCon = kRepairKit;
    }
  } else if (NoDrops(mission)) {
    // kNone matches neither branch in randomlyGene, so no item is placed.
    randConParashute = 0;
    randCon = kNone;
  } else if (mission == kGroundOnly) {
    // Only the parachute is ruled out; the kind of item stays as rolled.
    randConParashute = 0;
  }
}

void PowerGenerator::powerPos(ObjectList& pool) {
  if (randConParashute == 1) {
    // The sound is started only if a box was really sent down. A parachute drop that fails is not
    // replaced by a ground drop.
    if (parashutePos(pool)) start_sequence(delaySound());
    return;
  }
  engine::Object* point = Enemy_Targets.get().get();
  if (!point || !HasAny(pool)) return;
  // HasAny has just found a living entry, so this can't be null.
  engine::Object* item = TakeFirst(pool);
  tempPower = item;
  item->set_active(true);
  item->set_parent(nullptr);
  item->set_position(point->position() + engine::Vec3{0.f, kGroundDropHeight, 0.f});
  // The hint is moved to the item before it is switched on, so it doesn't show at its old place
  // first.
  checkconditionPos(item);
  checkconditionactives();
  SupplyItems::ShowMesh(*item, true);
}

bool PowerGenerator::parashutePos(ObjectList& pool) {
  engine::Object* point = Enemy_Targets.get().get();
  // Everything needed is checked before anything is taken. A missing box therefore doesn't cost
  // the pool an item, nor a missing item a box.
  if (!point || !HasAny(pool) || !HasAny(allSmokeBox)) return false;
  facing_towards_player = true;

  engine::Object* box = TakeFirst(allSmokeBox);
  SmokeBox = box;
  box->set_active(true);
  box->set_parent(nullptr);
  engine::lists::set_active(engine::Ref<engine::Object>(box->child(SmokeBoxPart::Parachute)), true);

  engine::Object* item = TakeFirst(pool);
  tempPower = item;
  item->set_active(true);
  // As a child of the box, the item is carried along when the box moves.
  item->set_parent(box);
  SupplyItems::ShowMesh(*item, false);
  if (auto* bob = item->get_in_children<engine::Tween>(true)) bob->pause();
  auto* body = box->get<engine::RigidBody>();
  // A kinematic body isn't moved by physics, so the box could not descend without this.
  if (body) body->is_kinematic = false;

  parachutePowerPos = box->child(SmokeBoxPart::HangingPoint);
  if (engine::Object* hang = parachutePowerPos.get()) {
    const engine::Vec3 at = hang->position();
    item->set_position(at);
    box->set_position(at);
  }
  if (engine::Object* tank = player.get()) box->set_rotation(tank->rotation());

  // Over a drop point at height 3 the box starts at 103. This comes after the hanging-point step,
  // which also sets the box's position.
  box->set_position(point->position() + engine::Vec3{0.f, kParachuteHeight, 0.f});
  // Follows the point's own axis: for an upright point this is (0, -0.1, 0), straight down.
  if (body) body->velocity = -point->up() * kParachuteStartSpeed;

  SupplyItems::ShowMesh(*item, false);
  if (auto* chute = box->get<parachute>()) chute->off(engine::Ref<engine::Object>(item));
  if (auto* marker = item->get_in_children<engine::MinimapMarker>(true)) marker->set_enabled(false);
  start_sequence(parachuteoff(engine::Ref<engine::Object>(item)));
  return true;
}

// The shared powercollectedtype, not the item, decides the pool and the count, so it must be set
// before the call. With any other value the item is left as it is.
void PowerGenerator::addPower(engine::Object& item) {
  if (powercollectedtype == kRepairKit) {
    allPower1.emplace_back(item);
    item.set_active(false);
    item.set_parent(Power1Parent.get());
    SupplyItems::ShowMesh(item, true);
    healths = healths + 1;
    // Stored at each pick-up, so the profile and the shared count stay equal: 2 in stock becomes 3
    // in both.
    ProfileStore::SetInt(ProfileKeys::Healths, healths);
    if (GameManager* gm = GameManager::Instance()) ShowCount(gm->repairhealth_text, healths);
  } else if (powercollectedtype == kAirstrike) {
    allPower2.emplace_back(item);
    item.set_active(false);
    item.set_parent(Power2Parent.get());
    airStrikes = airStrikes + 1;
    ProfileStore::SetInt(ProfileKeys::Airstrikes, airStrikes);
    if (GameManager* gm = GameManager::Instance()) ShowCount(gm->airStrikes_text, airStrikes);
  }
}

void PowerGenerator::addsmokeBox(engine::Object& box) {
  box.set_active(false);
  // parashutePos switches the parachute back on but leaves the smoke alone, so the smoke has to be
  // reset here for the next drop.
  engine::lists::set_active(engine::Ref<engine::Object>(box.child(SmokeBoxPart::LandingSmoke)), false);
  allSmokeBox.emplace_back(box);
  box.set_parent(SmokeBoxParent.get());
}

void PowerGenerator::ChooseHint() {
  LevelsFunctions* holder = LevelsFunctions::Instance();
  if (!holder) return;
  // At any other count levelfuncs keeps the hint chosen before.
  if (Complete::EnemyCount == 2)
    levelfuncs = engine::lists::at(holder->levelFunc, SupplyHint::GroundAirstrike);
  else if (Complete::EnemyCount == 1)
    levelfuncs = engine::lists::at(holder->levelFunc, SupplyHint::SkyRepair);
}

void PowerGenerator::checkconditionPos(engine::Object* item) {
  if (Mission() != kGuidedDrops) return;
  ChooseHint();
  engine::Object* hint = levelfuncs.get();
  if (hint && item) hint->set_position(item->position());
}

void PowerGenerator::checkconditionactives() {
  if (Mission() != kGuidedDrops) return;
  ChooseHint();
  engine::lists::set_active(levelfuncs, true);
}

engine::Sequence PowerGenerator::delaySound() {
  co_await engine::wait(kArrivalSoundDelay);
  SoundMenager::Play(&SoundMenager::inforcementarrived);
}

engine::Sequence PowerGenerator::parachuteoff(ObjectRef item) {
  // Shows the hint as the descent begins; its move to the item waits until after the delay.
  checkconditionactives();
  co_await engine::wait(kHintFollowsAfter);
  // The item's position is read only now, so the hint goes where the item has got to. If the item
  // no longer exists the reference gives null and the hint stays put.
  checkconditionPos(item.get());
}
