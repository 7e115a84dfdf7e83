#pragma once
// The autopilot: plays the game as a person would, through the touch controls only. Each
// frame it looks at the world (where the enemies are, its health, the navigation mesh for
// its route, the buttons on the screen) and says what its fingers do before the next
// frame; it never changes the game's state or calls the game's methods. Its events go
// through the same input feed as a window's, so a record of its run replays without it.
#include <memory>
#include <string>
#include <vector>

#include "platform/input_feed.h"

namespace engine {
class World;
}

namespace autopilot {

// One mission played, as the report tells it.
struct MissionReport {
  int mission = 0;
  int tank = 0;  // 1 to 8
  bool won = false;
  std::string why;  // how it was lost
  double game_seconds = 0;
  double wall_seconds = 0;
  int shots = 0;
  int hits = 0;
  int kills = 0;
  double damage_taken = 0;  // health bars lost, 1 a whole bar
  int repairs = 0;          // repairs spent
  int airstrikes = 0;       // airstrikes called in
  int coins_before = 0;
  int coins_after = 0;
  // What the hangar sold before the mission ("attack 1", "tank 2").
  std::vector<std::string> bought;
};

struct Plan {
  // The campaign: from the start-up scene through the menu, missions 1 to 15 in order.
  // Otherwise the one mission already loaded.
  bool campaign = true;
  int mission = 0;
  // Tries of one mission in a row before the campaign gives up on it.
  int attempts = 4;
  // Game seconds one try may take before the autopilot calls it lost.
  double mission_time_limit = 1200;
};

class Autopilot {
 public:
  explicit Autopilot(Plan plan);
  ~Autopilot();
  Autopilot(const Autopilot&) = delete;
  Autopilot& operator=(const Autopilot&) = delete;

  // Between frames: what the fingers do before the next frame, on the screen the world's
  // input lays the widgets out on.
  std::vector<engine::InputEvent> frame(const engine::World& world);

  // Missions that ended since the last call, in order.
  std::vector<MissionReport> take_finished();
  // The plan is played out: every mission won, or one given up.
  bool done() const;
  bool gave_up() const;
  // Why the plan ended ("every mission won", "mission 7 lost 4 times in a row ..."), once
  // done.
  std::string stopped() const;
  // A line of what the autopilot is doing now, for a trace.
  std::string status() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace autopilot
