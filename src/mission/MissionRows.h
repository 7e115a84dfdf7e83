#pragma once
// What each of the fifteen missions sets up: scenery mode, fog, light, which in-mission
// controls show, start point and heading, how long the loading panels stay, the
// objective counter and the mission's own extras. One row per mission, read by
// GameManager::CheckLevelno.
#include <optional>

// How the in-mission controls (GameManager::ObjsTo_DeActive) are switched.
enum class ControlsSwitch {
  kUntouched,
  kTutorial,  // every entry off, then the joystick, fire and repair controls on
  kGuided,    // joystick, fire, airstrike and mission controls on, the others as they are
  kAllOn,
  kAllOff,
};

// Mission extras, as bits.
enum MissionExtra : unsigned {
  kNoExtras = 0,
  kObjectiveText = 1u << 0,    // the first mission's own objective text instead of a counter
  kNoHighlight = 1u << 1,      // the enemy highlight starts switched off
  kDemoPlanes = 1u << 2,       // the two aircraft of the opening fly, with their sound
  kNoSupplyDrops = 1u << 3,    // destroyed enemies drop nothing
  kEnableScroll = 1u << 4,     // the menu's mission list may scroll from now on
  kNoVictoryCamera = 1u << 5,  // victory skips the victory camera presentation
  kTerritory = 1u << 6,        // every ground enemy is alerted from the start
  kIntro = 1u << 7,            // the timed intro of missions 8 and 12
};

struct MissionRow {
  int mission = 0;
  std::optional<int> mode;          // none: as authored
  bool fog_on = false;              // false: fog switch not touched
  const char* fog_color = nullptr;  // HTML colour text; none: not touched
  std::optional<float> fog_density;
  std::optional<float> light;  // directional light intensity to apply
  ControlsSwitch controls = ControlsSwitch::kUntouched;
  int start = 0;               // start point position
  std::optional<float> yaw;    // degrees; none keeps the authored heading
  int loading_time = 0;        // seconds
  std::optional<int> counter;  // position of the target total shown now
  unsigned extras = kNoExtras;

  bool has(MissionExtra e) const { return (extras & e) != 0; }
};

// The row of a mission, or none for numbers without one (0, above 15).
const MissionRow* FindMissionRow(int mission);
