#include "autopilot/Autopilot.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "autopilot/Battlefield.h"
#include "autopilot/Hands.h"
#include "autopilot/MenuPilot.h"
#include "autopilot/MissionPilot.h"
#include "content/MenuScene.h"
#include "content/MissionScene.h"
#include "mission/GameManager.h"
#include "mission/MissionLists.h"
#include "platform/prefs.h"
#include "platform/widgets.h"
#include "platform/world.h"

namespace autopilot {

namespace {

// A visit of the menu takes a few seconds of taps; after this long it is stuck.
constexpr double kMenuTimeLimit = 180;
// After the tally has counted out, a moment before the panel's buttons are pressed.
constexpr double kAfterTally = 0.6;

using Clock = std::chrono::steady_clock;

}  // namespace

// One try of one mission, from its scene loading to the press that leaves it.
struct Try {
  MissionReport report;
  MissionPilot pilot;
  Battlefield field;
  Clock::time_point wall_start = Clock::now();
  double game_start = 0;
  std::size_t sounds_seen = 0;
  float last_health = 1;
  int repairs_before = 0, airstrikes_before = 0;
  bool ended = false;
  double ended_at = 0;
  double tally_done_at = -1;
  bool doubled = false;
  bool gave_up = false;  // out of time: the autopilot pauses and retries
  double gave_up_at = 0;
  // The panel's button that leaves was pressed then; the try is over once the scene goes.
  double left_at = -1;
  std::uint64_t scene_loads = 0;
};

struct Autopilot::Impl {
  Plan plan;
  Hands hands;
  MenuPilot menu;
  std::optional<Try> attempt;
  std::vector<MissionReport> finished;
  std::uint64_t scene_loads = 0;
  int mission = 1;  // the campaign's next mission
  int tries = 0;    // lost tries of that mission in a row
  bool done = false;
  bool gave_up = false;
  bool stuck = false;  // in a mission with no button out of it
  std::string stopped;
  double menu_since = 0;  // this visit of the menu began then
  std::string doing = "starting";
  // Playing this mission: what the mission pilot says it does is what the autopilot does,
  // put into words only when asked.
  int playing = 0;

  void say(std::string what) {
    doing = std::move(what);
    playing = 0;
  }
  std::string status() const;
  void drop_try() {
    // The pilot's last words outlive its try.
    if (playing) say(status());
    attempt.reset();
  }

  void frame(const engine::World& world);
  void in_mission(const engine::World& world, Screen& screen);
  void start_try(const engine::World& world);
  void watch(const engine::World& world, const Battlefield& bf);
  void end_try(const engine::World& world, const Battlefield& bf);
  bool leave(const engine::World& world, Screen& screen);
  void finish_try(const engine::World& world);
};

void Autopilot::Impl::start_try(const engine::World& world) {
  attempt.emplace();
  Try& t = *attempt;
  const engine::Prefs& prefs = world.prefs();
  t.report.tank = prefs.get_int("presentTankPlayed") + 1;
  t.report.coins_before = prefs.get_int("coins");
  t.report.bought = menu.take_bought();
  t.game_start = world.time();
  t.sounds_seen = world.sounds().size();
  t.repairs_before = -1;
}

void Autopilot::Impl::watch(const engine::World& world, const Battlefield& bf) {
  Try& t = *attempt;
  t.report.mission = bf.mission;
  const auto& sounds = world.sounds();
  for (std::size_t i = t.sounds_seen; i < sounds.size(); ++i) {
    if (sounds[i].clip == "TankFire") ++t.report.shots;
    else if (sounds[i].clip == "targethit") ++t.report.hits;
  }
  t.sounds_seen = sounds.size();
  if (bf.health < t.last_health) t.report.damage_taken += t.last_health - bf.health;
  t.last_health = bf.health;
  t.report.kills = std::max(t.report.kills, bf.targets_total - bf.targets_left);
}

void Autopilot::Impl::end_try(const engine::World& world, const Battlefield& bf) {
  Try& t = *attempt;
  t.ended = true;
  t.ended_at = world.unscaled_time();
  t.report.won = bf.state == "won";
  t.report.game_seconds = world.time() - t.game_start;
  t.report.repairs = t.pilot.repairs_used();
  t.report.airstrikes = t.pilot.airstrikes_used();
  if (!t.report.won) {
    if (t.gave_up && bf.state == "paused") t.report.why = "out of time";
    else if (bf.health <= 0) t.report.why = "destroyed";
    else if (bf.mission == 12) t.report.why = "the countdown ran out";
    else if (bf.convoy) t.report.why = "left the convoy";
    else t.report.why = "lost";
  }
}

// The panel after the mission: the tally counted out and the double-coins offer taken,
// then the press that leaves. True once it is pressed (or nothing is left to press).
bool Autopilot::Impl::leave(const engine::World& world, Screen& screen) {
  Try& t = *attempt;
  const double now = world.unscaled_time();
  if (hands.tapping()) return false;
  // Pressed already: the scene changes at the end of a frame soon; press again only if
  // it did not.
  if (t.left_at >= 0 && now - t.left_at < 4.0) return false;
  auto press = [&](engine::Vec2 at) {
    hands.tap(at);
    t.left_at = now;
    return false;
  };
  const GameManager* gm = GameManager::Instance();
  if (t.report.won) {
    // The tally ends with the bonus line at its last value; the offer shows after it.
    const bool counted = gm && gm->s > 200;
    if (!counted) return false;
    if (t.tally_done_at < 0) t.tally_done_at = now;
    if (now - t.tally_done_at < kAfterTally) return false;
    if (!t.doubled) {
      if (const auto at = screen.button("GameManager.Doublecoins")) {
        hands.tap(*at);
        t.doubled = true;
        t.tally_done_at = now;
        return false;
      }
    }
    // One mission: it ends here. The campaign goes back to the hangar, after the last
    // mission too, and ends there.
    if (!plan.campaign) return true;
    if (const auto at = screen.button("GameManager.AllGPFunctions", "hanger")) return press(*at);
    // No hangar button: the menu by the home button will do, else the campaign is stuck.
    if (now - t.tally_done_at > 8.0)
      if (const auto at = screen.button("GameManager.AllGPFunctions", "home")) return press(*at);
    if (now - t.tally_done_at > 15.0) {
      stuck = true;
      return true;
    }
    return false;
  }
  if (now - t.ended_at < 3.0) return false;
  if (!plan.campaign) return true;
  if (const auto at = screen.button("GameManager.AllGPFunctions", "retry")) return press(*at);
  // No way out of the mission that a player has: the campaign ends here.
  if (now - t.ended_at > 8.0) {
    stuck = true;
    return true;
  }
  return false;
}

void Autopilot::Impl::in_mission(const engine::World& world, Screen& screen) {
  if (!attempt) start_try(world);
  Try& t = *attempt;
  // Once the try is over only the panel after it is worked: the field is not looked at.
  if (t.ended ? !Battlefield::in_mission_scene(world) : !t.field.read(world)) return;
  const Battlefield* bf = &t.field;
  if (!t.ended) {
    if (bf->state == "loading") {
      hands.lift_all();
      say("loading mission " + std::to_string(bf->mission));
      t.report.mission = bf->mission;
      return;
    }
    watch(world, *bf);
    if (bf->state == "won" || bf->state == "lost") {
      hands.lift_all();
      end_try(world, *bf);
    } else if (bf->state == "paused") {
      hands.lift_all();
      if (t.gave_up) {
        // The autopilot's own pause, to leave a try that takes too long.
        end_try(world, *bf);
      } else {
        if (const auto at = screen.button("GameManager.AllGPFunctions", "resume"); at && !hands.tapping())
          hands.tap(*at);
        return;
      }
    } else if (t.gave_up || world.time() - t.game_start > plan.mission_time_limit) {
      // Out of time: the pause panel's retry ends the try. Until the pause button shows (a
      // lesson may hold it back) and between taps, the mission is played on.
      t.gave_up = true;
      const double now = world.unscaled_time();
      const auto pause = screen.button("GameManager.AllGPFunctions", "pause");
      if (pause && !hands.tapping() && now - t.gave_up_at > 1.0) {
        hands.lift_all();
        hands.tap(*pause);
        t.gave_up_at = now;
      } else if (!hands.tapping()) {
        t.pilot.frame(world, *bf, hands, screen);
      }
      say("mission " + std::to_string(bf->mission) + ": out of time, pausing");
      return;
    } else {
      t.pilot.frame(world, *bf, hands, screen);
      playing = bf->mission;
      return;
    }
  }
  say("mission " + std::to_string(t.report.mission) + (t.report.won ? " won" : " lost"));
  if (leave(world, screen)) finish_try(world);
}

// The try is over: its report, and what comes next.
void Autopilot::Impl::finish_try(const engine::World& world) {
  Try& t = *attempt;
  t.report.coins_after = world.prefs().get_int("coins");
  t.report.wall_seconds = std::chrono::duration<double>(Clock::now() - t.wall_start).count();
  finished.push_back(t.report);
  const MissionReport r = t.report;
  drop_try();
  const std::string outcome =
      "mission " + std::to_string(r.mission) + (r.won ? " won" : " lost (" + r.why + ")");
  if (stuck) {
    done = gave_up = true;
    stopped = outcome + ", and no button leads out of it";
    return;
  }
  if (!plan.campaign) {
    done = true;
    gave_up = !r.won;
    stopped = outcome;
    return;
  }
  if (r.won) {
    tries = 0;
    if (const auto next = NextMission(world.prefs())) {
      mission = *next;
    } else {
      done = true;
      stopped = "every mission won";
    }
  } else if (r.mission != mission) {
    mission = r.mission;
    tries = 1;
  } else if (++tries >= plan.attempts) {
    done = gave_up = true;
    stopped = "mission " + std::to_string(r.mission) + " lost " + std::to_string(tries) +
              " times in a row (" + r.why + "): the campaign gives up";
  }
}

void Autopilot::Impl::frame(const engine::World& world) {
  hands.begin_frame();
  if (done) {
    hands.lift_all();
    return;
  }
  Screen screen(world, world.input().canvas());
  if (world.scene_loads() != scene_loads) {
    // A new scene: whatever the fingers held is gone with the last one.
    scene_loads = world.scene_loads();
    hands.lift_all();
    if (world.scene_name() == kMenuSceneName) {
      menu.arrived();
      menu_since = world.unscaled_time();
      if (plan.campaign) {
        if (const auto next = NextMission(world.prefs())) {
          if (*next != mission) tries = 0;
          mission = *next;
        }
      }
    }
    // A try whose panel button was pressed is over now; one cut short by a scene change
    // that was not the autopilot's is dropped.
    if (attempt && attempt->left_at >= 0) finish_try(world);
    else drop_try();
    if (done) return;
  }
  if (world.scene_name() == kMissionSceneName) {
    in_mission(world, screen);
  } else if (world.scene_name() == kMenuSceneName && plan.campaign) {
    menu.frame(world, hands, screen, mission);
    say("menu: " + menu.status());
    // A menu that leads nowhere (a dialog with no way out the pilot knows) ends the run.
    if (world.unscaled_time() - menu_since > kMenuTimeLimit) {
      done = gave_up = true;
      stopped = "stuck in the menu (" + menu.status() + ")";
    }
  } else {
    hands.lift_all();
    say("waiting in " + world.scene_name());
  }
}

Autopilot::Autopilot(Plan plan) : impl_(std::make_unique<Impl>()) {
  impl_->plan = plan;
  impl_->mission = plan.campaign ? 1 : plan.mission;
}

Autopilot::~Autopilot() = default;

std::vector<engine::InputEvent> Autopilot::frame(const engine::World& world) {
  impl_->frame(world);
  return impl_->hands.take_events();
}

std::vector<MissionReport> Autopilot::take_finished() {
  std::vector<MissionReport> out;
  out.swap(impl_->finished);
  return out;
}

bool Autopilot::done() const { return impl_->done; }
bool Autopilot::gave_up() const { return impl_->gave_up; }
std::string Autopilot::stopped() const { return impl_->stopped; }
std::string Autopilot::Impl::status() const {
  if (playing && attempt) return "mission " + std::to_string(playing) + ": " + attempt->pilot.status();
  return doing;
}

std::string Autopilot::status() const { return impl_->status(); }

}  // namespace autopilot
