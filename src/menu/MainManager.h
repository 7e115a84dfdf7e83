#pragma once
// The menu controller: one per menu scene, reached through MainManager::instance. It
// runs the menu start, the panel navigation and its dialogs, the menu guides, mission
// selection, the tank showroom and the upgrade screen. It never builds widgets: the
// scene is authored with ordered lists and the controller switches their entries.
//
// Fields keep their declared order; list positions are the ones the menu code names.
// Behaviour lives in one file per concern: MainManager_start.cpp (menu start and the
// frame step), MainManager_panels.cpp (navigation, dialogs, rewards),
// MainManager_tutorial.cpp (the guides), MainManager_levels.cpp (mission selection),
// MainManager_showroom.cpp (tanks and buying them), MainManager_upgrades.cpp.
// The numbers they use are in MenuTables.h.
#include <string>
#include <string_view>
#include <vector>

#include "platform/component.h"
#include "platform/entity.h"
#include "platform/object.h"
#include "platform/sequence.h"
#include "platform/statics.h"
#include "platform/widgets.h"

namespace menu {
struct GuideStep;
}

class MainManager : public engine::Behaviour<MainManager> {
 public:
  using ObjectRef = engine::Ref<engine::Object>;
  using ObjectList = std::vector<ObjectRef>;
  using ImageList = std::vector<engine::Ref<engine::Image>>;
  using TextList = std::vector<engine::Ref<engine::Text>>;

  // --- Run-wide state -----------------------------------------------------------------
  // The controller of the running menu scene, set when the scene starts.
  static engine::Static<engine::Ref<MainManager>> instance;
  static MainManager* Instance() { return instance.get().get(); }
  // The mission chosen last (1-based); outlives the menu scene.
  static engine::Static<int> LevelPlayed;
  // Whether tank N is owned, as this run knows it; rebuilt at every menu start.
  static engine::Static<bool> is_tank2unlock;
  static engine::Static<bool> is_tank3unlock;
  static engine::Static<bool> is_tank4unlock;
  static engine::Static<bool> is_tank5unlock;
  static engine::Static<bool> is_tank6unlock;
  static engine::Static<bool> is_tank7unlock;
  static engine::Static<bool> is_tank8unlock;
  // The flag of tank 2 to 8; tank 1 is always owned.
  static bool IsTankUnlocked(int tank);

  // --- Panels and the menu start --------------------------------------------------------
  ObjectList AllMainPOannels;              // by position, see MenuTables.h
  ObjectList ObjectsForHangerandMainMenu;  // 0 main-menu scenery, 1 hangar scenery
  ObjectRef MainMenuCam;
  ObjectList tanksUnlocking;  // ownership display and the level-selection routes
  ObjectList Upgrade_Items;   // the 32 upgrade pop-ups, 4 x (N - 1) + stat
  engine::Ref<engine::Text> coinsText;
  engine::Ref<engine::Text> gemsText;
  int Coins = 0;        // the coins shown
  int totalAmount = 0;  // the working total purchases subtract from
  int Gems = 0;
  int totalGems = 0;
  bool btnPress = false;         // the shop's advertisement control was pressed this visit
  bool active_updation = false;  // the hangar is shown: refresh the upgrade screen
  int ads_coins = 1000;          // coins for a rewarded advertisement
  ObjectRef internetConnectivityPannel;
  ObjectRef rateUSPannel;
  ObjectList filledStars;  // stars 1 to 5
  ObjectList rateOptions;  // 0 low follow-up, 1 store link, 2 rate button, 3 close, 4 rate tween
  ObjectRef upgradeIcon;
  ObjectList ObjsForMainTut;  // hints 0 to 23
  ObjectList ArrowsForTut;    // arrows 0 to 13
  ObjectList objs_deactiveForTut;
  ObjectList objs_ActiveForTut;
  ImageList allLevelImg;  // the level buttons, each with its attention animation

  // --- Level selection ------------------------------------------------------------------
  int lockopenedNo = 0;  // 0-based index of the next mission to play
  ObjectList locks;
  TextList allLevelNotxts;
  ObjectList alllevelDetail;  // position n - 1: the card of mission n (21 included)
  engine::Ref<engine::Text> levelNoTxt;
  engine::Ref<engine::Image> red_ribbon;
  ObjectList PlaybtnComingsoon;
  engine::Ref<engine::ScrollView> scrollbar;
  ObjectList loadingStuff;  // the loading screen's two stages

  // --- Showroom -------------------------------------------------------------------------
  int presentTank = 0;  // index of the shown tank, 0 to 7
  int tempTank = 0;
  ObjectList TanksInHanger;
  ObjectList TanksInMainMenu;
  ObjectList upgarde_Pannels;
  ObjectRef upgradeToUnlocktext;

  // --- Upgrades -------------------------------------------------------------------------
  ObjectList BuyBtnsTank1;  // 3 x stat + (level - 1)
  ObjectList BuyBtnsTank2;
  ObjectList BuyBtnsTank3;
  ObjectList BuyBtnsTank4;
  ObjectList BuyBtnsTank5;
  ObjectList BuyBtnsTank6;
  ObjectList BuyBtnsTank7;
  ObjectList BuyBtnsTank8;
  ImageList RefillTank1;  // fill bar by stat
  ImageList RefillTank2;
  ImageList RefillTank3;
  ImageList RefillTank4;
  ImageList RefillTank5;
  ImageList RefillTank6;
  ImageList RefillTank7;
  ImageList RefillTank8;
  ObjectList PlusBtnsTank1;  // pop-up opener by stat
  ObjectList PlusBtnsTank2;
  ObjectList PlusBtnsTank3;
  ObjectList PlusBtnsTank4;
  ObjectList PlusBtnsTank5;
  ObjectList PlusBtnsTank6;
  ObjectList PlusBtnsTank7;
  ObjectList PlusBtnsTank8;
  TextList T1CurrentValue;  // shown value by stat
  TextList T2CurrentValue;
  TextList T3CurrentValue;
  TextList T4CurrentValue;
  TextList T5CurrentValue;
  TextList T6CurrentValue;
  TextList T7CurrentValue;
  TextList T8CurrentValue;
  std::vector<int> CurrentAmounts;  // 4 x stat + level: the number shown
  std::vector<int> CurrentAmountsT2;
  std::vector<int> CurrentAmountsT3;
  std::vector<int> CurrentAmountsT4;
  std::vector<int> CurrentAmountsT5;
  std::vector<int> CurrentAmountsT6;
  std::vector<int> CurrentAmountsT7;
  std::vector<int> CurrentAmountsT8;

  // --- Deployment configuration: the outside pages ----------------------------------------
  std::string storePageUrl;      // this game's page in the app store
  std::string developerPageUrl;  // the developer's page in the app store
  std::string privacyPolicyUrl;

  // --- Moments ------------------------------------------------------------------------------
  void on_start() override;
  void on_frame() override;

  // --- Navigation and dialogs -----------------------------------------------------------
  void AllPannelBtns(std::string_view command);
  void claim();
  void shop_Get100Coins();
  void Rewarded();
  engine::Sequence activeClose();
  engine::Sequence checkConn();

  // --- Menu guides --------------------------------------------------------------------------
  void LoadTutorial();
  void DelayTut();

  // --- Menu start ---------------------------------------------------------------------------
  void LoadMainMenu();

  // --- Level selection ----------------------------------------------------------------------
  void openLocks();
  void CheckLevelComp_Scrollval();
  void levelLoad(int levelno);
  void hideLvlDetail();
  void play();
  engine::Sequence loading();
  engine::Sequence LevelStart();

  // --- Showroom -----------------------------------------------------------------------------
  void CheckUnlockTanks_Cond();
  void ShowTanks();
  void nextTank();
  void prevTank();
  void UnlockTanks(std::string_view command);
  void checkTankLockStuff();
  void offTankStuff();

  // --- Upgrades -----------------------------------------------------------------------------
  void AllUpgrades(std::string_view command);
  void UpdtationForTank1();
  void UpdtationForTank2();
  void UpdtationForTank3();
  void UpdtationForTank4();
  void UpdtationForTank5();
  void UpdtationForTank6();
  void UpdtationForTank7();
  void UpdtationForTank8();

  // One tank's lists on the upgrade screen, by tank number 1 to 8.
  struct TankLists {
    ObjectList MainManager::*buy;
    ImageList MainManager::*refill;
    ObjectList MainManager::*plus;
    TextList MainManager::*values;
    std::vector<int> MainManager::*amounts;
  };
  static const TankLists& ListsOf(int tank);

 private:
  static void SetTankUnlocked(int tank, bool owned);

  // Sounds, both gated by the effects level.
  void ClickSound() const;
  void UpgradeSound() const;

  // Coins: the stored total into Coins and the counter.
  void ShowStoredCoins();

  // Guides.
  void Apply(const menu::GuideStep& step);
  void HandOver();
  void FirstPlayLevelChosen();
  void SetLevelAttention(int mission, bool on);  // the attention animation of that mission's button
  void SetTutorialControls(bool on);             // level list scrolling and its list button

  // Navigation rows.
  void TurnAllPanelsOff();
  void ShowPanel(int position, bool on);
  void OnLevels();
  void OnMissions();
  void OnBackToHanger();
  void OnBackFromLevels();
  void OnHanger();
  void OnBackFromHanger();
  void OnLS();
  void OpenPage(const std::string& url);
  void ChooseStars(int stars);
  void CloseRating();
  void FinishRating();

  // Showroom.
  void ShowOwnedControls();
  void ShowLockPair(int tank, bool on);

  // Upgrades.
  void OpenUpgrade(std::string_view command, int tank, int stat);
  void BuyUpgrade(std::string_view command, int tank, int stat, int level);
  void RefreshTank(int tank);
};
