#pragma once
// The game in a window, one frame at a time: the window's input into the world, the
// drive controller's keyboard mode while a drive key is held, a step of the world, the
// sound and the picture. run_window loops it on real time; tests drive it with events.
#include <cstddef>
#include <memory>
#include <ostream>
#include <string>

#include "app/record.h"
#include "app/runner.h"
#include "platform/frontend/display.h"
#include "platform/frontend/sound.h"
#include "platform/world.h"

namespace app {

// What the window says across its top while progress cannot be saved: the profile store's
// own words for it, with SQLite's reason. It follows the store, not the log alone: it goes
// as soon as a save works again, and a profile kept only in memory for tests says nothing.
class SaveNotice {
 public:
  // The notice for the world's profile now; empty while every change reaches its file.
  const std::string& update(engine::World& world);

 private:
  std::size_t lines_read_ = 0;
  std::string said_;  // the store's latest line
  std::string shown_;
};

class WindowGame {
 public:
  // None, with the reason, when no window (or for a hidden one, no GL context) can be had.
  // Sound is optional: without a device the game plays silently. No scene is loaded.
  static std::unique_ptr<WindowGame> open(const RunOptions& options, bool visible, std::string& why);

  // Records the run into `file` from now on: call before `scene`, the first the run loads,
  // is loaded. Throws std::runtime_error when the file cannot be written.
  void record_to(const std::filesystem::path& file, const RunOptions& options, std::string scene = "0");
  // Writes the record's closing state; nothing without a record.
  void finish_record();

  // One frame of dt seconds; false once the player closed the window or the game quit.
  bool frame(double dt);

  engine::World& world() { return *world_; }
  engine::frontend::Display& display() { return *display_; }
  engine::frontend::SoundOut* sound() { return sound_.get(); }
  const std::string& sound_note() const { return sound_note_; }

 private:
  WindowGame() = default;
  std::unique_ptr<engine::World> world_;
  std::unique_ptr<engine::frontend::Display> display_;
  std::unique_ptr<engine::frontend::SoundOut> sound_;
  std::unique_ptr<Recorder> recorder_;
  SaveNotice save_notice_;
  std::string sound_note_;
  bool visible_ = true;
};

}  // namespace app
