// The upgrade screen: buying levels at the edge of their prices, what the refresh shows,
// every one of the 128 commands, and the hangar guide that walks through the first ones.
#include <set>

#include "menu/MenuTables.h"
#include "menu_fixture.h"
#include "profile/ProfileKeys.h"

namespace {

// The position in this list is the stat number used throughout, as in Upgrade_Items[4 * (tank - 1)
// + stat]. The words serve both as object names in the scene and as the start of the profile keys:
// tank 1 uses Armour, tank 2 Armour1, tank 8 Armour7.
const char* const kStat[] = {"Armour", "Attack", "Speed", "FireSpeed"};

// Fixture for the upgrade tests. The two keys in SetUp keep the welcome reward and the first-play
// guide away, so what is on screen comes from the upgrade code. Coins, levels and ownership have
// to be written before OpenHangarOn, which starts the menu.
class UpgradesTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    prefs().set_int("claim", 1);
    prefs().set_int("hasTPDisplayed", 1);
  }
  // Writes the same two keys that a purchase sets. Tank 1 is left out because it is owned without
  // them.
  void OwnAllTanks() {
    for (int t = 2; t <= 8; ++t) {
      prefs().set_int(ProfileKeys::UnlockKey(t), 1);
      prefs().set_int(ProfileKeys::NeverActiveKey(t), 1);
    }
  }
  // Saves the tank as a position counted from 0 and lets the start select it, which avoids
  // stepping through the tanks and their lock displays.
  void OpenHangarOn(int tank) {
    prefs().set_int("presentTankPlayed", tank - 1);
    Start();
    ASSERT_TRUE(Press("AllPannelBtns", "hanger"));
  }
  std::string Stat(int tank, int s, std::string_view rest) {
    return UpgradePanel(tank, std::string(kStat[s]) + "/" + std::string(rest));
  }
  // The buy controls of a stat that are switched on, as levels 1 to 3.
  std::set<int> OfferedLevels(int tank, int s) {
    std::set<int> on;
    // Reads each control's own flag, so the offer can be checked while the pop-up is closed or
    // another tank is shown.
    for (int l = 1; l <= 3; ++l)
      if (ActiveSelf(Stat(tank, s, "Popup/Buy" + std::to_string(l)))) on.insert(l);
    return on;
  }
};

TEST_F(UpgradesTest, BuyingALevelNeedsMoreCoinsThanItsPrice) {
  struct Case {
    int tank;
    int stat;
    int level;  // the level the command buys; the one below it is already bought
    const char* open;
    const char* command;
    int coins;
    bool bought;
    float fill;  // after, when bought
  };
  const Case cases[] = {
      {1, 0, 1, "t1armor", "armour1000", 1000, false, 0.f},
      {1, 0, 1, "t1armor", "armour1000", 1001, true, 0.4f},
      {2, 0, 2, "t2armor", "arT22000", 1500, false, 0.f},
      {2, 0, 2, "t2armor", "arT22000", 1501, true, 0.8f},
      {5, 2, 2, "t5speed", "spT52000", 1600, true, 0.75f},
      {8, 3, 3, "t8firespeed", "fsT83000", 2000, false, 0.f},
      {8, 3, 3, "t8firespeed", "fsT83000", 2001, true, 1.f},
  };
  // Indexed by level. The number at the end of a command is not its price: arT22000 costs 1500 and
  // fsT83000 costs 2000.
  const int prices[] = {0, 1000, 1500, 2000};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " with " + std::to_string(c.coins));
    SetUp();
    OwnAllTanks();
    const std::string key = std::string(kStat[c.stat]) + (c.tank == 1 ? "" : std::to_string(c.tank - 1));
    // One key holds the level as 3 * (tank - 1) + level, with 0 for no upgrade. For level 2 on
    // tank 2 the value before is 3 + 1 = 4 and after the purchase 5; for level 3 on tank 8 it goes
    // from 23 to 24.
    const int before = c.level == 1 ? 0 : 3 * (c.tank - 1) + c.level - 1;
    // For a first level the key stays absent, as on a new profile.
    if (before) prefs().set_int(key, before);
    prefs().set_int("coins", c.coins);
    OpenHangarOn(c.tank);
    // Taken after the hangar has opened, when the bar already shows the saved level; a refused
    // purchase must leave it there.
    const float fill_before = FillAt(Stat(c.tank, c.stat, "Bar"));
    ASSERT_TRUE(Press("AllUpgrades", c.open));
    ASSERT_TRUE(Press("AllUpgrades", c.command));
    EXPECT_EQ(Pref("coins"), c.bought ? c.coins - prices[c.level] : c.coins);
    EXPECT_EQ(TextAt("Canvas/TopBar/Coins"), std::to_string(Pref("coins")));
    EXPECT_EQ(Pref(key), c.bought ? 3 * (c.tank - 1) + c.level : before);
    EXPECT_FLOAT_EQ(FillAt(Stat(c.tank, c.stat, "Bar")), c.bought ? c.fill : fill_before);
    // The sound does not tell success from refusal: it plays in both cases.
    EXPECT_EQ(LastSound(), "tankupgrade");
    const int now = c.bought ? c.level : c.level - 1;
    if (now == 3) {
      // The stat is complete: no more offers, and its pop-up and opener close for good.
      EXPECT_TRUE(OfferedLevels(c.tank, c.stat).empty());
      EXPECT_FALSE(ActiveSelf(Stat(c.tank, c.stat, "Popup")));
      EXPECT_FALSE(ActiveSelf(Stat(c.tank, c.stat, "Plus")));
      // The pop-up is switched off but not taken out of the list, so the positions of the other
      // entries stay valid.
      EXPECT_EQ(mm().Upgrade_Items[static_cast<size_t>(4 * (c.tank - 1) + c.stat)].get(),
                w().find_path(Stat(c.tank, c.stat, "Popup")));
    } else {
      // Just the next level is on offer. After a refused level 3 that is still 3, and the pop-up
      // stays open for another try.
      EXPECT_EQ(OfferedLevels(c.tank, c.stat), std::set<int>{now + 1});
      EXPECT_TRUE(Active(Stat(c.tank, c.stat, "Popup")));
    }
  }
}

TEST_F(UpgradesTest, RefreshShowsEachLevel) {
  // Tank 1's armour at every level; the numbers and fills are the scene's and the table's.
  const char* values[] = {"100", "125", "150", "175"};
  const float fills[] = {0.2f, 0.4f, 0.6f, 1.f};
  for (int level = 0; level <= 3; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    SetUp();
    if (level) prefs().set_int("Armour", level);
    OpenHangarOn(1);
    EXPECT_EQ(TextAt(Stat(1, 0, "Value")), values[level]);
    EXPECT_FLOAT_EQ(FillAt(Stat(1, 0, "Bar")), fills[level]);
    // Level 3 is the last one, so nothing is offered and the opener goes too.
    EXPECT_EQ(OfferedLevels(1, 0), level < 3 ? std::set<int>{level + 1} : std::set<int>{});
    EXPECT_EQ(ActiveSelf(Stat(1, 0, "Plus")), level < 3);
  }
}

TEST_F(UpgradesTest, EveryTankIsRefreshedNotOnlyTheShownOne) {
  // The key ending in 3 belongs to tank 4, and 11 is 3 * 3 + 2. Tank 1 is the one on show, so the
  // hidden panel has to be brought up to date as well.
  prefs().set_int("Attack3", 11);  // tank 4, attack level 2
  OpenHangarOn(1);
  EXPECT_EQ(OfferedLevels(4, 1), std::set<int>{3});
  EXPECT_FLOAT_EQ(FillAt(Stat(4, 1, "Bar")), 0.84f);
  EXPECT_EQ(TextAt(Stat(4, 1, "Value")), "90");
}

TEST_F(UpgradesTest, AnotherTanksValueLeavesTheDisplayAlone) {
  prefs().set_int("Speed3", 10);  // tank 4's own level 1
  OpenHangarOn(4);
  EXPECT_EQ(OfferedLevels(4, 2), std::set<int>{2});
  EXPECT_EQ(TextAt(Stat(4, 2, "Value")), "40");
  // Tank 4 uses the values 10 to 12 for its levels. 7 lies outside them, so the refresh has to
  // pass over it and keep what is shown.
  prefs().set_int("Speed3", 7);  // tank 3's level 1, under tank 4's key
  Frames(2);
  EXPECT_EQ(OfferedLevels(4, 2), std::set<int>{2});
  EXPECT_FLOAT_EQ(FillAt(Stat(4, 2, "Bar")), 0.65f);
  EXPECT_EQ(TextAt(Stat(4, 2, "Value")), "40");
}

TEST_F(UpgradesTest, UpgradesOfATankNotOwnedShowTheNotice) {
  prefs().set_int("coins", 9000);
  OpenHangarOn(5);
  mm().AllUpgrades("t1armor");  // a pop-up open elsewhere stays as it is
  ASSERT_TRUE(Press("AllUpgrades", "t5speed"));
  EXPECT_TRUE(Active(Hangar("UnlockFirstNotice")));
  EXPECT_FALSE(ActiveSelf(Stat(5, 2, "Popup")));
  EXPECT_TRUE(ActiveSelf(Stat(1, 0, "Popup")));
  EXPECT_EQ(LastSound(), "buttonclick");

  // Once the tank is bought its pop-ups open and the notice goes.
  ASSERT_TRUE(Press("UnlockTanks", "buyT5"));
  ASSERT_TRUE(Press("AllUpgrades", "t5speed"));
  EXPECT_FALSE(Active(Hangar("UnlockFirstNotice")));
  EXPECT_TRUE(Active(Stat(5, 2, "Popup")));
  // Opening one pop-up closes the others, even on another tank. The refused attempt earlier did
  // not do that.
  EXPECT_FALSE(ActiveSelf(Stat(1, 0, "Popup")));
}

TEST_F(UpgradesTest, AllCommandsOpenAndBuyTheirOwnStat) {
  OwnAllTanks();
  // More than enough: all levels of all stats cost 32 * 4500 = 144000, so no purchase here can
  // fail for want of coins.
  prefs().set_int("coins", 1000000);
  Start();
  const char* popup_names[] = {"armor", "attack", "speed", "firespeed"};
  const char* tank1_prefix[] = {"armour", "attack", "speed", "firespeed"};
  const char* prefix[] = {"arT", "atT", "spT", "fsT"};
  const char* suffix[] = {"1000", "2000", "3000"};
  const int prices[] = {1000, 1500, 2000};
  int commands = 0;
  for (int tank = 1; tank <= 8; ++tank) {
    for (int s = 0; s < 4; ++s) {
      std::string open = "t";  // appended, not "t" + ...: g++ 12 warns falsely about that at -O3
      open += std::to_string(tank);
      open += popup_names[s];
      // Called directly, so that the commands of the seven tanks not on show are covered too.
      mm().AllUpgrades(open);
      ++commands;
      // Checks all 32 pop-ups, so the one opened by the previous round must have closed.
      for (int i = 0; i < 32; ++i)
        EXPECT_EQ(mm().Upgrade_Items[static_cast<size_t>(i)]->active_self(), i == 4 * (tank - 1) + s) << open;
      const std::string key = std::string(kStat[s]) + (tank == 1 ? "" : std::to_string(tank - 1));
      for (int level = 1; level <= 3; ++level) {
        // Tank 1's commands spell the stat and carry no tank number, as in armour2000. The others
        // join prefix, tank and suffix, so arT with 2 and 2000 reads arT22000.
        const std::string buy =
            (tank == 1 ? std::string(tank1_prefix[s]) : prefix[s] + std::to_string(tank)) + suffix[level - 1];
        const int before = Pref("coins");
        mm().AllUpgrades(buy);
        ++commands;
        EXPECT_EQ(Pref(key), 3 * (tank - 1) + level) << buy;
        EXPECT_EQ(Pref("coins"), before - prices[level - 1]) << buy;
        // spT82000 is the one buying command that answers with the plain click.
        EXPECT_EQ(LastSound(), buy == "spT82000" ? "buttonclick" : "tankupgrade") << buy;
      }
    }
  }
  EXPECT_EQ(commands, 128);
}

TEST_F(UpgradesTest, ATapThatArrivesTwiceIsPaidOnce) {
  prefs().set_int("coins", 5000);
  OpenHangarOn(1);
  ASSERT_TRUE(Press("AllUpgrades", "t1attack"));
  engine::Button* buy = FindButton("AllUpgrades", "attack1000");
  ASSERT_NE(buy, nullptr);
  buy->click();
  buy->click();  // both land before the screen refreshes
  Frames(1);
  // 5000 less one payment of 1000; a second payment would leave 3000.
  EXPECT_EQ(Pref("coins"), 4000);
  EXPECT_EQ(Pref("Attack"), 1);
  // Level 2 can be skipped: this goes from level 1 straight to 3 for the 2000 of level 3 alone,
  // which leaves 2000.
  mm().AllUpgrades("attack3000");
  EXPECT_EQ(Pref("Attack"), 3);
  // The 2000 coins left would cover the 1500, so the refusal comes from the level already reached
  // and not from the price.
  mm().AllUpgrades("attack2000");  // never back down, never paid
  EXPECT_EQ(Pref("Attack"), 3);
  EXPECT_EQ(Pref("coins"), 2000);
}

// --- The hangar guide ---------------------------------------------------------------------

class HangarGuideTest : public UpgradesTest {
 protected:
  // Turns a list into the positions that are switched on by their own flag. Each entry is used
  // without a check for empty, which relies on the scene having filled the list.
  std::set<int> Shown(const MainManager::ObjectList& list) {
    std::set<int> on;
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i]->active_self()) on.insert(static_cast<int>(i));
    return on;
  }
};

TEST_F(HangarGuideTest, StepsFromTheRequestToPlay) {
  prefs().set_int("hasCPDisplayed", 1);  // asked for by the mission scene
  prefs().set_int("coins", 10000);
  Start();
  // The start itself moves the request, stage 1, on to stage 2, the running guide.
  EXPECT_EQ(Pref("hasCPDisplayed"), 2);
  // These three stay on through all the hangar steps, so the table below lists only what changes.
  const std::set<int> always = {17, 18, 23};
  auto hints = [&](std::set<int> s) {
    s.insert(always.begin(), always.end());
    return s;
  };
  EXPECT_EQ(Shown(mm().ObjsForMainTut), hints({3, 22}));
  EXPECT_EQ(Shown(mm().ArrowsForTut), std::set<int>{3});

  struct Step {
    const char* handler;
    const char* argument;
    std::set<int> hints;
    std::set<int> arrows;
  };
  // Opening a pop-up adds one hint to those on show, and buying replaces them with the next pair;
  // the last purchase brings 16, 20 and 21. One arrow is on at a time and moves up by one with
  // each step, from 4 to 12.
  const Step steps[] = {
      {"AllPannelBtns", "hanger", {4, 22}, {4}},
      {"AllUpgrades", "t1armor", {4, 5, 6, 22}, {5}},
      {"AllUpgrades", "armour1000", {7, 8, 22}, {6}},
      {"AllUpgrades", "t1attack", {7, 8, 9, 22}, {7}},
      {"AllUpgrades", "attack1000", {10, 11, 22}, {8}},
      {"AllUpgrades", "t1speed", {10, 11, 12, 22}, {9}},
      {"AllUpgrades", "speed1000", {13, 14, 22}, {10}},
      {"AllUpgrades", "t1firespeed", {13, 14, 15, 22}, {11}},
      {"AllUpgrades", "firespeed1000", {16, 20, 21, 22}, {12}},
  };
  for (const Step& s : steps) {
    ASSERT_TRUE(Press(s.handler, s.argument)) << s.argument;
    // The whole set is compared, so a hint left over from an earlier step fails as well as a
    // missing one.
    EXPECT_EQ(Shown(mm().ObjsForMainTut), hints(s.hints)) << s.argument;
    EXPECT_EQ(Shown(mm().ArrowsForTut), s.arrows) << s.argument;
  }
  EXPECT_EQ(Pref("missionbtn"), 1);
  // Four first levels at 1000 each.
  EXPECT_EQ(Pref("coins"), 6000);

  // The hand-over to level selection.
  ASSERT_TRUE(Press("AllPannelBtns", "LS"));
  EXPECT_TRUE(Active(PanelPath("LevelSelection")));
  EXPECT_FALSE(Active(PanelPath("Hangar")));
  // Written out in full because 18 goes off at the hand-over, so the common set no longer fits. 20
  // and 21 stay on from the last purchase.
  EXPECT_EQ(Shown(mm().ObjsForMainTut), (std::set<int>{1, 17, 19, 20, 21, 23}));
  EXPECT_EQ(Shown(mm().ArrowsForTut), std::set<int>{13});
  EXPECT_EQ(FindButton("AllPannelBtns", "shop"), nullptr);  // the guide's own buttons hold still
  EXPECT_EQ(FindButton("AllPannelBtns", "settings"), nullptr);

  ASSERT_TRUE(Press("levelLoad", "1"));
  ASSERT_TRUE(Press("play"));
  // Play closes the guide for good: stage 3 is the value that later visits look for.
  EXPECT_EQ(Pref("hasCPDisplayed"), 3);
  EXPECT_EQ(Pref("hasTPDisplayed"), 1);
  EXPECT_TRUE(Shown(mm().ArrowsForTut).empty());
  EXPECT_TRUE(w().find_path(PanelPath("LevelSelection/LevelList"))->get<engine::ScrollView>()->input_enabled);
  EXPECT_TRUE(
      w().find_path(PanelPath("LevelSelection/MoreMissionsButton"))->get<engine::Button>()->interactable);

  // The next visit: the last guide step's hints stay, the badge follows the coins.
  Start();
  EXPECT_TRUE(ActiveSelf(Hint(20)));
  EXPECT_TRUE(ActiveSelf(Hint(21)));
  EXPECT_TRUE(Active(PanelPath("MainMenu/HangarButton/UpgradeBadge")));
}

TEST_F(HangarGuideTest, AFailedPurchaseDoesNotAdvance) {
  // Exactly the price of the first level, which is one coin too few to buy it.
  prefs().set_int("coins", 1000);
  Start();
  ASSERT_TRUE(Press("AllPannelBtns", "hanger"));  // no mission asked, the guide starts anyway
  EXPECT_EQ(Pref("hasCPDisplayed"), 2);
  ASSERT_TRUE(Press("AllUpgrades", "t1armor"));
  ASSERT_TRUE(Press("AllUpgrades", "armour1000"));
  // The same step as in the requested run, but without hint 22, which was on there from the start.
  EXPECT_EQ(Shown(mm().ObjsForMainTut), (std::set<int>{4, 5, 6, 17, 18, 23}));
  EXPECT_EQ(Shown(mm().ArrowsForTut), std::set<int>{5});
}

TEST_F(HangarGuideTest, LevelsWhileItRunsHandsOver) {
  // Stage 2 in the profile stands for a guide that was already running when the menu was left.
  prefs().set_int("hasCPDisplayed", 2);
  Start();
  ASSERT_TRUE(Press("AllPannelBtns", "levels"));
  // The levels button skips the hangar steps, so 20 and 21, which come with the last purchase, are
  // not on here.
  EXPECT_EQ(Shown(mm().ObjsForMainTut), (std::set<int>{1, 17, 19, 23}));
  EXPECT_EQ(Shown(mm().ArrowsForTut), std::set<int>{13});
  // Positions 17 and 23 remain visible but cannot be pressed while the player is led to the
  // mission.
  EXPECT_FALSE(mm().ObjsForMainTut[17]->get<engine::Button>()->interactable);
  EXPECT_FALSE(mm().ObjsForMainTut[23]->get<engine::Button>()->interactable);
}

TEST_F(HangarGuideTest, HandOverCommandDoesNothingUnlessTheGuideRuns) {
  // 0 is a guide not yet begun and 3 a finished one; the command acts at stage 2.
  for (int stage : {0, 3}) {
    SetUp();
    prefs().set_int("hasCPDisplayed", stage);
    Start();
    const size_t sounds = w().sounds().size();
    mm().AllPannelBtns("LS");
    Frames(1);
    EXPECT_FALSE(Active(PanelPath("LevelSelection"))) << stage;
    // No sound either: the command has to be ignored as a whole, not just kept from changing the
    // panel.
    EXPECT_EQ(w().sounds().size(), sounds) << stage;
    EXPECT_EQ(Pref("hasCPDisplayed"), stage);
  }
}

TEST_F(HangarGuideTest, HangarOnceFinishedStaysFinished) {
  prefs().set_int("hasCPDisplayed", 3);
  Start();
  ASSERT_TRUE(Press("AllPannelBtns", "hanger"));
  // Opening the hangar starts the guide at stage 0, so this shows that stage 3 is not taken back
  // to 2.
  EXPECT_EQ(Pref("hasCPDisplayed"), 3);
  EXPECT_TRUE(Shown(mm().ArrowsForTut).empty());
}

}  // namespace
