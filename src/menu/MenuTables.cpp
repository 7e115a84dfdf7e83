/*
 * Holds the upgrade screen's command table and the exact-match lookups that turn a command or a
 * progress number into menu data. A command's text can be looked up twice: once for the tank, stat
 * and level it stands for, and once for the hangar guide's step, which few commands have. The
 * searches only read constant tables, so they need no set-up and can be repeated freely. A miss is
 * an ordinary result, given as null or an empty optional, and callers must test for it before
 * using the answer.
 */
#include "menu/MenuTables.h"

namespace menu {

// Every command of the upgrade screen, tank by tank, each stat's pop-up first and then
// its three levels. The buy commands carry 1000, 2000 and 3000 in their names whatever
// the level costs.
const std::array<UpgradeCommand, 128> kUpgradeCommands = {{
    // Tank 1
    {"t1armor", 1, 0, 0},
    {"armour1000", 1, 0, 1},
    {"armour2000", 1, 0, 2},
    {"armour3000", 1, 0, 3},
    {"t1attack", 1, 1, 0},
    {"attack1000", 1, 1, 1},
    {"attack2000", 1, 1, 2},
    {"attack3000", 1, 1, 3},
    {"t1speed", 1, 2, 0},
    {"speed1000", 1, 2, 1},
    {"speed2000", 1, 2, 2},
    {"speed3000", 1, 2, 3},
    {"t1firespeed", 1, 3, 0},
    {"firespeed1000", 1, 3, 1},
    {"firespeed2000", 1, 3, 2},
    {"firespeed3000", 1, 3, 3},
    // Tank 2
    {"t2armor", 2, 0, 0},
    {"arT21000", 2, 0, 1},
    {"arT22000", 2, 0, 2},
    {"arT23000", 2, 0, 3},
    {"t2attack", 2, 1, 0},
    {"atT21000", 2, 1, 1},
    {"atT22000", 2, 1, 2},
    {"atT23000", 2, 1, 3},
    {"t2speed", 2, 2, 0},
    {"spT21000", 2, 2, 1},
    {"spT22000", 2, 2, 2},
    {"spT23000", 2, 2, 3},
    {"t2firespeed", 2, 3, 0},
    {"fsT21000", 2, 3, 1},
    {"fsT22000", 2, 3, 2},
    {"fsT23000", 2, 3, 3},
    // Tank 3
    {"t3armor", 3, 0, 0},
    {"arT31000", 3, 0, 1},
    {"arT32000", 3, 0, 2},
    {"arT33000", 3, 0, 3},
    {"t3attack", 3, 1, 0},
    {"atT31000", 3, 1, 1},
    {"atT32000", 3, 1, 2},
    {"atT33000", 3, 1, 3},
    {"t3speed", 3, 2, 0},
    {"spT31000", 3, 2, 1},
    {"spT32000", 3, 2, 2},
    {"spT33000", 3, 2, 3},
    {"t3firespeed", 3, 3, 0},
    {"fsT31000", 3, 3, 1},
    {"fsT32000", 3, 3, 2},
    {"fsT33000", 3, 3, 3},
    // Tank 4
    {"t4armor", 4, 0, 0},
    {"arT41000", 4, 0, 1},
    {"arT42000", 4, 0, 2},
    {"arT43000", 4, 0, 3},
    {"t4attack", 4, 1, 0},
    {"atT41000", 4, 1, 1},
    {"atT42000", 4, 1, 2},
    {"atT43000", 4, 1, 3},
    {"t4speed", 4, 2, 0},
    {"spT41000", 4, 2, 1},
    {"spT42000", 4, 2, 2},
    {"spT43000", 4, 2, 3},
    {"t4firespeed", 4, 3, 0},
    {"fsT41000", 4, 3, 1},
    {"fsT42000", 4, 3, 2},
    {"fsT43000", 4, 3, 3},
    // Tank 5
    {"t5armor", 5, 0, 0},
    {"arT51000", 5, 0, 1},
    {"arT52000", 5, 0, 2},
    {"arT53000", 5, 0, 3},
    {"t5attack", 5, 1, 0},
    {"atT51000", 5, 1, 1},
    {"atT52000", 5, 1, 2},
    {"atT53000", 5, 1, 3},
    {"t5speed", 5, 2, 0},
    {"spT51000", 5, 2, 1},
    {"spT52000", 5, 2, 2},
    {"spT53000", 5, 2, 3},
    {"t5firespeed", 5, 3, 0},
    {"fsT51000", 5, 3, 1},
    {"fsT52000", 5, 3, 2},
    {"fsT53000", 5, 3, 3},
    // Tank 6
    {"t6armor", 6, 0, 0},
    {"arT61000", 6, 0, 1},
    {"arT62000", 6, 0, 2},
    {"arT63000", 6, 0, 3},
    {"t6attack", 6, 1, 0},
    {"atT61000", 6, 1, 1},
    {"atT62000", 6, 1, 2},
    {"atT63000", 6, 1, 3},
    {"t6speed", 6, 2, 0},
    {"spT61000", 6, 2, 1},
    {"spT62000", 6, 2, 2},
    {"spT63000", 6, 2, 3},
    {"t6firespeed", 6, 3, 0},
    {"fsT61000", 6, 3, 1},
    {"fsT62000", 6, 3, 2},
    {"fsT63000", 6, 3, 3},
    // Tank 7
    {"t7armor", 7, 0, 0},
    {"arT71000", 7, 0, 1},
    {"arT72000", 7, 0, 2},
    {"arT73000", 7, 0, 3},
    {"t7attack", 7, 1, 0},
    {"atT71000", 7, 1, 1},
    {"atT72000", 7, 1, 2},
    {"atT73000", 7, 1, 3},
    {"t7speed", 7, 2, 0},
    {"spT71000", 7, 2, 1},
    {"spT72000", 7, 2, 2},
    {"spT73000", 7, 2, 3},
    {"t7firespeed", 7, 3, 0},
    {"fsT71000", 7, 3, 1},
    {"fsT72000", 7, 3, 2},
    {"fsT73000", 7, 3, 3},
    // Tank 8
    {"t8armor", 8, 0, 0},
    {"arT81000", 8, 0, 1},
    {"arT82000", 8, 0, 2},
    {"arT83000", 8, 0, 3},
    {"t8attack", 8, 1, 0},
    {"atT81000", 8, 1, 1},
    {"atT82000", 8, 1, 2},
    {"atT83000", 8, 1, 3},
    {"t8speed", 8, 2, 0},
    {"spT81000", 8, 2, 1},
    {"spT82000", 8, 2, 2},
    {"spT83000", 8, 2, 3},
    {"t8firespeed", 8, 3, 0},
    {"fsT81000", 8, 3, 1},
    {"fsT82000", 8, 3, 2},
    {"fsT83000", 8, 3, 3},
}};

// Compares the whole text, case included, and returns the row itself. "atT52000" gives tank 5,
// stat 1, level 2; its price is then kUpgradePrice[1], 1500, not the 2000 in the name. Tanks count
// from 1 but stats from 0, so an index into kUpgradeFill needs tank - 1.
const UpgradeCommand* FindUpgradeCommand(std::string_view text) {
  // The loop variable must stay a reference: the address returned has to be that of the table's
  // row, which outlives the call, not of a local copy.
  for (const UpgradeCommand& c : kUpgradeCommands)
    if (c.text == text) return &c;
  return nullptr;
}

// The optional keeps "no position" apart from 0, which is a real position for 1 and 2 completed
// missions. 5 gives 0.09, while 0 or 10 gives none.
std::optional<float> ScrollPositionFor(int levelcompleted) {
  struct Row {
    int completed;
    float position;
  };
  // Past mission 9 the list is left where it was authored.
  static constexpr Row kRows[] = {{1, 0.f},  {2, 0.f},  {3, 0.06f}, {4, 0.08f}, {5, 0.09f},
                                  {6, 0.2f}, {7, 0.3f}, {8, 0.4f},  {9, 0.6f}};
  // Rows match by equality, not as thresholds, so a number without its own row gets no position
  // from a lower one.
  for (const Row& r : kRows)
    if (r.completed == levelcompleted) return r.position;
  return std::nullopt;
}

namespace guide {

// Only tank 1's pop-ups and first-level buys have steps: "armour1000" finds one, "armour2000"
// gives null. The search knows nothing of whether a purchase succeeded, so the caller must settle
// that before applying a buy step.
const UpgradeStep* FindUpgradeStep(std::string_view command) {
  for (const UpgradeStep& s : kUpgradeSteps)
    if (s.command == command) return &s;
  return nullptr;
}

}  // namespace guide

}  // namespace menu
