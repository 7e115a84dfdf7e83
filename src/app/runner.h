#pragma once
// The headless runner: plays the start-up scene without a window at a fixed frame rate,
// or follows a script of player actions and checks, then prints what happened.
//
// Exit status: 0 done, 1 an `expect` failed (or the game quit before the script ended, or
// progress of the run did not reach the profile file), 2 a usage or script error (unknown
// step, bad number, missing file, nothing to press).
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "platform/random.h"

namespace engine {
class World;
}

namespace app {

// A run without --seconds lasts until the game quits, but no longer than this.
inline constexpr double kDefaultRunCapSeconds = 30.0;
// No single run, wait or frames step covers more than this much unscaled time.
inline constexpr double kMaxRunSeconds = 3600.0;
inline constexpr int kMaxFps = 1000;
inline constexpr int kDefaultFps = 60;
// Pixels of a window or screenshot side.
inline constexpr int kMinSize = 16;
inline constexpr int kMaxSize = 8192;
// Larger scripts are refused rather than read into memory.
inline constexpr std::uintmax_t kMaxScriptBytes = 16u << 20;

struct RunOptions {
  // Profile file; empty keeps the profile in memory (tests).
  std::filesystem::path profile;
  int fps = kDefaultFps;
  // Unscaled seconds to run; none runs until the game quits, capped at kDefaultRunCapSeconds.
  // Not used with a script: the script decides how long the run lasts.
  std::optional<double> seconds;
  // Script of steps; empty plays the start-up scene.
  std::filesystem::path script;
  // A PNG of the last frame, drawn offscreen when the run ends; empty draws none.
  std::filesystem::path screenshot;
  // Size of the screenshots and of the window, in pixels.
  int width = 1280;
  int height = 720;
  bool fullscreen = false;  // the window only
  // Seeds the run's random source (supply drops ...): the same seed plays the same run.
  std::uint64_t seed = engine::Random::kDefaultSeed;
  // A record of the run's input events and checks of its state; empty records nothing.
  std::filesystem::path record;
  // A record to play again instead of a player (a replay run).
  std::filesystem::path replay;
  // The autopilot plays instead of a player: one mission, or the campaign from the start-up
  // scene with a fresh profile.
  bool autopilot = false;
  std::optional<int> mission;
  // Where the autopilot's report goes, one JSON line per mission; empty: the output.
  std::filesystem::path report;
};

// A run's word to the player about the profile: what the profile store had to say when the
// run began (a damaged file moved aside ...), then at once whenever progress cannot be
// saved, and why. It stops listening when it goes; the world must outlive it.
class SaveReport {
 public:
  SaveReport(engine::World& world, std::ostream& err);
  ~SaveReport();
  SaveReport(const SaveReport&) = delete;
  SaveReport& operator=(const SaveReport&) = delete;

  // A run whose changes did not all reach the profile file has failed the player: it
  // says so and gives 1; otherwise 0.
  int lost_progress(const std::filesystem::path& profile) const;

 private:
  engine::World& world_;
  std::ostream& err_;
};

// The headless run. A summary goes to `out` after a plain run; after a script run it goes
// to `err`, so that `out` carries only what `dump` prints (one JSON object per line).
int run_headless(const RunOptions& options, std::ostream& out, std::ostream& err);

// The game in a window, on real time, until the player closes it (or `seconds` pass).
// Exit status 2 when no window can be opened, 1 when progress of the run was not saved.
int run_window(const RunOptions& options, std::ostream& out, std::ostream& err);

// The autopilot's run (options.autopilot): 0 when every mission it played ended won,
// 1 when one was lost for good, 2 for a usage error.
int run_autopilot(const RunOptions& options, std::ostream& out, std::ostream& err);

// The whole executable: `args` are the words after the program name.
int run_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace app
