#pragma once
// The window: an SDL2 window with an OpenGL 3.3 core context, the device input turned
// into the world's input, and screenshots. A hidden display (SDL's offscreen driver when
// there is no X server) draws screenshots without showing anything.
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/frontend/renderer.h"
#include "platform/input_feed.h"
#include "platform/widgets.h"

namespace engine {
class World;
}

namespace engine::frontend {

struct DisplayOptions {
  int width = 1280;
  int height = 720;
  bool visible = true;  // false: a hidden window, for screenshots
  bool fullscreen = false;
  std::string title = "Tank Battle";
};

using engine::KeyButton;

// Whether a display can be had at all: a window needs an X or Wayland server (or an SDL
// video driver named in SDL_VIDEODRIVER); a hidden one also works without.
bool display_available();

class Display {
 public:
  // None, with the reason in `why`, when SDL or a 3.3 context cannot be had.
  static std::unique_ptr<Display> open(const DisplayOptions& options, std::string& why);
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // Takes the window's events: device input goes through the feed and becomes the world's
  // input for its next frame, pointer presses reach the widgets under them. False once the
  // player closes the window.
  bool pump(World& world);
  // Draws the world into the window and shows it.
  void present(World& world);
  // Draws one frame of the world at width x height offscreen and writes it as a PNG.
  bool screenshot(World& world, const std::filesystem::path& file, int width, int height, std::string& why);
  // Draws one frame offscreen and waits until it is drawn, reading nothing back (timing).
  bool draw_offscreen(World& world, int width, int height, std::string& why);
  // Reads back the last offscreen frame (RGBA, bottom row first), for tests.
  const std::vector<unsigned char>& last_pixels() const { return pixels_; }

  void set_key_buttons(std::vector<KeyButton> bindings) { feed_.set_key_buttons(std::move(bindings)); }
  // True while a drive key (WASD or the arrows) is held.
  bool drive_keys_held() const { return feed_.drive_keys_held(); }
  // Where the window's device events go; a recorder listens to it.
  InputFeed& feed() { return feed_; }
  void toggle_fullscreen();
  int width() const;  // window size in screen coordinates
  int height() const;
  Vec2 canvas() const { return canvas_size_for(width(), height()); }
  // A window position in canvas units (bottom left origin).
  Vec2 to_canvas(float x, float y) const;
  SceneRenderer& renderer() { return *renderer_; }

 private:
  Display() = default;
  static std::unique_ptr<Display> open_with(const DisplayOptions& options, std::string& why);

  void* window_ = nullptr;   // SDL_Window
  void* context_ = nullptr;  // SDL_GLContext
  std::unique_ptr<SceneRenderer> renderer_;
  InputFeed feed_;
  bool right_held_ = false;
  unsigned fbo_ = 0, color_rb_ = 0, depth_rb_ = 0;
  int fbo_w_ = 0, fbo_h_ = 0;
  std::vector<unsigned char> pixels_;
  bool visible_ = true;
};

// Synthesized device input, queued as SDL events for the next pump: what a player's
// keyboard, mouse or finger would send. Positions are window coordinates (top left
// origin); fingers use 0..1 of the window. Needs an open display.
void push_key(const std::string& key_name, bool down);
void push_mouse_button(int x, int y, bool down, int button = 0);
void push_mouse_motion(int x, int y, bool left_held);
void push_finger(long long finger, float x, float y, int phase);  // TouchPhase began, moved or ended

// Writes RGBA pixels, bottom row first as GL reads them, to a PNG file.
bool write_png(const std::filesystem::path& file, int width, int height,
               const std::vector<unsigned char>& rgba, std::string& why);

}  // namespace engine::frontend
