#pragma once
// The menu's tables in one place: the list positions the menu switches one by one (the
// scene is authored with the same names, and a scene test checks each one), tank prices, upgrade
// prices with the 128 upgrade commands, fill amounts, level colours, scroll positions
// and the steps of the menu guides. The controller reads them; nothing else decides.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "platform/math.h"
#include "profile/ProfileKeys.h"

namespace menu {

inline constexpr int kTanks = 8;
inline constexpr int kStats = 4;  // upgrade screen order: armour, attack, speed, fire speed
inline constexpr int kUpgradeLevels = 3;

// AllMainPOannels positions.
inline constexpr int kMainMenuPanel = 0;
inline constexpr int kLevelsPanel = 1;
inline constexpr int kHangarPanel = 2;
inline constexpr int kSettingsPanel = 3;
inline constexpr int kLoadingPanel = 4;
inline constexpr int kExitPanel = 5;
inline constexpr int kShopPanel = 6;
inline constexpr int kSettingsTab = 7;      // shown while the settings are closed
inline constexpr int kSettingsTabIdle = 8;  // what "settings" and "quitSoundPannel" leave on
inline constexpr int kWelcomePanel = 9;
inline constexpr int kPanelCount = 10;

// ObjectsForHangerandMainMenu positions.
inline constexpr int kMainMenuScenery = 0;
inline constexpr int kHangarScenery = 1;

// rateOptions positions.
inline constexpr int kRateLowFollowUp = 0;  // for one to three stars
inline constexpr int kRateStoreLink = 1;    // for four or five stars
inline constexpr int kRateButton = 2;       // not interactable after the first rating
inline constexpr int kRateClose = 3;        // shown a moment after the dialog opens
inline constexpr int kRateGlow = 4;         // its tween pauses after the first rating
inline constexpr int kRateOptionCount = 5;

// objs_deactiveForTut positions.
inline constexpr int kLevelList = 0;  // carries the level list's scroll view
inline constexpr int kScrollHandle = 1;
inline constexpr int kFirstPlayBadge = 2;      // hidden at a menu start once Play was pressed
inline constexpr int kMoreMissionsButton = 3;  // not interactable during the first-play guide
inline constexpr int kScrollHintLeft = 4;      // both hints show once the list may scroll
inline constexpr int kScrollHintRight = 5;
inline constexpr int kTutorialObjectCount = 6;

// objs_ActiveForTut positions.
inline constexpr int kCardCloseButton = 0;

// loadingStuff positions: the loading screen's two stages.
inline constexpr int kLoadingFirstStage = 0;
inline constexpr int kLoadingSecondStage = 1;

// The profile stat behind each upgrade-screen stat.
inline constexpr std::array<TankStat, kStats> kStatOf = {TankStat::Armour, TankStat::Attack, TankStat::Speed,
                                                         TankStat::FireSpeed};

// --- Showroom ---------------------------------------------------------------------------

// tanksUnlocking positions besides the lock pairs.
inline constexpr int kOwnedControls[2] = {0, 2};
inline constexpr int kTank2Locked = 1;      // tank 2's locked display, hidden at every menu start
inline constexpr int kRouteFromMenu = 6;    // level selection entered from the main menu
inline constexpr int kRouteFromHangar = 7;  // ... and from the hangar
inline constexpr int kOwnershipObjects = 18;

// Each tank's lock pair in tanksUnlocking (locked display with price, then its buy
// control); tank 1 has none.
struct LockPair {
  int first;
  int second;
};
inline constexpr std::array<LockPair, kTanks> kLockPairs = {{
    {-1, -1},
    {kTank2Locked, 3},
    {5, 4},
    {8, 13},
    {9, 14},
    {10, 15},
    {11, 16},
    {12, 17},
}};

struct TankOffer {
  std::string_view command;
  int tank;
  int price;  // "coins" must be greater than this
};
inline constexpr std::array<TankOffer, 5> kTankOffers = {{
    {"buyT2", 2, 3000},
    {"buyT4", 4, 6000},
    {"buyT5", 5, 8000},
    {"buyT6", 6, 10000},
    {"buyT7", 7, 15000},
}};

// Tanks 3 and 8 come with the game: their ownership keys read 1 while missing.
constexpr int OwnershipDefault(int tank) { return tank == 3 || tank == 8 ? 1 : 0; }

// --- Upgrades ---------------------------------------------------------------------------

// Price of level L at position L - 1; "coins" must be greater than it.
inline constexpr std::array<int, kUpgradeLevels> kUpgradePrice = {1000, 1500, 2000};

// Fill of a stat's bar at levels 1 and 2, by tank and upgrade-screen stat; level 3
// fills the bar, level 0 leaves it as authored.
inline constexpr float kUpgradeFill[kTanks][kStats][2] = {
    {{0.4f, 0.6f}, {0.6f, 0.8f}, {0.7f, 0.85f}, {0.4f, 0.6f}},
    {{0.6f, 0.8f}, {0.6f, 0.8f}, {0.75f, 0.85f}, {0.7f, 0.84f}},
    {{0.8f, 0.9f}, {0.75f, 0.84f}, {0.65f, 0.75f}, {0.7f, 0.85f}},
    {{0.8f, 0.9f}, {0.75f, 0.84f}, {0.65f, 0.75f}, {0.7f, 0.85f}},
    {{0.8f, 0.9f}, {0.75f, 0.84f}, {0.65f, 0.75f}, {0.7f, 0.85f}},
    {{0.8f, 0.9f}, {0.75f, 0.84f}, {0.65f, 0.75f}, {0.7f, 0.85f}},
    {{0.8f, 0.9f}, {0.75f, 0.84f}, {0.65f, 0.75f}, {0.7f, 0.85f}},
    {{0.8f, 0.9f}, {0.75f, 0.84f}, {0.65f, 0.75f}, {0.7f, 0.85f}},
};

// One command of AllUpgrades: level 0 opens the stat's pop-up, 1 to 3 buys that level.
struct UpgradeCommand {
  std::string_view text;
  int tank;
  int stat;
  int level;
};
extern const std::array<UpgradeCommand, 128> kUpgradeCommands;
const UpgradeCommand* FindUpgradeCommand(std::string_view text);

// The one buy command that sounds the click instead of the upgrade sound.
inline constexpr std::string_view kClickingUpgrade = "spT82000";

// --- Level selection ----------------------------------------------------------------------

struct Rgba32 {
  std::uint8_t r, g, b, a;
  constexpr engine::Color color() const { return {r / 255.f, g / 255.f, b / 255.f, a / 255.f}; }
};

struct LevelLook {
  Rgba32 background;
  Rgba32 label;
  bool lock_shown;
};
inline constexpr LevelLook kCompletedLevel = {{2, 40, 45, 255}, {10, 200, 225, 255}, false};
inline constexpr LevelLook kNextLevel = {{2, 45, 2, 255}, {57, 186, 57, 255}, false};
inline constexpr LevelLook kLockedLevel = {{34, 34, 34, 255}, {170, 170, 170, 255}, true};

// The mission the coming-soon entry sends.
inline constexpr int kComingSoonLevel = 21;
// Where Play leads.
inline constexpr const char* kMissionScene = "Levels";

// Scroll position of the level list by "Levelcompleted"; none leaves it as authored.
std::optional<float> ScrollPositionFor(int levelcompleted);

// --- Menu guides ------------------------------------------------------------------------

// A few list positions, written as a braced list.
class Positions {
 public:
  constexpr Positions() = default;
  constexpr Positions(std::initializer_list<int> list) {
    for (int p : list) items_[size_++] = p;
  }
  constexpr const int* begin() const { return items_.data(); }
  constexpr const int* end() const { return items_.data() + size_; }

 private:
  std::array<int, 6> items_{};
  int size_ = 0;
};

// One step of a guide: hints and arrows switched off, then on.
struct GuideStep {
  Positions hints_off;
  Positions arrows_off;
  Positions hints_on;
  Positions arrows_on;
};

namespace guide {
// Hints with a part of their own in the scene: the shop and settings buttons of level
// selection, and the hint that carries the hangar guide's way to level selection.
inline constexpr int kToLevelsHint = 16;
inline constexpr int kLevelsShopHint = 17;
inline constexpr int kLevelsSettingsHint = 23;

// First-play guide.
inline constexpr GuideStep kFirstPlayStart = {{}, {}, {0}, {0}};
inline constexpr GuideStep kFirstPlayLevels = {{0}, {0}, {1}, {1}};
inline constexpr GuideStep kFirstPlayDelay = {{1}, {}, {2}, {2}};
inline constexpr GuideStep kFirstPlayPlay = {{2}, {2}, {}, {}};
// Level buttons' attention animations.
inline constexpr GuideStep kLevel1Chosen = {{}, {1}, {}, {}};
inline constexpr GuideStep kLevel2Chosen = {{}, {13}, {}, {}};
// Hangar guide.
inline constexpr GuideStep kHangarRequested = {{}, {}, {3, 22}, {3}};
inline constexpr GuideStep kHangarEntered = {{3}, {3}, {4}, {4}};
inline constexpr GuideStep kHangarToLevels = {{kToLevelsHint, 22}, {12}, {}, {}};  // "LS"
inline constexpr GuideStep kHangarLevels = {{0}, {0}, {}, {}};                     // "levels"
inline constexpr GuideStep kHandOver = {{18}, {}, {1, 19}, {13}};
inline constexpr Positions kHandOverLockedHints = {kLevelsShopHint,
                                                   kLevelsSettingsHint};  // buttons that stop working
inline constexpr GuideStep kHangarPlay = {{}, {13}, {}, {}};

// The hangar guide's steps on tank 1's upgrade commands (buy steps only on success).
struct UpgradeStep {
  std::string_view command;
  GuideStep step;
  bool last;  // also writes "missionbtn" = 1
};
inline constexpr std::array<UpgradeStep, 8> kUpgradeSteps = {{
    {"t1armor", {{}, {4}, {5, 6}, {5}}, false},
    {"armour1000", {{4, 5, 6}, {5}, {7, 8}, {6}}, false},
    {"t1attack", {{}, {6}, {9}, {7}}, false},
    {"attack1000", {{7, 8, 9}, {7}, {10, 11}, {8}}, false},
    {"t1speed", {{}, {8}, {12}, {9}}, false},
    {"speed1000", {{10, 11, 12}, {9}, {13, 14}, {10}}, false},
    {"t1firespeed", {{}, {10}, {15}, {11}}, false},
    {"firespeed1000", {{13, 14, 15}, {11}, {16, 20, 21}, {12}}, true},
}};
const UpgradeStep* FindUpgradeStep(std::string_view command);

// Hints shown at a menu start only once "missionbtn" is 1.
inline constexpr Positions kMissionHints = {20, 21};
}  // namespace guide

inline constexpr int kHintCount = 24;
inline constexpr int kArrowCount = 14;

// Upgrade-screen badge: shown while the coins reach this, once the hangar guide is over.
inline constexpr int kUpgradeBadgeCoins = 1000;
// The welcome reward.
inline constexpr int kWelcomeCoins = 3000;

}  // namespace menu
