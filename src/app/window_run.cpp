// The game in a window: real time, the player's devices, sound.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/play_input.h"
#include "app/scenes.h"
#include "app/window_game.h"
#include "platform/log.h"
#include "platform/prefs.h"

namespace app {

namespace {

constexpr double kMaxFrameSeconds = 0.1;
constexpr std::chrono::microseconds kFramePace{1000000 /
                                               120};  // a stall (a dragged window) is not a jump in the game

}  // namespace

const std::string& SaveNotice::update(engine::World& world) {
  const auto& lines = world.log().lines();
  if (lines.size() < lines_read_) lines_read_ = 0;  // the log was cleared
  for (; lines_read_ < lines.size(); ++lines_read_)
    if (lines[lines_read_].starts_with("prefs: ")) said_ = lines[lines_read_].substr(7);
  const engine::Prefs& prefs = world.prefs();
  if (prefs.path().empty() || prefs.durable()) {
    shown_.clear();
    return shown_;
  }
  std::string text = said_.empty() ? std::string("progress is not being saved") : said_;
  text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  shown_ = engine::printable(text, 400);
  return shown_;
}

std::unique_ptr<WindowGame> WindowGame::open(const RunOptions& options, bool visible, std::string& why) {
  std::unique_ptr<WindowGame> g(new WindowGame());
  g->visible_ = visible;
  g->world_ = engine::World::fresh_run({options.profile, /*headless=*/false, false, options.seed});
  register_scenes(*g->world_);
  g->display_ = engine::frontend::Display::open(
      {options.width, options.height, visible, options.fullscreen, "Tank Battle"}, why);
  if (!g->display_) return nullptr;
  g->display_->feed().set_key_buttons(KeyButtons());
  g->sound_ = engine::frontend::SoundOut::open(g->sound_note_);
  return g;
}

void WindowGame::record_to(const std::filesystem::path& file, const RunOptions& options, std::string scene) {
  recorder_ = std::make_unique<Recorder>(file, StartRecord(*world_, options, "window", std::move(scene)));
  display_->feed().set_listener(
      [this](const engine::InputEvent& e) { recorder_->event(world_->frame_count(), e); });
}

void WindowGame::finish_record() {
  if (recorder_) recorder_->finish(*world_);
}

bool WindowGame::frame(double dt) {
  if (!display_->pump(*world_)) return false;
  BeforeFrame(*world_, display_->feed());
  if (recorder_) recorder_->frame_time(world_->frame_count(), dt);
  world_->step(dt);
  if (recorder_) recorder_->after_frame(*world_);
  // The levels live in the sources' own volumes: the music slider sets the music's, the
  // effects slider its own source's and the menu's clicks; what a mission plays directly
  // sounds at its own volume whatever the effects slider says.
  if (sound_) sound_->update(*world_);
  display_->renderer().set_notice(save_notice_.update(*world_));
  if (visible_) display_->present(*world_);
  return !world_->quit_requested();
}

int run_window(const RunOptions& options, std::ostream& out, std::ostream& err) {
  std::string why;
  auto game = WindowGame::open(options, /*visible=*/true, why);
  if (!game) {
    err << "tankgame: cannot open a window: " << why << "\n(run with --headless to play without one)\n";
    return 2;
  }
  engine::World& world = game->world();
  const SaveReport saves(world, err);
  if (!game->sound()) err << "tankgame: playing without sound: " << game->sound_note() << "\n";
  if (!options.record.empty()) {
    try {
      game->record_to(options.record, options);
    } catch (const std::exception& e) {
      err << "tankgame: " << e.what() << "\n";
      return 2;
    }
  }
  if (!world.load_scene_now("0")) {
    err << "tankgame: no scene at index 0\n";
    return 2;
  }

  using Clock = std::chrono::steady_clock;
  Clock::time_point last = Clock::now();
  bool open = true;
  while (open) {
    const Clock::time_point now = Clock::now();
    const double dt =
        std::clamp(std::chrono::duration<double>(now - last).count(), 1.0 / 1000, kMaxFrameSeconds);
    last = now;
    open = game->frame(dt);
    if (options.seconds && world.unscaled_time() >= *options.seconds) break;
    // Without a synchronised swap (a virtual display) the frames are paced by the clock.
    std::this_thread::sleep_until(now + kFramePace);
  }
  game->finish_record();
  out << "window run: "
      << (world.quit_requested() ? "the game quit"
          : open                 ? "time up"
                                 : "the window was closed")
      << " after " << world.frame_count() << " frames, scene \"" << world.scene_name() << "\", "
      << world.sounds().size() << " sounds played\n";
  return saves.lost_progress(options.profile);
}

}  // namespace app
