#pragma once
// The mission controller: one per mission scene, reached by every other mission
// component through GameManager::instance. It sets up the chosen mission and tank,
// holds the loading panels, releases the enemies, and runs the guided-mission rules.
//
// Fields keep their declared order; lists are filled when the scene is authored and
// only the positions the mission code names are used. Behaviour lives in one file per
// concern: GameManager_setup.cpp (load and start), GameManager_levels.cpp (the
// per-mission setup and the intros), GameManager_frame.cpp, GameManager_stocks.cpp.
#include <memory>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/entity.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/sequence.h"
#include "platform/statics.h"
#include "platform/widgets.h"

class GameManager : public engine::Behaviour<GameManager> {
 public:
  using ObjectRef = engine::Ref<engine::Object>;
  using ObjectList = std::vector<ObjectRef>;
  using MaterialRef = std::shared_ptr<engine::Material>;

  // --- Set-up of the mission --------------------------------------------------------
  // The one controller; set when the scene loads, overwritten by the next load.
  static engine::Static<engine::Ref<GameManager>> instance;
  static GameManager* Instance() { return instance.get().get(); }
  // Damage of one player shell. Outlives the scene: it keeps its value until the next
  // mission start sets it again (0 before the first).
  static engine::Static<int> PlayerAttack;

  int templvl = 0;      // mission number, 1 to 15
  int presentTank = 0;  // tank index of the selected tank, 0 to 7
  ObjectList levels;    // position M: mission M's own content
  ObjectList levelpos;  // position M - 1: mission M's start point
  ObjectRef Hvy_Tank;   // root of the player's tank
  ObjectRef HvyCamera;  // carries the camera and the enemy highlight
  ObjectList LoadingPannel;
  ObjectList ObjsTo_DeActive;  // in-mission controls that pause and victory hide
  ObjectList ObjsToActive;     // scenery switched on at start
  ObjectList Enemies;          // enemy sets, released when loading ends
  ObjectRef Map;
  ObjectList AllPannels;
  ObjectList Environments;  // positions 0, 1, 2 by mode
  std::vector<MaterialRef> Skyboxes;
  ObjectList skidMarks;  // the two track-mark renderers
  std::vector<MaterialRef> skidMat;
  engine::Ref<engine::Light> directional_intensity;
  int modeno = 0;  // environment variant, sky and track marks
  std::string tempFogColor = "#BCBCBCFF";
  engine::Color fogcolor = engine::Color::white();
  float directionalIntensity = 1.f;
  int loadingTime = 5;  // seconds the loading panels stay up
  ObjectList demoPlanes;
  ObjectList objs_L8_animation;
  ObjectList objs_L12_animation;
  std::vector<engine::Ref<engine::Text>> LevelObjsText;
  engine::Ref<engine::Text> totalObjs;
  engine::Ref<engine::Text> objsremaining;
  engine::Ref<engine::Text> slash;
  std::vector<int> totaltargetamount;  // position M - 2: mission M's number of targets
  engine::Ref<engine::Text> timerText;
  engine::Ref<engine::Image> Player_health;
  engine::Ref<engine::Image> Player_healthMain;
  ObjectList OriginalMeshes;  // two rigid parts (material, mesh), two tracks (material)
  std::vector<std::shared_ptr<engine::Mesh>> MeshesToBeChanged;
  ObjectList AllTyresMeshes;
  std::vector<MaterialRef> TankMats;
  ObjectList flags;
  ObjectList MissionCompletionReward_Panel;
  int FinalScore = 0;  // coins held when the mission started
  ObjectRef fireOnTank;
  bool DonotGeneratePowers = true;  // true: destroyed enemies may drop supplies
  bool vicCam = true;
  bool onceForMainTut = false;
  bool score = false;
  bool act_skull = false;
  bool isBtnPressed = false;
  bool encapsulation = false;
  bool onceStart = true;
  bool once_CP_Activator = true;

  // --- Stocks ---------------------------------------------------------------------------
  engine::Ref<engine::Text> repairhealth_text;
  engine::Ref<engine::Text> airStrikes_text;

  // --- Read by the tank's gun and damage code ------------------------------------------
  engine::Ref<engine::Image> reloader;
  engine::Ref<engine::Image> reloaderMain;
  ObjectRef pivot_CamShake;  // its animation "shakeCam" shakes the view

  // --- Moments --------------------------------------------------------------------------
  void on_awake() override;  // the load step
  void on_start() override;  // the start step
  void on_frame() override;

  // --- Set-up steps ---------------------------------------------------------------------
  engine::Sequence loading();
  // Puts the per-mission flags back to their start values; a scene control may call it.
  void Allbools();
  void CheckCurrentTankToBeActive();
  void LoadmainScene();
  void CheckLevelno();
  void LevelSounds();
  engine::Sequence Levelstartservices();
  engine::Sequence LevelsAnimControl();
  engine::Sequence waitForLevel();
  engine::Sequence demoplanesounds();
  void checkDemoLevelConditionForshootingL2();
  void checkDemoLevelConditionForshootingL3();

  // Attack lookups, one per tank: the selected tank's damage at its attack level.
  void CheckAttackConTank1();
  void CheckAttackConTank2();
  void CheckAttackConTank3();
  void CheckAttackConTank4();
  void CheckAttackConTank5();
  void CheckAttackConTank6();
  void CheckAttackConTank7();
  void CheckAttackConTank8();

  // --- Stocks ---------------------------------------------------------------------------
  // The repair button: spends one repair to fill the health bars.
  void repairPlayerHealth();

  // --- Objectives (filled in with the mission-end work) -------------------------------
  // Mission 12's countdown, started by its intro.
  engine::Sequence Timer();
  // Mission 10's completion zone check, asked for by name every frame.
  void Activate_CBox();

 private:
  void CheckAttackConTank(int tank);
  void ApplyMissionRow(int mission);
  void ShowObjectiveCounter(size_t target_position);
  void SetHighlightEnabled(bool on) const;
  void SetCameraEnabled(bool on) const;
};
