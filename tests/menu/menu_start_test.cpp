// The menu start, the frame step, navigation, dialogs, rewards and the first-play guide.
#include <climits>

#include "audio/othersound.h"
#include "menu_fixture.h"
#include "profile/ProfileKeys.h"

namespace {

// Pins what a start writes into an empty profile and what it shows. Many of the later tests change
// one of these values before Start and look at the difference.
TEST_F(MenuTest, FirstStartOnAnEmptyProfile) {
  Start();
  EXPECT_TRUE(Active(PanelPath("WelcomeReward")));
  EXPECT_TRUE(Active(PanelPath("MainMenu")));
  EXPECT_EQ(Pref("LockOpened"), 1);
  EXPECT_EQ(mm().lockopenedNo, 0);
  EXPECT_EQ(Pref("popUpbtn"), 2);
  EXPECT_TRUE(w().find_path(LevelButton(1))->get<engine::Animation>()->enabled());
  EXPECT_FALSE(w().find_path(LevelButton(2))->get<engine::Animation>()->enabled());
  // The first-play guide points at the levels button; the mission list holds still.
  EXPECT_TRUE(Active(Hint(0)));
  EXPECT_TRUE(Active(Arrow(0)));
  EXPECT_FALSE(Active(Hint(20)));
  EXPECT_FALSE(Active(Hint(21)));
  // Input to the list and the button next to it stays off while the guide runs; pressing play at
  // the end of the guide turns both on again.
  EXPECT_FALSE(
      w().find_path(PanelPath("LevelSelection/LevelList"))->get<engine::ScrollView>()->input_enabled);
  EXPECT_FALSE(
      w().find_path(PanelPath("LevelSelection/MoreMissionsButton"))->get<engine::Button>()->interactable);
  EXPECT_TRUE(Active(PanelPath("MainMenu/FirstPlayBadge")));
  // Tank 1 is selected; only the tanks that come with the game are owned.
  EXPECT_EQ(Pref("tank1"), 1);
  // The expected value is 0, so the default has to be something else for a missing key to be
  // noticed.
  EXPECT_EQ(Pref("presentTankPlayed", -1), 0);
  // For these tanks the start writes an explicit 0, so the key exists although the tank is not
  // owned.
  for (int tank : {2, 4, 5, 6, 7}) {
    EXPECT_TRUE(Has(ProfileKeys::UnlockKey(tank))) << tank;
    EXPECT_EQ(Pref(ProfileKeys::UnlockKey(tank), -1), 0) << tank;
    EXPECT_FALSE(MainManager::IsTankUnlocked(tank)) << tank;
  }
  // Tanks 3 and 8 are owned without a key. Ownership therefore has to be asked of IsTankUnlocked;
  // reading the profile key alone would call them locked.
  for (int tank : {3, 8}) {
    EXPECT_FALSE(Has(ProfileKeys::UnlockKey(tank))) << tank;
    EXPECT_TRUE(MainManager::IsTankUnlocked(tank)) << tank;
  }
  EXPECT_EQ(TextAt("Canvas/TopBar/Coins"), "0");
  EXPECT_EQ(TextAt("Canvas/TopBar/Gems"), "0");
  EXPECT_EQ(MainManager::Instance(), &mm());
}

TEST_F(MenuTest, WelcomeRewardAddsThreeThousandOnce) {
  prefs().set_int("coins", 120);
  Start();
  ASSERT_TRUE(Press("claim"));
  // 120 + 3000. The stored coins, both fields of the manager and the text on screen all have to
  // agree, because later rewards and purchases start from them.
  EXPECT_EQ(Pref("coins"), 3120);
  EXPECT_EQ(mm().Coins, 3120);
  EXPECT_EQ(mm().totalAmount, 3120);
  EXPECT_EQ(TextAt("Canvas/TopBar/Coins"), "3120");
  EXPECT_EQ(Pref("claim"), 1);
  EXPECT_FALSE(Active(PanelPath("WelcomeReward")));
  EXPECT_EQ(LastSound(), "buttonclick");

  // The profile is kept between the two starts, so claim = 1 has to hold the reward back and leave
  // the coins at 3120.
  Start();  // the next visit
  EXPECT_FALSE(Active(PanelPath("WelcomeReward")));
  EXPECT_EQ(TextAt("Canvas/TopBar/Coins"), "3120");
}

TEST_F(MenuTest, RewardedAdvertisementGrantsFromTheShownCoins) {
  prefs().set_int("coins", 250);
  Start();
  ASSERT_TRUE(Press("Rewarded"));
  // Each completed advertisement adds 1000 to the coins on show: 250 becomes 1250.
  EXPECT_EQ(Pref("coins"), 1250);
  EXPECT_EQ(mm().totalAmount, 1250);
  EXPECT_EQ(TextAt("Canvas/TopBar/Coins"), "1250");
  EXPECT_EQ(w().ads().shown_count(), 1);

  // With no advertisement ready the button can still be pressed, but it pays nothing and the last
  // call made to the advertising service is a request to load one.
  w().ads().configure(engine::Ads::Mode::never_ready);
  ASSERT_TRUE(Press("Rewarded"));
  EXPECT_EQ(Pref("coins"), 1250);
  EXPECT_EQ(w().ads().calls().back().what, "cache");
}

TEST_F(MenuTest, ShopAdvertisementOnlyOnTheFirstPressOfAVisit) {
  Start();
  ASSERT_TRUE(Press("AllPannelBtns", "shop"));
  ASSERT_TRUE(Press("shop_Get100Coins"));
  EXPECT_EQ(w().ads().shown_count(), 1);
  EXPECT_FALSE(Active("Canvas/NoConnection"));
  EXPECT_EQ(Pref("coins"), 0);  // the advertisement pays nothing

  // The first press used up this visit's advertisement, so the second shows the connection notice
  // whatever the state of the network.
  ASSERT_TRUE(Press("shop_Get100Coins"));  // the network is still there
  EXPECT_EQ(w().ads().shown_count(), 1);
  EXPECT_TRUE(Active("Canvas/NoConnection"));
  // The notice is checked at 1.9 and again at 2.1 seconds, on both sides of its two-second life,
  // which leaves room for the length of a frame.
  Seconds(1.9);
  EXPECT_TRUE(Active("Canvas/NoConnection"));
  Seconds(0.2);
  EXPECT_FALSE(Active("Canvas/NoConnection"));
}

TEST_F(MenuTest, ShopAdvertisementWithoutNetworkShowsTheNotice) {
  // Set before Start so that the menu never sees a reachable network in this test.
  w().network().override_reachable(false);
  Start();
  ASSERT_TRUE(Press("AllPannelBtns", "shop"));
  ASSERT_TRUE(Press("shop_Get100Coins"));
  EXPECT_TRUE(Active("Canvas/NoConnection"));
  EXPECT_EQ(w().ads().shown_count(), 0);
  // The press is recorded even though no advertisement was shown.
  EXPECT_TRUE(mm().btnPress);
}

TEST_F(MenuTest, UpgradeBadgeFollowsTheCoinsOnceTheHangarGuideIsOver) {
  struct Case {
    int guide;
    int coins;
    bool shown;
  };
  // The badge appears at exactly 1000 coins, unlike a purchase, which needs more than the price.
  // At guide stage 2 even 5000 coins do not bring it up; stage 3 means the guide is over.
  for (const Case c : {Case{3, 999, false}, Case{3, 1000, true}, Case{2, 5000, false}}) {
    SetUp();
    prefs().set_int("hasCPDisplayed", c.guide);
    prefs().set_int("coins", c.coins);
    Start();
    EXPECT_EQ(Active(PanelPath("MainMenu/HangarButton/UpgradeBadge")), c.shown) << c.guide << " " << c.coins;
  }
}

TEST_F(MenuTest, NavigationBetweenPanels) {
  prefs().set_int("claim", 1);
  Start();
  ASSERT_TRUE(Press("AllPannelBtns", "levels"));
  EXPECT_TRUE(Active(PanelPath("LevelSelection")));
  EXPECT_FALSE(Active(PanelPath("MainMenu")));
  // Level selection has two back buttons and shows the one that leads to where the player came
  // from: the main menu here, the hangar after the missions command below.
  EXPECT_TRUE(Active(PanelPath("LevelSelection/BackToMenuButton")));
  EXPECT_FALSE(Active(PanelPath("LevelSelection/BackToHangarButton")));
  EXPECT_FALSE(Active("MainMenuScenery"));

  ASSERT_TRUE(Press("AllPannelBtns", "backFromLevels"));
  EXPECT_TRUE(Active(PanelPath("MainMenu")));
  EXPECT_FALSE(Active(PanelPath("LevelSelection")));
  EXPECT_TRUE(Active("MainMenuScenery"));

  ASSERT_TRUE(Press("AllPannelBtns", "hanger"));
  // This flag is on while the hangar is open and goes off again with backFromHanger.
  EXPECT_TRUE(mm().active_updation);
  EXPECT_TRUE(Active(PanelPath("Hangar")));
  EXPECT_FALSE(Active(PanelPath("MainMenu")));
  EXPECT_FALSE(Active("MainMenuCamera"));
  EXPECT_FALSE(Active("MainMenuScenery"));
  EXPECT_TRUE(Active("HangarScenery"));

  ASSERT_TRUE(Press("AllPannelBtns", "missions"));
  EXPECT_TRUE(Active(PanelPath("LevelSelection")));
  EXPECT_FALSE(Active(PanelPath("Hangar")));
  EXPECT_FALSE(Active(PanelPath("LevelSelection/BackToMenuButton")));
  EXPECT_TRUE(Active(PanelPath("LevelSelection/BackToHangarButton")));

  ASSERT_TRUE(Press("AllPannelBtns", "backToHanger"));
  EXPECT_TRUE(Active(PanelPath("Hangar")));
  EXPECT_FALSE(Active(PanelPath("LevelSelection")));

  // A pop-up is left open on purpose, so that leaving the hangar has something to close.
  ASSERT_TRUE(Press("AllUpgrades", "t1armor"));
  EXPECT_TRUE(Active(UpgradePanel(1, "Armour/Popup")));
  ASSERT_TRUE(Press("AllPannelBtns", "backFromHanger"));
  EXPECT_FALSE(mm().active_updation);
  EXPECT_TRUE(Active(PanelPath("MainMenu")));
  EXPECT_FALSE(Active(PanelPath("Hangar")));
  EXPECT_TRUE(Active("MainMenuCamera"));
  EXPECT_TRUE(Active("MainMenuScenery"));
  EXPECT_FALSE(Active("HangarScenery"));
  // The hangar is hidden by now, so Active would be false in any case; the pop-up's own flag has
  // to be off, or it would be open at the next visit.
  EXPECT_FALSE(ActiveSelf(UpgradePanel(1, "Armour/Popup")));

  // Dialogs open over the main menu and close back to it.
  for (const char* open_close : {"shop", "settings", "exit"}) {
    const std::string cmd = open_close;
    const char* panel = cmd == "shop" ? "Shop" : cmd == "settings" ? "Settings" : "ExitConfirm";
    // Each dialog has its own closing command, and the names follow no common pattern.
    const char* close = cmd == "shop" ? "backFromShop" : cmd == "settings" ? "quitSoundPannel" : "no";
    ASSERT_TRUE(Press("AllPannelBtns", cmd)) << cmd;
    EXPECT_TRUE(Active(PanelPath(panel))) << cmd;
    EXPECT_TRUE(Active(PanelPath("MainMenu"))) << cmd;
    ASSERT_TRUE(Press("AllPannelBtns", close)) << close;
    EXPECT_FALSE(Active(PanelPath(panel))) << close;
  }
  // Closing the settings also switches the tab back to its idle picture.
  EXPECT_FALSE(Active(PanelPath("SettingsTab")));
  EXPECT_TRUE(Active(PanelPath("SettingsTabIdle")));

  ASSERT_TRUE(Press("AllPannelBtns", "moregames"));
  ASSERT_TRUE(Press("AllPannelBtns", "privacypolicy"));
  // An assertion, because the two lines below index into the list. Pages are recorded in the order
  // they were opened.
  ASSERT_EQ(w().web().opened().size(), 2u);
  EXPECT_EQ(w().web().opened()[0], mm().developerPageUrl);
  EXPECT_EQ(w().web().opened()[1], mm().privacyPolicyUrl);

  ASSERT_TRUE(Press("AllPannelBtns", "exit"));
  ASSERT_TRUE(Press("AllPannelBtns", "yes"));
  EXPECT_TRUE(w().quit_requested());
}

TEST_F(MenuTest, UnknownCommandsDoNothing) {
  Start();
  const size_t sounds = w().sounds().size();
  // Commands are compared exactly, so a capital letter or a trailing space already makes them
  // unknown. These calls go straight to the manager, as the strings belong to no button.
  for (const char* cmd : {"", "Levels", "hangar", "LEVELS", "levels "}) mm().AllPannelBtns(cmd);
  mm().AllUpgrades("t9armor");
  // Tank 3 is owned from the start, so no command sells it.
  mm().UnlockTanks("buyT3");
  // One frame passes before the checks, so that a change that waits for the next frame would be
  // seen too.
  Frames(1);
  EXPECT_EQ(w().sounds().size(), sounds);
  EXPECT_TRUE(Active(PanelPath("MainMenu")));
  EXPECT_FALSE(Active(PanelPath("LevelSelection")));
  EXPECT_FALSE(Active(PanelPath("Hangar")));
}

TEST_F(MenuTest, EffectsAtZeroSilenceTheMenu) {
  prefs().set_float("sound", 0.f);
  prefs().set_int("onces", 1);
  Start();
  EXPECT_EQ(othersound::slidval.get(), 0.f);
  ASSERT_TRUE(Press("AllPannelBtns", "shop"));
  // The coins do not cover this purchase, but a refused one normally plays the upgrade sound as
  // well, so the call does test the silence.
  mm().AllUpgrades("armour1000");
  Frames(1);
  EXPECT_EQ(SoundsPlayed("buttonclick"), 0u);
  EXPECT_EQ(SoundsPlayed("tankupgrade"), 0u);

  // Turning the effects up in the settings brings the clicks back.
  ASSERT_TRUE(Press("AllPannelBtns", "settings"));
  ASSERT_TRUE(w().find_path(PanelPath("Settings/EffectsSlider"))->get<engine::Slider>()->drag_to(0.7f));
  Frames(1);
  EXPECT_FLOAT_EQ(prefs().get_float("sound"), 0.7f);
  ASSERT_TRUE(Press("AllPannelBtns", "quitSoundPannel"));
  // Exactly one: the press that opened the settings came while the effects were still at 0, and
  // the closing press is the first to be heard.
  EXPECT_EQ(SoundsPlayed("buttonclick"), 1u);
}

TEST_F(MenuTest, MenuStartTurnsTheMusicOnAndFlat) {
  Start();
  auto* music = w().find_with_tag("music")->get<engine::AudioSource>();
  // Spoils the music object that outlives the start, so that the second start has something to put
  // right.
  music->set_enabled(false);
  music->set_spatial_blend(0.7f);
  Start();  // the music object of the first visit plays on
  // Looked up again instead of reusing the pointer, since the menu scene is loaded anew in
  // between.
  music = w().find_with_tag("music")->get<engine::AudioSource>();
  EXPECT_TRUE(music->enabled());
  EXPECT_EQ(music->spatial_blend(), 0.f);
  // A second start must not add another music object beside the surviving one.
  EXPECT_EQ(w().find_all_with_tag("music").size(), 1u);
}

// --- Rating dialog ------------------------------------------------------------------------

TEST_F(MenuTest, StarChoicesOnlyAddStars) {
  Start();
  ASSERT_TRUE(Press("AllPannelBtns", "rate"));
  // Five stars first and two afterwards: the lower choice takes no star away, and it adds the
  // low-rating follow-up beside the high one that is already open.
  ASSERT_TRUE(Press("AllPannelBtns", "fivestar"));
  ASSERT_TRUE(Press("AllPannelBtns", "twostar"));
  for (int s = 1; s <= 5; ++s) EXPECT_TRUE(Active("Canvas/RateUs/Star" + std::to_string(s) + "/Filled")) << s;
  EXPECT_TRUE(Active("Canvas/RateUs/LowRating"));
  EXPECT_TRUE(Active("Canvas/RateUs/HighRating"));
}

TEST_F(MenuTest, StarChoicesPickTheFollowUp) {
  struct Case {
    const char* command;
    int filled;
    bool low;
  };
  // Up to three stars lead to the low-rating follow-up, four and five to the high one.
  for (const Case c : {Case{"onestar", 1, true}, Case{"threestar", 3, true}, Case{"fourstar", 4, false},
                       Case{"fivestar", 5, false}}) {
    // Stars only add up while the dialog is open, so each case begins with a new set-up.
    SetUp();
    Start();
    ASSERT_TRUE(Press("AllPannelBtns", "rate"));
    ASSERT_TRUE(Press("AllPannelBtns", c.command));
    for (int s = 1; s <= 5; ++s)
      EXPECT_EQ(Active("Canvas/RateUs/Star" + std::to_string(s) + "/Filled"), s <= c.filled)
          << c.command << s;
    EXPECT_EQ(Active("Canvas/RateUs/LowRating"), c.low) << c.command;
    EXPECT_EQ(Active("Canvas/RateUs/HighRating"), !c.low) << c.command;
  }
}

TEST_F(MenuTest, RatingDialogClosesAndTheFirstRatingRetiresTheButton) {
  Start();
  auto* rate = w().find_path(PanelPath("MainMenu/RateButton"))->get<engine::Button>();
  auto* glow = w().find_path(PanelPath("MainMenu/RateButton/RateGlow"))->get<engine::Tween>();
  ASSERT_TRUE(Press("AllPannelBtns", "rate"));
  EXPECT_TRUE(Active("Canvas/RateUs"));
  EXPECT_FALSE(Active("Canvas/RateUs/CloseButton"));
  // The close button comes after three seconds; 2.95 and 3.05 lie just before and just after that.
  Seconds(2.95);
  EXPECT_FALSE(Active("Canvas/RateUs/CloseButton"));
  Seconds(0.1);
  EXPECT_TRUE(Active("Canvas/RateUs/CloseButton"));

  ASSERT_TRUE(Press("AllPannelBtns", "close"));  // closing is not a rating
  EXPECT_FALSE(Active("Canvas/RateUs"));
  EXPECT_TRUE(rate->interactable);
  // The dialog can be closed any number of times: the button retires when interact becomes 1, and
  // that takes ratelink or nothanks.
  EXPECT_EQ(Pref("interact"), 0);

  ASSERT_TRUE(Press("AllPannelBtns", "rate"));
  EXPECT_FALSE(Active("Canvas/RateUs/Star1/Filled"));
  ASSERT_TRUE(Press("AllPannelBtns", "fivestar"));
  ASSERT_TRUE(Press("AllPannelBtns", "ratelink"));
  EXPECT_FALSE(Active("Canvas/RateUs"));
  // The dialog is already hidden, so these are the objects' own flags. Left on, they would show
  // the old choice the next time it opened.
  EXPECT_FALSE(ActiveSelf("Canvas/RateUs/HighRating"));
  EXPECT_FALSE(ActiveSelf("Canvas/RateUs/Star5/Filled"));
  EXPECT_EQ(w().web().opened().back(), mm().storePageUrl);
  EXPECT_EQ(Pref("interact"), 1);
  EXPECT_FALSE(rate->interactable);
  EXPECT_FALSE(glow->is_playing());
}

TEST_F(MenuTest, NoThanksFinishesTheRating) {
  Start();
  ASSERT_TRUE(Press("AllPannelBtns", "rate"));
  ASSERT_TRUE(Press("AllPannelBtns", "twostar"));
  ASSERT_TRUE(Press("AllPannelBtns", "nothanks"));
  EXPECT_FALSE(Active("Canvas/RateUs"));
  EXPECT_FALSE(ActiveSelf("Canvas/RateUs/LowRating"));
  EXPECT_EQ(Pref("interact"), 1);
  // Ends the rating in the same way as ratelink but opens no page.
  EXPECT_TRUE(w().web().opened().empty());
}

// --- Faults the menu guards against -----------------------------------------------------------

TEST_F(MenuTest, RewardsNearTheTopOfTheRangeDoNotWrap) {
  // Adding 3000 here would pass INT_MAX, and signed overflow is undefined in C++. The sum has to
  // stop at the limit instead.
  prefs().set_int("coins", INT_MAX - 100);
  Start();
  ASSERT_TRUE(Press("claim"));
  EXPECT_EQ(Pref("coins"), INT_MAX);
  // From the limit itself a further reward must change nothing.
  ASSERT_TRUE(Press("Rewarded"));
  EXPECT_EQ(Pref("coins"), INT_MAX);
}

}  // namespace
