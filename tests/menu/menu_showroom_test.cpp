// The hangar showroom: ownership on a new profile, stepping through the tanks, showing
// a tank selects it, and buying tanks at the edge of their prices.
#include "menu_fixture.h"
#include "profile/ProfileKeys.h"

namespace {

// Fixture for the hangar tests. A test writes the profile first, then calls OpenHangar, because
// the menu reads the saved tank and the unlock keys when it starts. ExpectShown then compares the
// controller, the profile and the scene with one tank number.
class ShowroomTest : public MenuTest {
 protected:
  // Tests that loop over cases call this again for each case to get a fresh world and profile, so
  // the base set-up has to run before the key is written. With claim at 1 the welcome reward
  // counts as taken and stays out of the way.
  void SetUp() override {
    MenuTest::SetUp();
    prefs().set_int("claim", 1);
  }
  void OpenHangar() {
    Start();
    ASSERT_TRUE(Press("AllPannelBtns", "hanger"));
  }
  // The one tank key that exists, and the tank it names; 0 when not exactly one does.
  int SelectedTankKey() {
    int found = 0;
    for (int t = 1; t <= 8; ++t)
      if (Has(ProfileKeys::TankKey(t))) {
        // A second tank key, or a key whose value is not its own tank number, ends the search with
        // 0. With tank5 = 5 alone the result is 5; with tank1 and tank8 both present it is 0.
        if (found || Pref(ProfileKeys::TankKey(t)) != t) return 0;
        found = t;
      }
    return found;
  }
  // Tanks are numbered from 1 here, while presentTank and presentTankPlayed count from 0, so tank
  // 8 is stored as 7.
  void ExpectShown(int tank) {
    SCOPED_TRACE("tank " + std::to_string(tank));
    EXPECT_EQ(mm().presentTank, tank - 1);
    // The default of -1 keeps a missing key from passing as position 0, which is tank 1.
    EXPECT_EQ(Pref("presentTankPlayed", -1), tank - 1);
    EXPECT_EQ(SelectedTankKey(), tank);
    for (int t = 1; t <= 8; ++t) {
      EXPECT_EQ(Active("HangarScenery/HangarTank" + std::to_string(t)), t == tank) << t;
      // The main menu scenery is switched off while the hangar is open, so the menu tanks are
      // judged by their own flag; Active would be false for all eight.
      EXPECT_EQ(ActiveSelf("MainMenuScenery/MenuTank" + std::to_string(t)), t == tank) << t;
      EXPECT_EQ(Active(Hangar("UpgradePanelT" + std::to_string(t))), t == tank) << t;
    }
  }
  bool OwnedControlsShown() { return Active(Hangar("OwnedTank")) && Active(Hangar("MissionsButton")); }
  bool LockPairShown(int tank) {
    const std::string id = std::to_string(tank);
    return Active(Hangar("LockT" + id)) && Active(Hangar("BuyT" + id));
  }
};

TEST_F(ShowroomTest, NewProfileShowsTankOneAndOwnsTanksThreeAndEight) {
  OpenHangar();
  ExpectShown(1);
  EXPECT_TRUE(OwnedControlsShown());
  struct Case {
    int tank;
    bool owned;
  };
  // The order of the cases is the order of the steps: each press moves one tank on from tank 1, so
  // a case cannot be moved or left out alone.
  for (const Case c : {Case{2, false}, Case{3, true}, Case{4, false}, Case{5, false}, Case{6, false},
                       Case{7, false}, Case{8, true}}) {
    ASSERT_TRUE(Press("nextTank"));
    ExpectShown(c.tank);
    EXPECT_EQ(MainManager::IsTankUnlocked(c.tank), c.owned) << c.tank;
    EXPECT_EQ(OwnedControlsShown(), c.owned) << c.tank;
    EXPECT_EQ(LockPairShown(c.tank), !c.owned) << c.tank;
    for (int other = 2; other <= 8; ++other)
      if (other != c.tank) {
        EXPECT_FALSE(LockPairShown(other)) << c.tank << " shows " << other;
      }
  }
}

TEST_F(ShowroomTest, NextAndPreviousCycleThroughTheEightTanks) {
  prefs().set_int("presentTankPlayed", 7);
  OpenHangar();
  ExpectShown(8);
  ASSERT_TRUE(Press("nextTank"));
  ExpectShown(1);
  ASSERT_TRUE(Press("prevTank"));
  ExpectShown(8);
  ASSERT_TRUE(Press("prevTank"));
  ExpectShown(7);
  // Eight steps make one full round, so tank 7 comes back to tank 7 by way of 8 and 1.
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(Press("nextTank"));
  ExpectShown(7);
}

TEST_F(ShowroomTest, StepsCloseTheUpgradePopUpsAndClickTwice) {
  OpenHangar();
  ASSERT_TRUE(Press("AllUpgrades", "t1speed"));
  EXPECT_TRUE(ActiveSelf(UpgradePanel(1, "Speed/Popup")));
  const size_t clicks = SoundsPlayed("buttonclick");
  ASSERT_TRUE(Press("nextTank"));
  // The step also hides tank 1's whole panel, so the pop-up's own flag is what proves that it was
  // closed and not just hidden with its parent.
  EXPECT_FALSE(ActiveSelf(UpgradePanel(1, "Speed/Popup")));
  // One press on the arrow plays the click twice, and this count holds the menu to that.
  EXPECT_EQ(SoundsPlayed("buttonclick"), clicks + 2);
}

TEST_F(ShowroomTest, ShowingALockedTankSelectsIt) {
  prefs().set_int("tank1", 1);
  prefs().set_int("tank8", 8);  // a stale key from elsewhere goes too
  // Position 3 is tank 4, so the single step below lands on tank 5. ExpectShown can succeed only
  // when the keys of tanks 1 and 8 are both gone.
  prefs().set_int("presentTankPlayed", 3);
  OpenHangar();
  ASSERT_TRUE(Press("nextTank"));
  ExpectShown(5);
  EXPECT_EQ(Pref("tank5"), 5);
  EXPECT_FALSE(MainManager::IsTankUnlocked(5));
  EXPECT_TRUE(LockPairShown(5));
}

TEST_F(ShowroomTest, OwnershipFlagsComeFromTheUnlockKeys) {
  prefs().set_int("is_T5Unlock", 1);
  prefs().set_int("is_T6Unlock", 7);  // not a flag: rewritten as not owned
  Start();
  EXPECT_TRUE(MainManager::IsTankUnlocked(5));
  EXPECT_FALSE(MainManager::IsTankUnlocked(4));
  EXPECT_FALSE(MainManager::IsTankUnlocked(6));
  // Reading with -1 as the default shows that the key was rewritten as 0 and not removed.
  EXPECT_EQ(Pref("is_T6Unlock", -1), 0);
  EXPECT_EQ(Pref("is_T5Unlock"), 1);
}

// After a start on a saved tank that is not owned, the owned controls and the buy button are on
// together. The display settles on the lock and buy pair once checkTankLockStuff runs.
TEST_F(ShowroomTest, ALockedSavedTankStartsWithBothDisplays) {
  prefs().set_int("presentTankPlayed", 1);
  OpenHangar();
  EXPECT_TRUE(OwnedControlsShown());
  EXPECT_FALSE(Active(Hangar("LockT2")));  // position 1 is switched off at the start
  EXPECT_TRUE(Active(Hangar("BuyT2")));
  ASSERT_TRUE(mm().presentTank == 1);
  ASSERT_TRUE(Press("checkTankLockStuff"));
  EXPECT_TRUE(LockPairShown(2));
}

TEST_F(ShowroomTest, BuyingNeedsMoreCoinsThanThePrice) {
  struct Case {
    const char* command;
    int tank;
    int coins;
    bool bought;
    int left;
  };
  // The price itself is not enough: 3000 coins leave tank 2 unsold, while 3001 buy it and leave 1.
  // The same edge gives 6000 for tank 4, 8000 for tank 5, 10000 for tank 6 and 15000 for tank 7.
  for (const Case c : {Case{"buyT2", 2, 3000, false, 3000}, Case{"buyT2", 2, 3001, true, 1},
                       Case{"buyT4", 4, 6000, false, 6000}, Case{"buyT4", 4, 6500, true, 500},
                       Case{"buyT5", 5, 8001, true, 1}, Case{"buyT6", 6, 10000, false, 10000},
                       Case{"buyT6", 6, 12000, true, 2000}, Case{"buyT7", 7, 15000, false, 15000},
                       Case{"buyT7", 7, 15001, true, 1}}) {
    SCOPED_TRACE(std::string(c.command) + " with " + std::to_string(c.coins));
    SetUp();
    prefs().set_int("coins", c.coins);
    prefs().set_int("presentTankPlayed", c.tank - 1);
    OpenHangar();
    ASSERT_TRUE(Press("nextTank"));  // and back: the showroom as a player sees it
    ASSERT_TRUE(Press("prevTank"));
    const size_t clicks = SoundsPlayed("buttonclick");
    ASSERT_TRUE(Press("UnlockTanks", c.command));
    EXPECT_EQ(SoundsPlayed("buttonclick"), clicks + 1);  // bought or not
    EXPECT_EQ(Pref("coins"), c.left);
    EXPECT_EQ(TextAt("Canvas/TopBar/Coins"), std::to_string(c.left));
    const std::string id = std::to_string(c.tank);
    EXPECT_EQ(Pref("buy_neverActiveT" + id), c.bought ? 1 : 0);
    EXPECT_EQ(Pref("is_T" + id + "Unlock"), c.bought ? 1 : 0);
    EXPECT_EQ(MainManager::IsTankUnlocked(c.tank), c.bought);
    EXPECT_EQ(OwnedControlsShown(), c.bought);
    EXPECT_EQ(LockPairShown(c.tank), !c.bought);
    // The log entry is expected for a sale of tank 2 and for no other tank.
    EXPECT_EQ(w().log().contains("buyTank2"), c.bought && c.tank == 2);

    // Ownership stays for the next visit.
    Start();
    EXPECT_EQ(MainManager::IsTankUnlocked(c.tank), c.bought);
  }
}

TEST_F(ShowroomTest, AnOwnedTankIsNotSoldTwice) {
  prefs().set_int("coins", 9000);
  prefs().set_int("presentTankPlayed", 1);
  OpenHangar();
  ASSERT_TRUE(Press("nextTank"));
  ASSERT_TRUE(Press("prevTank"));
  engine::Button* buy = FindButton("UnlockTanks", "buyT2");
  ASSERT_NE(buy, nullptr);
  // Both clicks go through the same button before a frame has run, so the sale cannot depend on
  // the button being hidden by then.
  buy->click();
  buy->click();  // a second tap in the same frame
  Frames(1);
  EXPECT_EQ(Pref("coins"), 6000);
  // Calls the method directly, without the button. The 6000 coins left would pay the 3000 again,
  // so only the ownership check can refuse the second sale.
  mm().UnlockTanks("buyT2");
  EXPECT_EQ(Pref("coins"), 6000);
  EXPECT_EQ(Pref("buy_neverActiveT2"), 1);
}

TEST_F(ShowroomTest, OffTankStuffHidesTheShowroom) {
  OpenHangar();
  ASSERT_TRUE(mm().presentTank == 0);
  ASSERT_TRUE(Press("offTankStuff"));
  for (int t = 1; t <= 8; ++t) {
    EXPECT_FALSE(ActiveSelf("HangarScenery/HangarTank" + std::to_string(t)));
    EXPECT_FALSE(ActiveSelf(Hangar("UpgradePanelT" + std::to_string(t))));
  }
  EXPECT_FALSE(Active(Hangar("OwnedTank")));
  EXPECT_FALSE(Active(Hangar("MissionsButton")));
}

TEST_F(ShowroomTest, AStoredTankOutsideTheEightShowsTankOne) {
  // Valid positions are 0 to 7. The three values are the first one past the end, one below the
  // start and one far outside.
  for (int stored : {8, -1, 1000}) {
    SetUp();
    prefs().set_int("presentTankPlayed", stored);
    OpenHangar();
    ExpectShown(1);
    ASSERT_TRUE(Press("prevTank"));
    // Going back from tank 1 wraps to tank 8, which shows that the position itself was reset and
    // not just the display.
    ExpectShown(8);
  }
}

}  // namespace
