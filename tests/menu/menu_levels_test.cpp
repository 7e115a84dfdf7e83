// Mission selection: button states, the scroll position, the level cards, the first-play
// guide's steps on it, and Play with its loading screen.
#include "content/MenuScene.h"
#include "menu/MenuTables.h"
#include "menu_fixture.h"

namespace {

// Turns 0–255 channel values into the 0–1 floats of a Color, with alpha fixed at 1; a channel of
// 45 becomes 45/255, about 0.176.
engine::Color Rgb(int r, int g, int b) { return {r / 255.f, g / 255.f, b / 255.f, 1.f}; }

class LevelsTest : public MenuTest {
 protected:
  // The base SetUp has to run first because it creates the world that prefs() and w() reach into.
  // Tests may call this again in their body to start over on a new world.
  void SetUp() override {
    MenuTest::SetUp();
    prefs().set_int("claim", 1);
    // A stand-in mission scene, to see Play hand over to it.
    w().register_scene("Levels", 2, [](engine::World& world) { world.create("MissionStandIn"); });
  }
  // Loads the menu, runs its first frame, then presses the button that opens mission selection,
  // which steps one more frame. Preferences that the scene should see from its start must be
  // written before this call.
  void OpenLevels() {
    Start();
    ASSERT_TRUE(Press("AllPannelBtns", "levels"));
  }
  // The lookup result is dereferenced unchecked, so n must name a button that exists in the
  // authored scene.
  engine::Color ButtonColor(int n) { return w().find_path(LevelButton(n))->get<engine::Image>()->color; }
  engine::Color LabelColor(int n) {
    return w().find_path(LevelButton(n) + "/Number")->get<engine::Text>()->color;
  }
  float Scroll() {
    return w()
        .find_path(PanelPath("LevelSelection/LevelList"))
        ->get<engine::ScrollView>()
        ->horizontal_position();
  }
};

TEST_F(LevelsTest, ButtonStatesFollowTheUnlockedMissions) {
  struct Case {
    int lock_opened;  // 0: a new profile
  };
  // 16 is one past the 15 buttons checked, so every one of them is then below next and none is
  // locked.
  for (const Case c : {Case{0}, Case{1}, Case{4}, Case{15}, Case{16}}) {
    SetUp();
    // For 0 the key is left unwritten, so that case covers a missing key and not a stored zero.
    if (c.lock_opened) prefs().set_int("LockOpened", c.lock_opened);
    OpenLevels();
    // A missing key counts as mission 1 being next. With 4, missions 1 to 3 show the completed
    // colours, 4 the next one's, and 5 to 15 the locked ones.
    const int next = c.lock_opened ? c.lock_opened : 1;
    for (int n = 1; n <= 15; ++n) {
      SCOPED_TRACE("LockOpened " + std::to_string(c.lock_opened) + ", mission " + std::to_string(n));
      if (n < next) {
        EXPECT_EQ(ButtonColor(n), Rgb(2, 40, 45));
        EXPECT_EQ(LabelColor(n), Rgb(10, 200, 225));
      } else if (n == next) {
        EXPECT_EQ(ButtonColor(n), Rgb(2, 45, 2));
        EXPECT_EQ(LabelColor(n), Rgb(57, 186, 57));
      } else {
        EXPECT_EQ(ButtonColor(n), Rgb(34, 34, 34));
        EXPECT_EQ(LabelColor(n), Rgb(170, 170, 170));
      }
      EXPECT_EQ(Active(LevelButton(n) + "/Lock"), n > next);
      // A lock covers its button.
      EXPECT_EQ(FindButton("levelLoad", std::to_string(n)) != nullptr, n <= next);
    }
  }
}

TEST_F(LevelsTest, ScrollPositionFromTheCompletedMissions) {
  // Authored off the left end, so that "unchanged" shows.
  w().register_scene(kMenuSceneName, kMenuSceneIndex, [](engine::World& world) {
    // The scene must be built before the list can be found and moved.
    BuildMenuScene(world);
    world.find_path("Canvas/Panels/LevelSelection/LevelList")
        ->get<engine::ScrollView>()
        ->set_horizontal_position(0.5f);
  });
  struct Case {
    int completed;
    float position;
  };
  // Cases 0, 10 and 12 expect the authored 0.5, the others a position of their own. The 0.6 of
  // case 9 just before 10 shows that no earlier position is carried over.
  for (const Case c :
       {Case{0, 0.5f}, Case{1, 0.f}, Case{2, 0.f}, Case{3, 0.06f}, Case{4, 0.08f}, Case{5, 0.09f},
        Case{6, 0.2f}, Case{7, 0.3f}, Case{8, 0.4f}, Case{9, 0.6f}, Case{10, 0.5f}, Case{12, 0.5f}}) {
    prefs().set_int("Levelcompleted", c.completed);
    // All cases share one world, so each Start loads the scene again and the builder puts the list
    // back at 0.5.
    Start();
    EXPECT_FLOAT_EQ(Scroll(), c.position) << "Levelcompleted " << c.completed;
  }
}

TEST_F(LevelsTest, EnableScrollFreesTheList) {
  prefs().set_int("enableScroll", 1);
  Start();  // the first-play guide is running, and still the list may scroll
  EXPECT_TRUE(w().find_path(PanelPath("LevelSelection/LevelList"))->get<engine::ScrollView>()->input_enabled);
  EXPECT_TRUE(
      w().find_path(PanelPath("LevelSelection/MoreMissionsButton"))->get<engine::Button>()->interactable);
  // The selection panel has not been opened in this test, so the object's own flag is checked;
  // Active would depend on its parents too.
  EXPECT_TRUE(ActiveSelf(PanelPath("LevelSelection/ScrollHintLeft")));
  EXPECT_TRUE(ActiveSelf(PanelPath("LevelSelection/ScrollHintRight")));
}

TEST_F(LevelsTest, TappingAMissionShowsItsCard) {
  prefs().set_int("LockOpened", 7);
  // Marks the guide as finished, which is why the card's close button is expected below; during
  // the guide it stays hidden.
  prefs().set_int("hasTPDisplayed", 1);
  OpenLevels();
  ASSERT_TRUE(Press("levelLoad", "3"));
  // Choosing a second mission without closing the first card checks that card 7 replaces card 3.
  ASSERT_TRUE(Press("levelLoad", "7"));
  EXPECT_EQ(Pref("LevelNo"), 7);
  EXPECT_EQ(MainManager::LevelPlayed.get(), 7);
  EXPECT_EQ(TextAt(PanelPath("LevelSelection/CardTitle")), "Level7");
  EXPECT_TRUE(Active(PanelPath("LevelSelection/Cards/Card7")));
  EXPECT_FALSE(Active(PanelPath("LevelSelection/Cards/Card3")));
  EXPECT_TRUE(w().find_path(PanelPath("LevelSelection/RedRibbon"))->get<engine::Image>()->enabled());
  EXPECT_TRUE(Active(PanelPath("LevelSelection/CardCloseButton")));  // the guide is over
  EXPECT_TRUE(w().find_path(PanelPath("LevelSelection/Cards/Card7"))->get<engine::Tween>()->is_playing());
  ASSERT_TRUE(Press("hideLvlDetail"));
  EXPECT_FALSE(Active(PanelPath("LevelSelection/Cards/Card7")));
}

TEST_F(LevelsTest, ComingSoonEntryHasNoPlay) {
  OpenLevels();
  ASSERT_TRUE(Press("levelLoad", "21"));
  EXPECT_EQ(TextAt(PanelPath("LevelSelection/CardTitle")), "Coming Soon");
  EXPECT_TRUE(Active(PanelPath("LevelSelection/Cards/ComingSoonCard")));
  EXPECT_FALSE(Active(PanelPath("LevelSelection/Cards/ComingSoonCard/PlayButton")));
  // This searches the whole scene, so it also rules out a clickable play button left on another
  // card.
  EXPECT_EQ(FindButton("play"), nullptr);
  // The missions' own cards keep their play controls.
  ASSERT_TRUE(Press("levelLoad", "1"));
  EXPECT_NE(FindButton("play"), nullptr);
}

TEST_F(LevelsTest, FirstPlayGuideStepsThroughMissionOne) {
  OpenLevels();
  EXPECT_FALSE(Active(Hint(0)));
  EXPECT_FALSE(Active(Arrow(0)));
  EXPECT_TRUE(Active(Hint(1)));
  EXPECT_TRUE(Active(Arrow(1)));
  ASSERT_TRUE(Press("levelLoad", "1"));
  EXPECT_FALSE(Active(PanelPath("LevelSelection/CardCloseButton")));
  // Mission 1 has been chosen: its button stops calling for attention for good.
  EXPECT_FALSE(Active(Arrow(1)));
  EXPECT_FALSE(w().find_path(LevelButton(1))->get<engine::Animation>()->enabled());
  EXPECT_EQ(Pref("popUpbtn"), 3);
  // This is 117 frames and the next step adds 4, so hint 2 must appear between 1.95 and about 2.02
  // seconds after the frame that handled the tap.
  Seconds(1.95);
  EXPECT_FALSE(Active(Hint(2)));
  EXPECT_FALSE(Active(Arrow(2)));
  Frames(4);
  EXPECT_TRUE(Active(Hint(2)));
  EXPECT_TRUE(Active(Arrow(2)));
  EXPECT_FALSE(Active(Hint(1)));

  ASSERT_TRUE(Press("play"));
  EXPECT_FALSE(Active(Hint(2)));
  EXPECT_FALSE(Active(Arrow(2)));
  EXPECT_EQ(Pref("hasTPDisplayed"), 1);
}

TEST_F(LevelsTest, PlayWritesTheMissionAndLoadsItOneFramePlusThreeSecondsLater) {
  prefs().set_int("LockOpened", 2);
  OpenLevels();
  ASSERT_TRUE(Press("levelLoad", "2"));
  // A different number is planted so that the 2 read back can only come from Play, not from the
  // earlier tap.
  prefs().set_int("LevelNo", 9);  // Play writes the chosen mission again
  engine::Button* play = FindButton("play");
  ASSERT_NE(play, nullptr);
  play->click();
  Frames(1);  // Play runs
  EXPECT_EQ(Pref("LevelNo"), 2);
  EXPECT_EQ(Pref("hasTPDisplayed"), 1);
  EXPECT_TRUE(Active(PanelPath("Loading")));
  EXPECT_FALSE(Active(PanelPath("Loading/Stage1")));
  Frames(1);
  EXPECT_TRUE(Active(PanelPath("Loading/Stage1")));
  // 57 frames, then 6 more: the change from Stage1 to Stage2 is pinned between 0.95 and 1.05
  // seconds after Stage1 was seen.
  Seconds(0.95);
  EXPECT_TRUE(Active(PanelPath("Loading/Stage1")));
  Seconds(0.1);
  EXPECT_FALSE(Active(PanelPath("Loading/Stage1")));
  EXPECT_TRUE(Active(PanelPath("Loading/Stage2")));
  Seconds(1.9);  // 2.95 s after the frame that followed Play
  EXPECT_EQ(w().scene_name(), "Main");
  // Brings the total to 183 frames, or 3.05 seconds, so the scene change is pinned to within 0.05
  // seconds either side of three seconds.
  Seconds(0.1);
  EXPECT_EQ(w().scene_name(), "Levels");
  EXPECT_EQ(MainManager::LevelPlayed.get(), 2);
  EXPECT_NE(w().find_path("MissionStandIn"), nullptr);
}

TEST_F(LevelsTest, PlayAfterTheGuideIsOverStillMarksIt) {
  prefs().set_int("hasTPDisplayed", 1);
  OpenLevels();
  ASSERT_TRUE(Press("levelLoad", "1"));
  ASSERT_TRUE(Press("play"));
  EXPECT_EQ(Pref("hasTPDisplayed"), 1);
  EXPECT_EQ(Pref("LevelNo"), 1);
}

TEST_F(LevelsTest, MissionTwoAttention) {
  prefs().set_int("popUpbtnl2", 1);  // the mission scene asks for it
  prefs().set_int("LockOpened", 2);
  Start();
  // The key steps from 1 to 2 when the menu starts, and to 3 once mission 2 is tapped.
  EXPECT_EQ(Pref("popUpbtnl2"), 2);
  auto* attention = w().find_path(LevelButton(2))->get<engine::Animation>();
  EXPECT_TRUE(attention->enabled());
  ASSERT_TRUE(Press("AllPannelBtns", "levels"));
  ASSERT_TRUE(Press("levelLoad", "2"));
  EXPECT_EQ(Pref("popUpbtnl2"), 3);
  EXPECT_FALSE(attention->enabled());
  // Switched on by hand so that finding it off after the next frame proves the frame step did it,
  // not the earlier tap.
  attention->set_enabled(true);
  Frames(1);  // the frame step keeps it off from now on
  EXPECT_FALSE(attention->enabled());
}

}  // namespace
