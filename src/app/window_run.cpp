// The game in a window: real time, the player's devices, sound.
#include <algorithm>
#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "app/runner.h"
#include "app/scenes.h"
#include "platform/frontend/display.h"
#include "platform/frontend/sound.h"
#include "platform/prefs.h"
#include "platform/world.h"
#include "tank/HVY_Settings.h"

namespace app {

namespace {

// Keys that press the on-screen buttons, as a player with a keyboard expects. Escape
// pauses, and resumes from the pause panel.
const std::vector<engine::frontend::KeyButton>& KeyButtons() {
  static const std::vector<engine::frontend::KeyButton> keys = {
      {"Space", "Canvas/Controls/FireButton"},
      {"V", "Canvas/Controls/CameraButton"},
      {"Q", "Canvas/Controls/AirstrikeControl/AirstrikeButton"},
      {"R", "Canvas/Controls/RepairControl/RepairButton"},
      {"Escape", "Canvas/Panels/PausePanel/ResumeButton"},
      {"Escape", "Canvas/Controls/PauseButton/Button"},
  };
  return keys;
}

// The player's effects level from the profile (1 until the settings panel stores one); the
// music level is already the music source's volume.
engine::frontend::MixLevels Levels(engine::World& world) {
  engine::Prefs& p = world.prefs();
  const float effects = p.get_int("onces") == 1 ? p.get_float("sound") : 1.f;
  return {1.f, std::clamp(effects, 0.f, 1.f)};
}

constexpr double kMaxFrameSeconds = 0.1;  // a stall (a dragged window) is not a jump in the game

}  // namespace

int run_window(const RunOptions& options, std::ostream& out, std::ostream& err) {
  std::string why;
  auto world = engine::World::fresh_run({options.profile, /*headless=*/false, false});
  for (const auto& line : world->log().lines()) err << "tankgame: " << line << "\n";
  register_scenes(*world);
  auto display = engine::frontend::Display::open(
      {options.width, options.height, /*visible=*/true, options.fullscreen, "Tank Battle"}, why);
  if (!display) {
    err << "tankgame: cannot open a window: " << why << "\n(run with --headless to play without one)\n";
    return 2;
  }
  display->set_key_buttons(KeyButtons());
  auto sound = engine::frontend::SoundOut::open(why);
  if (!sound) err << "tankgame: playing without sound: " << why << "\n";
  if (!world->load_scene_now("0")) {
    err << "tankgame: no scene at index 0\n";
    return 2;
  }

  using Clock = std::chrono::steady_clock;
  Clock::time_point last = Clock::now();
  bool closed = false;
  while (!world->quit_requested()) {
    if (!display->pump(*world)) {
      closed = true;
      break;
    }
    // Keys drive through the drive controller's keyboard mode while they are held; the
    // touch controls drive otherwise.
    HVY_Settings::Instance().controllerType = display->drive_keys_held() ? HVY_Settings::ControllerType::Keyboard
                                                                         : HVY_Settings::ControllerType::Mobile;
    const Clock::time_point now = Clock::now();
    const double dt = std::clamp(std::chrono::duration<double>(now - last).count(), 1.0 / 1000, kMaxFrameSeconds);
    last = now;
    world->step(dt);
    if (sound) sound->update(*world, Levels(*world));
    display->present(*world);
    if (options.seconds && world->unscaled_time() >= *options.seconds) break;
  }
  out << "window run: " << (closed ? "the window was closed" : world->quit_requested() ? "the game quit" : "time up")
      << " after " << world->frame_count() << " frames, scene \"" << world->scene_name() << "\", "
      << world->sounds().size() << " sounds played\n";
  return 0;
}

}  // namespace app
