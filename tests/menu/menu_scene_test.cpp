// The authored menu scene: every list at the size and positions the controller uses,
// every button bound, every upgrade command reachable, and names that make unique paths.
#include <map>
#include <set>

#include "menu/MenuTables.h"
#include "menu_fixture.h"

namespace {

// Counts the entries that convert to true, so a list of the right length with empty references in
// it can be told apart from a fully filled one. The element type needs nothing but a conversion to
// bool. A list of 24 with one empty entry gives 23.
template <class List>
size_t Filled(const List& list) {
  size_t n = 0;
  for (const auto& e : list) n += static_cast<bool>(e);
  return n;
}

TEST_F(MenuTest, SceneAuthorsEveryListTheControllerUses) {
  Start();
  const MainManager& m = mm();
  struct Row {
    const char* name;
    size_t size;
    size_t filled;
  };
  const Row rows[] = {
      {"AllMainPOannels", m.AllMainPOannels.size(), Filled(m.AllMainPOannels)},
      {"ObjsForMainTut", m.ObjsForMainTut.size(), Filled(m.ObjsForMainTut)},
      {"ArrowsForTut", m.ArrowsForTut.size(), Filled(m.ArrowsForTut)},
      {"tanksUnlocking", m.tanksUnlocking.size(), Filled(m.tanksUnlocking)},
      {"TanksInHanger", m.TanksInHanger.size(), Filled(m.TanksInHanger)},
      {"TanksInMainMenu", m.TanksInMainMenu.size(), Filled(m.TanksInMainMenu)},
      {"upgarde_Pannels", m.upgarde_Pannels.size(), Filled(m.upgarde_Pannels)},
      {"Upgrade_Items", m.Upgrade_Items.size(), Filled(m.Upgrade_Items)},
      {"locks", m.locks.size(), Filled(m.locks)},
      {"allLevelImg", m.allLevelImg.size(), Filled(m.allLevelImg)},
      {"allLevelNotxts", m.allLevelNotxts.size(), Filled(m.allLevelNotxts)},
      {"filledStars", m.filledStars.size(), Filled(m.filledStars)},
      {"rateOptions", m.rateOptions.size(), Filled(m.rateOptions)},
      {"loadingStuff", m.loadingStuff.size(), Filled(m.loadingStuff)},
      {"objs_deactiveForTut", m.objs_deactiveForTut.size(), Filled(m.objs_deactiveForTut)},
      {"ObjectsForHangerandMainMenu", m.ObjectsForHangerandMainMenu.size(),
       Filled(m.ObjectsForHangerandMainMenu)},
  };
  // Upgrade_Items holds one pop-up for each of 4 stats on 8 tanks, hence 32. The hangar guide
  // tests address ObjsForMainTut up to position 23 and ArrowsForTut up to position 13, so
  // shortening either list would put those positions out of range.
  const std::map<std::string, size_t> expected = {{"AllMainPOannels", 10},
                                                  {"ObjsForMainTut", 24},
                                                  {"ArrowsForTut", 14},
                                                  {"tanksUnlocking", 18},
                                                  {"TanksInHanger", 8},
                                                  {"TanksInMainMenu", 8},
                                                  {"upgarde_Pannels", 8},
                                                  {"Upgrade_Items", 32},
                                                  {"locks", 15},
                                                  {"allLevelImg", 15},
                                                  {"allLevelNotxts", 15},
                                                  {"filledStars", 5},
                                                  {"rateOptions", 5},
                                                  {"loadingStuff", 2},
                                                  {"objs_deactiveForTut", 6},
                                                  {"ObjectsForHangerandMainMenu", 2}};
  // The lookup uses at(), which throws for a name that has no expected size, so a row without its
  // partner fails the test instead of being compared with 0. A new list has to be entered in both
  // tables to be checked.
  for (const Row& r : rows) {
    EXPECT_EQ(r.size, expected.at(r.name)) << r.name;
    EXPECT_EQ(r.filled, r.size) << r.name;
  }
  // Cards for missions 1 to 15 and the coming-soon entry at position 20.
  ASSERT_EQ(m.alllevelDetail.size(), 21u);
  // Positions 15 to 19 have to be empty, so a reference placed there fails just as a missing card
  // does. The size assertion above ends the test before this loop could index past the end.
  for (size_t i = 0; i < 21; ++i) EXPECT_EQ(static_cast<bool>(m.alllevelDetail[i]), i < 15 || i == 20) << i;
  for (int tank = 1; tank <= 8; ++tank) {
    // ListsOf takes the tank number counted from 1 and hands back pointers to members, which are
    // applied to this manager with the .* operator.
    const MainManager::TankLists& l = MainManager::ListsOf(tank);
    // Twelve buy controls are 4 stats with 3 levels each; the other lists have one entry for each
    // stat.
    EXPECT_EQ(Filled(m.*l.buy), 12u) << tank;
    EXPECT_EQ(Filled(m.*l.refill), 4u) << tank;
    EXPECT_EQ(Filled(m.*l.plus), 4u) << tank;
    EXPECT_EQ(Filled(m.*l.values), 4u) << tank;
    const std::vector<int>& amounts = m.*l.amounts;
    ASSERT_EQ(amounts.size(), 16u) << tank;
    // The amounts are laid out as 4 * stat + level with levels 0 to 3, so stat 2 at level 3 sits
    // at position 11. Starting the inner loop at 1 keeps each comparison inside one stat: position
    // 4 is never compared with position 3.
    for (size_t s = 0; s < 4; ++s)
      for (size_t level = 1; level < 4; ++level)
        EXPECT_GT(amounts[4 * s + level], amounts[4 * s + level - 1]) << tank << " stat " << s;
  }
  EXPECT_TRUE(m.MainMenuCam && m.coinsText && m.gemsText && m.internetConnectivityPannel && m.rateUSPannel &&
              m.upgradeIcon && m.levelNoTxt && m.red_ribbon && m.scrollbar && m.upgradeToUnlocktext);
  EXPECT_FALSE(m.PlaybtnComingsoon.empty());
  EXPECT_FALSE(m.objs_ActiveForTut.empty());
}

TEST_F(MenuTest, EveryButtonIsBoundAndEveryUpgradeCommandHasOne) {
  Start();
  std::map<std::string, int> upgrade_buttons;
  for (engine::Button* b : w().find_all<engine::Button>(true)) {
    EXPECT_FALSE(b->handler.empty()) << b->object().path();
    EXPECT_TRUE(static_cast<bool>(b->action)) << b->object().path();
    if (b->bound_to("AllUpgrades")) ++upgrade_buttons[b->argument];
  }
  // 8 tanks with 4 stats, each with one opening command and three buying commands, make 128. This
  // has to be read before the loop below, because operator[] adds an entry with count 0 for a
  // command that has no button and would change the size.
  EXPECT_EQ(upgrade_buttons.size(), 128u);
  for (const menu::UpgradeCommand& c : menu::kUpgradeCommands)
    EXPECT_EQ(upgrade_buttons[std::string(c.text)], 1) << c.text;
}

TEST_F(MenuTest, EveryObjectHasItsOwnPath) {
  Start();
  std::set<std::string> paths;
  // insert reports false for a path that is already in the set, so the second object with the same
  // path is the one named in the failure.
  w().for_each_object([&](engine::Object& o) { EXPECT_TRUE(paths.insert(o.path()).second) << o.path(); });
}

}  // namespace
