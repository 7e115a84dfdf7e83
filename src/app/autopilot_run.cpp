// The autopilot's run: the game without a window, played by the autopilot through the
// same input feed a window's devices use, with a report line for every mission.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>

#include "app/args.h"
#include "app/play_input.h"
#include "app/record.h"
#include "app/runner.h"
#include "app/scenes.h"
#include "autopilot/Autopilot.h"
#include "content/MissionScene.h"
#include "platform/prefs.h"
#include "platform/widgets.h"
#include "platform/world.h"

namespace app {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// However the missions go, a run stops after this much play.
constexpr double kMaxGameSeconds = 6 * 3600.0;
// Counted in game time, so at a higher play speed the trace lines come closer together in wall
// time.
constexpr double kTraceEvery = 2.0;

// The process's resident memory in kilobytes, 0 where it cannot be read.
long ResidentKb() {
  // The second field of statm is the resident set in pages; the first is read just to get past it.
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  long pages = 0, resident = 0;
  const int read = std::fscanf(f, "%ld %ld", &pages, &resident);
  std::fclose(f);
  // Pages count as 4 KB each, so 2500 resident pages report 10000. A read that yields fewer than
  // two numbers gives 0.
  return read == 2 ? resident * 4 : 0;
}

// To `per` parts of one (100: hundredths), so that the report shows 90.1 and not 90.100000001.
double Rounded(double v, double per) { return std::round(v * per) / per; }

// One finished mission as a single JSON object. The ordered type keeps the fields in the order
// they are added here, and "why" is present for a lost mission only.
nlohmann::ordered_json ReportLine(const autopilot::MissionReport& r, long resident_kb) {
  nlohmann::ordered_json j = {{"mission", r.mission}, {"tank", r.tank}, {"result", r.won ? "won" : "lost"}};
  if (!r.won) j["why"] = r.why;
  j["game_seconds"] = Rounded(r.game_seconds, 100);
  j["wall_seconds"] = Rounded(r.wall_seconds, 1000);
  j["shots"] = r.shots;
  j["hits"] = r.hits;
  j["kills"] = r.kills;
  j["damage_taken"] = Rounded(r.damage_taken, 1000);
  j["repairs"] = r.repairs;
  j["airstrikes"] = r.airstrikes;
  j["coins_before"] = r.coins_before;
  j["coins_after"] = r.coins_after;
  j["bought"] = r.bought;
  j["resident_kb"] = resident_kb;
  return j;
}

}  // namespace

// Returns 2 when the run cannot start (a used profile, or a report or record that cannot be
// written), 1 when it played but the autopilot did not finish, gave up or left unsaved progress,
// and 0 otherwise. Messages go to `err`, so the JSON lines stay unmixed when the report goes to
// `out`.
int run_autopilot(const RunOptions& options, std::ostream& out, std::ostream& err) {
  const bool campaign = !options.mission.has_value();
  if (campaign && !options.profile.empty()) {
    std::error_code ec;
    // An empty file passes as fresh. The error_code overloads do not throw, and a failed file_size
    // yields the largest value, so an existing file whose size cannot be read is refused.
    if (fs::exists(options.profile, ec) && fs::file_size(options.profile, ec) > 0) {
      err << "tankgame: the campaign starts from a fresh profile; '"
          << printable(options.profile.string(), 4096)
          << "' already holds one (name a new file, or leave out --profile to play in memory)\n";
      return 2;
    }
  }
  std::ofstream report_file;
  if (!options.report.empty()) {
    // Opened before the world is built, so that a bad path ends the run at once and not after
    // hours of play.
    report_file.open(options.report, std::ios::trunc);
    if (!report_file) {
      err << "tankgame: cannot write the report '" << printable(options.report.string(), 4096) << "'\n";
      return 2;
    }
  }
  std::ostream& report = options.report.empty() ? out : report_file;

  auto world = engine::World::fresh_run({options.profile, true, false, options.seed});
  // Lines logged while the world was being made came before the listener; they are printed here in
  // full, whereas the listener passes on just those starting with "prefs:".
  for (const auto& line : world->log().lines()) err << "tankgame: " << line << "\n";
  world->log().set_listener([&err](const std::string& line) {
    if (line.starts_with("prefs:")) err << "tankgame: " << printable(line, 4096) << "\n";
  });
  register_scenes(*world);
  // Asked again of the opened store, because the earlier test saw nothing but the file's size.
  if (campaign && !world->prefs().all().empty()) {
    err << "tankgame: the campaign starts from a fresh profile, and this one holds progress\n";
    world->log().set_listener({});
    return 2;
  }
  // One mission starts in the mission scene, as the menu's Play would start it, with the
  // profile's tank; a profile that has none picks tank 8, as the hangar would.
  if (!campaign) {
    // These writes come before the recorder is made, so that its header holds the profile the
    // mission really starts with.
    engine::Prefs& prefs = world->prefs();
    prefs.set_int("LevelNo", *options.mission);
    bool selected = false;
    // Tank N counts as selected when the key "tankN" holds N itself: tank3 = 3 selects, tank3 = 0
    // does not.
    for (int tank = 1; tank <= 8; ++tank)
      selected = selected || prefs.get_int("tank" + std::to_string(tank)) == tank;
    if (!selected) {
      prefs.set_int("tank8", 8);
      prefs.set_int("presentTankPlayed", 7);
    }
  }
  const std::string first_scene = campaign ? "0" : kMissionSceneName;

  std::unique_ptr<Recorder> recorder;
  engine::InputFeed feed;
  feed.set_key_buttons(KeyButtons());
  try {
    // StartRecord runs first and copies the seed and profile, then the Recorder opens its file and
    // throws if it cannot. Both have to happen before the first scene runs and can change the
    // profile.
    if (!options.record.empty())
      recorder =
          std::make_unique<Recorder>(options.record, StartRecord(*world, options, "autopilot", first_scene));
  } catch (const std::exception& e) {
    err << "tankgame: " << e.what() << "\n";
    world->log().set_listener({});
    return 2;
  }
  // Set before the canvas size is sent, so that the size enters the record as well. An event
  // carries the number of frames stepped so far, which is the frame it comes before.
  if (recorder)
    feed.set_listener([&](const engine::InputEvent& e) { recorder->event(world->frame_count(), e); });
  // The screen the autopilot plays on.
  feed.send(*world, engine::InputEvent::canvas_size(engine::canvas_size_for(options.width, options.height)));
  world->load_scene_now(first_scene);

  autopilot::Plan plan;
  plan.campaign = campaign;
  plan.mission = options.mission.value_or(1);
  autopilot::Autopilot pilot(plan);
  const bool trace = std::getenv("TANKGAME_AUTOPILOT_TRACE") != nullptr;
  // A fixed step: at 50 frames a second each step is 0.02 s of play however long it takes to
  // compute, so the run can go faster than real time.
  const double dt = 1.0 / options.fps;
  const int coins_start = world->prefs().get_int("coins");
  const Clock::time_point wall_start = Clock::now();

  int played = 0, won = 0;
  autopilot::MissionReport total;
  long rss_first = 0;
  double next_trace = 0;
  // Each turn lets the autopilot look at the world, sends its events, hands over the input and
  // then steps. The recorder checks after the step, and a replay repeats the same order.
  while (!pilot.done() && !world->quit_requested() && world->time() < kMaxGameSeconds) {
    for (const engine::InputEvent& e : pilot.frame(*world)) feed.send(*world, e);
    BeforeFrame(*world, feed);
    world->step(dt);
    if (recorder) recorder->after_frame(*world);
    for (const autopilot::MissionReport& r : pilot.take_finished()) {
      const long resident = ResidentKb();
      // Flushed line by line, so that a long run can be followed and one that is cut short leaves
      // its finished missions behind.
      report << ReportLine(r, resident).dump() << "\n" << std::flush;
      ++played;
      won += r.won ? 1 : 0;
      total.game_seconds += r.game_seconds;
      total.shots += r.shots;
      total.hits += r.hits;
      total.kills += r.kills;
      total.damage_taken += r.damage_taken;
      total.repairs += r.repairs;
      total.airstrikes += r.airstrikes;
      // Set beside the memory at the end, it shows growth over the later missions. It stays 0 when
      // no mission finished.
      if (played == 1) rss_first = resident;
    }
    // The first trace comes with the first frame, and each later one at least 2 s of play after
    // the one before.
    if (trace && world->time() >= next_trace) {
      next_trace = world->time() + kTraceEvery;
      char at[32];
      std::snprintf(at, sizeof at, "%9.2f", world->time());
      err << "autopilot " << at << " s: " << pilot.status() << "\n";
    }
  }
  // What is left of a mission still under way is not a mission played.
  for (const autopilot::MissionReport& r : pilot.take_finished())
    report << ReportLine(r, ResidentKb()).dump() << "\n";
  // Writes the closing check and the final profile, so it needs the world still alive and all play
  // done.
  if (recorder) recorder->finish(*world);
  world->log().set_listener({});

  const double wall = std::chrono::duration<double>(Clock::now() - wall_start).count();
  // Tested in the order of the loop's conditions, so the autopilot's own reason wins when two hold
  // at once.
  const std::string stopped = pilot.done()                       ? pilot.stopped()
                              : world->quit_requested()          ? "the game quit"
                              : world->time() >= kMaxGameSeconds ? "the run's time limit"
                                                                 : "stopped";
  const double game = world->time();
  // The "total" field tells this line from the mission lines. 3600 s of play in 90 s of wall time
  // gives a real_time_ratio of 40; a wall time of zero gives 0 instead of a division by zero.
  nlohmann::ordered_json closing = {{"total", true},
                                    {"seed", options.seed},
                                    {"missions_played", played},
                                    {"won", won},
                                    {"lost", played - won},
                                    {"finished", pilot.done() && !pilot.gave_up()},
                                    {"stopped", stopped},
                                    {"game_seconds", Rounded(game, 100)},
                                    {"mission_seconds", Rounded(total.game_seconds, 100)},
                                    {"wall_seconds", Rounded(wall, 1000)},
                                    {"real_time_ratio", Rounded(wall > 0 ? game / wall : 0, 10)},
                                    {"shots", total.shots},
                                    {"hits", total.hits},
                                    {"kills", total.kills},
                                    {"damage_taken", Rounded(total.damage_taken, 1000)},
                                    {"repairs", total.repairs},
                                    {"airstrikes", total.airstrikes},
                                    {"coins_start", coins_start},
                                    {"coins_end", world->prefs().get_int("coins")},
                                    {"resident_kb_after_first_mission", rss_first},
                                    {"resident_kb_at_end", ResidentKb()}};
  report << closing.dump() << "\n" << std::flush;
  // Looked at after the closing line is out, so the report is complete even when lost progress
  // turns a good run into exit code 1.
  if (world->prefs().has_unsaved_changes()) {
    err << "tankgame: progress of this run was NOT saved to '" << printable(options.profile.string(), 4096)
        << "'\n";
    return 1;
  }
  return pilot.done() && !pilot.gave_up() ? 0 : 1;
}

}  // namespace app
