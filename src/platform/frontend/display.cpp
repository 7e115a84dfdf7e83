/*
 * Opens an SDL window with an OpenGL context, feeds device events to the world and draws the world
 * to the screen or to an offscreen framebuffer. Events drained from SDL's queue are converted to
 * canvas units and sent through the feed, which also supplies the held widget when a frame is
 * drawn. Screenshots reuse the offscreen path, read its pixels back and encode them as PNG. The
 * push functions put synthetic events on the same SDL queue, so they take the same path as real
 * input at the next pump.
 */
#include "platform/frontend/display.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/input.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/world.h"

namespace engine::frontend {

namespace {

// The header keeps the window as void* so that it need not include SDL.
SDL_Window* win(void* w) { return static_cast<SDL_Window*>(w); }

// Counts an empty variable as unset.
bool has_env(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// Engine key names: SDL's names without blanks ("Left Shift" reads "LeftShift").
std::string key_name(SDL_Keycode sym) {
  std::string n = SDL_GetKeyName(sym);
  std::erase(n, ' ');
  return n;
}

// Turns pixels of mouse travel into axis units: 20 pixels give 1.0.
constexpr float kMouseAxisPerPixel = 0.05f;

}  // namespace

bool display_available() {
  return has_env("DISPLAY") || has_env("WAYLAND_DISPLAY") || has_env("SDL_VIDEODRIVER");
}

// Tries the normal driver first. A hidden display gets a second try offscreen, but a visible one
// does not, since its window would then be seen by nobody. If both tries fail, why holds both
// reasons.
std::unique_ptr<Display> Display::open(const DisplayOptions& options, std::string& why) {
  if (options.visible && !display_available()) {
    why = "there is no display (DISPLAY is not set)";
    return nullptr;
  }
  // Without a server a hidden window still draws, on SDL's offscreen driver; so it does
  // when the server named in DISPLAY does not answer.
  if (!options.visible && !display_available()) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  std::unique_ptr<Display> d = open_with(options, why);
  // A driver named in SDL_VIDEODRIVER is an explicit choice, so its failure is reported rather
  // than replaced by offscreen.
  if (!d && !options.visible && display_available() && !has_env("SDL_VIDEODRIVER")) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    std::string again;
    d = open_with(options, again);
    if (!d) why += "; offscreen: " + again;
  }
  return d;
}

// One attempt with the hints now in force. A failure leaves SDL's video shut down again, either
// because it never started or through the destructor, so that open can start it anew with another
// driver.
std::unique_ptr<Display> Display::open_with(const DisplayOptions& options, std::string& why) {
  // Keeps SDL from catching SIGINT and SIGTERM and turning them into quit events. Hints like these
  // have to be set before video starts.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    why = std::string("cannot start SDL's video: ") + SDL_GetError();
    return nullptr;
  }
  // The attributes apply to windows and contexts created later, so they must precede
  // SDL_CreateWindow.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= options.visible ? (SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE) : SDL_WINDOW_HIDDEN;
  if (options.visible && options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  std::unique_ptr<Display> d(new Display());  // from here on its destructor undoes the set-up
  d->visible_ = options.visible;
  // Sizes below 1 are raised to 1.
  d->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                std::max(1, options.width), std::max(1, options.height), flags);
  if (!d->window_) {
    why = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;  // the display's destructor lets go of SDL's video
  }
  d->context_ = SDL_GL_CreateContext(win(d->window_));
  if (!d->context_) {
    why = std::string("cannot create an OpenGL 3.3 core context: ") + SDL_GetError();
    return nullptr;
  }
  SDL_GL_MakeCurrent(win(d->window_), d->context_);
  // Epoxy reports the version as major times ten plus minor, so 33 means 3.3. It needs the context
  // to be current.
  if (epoxy_gl_version() < 33) {
    why = "OpenGL 3.3 is not available";
    return nullptr;
  }
  // A visible window waits for the screen's refresh on each swap; a hidden one has no reason to
  // wait.
  SDL_GL_SetSwapInterval(options.visible ? 1 : 0);
  try {
    // Built last, once the context is current. An exception from its constructor becomes a reason
    // in why, and the half-made display is destroyed.
    d->renderer_ = std::make_unique<SceneRenderer>();
  } catch (const std::exception& e) {
    why = e.what();
    return nullptr;
  }
  return d;
}

// Undoes the set-up in reverse and copes with a display that got only part of the way. The
// renderer and framebuffer go while their context is still current, then the context, the window
// and SDL's video. A Display is created only after video has started, so the final quit always has
// its matching start.
Display::~Display() {
  if (context_) {
    SDL_GL_MakeCurrent(win(window_), context_);
    renderer_.reset();
    if (fbo_) {
      glDeleteFramebuffers(1, &fbo_);
      glDeleteRenderbuffers(1, &color_rb_);
      glDeleteRenderbuffers(1, &depth_rb_);
    }
    SDL_GL_DeleteContext(context_);
  }
  if (window_) SDL_DestroyWindow(win(window_));
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int Display::width() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(win(window_), &w, &h);
  return w;
}

int Display::height() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(win(window_), &w, &h);
  return h;
}

// Scales by window size and flips y, because SDL counts from the top and the canvas from the
// bottom. In a 1280x720 window, (640, 180) lands at half the canvas width and three quarters of
// its height. The minimum of 1 avoids dividing by zero.
Vec2 Display::to_canvas(float x, float y) const {
  const Vec2 c = canvas();
  const float w = static_cast<float>(std::max(1, width())), h = static_cast<float>(std::max(1, height()));
  return {x / w * c.x, (h - y) / h * c.y};
}

void Display::toggle_fullscreen() {
  const bool full = (SDL_GetWindowFlags(win(window_)) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(win(window_), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

bool Display::pump(World& world) {
  // Everything the devices did reaches the game through the feed, as an autopilot's or a
  // replay's events do, so that a record of this run plays back the same.
  auto send = [&](const InputEvent& e) { feed_.send(world, e); };
  // Sent ahead of the events, whose positions are computed in units of this canvas.
  send(InputEvent::canvas_size(canvas()));
  bool open = true;
  // Summed over all motion events of this pump, so the view gets one total rather than the last
  // step.
  Vec2 mouse_motion{};

  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        open = false;
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const bool down = e.type == SDL_KEYDOWN;
        const SDL_Keycode sym = e.key.keysym.sym;
        // Only the first press toggles; without the repeat test a held F11 would keep flipping the
        // window. The toggling press is kept from the game, but its release is still sent on.
        if (down && !e.key.repeat &&
            (sym == SDLK_F11 || (sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT) != 0))) {
          toggle_fullscreen();
          break;
        }
        send(InputEvent::key(down, key_name(sym)));
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) break;  // a finger: it comes as a touch
        const Vec2 at = to_canvas(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        // Left is 0, right is 1 and every other button, side buttons included, is 2.
        const int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        send(
            InputEvent::pointer(down ? InputEvent::Kind::pointer_down : InputEvent::Kind::pointer_up, b, at));
        // Kept across pumps, since a drag usually spans many frames.
        if (b == 1) right_held_ = down;
        break;
      }
      case SDL_MOUSEMOTION: {
        // SDL can also report a finger as a mouse; passing both on would count it twice.
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        const Vec2 at = to_canvas(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
        send(InputEvent::pointer(InputEvent::Kind::pointer_move, 0, at));
        // SDL's yrel grows downward, so it is negated to make upward motion positive.
        mouse_motion =
            mouse_motion + Vec2{static_cast<float>(e.motion.xrel), static_cast<float>(-e.motion.yrel)};
        break;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        const Vec2 c = canvas();
        // SDL gives finger positions as 0 to 1 of the window from the top left, so no window size
        // is needed: y 0.25 becomes 0.75 of the canvas height.
        const Vec2 at{e.tfinger.x * c.x, (1.f - e.tfinger.y) * c.y};
        // SDL's 64-bit finger id is cut to its low 31 bits, which keeps it from turning negative
        // as an int.
        const int id = static_cast<int>(static_cast<long long>(e.tfinger.fingerId) & 0x7fffffff);
        const InputEvent::Kind kind = e.type == SDL_FINGERDOWN ? InputEvent::Kind::finger_down
                                      : e.type == SDL_FINGERUP ? InputEvent::Kind::finger_up
                                                               : InputEvent::Kind::finger_move;
        send(InputEvent::finger(kind, id, at));
        break;
      }
      default:
        break;
    }
  }

  // Swinging the view with the right button held, as the keyboard controls read it.
  const Vec2 look = right_held_ ? mouse_motion * kMouseAxisPerPixel : Vec2{};
  send(InputEvent::axis_value("Mouse X", look.x));
  send(InputEvent::axis_value("Mouse Y", look.y));
  return open;
}

void Display::present(World& world) {
  SDL_GL_MakeCurrent(win(window_), context_);
  int w = 0, h = 0;
  // The drawable size is in pixels and can exceed the window size on a high-density screen, so
  // width() and height() would not do here.
  SDL_GL_GetDrawableSize(win(window_), &w, &h);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  renderer_->draw(world, w, h, feed_.held_widget());
  SDL_GL_SwapWindow(win(window_));
}

bool Display::screenshot(World& world, const std::filesystem::path& file, int width, int height,
                         std::string& why) {
  if (!draw_offscreen(world, width, height, why)) return false;
  // Takes the size actually drawn, because draw_offscreen clamps the request: 8x8 comes back as
  // 16x16.
  width = fbo_w_;
  height = fbo_h_;
  pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // With an empty path nothing is written; the pixels just stay available through last_pixels().
  if (file.empty()) return true;
  return write_png(file, width, height, pixels_, why);
}

// Draws into a framebuffer that is kept between calls and rebuilt only when the clamped size
// changes, so repeated frames of one size skip the allocation. Ends with the window's own
// framebuffer bound.
bool Display::draw_offscreen(World& world, int width, int height, std::string& why) {
  SDL_GL_MakeCurrent(win(window_), context_);
  width = std::clamp(width, 16, 8192);
  height = std::clamp(height, 16, 8192);
  if (!fbo_ || fbo_w_ != width || fbo_h_ != height) {
    if (fbo_) {
      glDeleteFramebuffers(1, &fbo_);
      glDeleteRenderbuffers(1, &color_rb_);
      glDeleteRenderbuffers(1, &depth_rb_);
    }
    glGenFramebuffers(1, &fbo_);
    glGenRenderbuffers(1, &color_rb_);
    glGenRenderbuffers(1, &depth_rb_);
    glBindRenderbuffer(GL_RENDERBUFFER, color_rb_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_rb_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_rb_);
    // Depth and stencil share one renderbuffer, which is why it is attached to the combined point.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_rb_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      why = "the offscreen frame cannot be made";
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      return false;
    }
    fbo_w_ = width;
    fbo_h_ = height;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  renderer_->draw(world, width, height, feed_.held_widget());
  // Blocks until the GPU is done; without it a timing would cover little more than queuing the
  // commands.
  glFinish();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return true;
}

// Takes SDL's own key names, such as "Left Shift" with its blank; key_name removes blanks only on
// the way out.
void push_key(const std::string& key_name, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = SDL_GetKeyFromName(key_name.c_str());
  e.key.keysym.scancode = SDL_GetScancodeFromKey(e.key.keysym.sym);
  SDL_PushEvent(&e);
}

// Follows pump's numbering in reverse: 0 is left, 1 is right, anything else is middle.
void push_mouse_button(int x, int y, bool down, int button) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.button = static_cast<Uint8>(button == 0   ? SDL_BUTTON_LEFT
                                       : button == 1 ? SDL_BUTTON_RIGHT
                                                     : SDL_BUTTON_MIDDLE);
  e.button.clicks = 1;
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
}

// The relative motion stays zero, so this moves the pointer but never swings the view.
void push_mouse_motion(int x, int y, bool left_held) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  e.motion.state = left_held ? SDL_BUTTON_LMASK : 0;
  SDL_PushEvent(&e);
}

// Any phase other than began or ended is sent as motion.
void push_finger(long long finger, float x, float y, int phase) {
  SDL_Event e{};
  e.type = phase == static_cast<int>(TouchPhase::began)   ? SDL_FINGERDOWN
           : phase == static_cast<int>(TouchPhase::ended) ? SDL_FINGERUP
                                                          : SDL_FINGERMOTION;
  e.tfinger.fingerId = static_cast<SDL_FingerID>(finger);
  e.tfinger.x = x;
  e.tfinger.y = y;
  e.tfinger.pressure = 1.f;
  SDL_PushEvent(&e);
}

// Writes an RGB picture and drops the alpha channel. Returns true only once the file has been
// closed without error.
bool write_png(const std::filesystem::path& file, int width, int height,
               const std::vector<unsigned char>& rgba, std::string& why) {
  // Checked before the file is opened, so a short buffer does not truncate an existing picture.
  if (rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
    why = "not enough pixels for the picture";
    return false;
  }
  // The file's name comes from the player or a script: escaped, and with the reason.
  const auto cannot_write = [&](int err) {
    why = "cannot write '" + printable(file.string(), 4096) + "': " + std::strerror(err);
  };
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) {
    cannot_write(errno);
    return false;
  }
  errno = 0;  // libpng only says "Write Error"; the failed write leaves its reason here
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // On an error libpng jumps back to this setjmp, which then returns nonzero; one branch thus
  // handles both failed creation and failures in any later png call.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    // Saved first, because the clean-up calls may change errno.
    const int err = errno;
    png_destroy_write_struct(&png, info ? &info : nullptr);
    std::fclose(f);
    if (err) cannot_write(err);
    else why = "cannot encode the picture as PNG";
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
  // PNG stores the top row first, so the last row in memory is written first.
  for (int y = height - 1; y >= 0; --y) {  // GL's rows start at the bottom
    const unsigned char* src = rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) row[static_cast<size_t>(x * 3 + c)] = src[x * 4 + c];
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing flushes the remaining buffered bytes, so a full disk may only show up here.
  const bool ok = std::fclose(f) == 0;
  if (!ok) cannot_write(errno);
  return ok;
}

}  // namespace engine::frontend
