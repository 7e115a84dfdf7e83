// The game in a window, drawn offscreen: what a person would check in its screenshots, and
// that the devices' input (keys, mouse) reaches the tank and the buttons through SDL.
// Without any way to make an OpenGL context the tests are skipped, with the reason.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/runner.h"
#include "app/window_game.h"
#include "mission/GameManager.h"
#include "platform/animation.h"
#include "platform/frontend/text.h"
#include "platform/input.h"
#include "platform/object.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/widgets.h"
#include "platform/world.h"
#include "tank/CameraGestures.h"

namespace {
bool drew = false;  // this process made an OpenGL context
}  // namespace

// Mesa and D-Bus keep a few allocations of their own until the process ends, some in
// driver libraries that are unloaded by then and that no suppression can name. CTest runs
// each test in a process of its own: only those that drew leave out the leak check.
extern "C" int __lsan_is_turned_off() { return drew ? 1 : 0; }

namespace {

using engine::Object;
using engine::Vec3;

constexpr double kFrame = 1.0 / 60.0;
constexpr int kWidth = 1280, kHeight = 720;

struct Pixels {
  const std::vector<unsigned char>& rgba;
  // Window coordinates: x from the left, y from the top.
  const unsigned char* at(int x, int y) const {
    return rgba.data() + (static_cast<size_t>(kHeight - 1 - y) * kWidth + static_cast<size_t>(x)) * 4;
  }
  template <class F>
  double share(int x0, int y0, int x1, int y1, F&& is) const {
    int n = 0, hits = 0;
    for (int y = y0; y < y1; y += 2)
      for (int x = x0; x < x1; x += 2, ++n) hits += is(at(x, y)) ? 1 : 0;
    return n ? static_cast<double>(hits) / n : 0;
  }
};

bool Magenta(const unsigned char* p) { return p[0] > 70 && p[2] > 70 && p[0] > p[1] * 2 && p[2] > p[1] * 2; }
bool Ground(const unsigned char* p) { return p[1] > p[2] + 15 && p[0] > 40 && !Magenta(p); }
bool Outline(const unsigned char* p) { return p[0] > 230 && p[1] > 170 && p[1] < 230 && p[2] < 110; }
bool HealthGreen(const unsigned char* p) { return p[1] > 160 && p[0] < 140 && p[2] < 130; }

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tests are heard by nobody: SDL's dummy driver takes the sound, sound card or not.
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::string why;
    app::RunOptions options;
    options.width = kWidth;
    options.height = kHeight;
    game_ = app::WindowGame::open(options, /*visible=*/false, why);
    if (!game_) GTEST_SKIP() << "no OpenGL 3.3 context to draw with: " << why;
    drew = true;
  }

  engine::World& world() { return game_->world(); }

  void Mission(int number) {
    world().prefs().set_int("LevelNo", number);
    ASSERT_TRUE(world().load_scene_now("Levels"));
    Frames(7.0);  // past the loading panel
  }
  void Frames(double seconds) {
    for (int i = 0; i < static_cast<int>(std::lround(seconds / kFrame)); ++i) game_->frame(kFrame);
  }
  Pixels Shot(const char* name) {
    std::string why;
    const std::filesystem::path file =
        std::filesystem::path(::testing::TempDir()) / (std::string(name) + ".png");
    EXPECT_TRUE(game_->display().screenshot(world(), file, kWidth, kHeight, why)) << why;
    return Pixels{game_->display().last_pixels()};
  }
  Object& Tank() { return *GameManager::Instance()->Hvy_Tank; }

  std::unique_ptr<app::WindowGame> game_;
};

TEST_F(WindowTest, AMissionFrameShowsTheTerrainAndThePlayersTank) {
  Mission(4);
  // The player's tank in a colour nothing else has.
  for (const char* part : {"Hull", "Turret"})
    Tank().find(part)->get<engine::Renderer>()->material()->color = {1.f, 0.f, 1.f, 1.f};
  const Pixels px = Shot("mission4");
  // Not blank: the picture varies.
  double sum = 0, sum2 = 0;
  for (size_t i = 0; i < px.rgba.size(); i += 4 * 97) {
    sum += px.rgba[i + 1];
    sum2 += static_cast<double>(px.rgba[i + 1]) * px.rgba[i + 1];
  }
  const double n = static_cast<double>(px.rgba.size() / (4 * 97));
  EXPECT_GT(std::sqrt(sum2 / n - (sum / n) * (sum / n)), 15.0);
  // The tank in the lower middle, the ground around it, the sky above.
  EXPECT_GT(px.share(440, 360, 840, 700, Magenta), 0.15);
  EXPECT_GT(px.share(0, 560, 400, 720, Ground), 0.3);
  EXPECT_LT(px.share(300, 150, 980, 300, Ground), 0.3);
}

TEST_F(WindowTest, TheEnemyUnderTheAimIsOutlined) {
  Mission(4);
  // Roll up to mission 4's first enemy and look straight at it. The aim looks out level
  // from above the hull, over an enemy on flat ground: this one stands on a rise.
  Object& enemy = *GameManager::Instance()->Enemies[3]->child(0);
  enemy.set_position(enemy.position() + Vec3{0.f, 1.2f, 0.f});
  const Vec3 at = enemy.position();
  Tank().set_position(at + Vec3{0.f, 0.f, -35.f});
  Tank().set_rotation(engine::Quat::euler(0, 0, 0));
  // Through the gun sight, where nothing of the own tank stands in the way.
  engine::frontend::push_key("V", true);
  Frames(kFrame);
  engine::frontend::push_key("V", false);
  Frames(1.0);
  const auto* outline = enemy.get<engine::Outline>();
  ASSERT_NE(outline, nullptr);
  ASSERT_TRUE(outline->enabled()) << "the aim does not reach the enemy";
  // The middle of the view, clear of the HUD's amber buttons.
  const double lit = Pixels(Shot("outlined")).share(320, 120, 960, 600, Outline);
  const_cast<engine::Outline*>(outline)->set_enabled(false);
  const double unlit = Pixels(Shot("not_outlined")).share(320, 120, 960, 600, Outline);
  EXPECT_GT(lit, 0.0008);
  EXPECT_LT(unlit, lit / 10);
}

TEST_F(WindowTest, TheHealthBarIsFilledToItsAmount) {
  Mission(4);
  for (float fill : {1.f, 0.6f, 0.25f}) {
    SCOPED_TRACE(fill);
    GameManager::Instance()->Player_health->set_fill_amount(fill);
    GameManager::Instance()->Player_healthMain->set_fill_amount(fill);
    const Pixels px = Shot("health");
    // Along the middle of the bar: 294 canvas units of fill at full health.
    int green = 0;
    for (int x = 30; x < 360; ++x) green += HealthGreen(px.at(x, 42)) ? 1 : 0;
    EXPECT_NEAR(green / 294.0, fill, 0.03);
  }
}

// Texts share one atlas; more than it holds in one frame still all get drawn (on
// textures of their own), no two share a place in it, and the next frame packs it anew.
TEST_F(WindowTest, TextsShareAnAtlasAndOutgrowItWithoutLosingAny) {
  engine::frontend::TextCache cache;
  if (!cache.ready()) GTEST_SKIP() << "no fonts";
  struct Placed {
    float u0, v0, u1, v1;
  };
  std::vector<Placed> in_atlas;
  int own = 0;
  for (int i = 0; i < 400; ++i) {
    const engine::frontend::TextTexture* t = cache.get("Mission " + std::to_string(i), 60, true, 0);
    ASSERT_NE(t, nullptr) << i;
    ASSERT_GT(t->width, 0);
    if (t->own) {
      ++own;
      continue;
    }
    const Placed p{t->u0, t->v0, t->u1, t->v1};
    for (const Placed& q : in_atlas)
      ASSERT_TRUE(p.u1 <= q.u0 || q.u1 <= p.u0 || p.v1 <= q.v0 || q.v1 <= p.v0)
          << "text " << i << " overlaps";
    in_atlas.push_back(p);
  }
  EXPECT_GT(own, 0) << "the atlas never filled: the case shows nothing";
  EXPECT_GT(in_atlas.size(), 50u);
  // Asked for again in the same frame: the very texture, not rasterised again.
  const size_t drawn = cache.rasterised();
  cache.get("Mission 399", 60, true, 0);
  EXPECT_EQ(cache.rasterised(), drawn);
  cache.end_frame();
  const engine::frontend::TextTexture* again = cache.get("Mission 399", 60, true, 0);
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(again->own);
}

TEST_F(WindowTest, AClickAtTheButtonsRectanglePressesIt) {
  Mission(4);
  Object* panel = world().find_path("Canvas/Panels/PausePanel");
  ASSERT_NE(panel, nullptr);
  // Beside the button nothing happens; on it, the game pauses.
  struct Case {
    int x, y;
    bool pauses;
  };
  for (const Case& c : {Case{1030 - 60, 50, false}, Case{1030, 50, true}}) {
    engine::frontend::push_mouse_button(c.x, c.y, true);
    Frames(kFrame);
    engine::frontend::push_mouse_button(c.x, c.y, false);
    Frames(3 * kFrame);
    EXPECT_EQ(panel->active_in_hierarchy(), c.pauses) << c.x << ", " << c.y;
    EXPECT_EQ(world().time_scale() == 0, c.pauses);
  }
}

TEST_F(WindowTest, KeysAndTheMouseOnTheJoystickDriveTheTank) {
  struct Case {
    const char* how;
    void (*press)();
    void (*release)();
  };
  const Case cases[] = {
      {"the W key", [] { engine::frontend::push_key("W", true); },
       [] { engine::frontend::push_key("W", false); }},
      {"the mouse pushing the joystick up",
       [] {
         engine::frontend::push_mouse_button(200, 520, true);  // the joystick's centre
       },
       [] { engine::frontend::push_mouse_button(200, 420, false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Mission(4);
    const Vec3 start = Tank().position();
    const Vec3 ahead = Tank().forward();
    c.press();
    Frames(kFrame);
    engine::frontend::push_mouse_motion(200, 420, true);  // a drag, where the mouse holds the knob
    Frames(3.0);
    c.release();
    Frames(kFrame);
    EXPECT_GT(engine::dot(Tank().position() - start, ahead), 3.f);
  }
}

// The mission's music and the engine sound through the mixer (SDL's dummy driver where
// there is no sound card); the player's effects level silences the effects, not the music.
TEST_F(WindowTest, TheMissionIsHeardAtThePlayersLevels) {
  if (!game_->sound()) GTEST_SKIP() << "no audio device: " << game_->sound_note();
  struct Case {
    float effects;
    int audible_at_least, audible_at_most;
  };
  for (const Case& c : {Case{1.f, 3, 48}, Case{0.f, 1, 1}}) {
    SCOPED_TRACE(c.effects);
    world().prefs().set_int("onces", 1);
    world().prefs().set_float("sound", c.effects);
    Mission(4);
    const int audible = game_->sound()->audible();
    EXPECT_GE(audible, c.audible_at_least);
    EXPECT_LE(audible, c.audible_at_most);
  }
  auto played = [&](const std::string& clip) {
    for (const auto& s : world().sounds())
      if (s.clip == clip) return true;
    return false;
  };
  EXPECT_TRUE(played("bg_music"));
  EXPECT_TRUE(played("EngineRunning"));
}

// Two fingers spreading on the screen narrow a pinch-zoomed camera's view.
TEST_F(WindowTest, TwoFingersPinchACamera) {
  engine::Camera* camera = nullptr;
  world().build([&] {
    Object& o = world().create("ShowroomCamera");
    camera = &o.add<engine::Camera>();
    camera->field_of_view = 30;
    o.add<PinchZoom>();
  });
  using engine::TouchPhase;
  engine::frontend::push_finger(1, 0.40f, 0.5f, static_cast<int>(TouchPhase::began));
  engine::frontend::push_finger(2, 0.60f, 0.5f, static_cast<int>(TouchPhase::began));
  Frames(kFrame);
  ASSERT_EQ(world().input().touches().size(), 2u);
  EXPECT_NEAR(world().input().touches()[1].position.x, 0.6f * kWidth, 0.5f);  // canvas units
  // Apart by 64 more canvas units in one frame: 32 degrees narrower, held at 15.
  engine::frontend::push_finger(1, 0.375f, 0.5f, static_cast<int>(TouchPhase::moved));
  engine::frontend::push_finger(2, 0.625f, 0.5f, static_cast<int>(TouchPhase::moved));
  Frames(kFrame);
  EXPECT_FLOAT_EQ(camera->field_of_view, 15.f);
  engine::frontend::push_finger(1, 0.375f, 0.5f, static_cast<int>(TouchPhase::ended));
  engine::frontend::push_finger(2, 0.625f, 0.5f, static_cast<int>(TouchPhase::ended));
  Frames(2 * kFrame);
  EXPECT_TRUE(world().input().touches().empty());
}

// The window plays on real time until its seconds are up; what it says to the player and
// its exit status are those of the headless runner when progress cannot be saved.
TEST(WindowRun, ProgressThatCannotBeSavedIsToldAtOnceAndFailsTheRun) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  // Without an X server the window opens on SDL's offscreen driver.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tankgame-window-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "blocker") << "a file where the profile folder should be";
  app::RunOptions o;
  o.width = 640;
  o.height = 360;
  o.seconds = 3.5;  // the start-up scene has handed over to the menu, which stores its first keys

  // A profile folder that cannot be made: said at the start, and the run fails.
  {
    o.profile = dir / "blocker" / "profile.db";
    std::ostringstream out, err;
    const int status = app::run_window(o, out, err);
    if (status == 2) {
      std::filesystem::remove_all(dir);
      GTEST_SKIP() << err.str();
    }
    drew = true;
    EXPECT_EQ(status, 1) << err.str();
    EXPECT_EQ(err.str().rfind("tankgame: prefs: cannot create folder", 0), 0u) << err.str();
    EXPECT_NE(err.str().find("was NOT saved to"), std::string::npos) << err.str();
  }

  // Writes that start failing while the window plays (a file size limit stands in for a
  // full disk): told when it happens, before the run ends.
  o.profile = dir / "profile.db";
  {
    app::RunOptions first;
    first.profile = o.profile;
    std::ofstream(dir / "coins.txt") << "prefs set coins 1\n";
    first.script = dir / "coins.txt";
    std::ostringstream out, err;
    ASSERT_EQ(app::run_headless(first, out, err), 0) << err.str();
  }
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 32768;  // room for SQLite's index and a few writes, not for the menu's first keys
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::ostringstream both;
    const int run_status = app::run_window(o, both, both);
    const std::string text = both.str();
    const std::size_t told = text.find("tankgame: prefs: progress is NOT saved: cannot save");
    int failed = 0;
    if (run_status != 1) failed |= 1;
    if (told == std::string::npos) failed |= 2;
    if (told > text.find("window run:")) failed |= 4;  // at once, not only at the end
    if (text.find("was NOT saved to") == std::string::npos) failed |= 8;
    if (failed) std::fprintf(stderr, "%s\n", text.c_str());
    ::_exit(failed);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  std::filesystem::remove_all(dir);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "bit mask of failed checks in the child";
}

}  // namespace
