// Loading and starting a mission: the load step, the start step, the tank's looks and
// attack, the scenery mode, and the release of the enemies when loading ends.
#include <array>

#include "audio/BGMusicScript.h"
#include "audio/SoundMenager.h"
#include "mission/GameManager.h"
#include "mission/HtmlColor.h"
#include "mission/MissionLists.h"
#include "mission/PowerGenerator.h"
#include "platform/object_list.h"
#include "platform/world.h"
#include "profile/ProfileStore.h"
#include "profile/TankStats.h"

using engine::lists::at;
using engine::lists::set_active;
using engine::lists::set_all_active;

engine::Static<engine::Ref<GameManager>> GameManager::instance;
// Set from the current tank at the start of a mission; missions 2 and 3 then overwrite it from
// on_frame() as targets fall.
engine::Static<int> GameManager::PlayerAttack{0};

namespace {

// Each tank's looks: which authored materials and meshes its parts get, and its flag.
// Tank 2 wears the tank as authored.
struct TankLook {
  // When false, the four indices after it are not read; the flag and the attack still apply.
  bool restyle;
  size_t body_mat;   // hull and turret
  size_t track_mat;  // both tracks
  size_t mesh;       // MeshesToBeChanged mesh for the hull and mesh + 1 for the turret
  size_t tyre_mat;   // every wheel
  size_t flag;
};

// Indexed by presentTank, which counts from 0, while the attack lookups count from 1. A
// presentTank of 3 is tank 4: body material 5, tracks 3, meshes 4 and 5, tyres 1, flag 2.
constexpr std::array<TankLook, 8> kTankLooks = {{
    {true, 0, 2, 0, 0, 1},
    {false, 0, 0, 0, 0, 0},
    {true, 1, 3, 2, 1, 2},
    {true, 5, 3, 4, 1, 2},
    {true, 6, 3, 6, 1, 2},
    {true, 7, 3, 8, 1, 2},
    {true, 8, 3, 10, 1, 2},
    {true, 9, 3, 12, 1, 2},
}};

constexpr const char* kFogGreyText = "#BCBCBCFF";

// An index past the end, or a missing part or renderer, leaves the part as it was.
void SetMaterial(engine::Object* part, const std::vector<GameManager::MaterialRef>& mats, size_t index) {
  if (!part || index >= mats.size()) return;
  if (auto* r = part->get<engine::Renderer>()) r->set_material(mats[index]);
}

void SetMesh(engine::Object* part, const std::vector<std::shared_ptr<engine::Mesh>>& meshes, size_t index) {
  if (!part || index >= meshes.size()) return;
  if (auto* f = part->get<engine::MeshFilter>()) f->mesh = meshes[index];
}

}  // namespace

// --- Load step ---------------------------------------------------------------------------

void GameManager::on_awake() {
  instance = engine::Ref<GameManager>(this);
  set_all_active(LoadingPannel, true);
  set_active(ObjsTo_DeActive, Control::MissionControls, false);
  set_active(Map, false);
  start_sequence(loading());
}

// CheckLevelno() comes first because it sets templvl and loadingTime, which the rest depends on.
// The retry command starts this sequence too, just before it reloads the scene.
engine::Sequence GameManager::loading() {
  CheckLevelno();
  co_await engine::wait(loadingTime);
  // The controls come back per panel; the first two missions reveal them step by step.
  for (const auto& panel : LoadingPannel) {
    set_active(panel, false);
    if (templvl != 1 && templvl != 2) set_active(ObjsTo_DeActive, Control::MissionControls, true);
    // Runs once per panel, so with an empty panel list neither the sound nor the controls line
    // above is reached.
    LevelSounds();
  }
  set_active(Map, true);
  // Mission 6's enemies wait for the convoy.
  if (templvl != 6) set_all_active(Enemies, true);
  // These two go on in every mission, also in 1, 2 and 8, where LoadmainScene() leaves the scenery
  // list alone, and in 6, where on_start() hides the first.
  set_active(ObjsToActive, Scenery::LateA, true);
  set_active(ObjsToActive, Scenery::LateB, true);
  loaded_ = true;
}

void GameManager::LevelSounds() {
  SoundMenager* sounds = SoundMenager::Singlton();
  if (!sounds) return;
  engine::AudioSource* source = (templvl == 1 ? sounds->getPos : sounds->orderrecieved).get();
  if (templvl >= 1 && templvl <= 15 && source) source->play();
}

// --- Start step --------------------------------------------------------------------------

void GameManager::on_start() {
  world().render_settings().fog = false;
  world().set_time_scale(1);
  // Must run before CheckLevelno(): a row may clear vicCam and DonotGeneratePowers, and these
  // defaults would set them back to true.
  Allbools();
  if (ProfileStore::GetInt(ProfileKeys::popUpbtnl2) != 3) ProfileStore::SetInt(ProfileKeys::popUpbtnl2, 1);
  presentTank = ProfileStore::GetInt(ProfileKeys::presentTankPlayed);
  CheckCurrentTankToBeActive();
  if (ProfileStore::GetInt(ProfileKeys::x2coins) != 1)
    set_active(MissionCompletionReward_Panel, RewardPanel::DoubleCoinsOffer, false);
  // They stay hidden until loading() has waited out its time; in mission 6 it leaves them hidden.
  set_all_active(Enemies, false);
  // The balance before the mission. While score is set, CoinBookkeeping() writes this plus the
  // reward every frame, so it must stay fixed: 300 coins and a reward of 120 give 420 each time
  // and do not pile up.
  FinalScore = ProfileStore::GetInt(ProfileKeys::coins);
  LoadmainScene();
  // The per-mission setup runs a second time; whatever it starts runs twice.
  CheckLevelno();
  // Comes after LoadmainScene(), which has just shown the whole list; loading() shows this entry
  // again when its wait ends.
  if (templvl == 6) set_active(ObjsToActive, Scenery::LateA, false);
  start_sequence(Levelstartservices());
}

// Arms the one-time steps: once_CP_Activator lets Activate_CBox() show the zone once, vicCam lets
// startVictoryWork() present the win, and a false score keeps CoinBookkeeping() from writing
// coins.
void GameManager::Allbools() {
  onceForMainTut = false;
  score = false;
  act_skull = false;
  isBtnPressed = false;
  encapsulation = false;
  onceStart = true;
  once_CP_Activator = true;
  DonotGeneratePowers = true;
  vicCam = true;
}

engine::Sequence GameManager::Levelstartservices() {
  co_await engine::wait(1.0);
  if (templvl >= 1 && templvl <= 15 && onceStart) onceStart = false;
}

// A stored tank outside 0 to 7 changes nothing: looks, flag and PlayerAttack stay as they are.
void GameManager::CheckCurrentTankToBeActive() {
  if (presentTank < 0 || presentTank >= static_cast<int>(kTankLooks.size())) return;
  const int tank = presentTank + 1;
  CheckAttackConTank(tank);
  const TankLook& look = kTankLooks[static_cast<size_t>(presentTank)];
  if (look.restyle) {
    SetMaterial(at(OriginalMeshes, TankPart::Hull), TankMats, look.body_mat);
    SetMaterial(at(OriginalMeshes, TankPart::Turret), TankMats, look.body_mat);
    SetMaterial(at(OriginalMeshes, TankPart::TrackLeft), TankMats, look.track_mat);
    SetMaterial(at(OriginalMeshes, TankPart::TrackRight), TankMats, look.track_mat);
    SetMesh(at(OriginalMeshes, TankPart::Hull), MeshesToBeChanged, look.mesh);
    SetMesh(at(OriginalMeshes, TankPart::Turret), MeshesToBeChanged, look.mesh + 1);
    for (const auto& tyre : AllTyresMeshes) SetMaterial(tyre.get(), TankMats, look.tyre_mat);
  }
  set_active(flags, look.flag, true);
}

// --- Attack lookups ------------------------------------------------------------------------

void GameManager::CheckAttackConTank(int tank) {
  // Without an attack for the tank, PlayerAttack keeps its previous value.
  if (auto attack = TankStats::SelectedAttack(tank)) PlayerAttack = *attack;
}

void GameManager::CheckAttackConTank1() { CheckAttackConTank(1); }
void GameManager::CheckAttackConTank2() { CheckAttackConTank(2); }
void GameManager::CheckAttackConTank3() { CheckAttackConTank(3); }
void GameManager::CheckAttackConTank4() { CheckAttackConTank(4); }
void GameManager::CheckAttackConTank5() { CheckAttackConTank(5); }
void GameManager::CheckAttackConTank6() { CheckAttackConTank(6); }
void GameManager::CheckAttackConTank7() { CheckAttackConTank(7); }
void GameManager::CheckAttackConTank8() { CheckAttackConTank(8); }

// --- Scenery mode ----------------------------------------------------------------------------

void GameManager::LoadmainScene() {
  PowerGenerator::checkPowersPrefs();
  if (BGMusicScript* music = BGMusicScript::Instance()) music->play();
  if (engine::Image* bar = Player_health.get()) bar->set_fill_amount(1.f);
  if (engine::Image* bar = Player_healthMain.get()) bar->set_fill_amount(1.f);
  set_active(AllPannels, Panel::HitFlash, false);
  if (templvl != 1 && templvl != 2 && templvl != 8) set_all_active(ObjsToActive, true);

  engine::RenderSettings& look = world().render_settings();
  // Each of the three modes sets all three environments, so the outcome does not depend on which
  // was showing. Another mode leaves them alone but can still pick a skybox and skid material
  // below.
  switch (modeno) {
    case Environment::Desert:
      set_active(Environments, Environment::Day, false);
      set_active(Environments, Environment::Fog, false);
      set_active(Environments, Environment::Desert, true);
      directionalIntensity = 0.5f;
      look.fog = false;
      break;
    case Environment::Fog:
      set_active(Environments, Environment::Day, false);
      set_active(Environments, Environment::Fog, true);
      set_active(Environments, Environment::Desert, false);
      // Only the colour is chosen here; this case does not turn fog on, the mission row does that.
      tempFogColor = kFogGreyText;
      break;
    case Environment::Day:
      set_active(Environments, Environment::Day, true);
      set_active(Environments, Environment::Fog, false);
      set_active(Environments, Environment::Desert, false);
      directionalIntensity = 0.5f;
      break;
    default:
      break;
  }

  const bool known_mode = modeno >= 0;
  // A negative mode cast to size_t would become a huge index, so 0 stands in and known_mode guards
  // each use.
  const size_t mode = known_mode ? static_cast<size_t>(modeno) : 0;
  if (known_mode && mode < Skyboxes.size()) look.skybox = Skyboxes[mode];
  // A colour text that does not parse leaves the last good colour.
  if (auto parsed = ParseHtmlColor(tempFogColor)) fogcolor = *parsed;
  look.fog_color = fogcolor;
  if (engine::Light* light = directional_intensity.get()) light->intensity = directionalIntensity;
  if (known_mode) {
    // A mode past the end of skidMat leaves the marks as they are, because SetMaterial() checks
    // the index.
    SetMaterial(at(skidMarks, SkidMark::Right), skidMat, mode);
    SetMaterial(at(skidMarks, SkidMark::Left), skidMat, mode);
  }
}
