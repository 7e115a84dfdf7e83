#pragma once
// The mission controller: one per mission scene, reached by every other mission
// component through GameManager::instance. It sets up the chosen mission and tank,
// holds the loading panels, releases the enemies, runs the guided-mission rules, ends
// the mission in victory, pays the reward and answers the panels' buttons.
//
// Fields keep their declared order; lists are filled when the scene is authored and
// only the positions named in MissionLists.h (or worked out from the mission number and
// the tank index) are used. Behaviour lives in one file per
// concern: GameManager_setup.cpp (load and start), GameManager_levels.cpp (the
// per-mission setup and the intros), GameManager_frame.cpp, GameManager_stocks.cpp,
// GameManager_objectives.cpp (countdown, completion zone, victory and the completion
// bookkeeping), GameManager_rewards.cpp (the coin tally and the double-coins offer),
// GameManager_commands.cpp (the panels' commands, pause, the connection notice and how
// the visit stands).
#include <memory>
#include <string>
#include <string_view>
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
  ObjectList ObjsTo_DeActive;  // Control: in-mission controls that pause and victory hide
  ObjectList ObjsToActive;     // Scenery: switched on at start
  ObjectList Enemies;          // enemy sets, released when loading ends
  ObjectRef Map;
  ObjectList AllPannels;    // Panel
  ObjectList Environments;  // Environment, by mode
  std::vector<MaterialRef> Skyboxes;
  ObjectList skidMarks;  // SkidMark: the two track-mark renderers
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
  ObjectList OriginalMeshes;  // TankPart: two rigid parts (material, mesh), two tracks (material)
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

  // --- Objectives and the end of the mission ---------------------------------------
  int remainingtargetamount = 0;  // destroyed targets so far (the name reads the other way)
  float TimeLeft = 5;             // mission 12's countdown, seconds
  ObjectRef CompletionBox;        // mission 10's completion zone
  ObjectList OnVictoryTutObjs;    // tutorial objects hidden at victory
  ObjectRef victory_Camera;
  ObjectRef gunRotationnBtn;  // the gun-reset control, hidden at victory
  ObjectRef victoriaJets;     // the victory fly-past
  ObjectRef victory_text;
  ObjectList GamePlay_MainTut;  // MainTutorial: the hint on the victory panel after mission 1
  ObjectList rateOptions;       // Rating: the two follow-ups and the dialog
  ObjectList filledStars;       // positions 0 to 4
  // Won missions since the last advertisement step that fired; lives for the run.
  static engine::Static<int> Adcomplete;

  // --- Reward ---------------------------------------------------------------------------
  int totalreward = 1200;  // the mission reward
  int final_health = 0;    // remaining health in percent, rounded
  float temp_health = 0;
  int total_score = 0;             // this mission's reward
  int i = 0, j = 0, k = 0, s = 0;  // tally counters: reward, destroyed units, health, bonus
  std::vector<engine::Ref<engine::Text>> MissionCompletionReward;   // TallyLine: four lines, the total
  std::vector<engine::Ref<engine::Image>> MissionCompleteCoinAnim;  // a coin beside each
  int ads_coins = 1000;                                             // not used in the mission

  // --- Pause and the connection notice ----------------------------------------------
  // Pauses since the last advertisement step that fired; lives for the run.
  static engine::Static<int> Adpause;
  ObjectRef internetConnectivityPannel;

  // --- Read by the tank's gun and damage code ------------------------------------------
  engine::Ref<engine::Image> reloader;
  engine::Ref<engine::Image> reloaderMain;
  ObjectRef pivot_CamShake;  // its animation "shakeCam" shakes the view
  ObjectRef failCamera;      // looks at the wreck once the tank is destroyed

  // --- How the visit stands --------------------------------------------------------------
  // A lost mission stays lost: the failure ending runs once per visit, and no later call
  // of the victory entry point (a convoy arriving, mission 12's countdown) turns it into
  // a win.
  bool Lost() const { return lost_; }
  void MarkLost() { lost_ = true; }
  // "loading", "playing", "paused", "won" or "lost", as the player would tell it.
  std::string_view State() const;

  // --- Moments --------------------------------------------------------------------------
  void on_awake() override;  // the load step
  void on_start() override;  // the start step
  void on_frame() override;
  void on_late_frame() override;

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

  // --- Objectives and victory ---------------------------------------------------------
  // Mission 12's countdown, started by its intro (twice, as the intro runs twice).
  engine::Sequence Timer();
  // Mission 10's completion zone: shown once at most two targets remain.
  void Activate_CBox();
  // The victory entry point: every caller may call it any number of times; the first
  // call starts the presentation, every call raises the unlocked mission.
  void startVictoryWork();
  engine::Sequence victory();
  // The completion sequence: bookkeeping, the victory panel and the coin tally.
  engine::Sequence complete();
  void checkLevelCompCond();

  // --- Reward ---------------------------------------------------------------------------
  engine::Sequence addition();
  // The double-coins offer's button.
  void Doublecoins();
  void rewardedDouble();
  void checkCoinscollectedAnalytics();

  // --- Commands of the panels' buttons ------------------------------------------------
  void AllGPFunctions(const std::string& command);
  // Hides the connection notice after a moment; nothing in the mission starts it.
  engine::Sequence checkConn();

 private:
  void CheckAttackConTank(int tank);
  void ApplyMissionRow(int mission);
  void ShowObjectiveCounter(size_t target_position);
  void SetHighlightEnabled(bool on) const;
  void SetCameraEnabled(bool on) const;
  void RequestCompletionZoneCheck();
  void CoinBookkeeping();
  engine::Sequence Tally();
  engine::Sequence CountTallyLine(size_t line, int& counter, int first, int step, int last);
  void RestartLineTweens(size_t line) const;
  void StopEngine() const;
  void ClickSteps() const;
  void PauseMission();
  void ResumeMission();
  void RememberShown();
  void RestoreShown();
  void RateStars(size_t filled, size_t follow_up);
  void CloseRating(size_t follow_up);

  // The countdown ends once its outcome is applied; the second chain then stops too.
  bool countdown_over_ = false;
  // Mission 10's zone check is due every frame from ten seconds after the first frame.
  bool cbox_requested_ = false;
  bool cbox_due_ = false;
  // What the pause hid, so that resume shows exactly that again.
  bool paused_ = false;
  std::vector<bool> enemies_shown_, controls_shown_;
  bool map_shown_ = false;
  bool loaded_ = false;  // the loading panels have gone
  bool won_ = false;     // the victory entry point has been called
  bool lost_ = false;
};
