/*
 * Keeps the setup of every mission in one constant table and hands out rows by mission number. The
 * rows stand in mission order, so a lookup is plain indexing and the row's own mission field is
 * not compared. In each row the start position is the mission number less one. Where a counter is
 * given, its position is the mission number less two, as in mission 9 with start 8 and counter 7.
 */
#include "mission/MissionRows.h"

#include <array>

namespace {

// The last pair, FF, is the alpha, so the colour is opaque; BC is 188, about 0.737 in each
// channel.
constexpr const char* kGrey = "#BCBCBCFF";
constexpr const char* kDusk = "#635555FF";

using CS = ControlsSwitch;

// clang-format off
const std::array<MissionRow, 15> kMissions = {{
    // mission, mode, fog on, colour, density, light, controls, start, yaw, loading, counter, extras
    {1,  1,            true,  kGrey,     0.006f,       0.4f,         CS::kTutorial, 0,  103.f,     2,  std::nullopt,
         kObjectiveText | kNoHighlight | kDemoPlanes},
    {2,  1,            true,  kGrey,     0.006f,       std::nullopt, CS::kTutorial, 1,  -383.9f,   1,  0,
         kNoSupplyDrops | kEnableScroll},
    {3,  1,            true,  kGrey,     std::nullopt, std::nullopt, CS::kGuided,   2,  -257.317f, 10, 1,  kNoExtras},
    {4,  std::nullopt, true,  kDusk,     std::nullopt, std::nullopt, CS::kAllOn,    3,  -272.f,    5,  2,  kNoExtras},
    {5,  std::nullopt, true,  kDusk,     std::nullopt, std::nullopt, CS::kAllOn,    4,  -274.66f,  15, 3,  kNoExtras},
    // Mission 6's colour has no alpha and reads fully opaque.
    {6,  std::nullopt, true,  "#635555", 0.001f,       std::nullopt, CS::kAllOn,    5,  std::nullopt, 15, 4, kNoExtras},
    {7,  2,            false, nullptr,   std::nullopt, std::nullopt, CS::kAllOn,    6,  std::nullopt, 12, 5, kNoVictoryCamera},
    // Mission 8's counter appears when its intro ends.
    {8,  2,            false, nullptr,   std::nullopt, std::nullopt, CS::kAllOff,   7,  -90.f,     15, std::nullopt,
         kTerritory | kIntro},
    {9,  2,            false, nullptr,   std::nullopt, std::nullopt, CS::kAllOn,    8,  std::nullopt, 8, 7, kTerritory},
    {10, 1,            true,  kGrey,     0.006f,       0.4f,         CS::kAllOn,    9,  -214.506f, 5,  8,  kNoExtras},
    {11, 1,            true,  kGrey,     0.006f,       0.4f,         CS::kAllOn,    10, -190.f,    5,  9,  kNoExtras},
    // Mission 12 shows its countdown instead of a counter.
    {12, 1,            true,  kGrey,     0.004f,       0.4f,         CS::kAllOff,   11, -190.f,    5,  std::nullopt, kIntro},
    {13, 0,            true,  kGrey,     0.002f,       0.4f,         CS::kAllOn,    12, -248.f,    5,  11, kNoExtras},
    {14, 0,            true,  kGrey,     0.001f,       0.4f,         CS::kAllOn,    13, -328.f,    5,  12, kNoExtras},
    {15, 0,            true,  kGrey,     0.001f,       0.4f,         CS::kAllOn,    14, -180.f,    5,  13, kNoExtras},
}};
// clang-format on

}  // namespace

// The pointer leads into the constant table, so it stays valid and the caller must not free it.
// Moving or inserting a row changes which mission gets it.
const MissionRow* FindMissionRow(int mission) {
  // Tested before the subtraction, since mission 0 would otherwise become -1 and wrap to a huge
  // index.
  if (mission < 1 || mission > static_cast<int>(kMissions.size())) return nullptr;
  return &kMissions[static_cast<size_t>(mission - 1)];
}
