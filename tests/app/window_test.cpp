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

#include "app/record.h"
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
#include "tank/HVY_TankGunController.h"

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
bool Amber(const unsigned char* p) { return p[0] > 220 && p[1] > 140 && p[1] < 210 && p[2] < 90; }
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

// The far sides of closed models are skipped: the picture is the one every face draws,
// for a part mirrored by its scale too.
TEST_F(WindowTest, SkippingFacesTurnedAwayLeavesThePictureAsItWas) {
  Mission(4);
  Object& hull = *Tank().find("Hull");
  const Vec3 s = hull.local_scale();
  hull.set_local_scale({-s.x, s.y, s.z});
  auto& renderer = game_->display().renderer();
  renderer.set_cull_back_faces(false);
  const std::vector<unsigned char> every_face = Shot("every_face").rgba;
  renderer.set_cull_back_faces(true);
  const Pixels px = Shot("front_faces");
  int differ = 0;
  for (size_t i = 0; i < every_face.size(); i += 4)
    for (size_t k = 0; k < 3; ++k)
      if (std::abs(every_face[i + k] - px.rgba[i + k]) > 24) {
        ++differ;
        break;
      }
  // A pixel or two on an edge where a far face ties a near one.
  EXPECT_LT(differ, kWidth * kHeight / 2000);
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

// The dial under the reload bar shows the turret's angle on the hull: its barrel points up
// while the turret looks ahead and follows the turret as a drag on the aiming area turns it.
TEST_F(WindowTest, TheTurretIndicatorTurnsWithTheTurret) {
  Mission(4);
  constexpr int cx = 80, cy = 160;  // the dial's middle in the window
  // Amber a little way along the barrel at that angle on the dial, clockwise from up.
  auto barrel_at = [&](const Pixels& px, double degrees) {
    const double a = degrees * std::acos(-1.0) / 180;
    const int x = cx + static_cast<int>(std::lround(28 * std::sin(a)));
    const int y = cy - static_cast<int>(std::lround(28 * std::cos(a)));
    return px.share(x - 2, y - 2, x + 3, y + 3, Amber);
  };
  const Pixels ahead = Shot("turret_ahead");
  EXPECT_GT(barrel_at(ahead, 0), 0.8);
  EXPECT_LT(barrel_at(ahead, 90), 0.1);

  engine::frontend::push_mouse_button(900, 300, true);
  for (int x = 950; x <= 1200; x += 50) {
    engine::frontend::push_mouse_motion(x, 300, true);
    Frames(kFrame);
  }
  Frames(2.0);
  engine::frontend::push_mouse_button(1200, 300, false);
  Frames(kFrame);
  const float turn = Tank().get<HVY_TankGunController>()->rotationOfTheGun;
  ASSERT_GT(turn, 45.f) << "the drag turned the turret right";
  ASSERT_LT(turn, 180.f);
  const Pixels turned = Shot("turret_right");
  EXPECT_GT(barrel_at(turned, turn), 0.8) << turn;
  EXPECT_LT(barrel_at(turned, 0), 0.1) << turn;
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
  // The effects slider at 0 silences the menu's clicks, not what the mission plays itself.
  for (const Case& c : {Case{1.f, 3, 48}, Case{0.f, 3, 48}}) {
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

// A person's run in the window, recorded as it plays (frame times that vary, a drive key
// held, a click on the pause button), plays again headless to the same poses and profile.
TEST_F(WindowTest, ARecordOfAWindowRunReplaysHeadless) {
  const std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / "window-run.record";
  app::RunOptions options;
  options.width = kWidth;
  options.height = kHeight;
  world().prefs().set_int("LevelNo", 4);
  game_->record_to(file, options, "Levels");
  ASSERT_TRUE(world().load_scene_now("Levels"));
  int frame = 0;
  // Real time: no two frames in a row last the same.
  auto play = [&](double seconds) {
    for (double t = 0; t < seconds; ++frame) {
      const double dt = 1.0 / 60 + 0.004 * ((frame * 7) % 5) / 4.0;
      game_->frame(dt);
      t += dt;
    }
  };
  play(7.0);  // past the loading panel
  const Vec3 start = Tank().position();
  engine::frontend::push_key("W", true);
  play(2.0);
  engine::frontend::push_key("W", false);
  play(0.3);
  EXPECT_GT((Tank().position() - start).length(), 2.f) << "the key drove the tank";
  engine::frontend::push_mouse_button(1030, 50, true);
  play(kFrame);
  engine::frontend::push_mouse_button(1030, 50, false);
  play(0.5);
  EXPECT_TRUE(world().find_path("Canvas/Panels/PausePanel")->active_in_hierarchy()) << "the click paused";
  game_->finish_record();
  game_.reset();

  app::RunOptions replay;
  replay.replay = file;
  std::ostringstream out, err;
  EXPECT_EQ(app::run_replay(replay, out, err), 0) << out.str() << err.str();
  EXPECT_EQ(out.str().rfind("replay: matches the record: ", 0), 0u) << out.str() << err.str();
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

// What the window says across its top about the profile, without a window: nothing while
// saves work or for a profile kept in memory, the store's words from the first frame for
// one that cannot be used at all.
TEST(SaveNotice, TellsFromTheStartWhenTheProfileCannotBeUsed) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tankgame-notice-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "blocker") << "a file where the profile folder should be";
  struct Case {
    const char* what;
    std::filesystem::path profile;
    std::string starts;  // empty: no notice
  };
  const Case cases[] = {
      {"kept in memory", {}, ""},
      {"a profile that saves", dir / "profile.db", ""},
      {"a folder that cannot be made", dir / "blocker" / "profile.db", "Cannot create folder '"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto world = engine::World::fresh_run({c.profile, true, false});
    world->prefs().set_int("coins", 3);
    app::SaveNotice notice;
    const std::string& text = notice.update(*world);
    EXPECT_EQ(text.rfind(c.starts, 0), 0u) << text;
    EXPECT_EQ(text.empty(), c.starts.empty()) << text;
    if (!text.empty()) {
      EXPECT_NE(text.find("will not be saved"), std::string::npos) << text;
    }
  }
  std::filesystem::remove_all(dir);
}

bool NoticeRed(const unsigned char* p) { return p[0] > 120 && p[1] < 70 && p[2] < 70; }
bool White(const unsigned char* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }

// A profile that stops taking writes while a mission is on screen (a file size limit stands
// in for a full disk): from the next frame a strip across the top says so in the store's
// words with SQLite's reason, and it stays until a save works again.
TEST_F(WindowTest, FailingSavesShowAcrossTheTopUntilOneWorks) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tankgame-notice-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  app::RunOptions o;
  o.width = kWidth;
  o.height = kHeight;
  o.profile = dir / "profile.db";
  std::string why;
  game_.reset();
  game_ = app::WindowGame::open(o, /*visible=*/false, why);
  ASSERT_TRUE(game_) << why;
  // Shares of the notice's red and of its white letters in the strip's rows, and of the
  // red just under it.
  struct Top {
    double red, letters, below;
  };
  auto top = [&] {
    std::string ignored;  // drawn, not written: no file can grow while the disk is "full"
    EXPECT_TRUE(game_->display().screenshot(world(), {}, kWidth, kHeight, ignored));
    const Pixels px{game_->display().last_pixels()};
    return Top{px.share(0, 2, kWidth, 38, NoticeRed), px.share(0, 2, kWidth, 38, White),
               px.share(0, 46, kWidth, 80, NoticeRed)};
  };
  Mission(4);
  const Top before = top();
  EXPECT_LT(before.red, 0.3);

  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  const rlimit full = limit;
  limit.rlim_cur = 0;
  ::setrlimit(RLIMIT_FSIZE, &limit);
  world().prefs().set_int("coins", 5);
  Frames(kFrame);
  const std::string told = game_->display().renderer().notice();
  EXPECT_EQ(told.rfind("Progress is NOT saved: cannot save 'coins'", 0), 0u) << told;
  EXPECT_NE(told.find("(disk I/O error)"), std::string::npos) << told;
  Frames(1.0);  // it stays while nothing is saved, whatever the mission does meanwhile
  const Top failing = top();
  EXPECT_GT(failing.red, 0.6);
  EXPECT_GT(failing.letters, 0.02);
  EXPECT_LT(failing.below, before.below + 0.05) << "a strip, not a cover over the game";
  ::setrlimit(RLIMIT_FSIZE, &full);
  std::signal(SIGXFSZ, old_handler);
  engine::frontend::write_png(std::filesystem::path(::testing::TempDir()) / "save-notice.png", kWidth,
                              kHeight, game_->display().last_pixels(), why);

  world().prefs().set_int("coins", 6);
  Frames(kFrame);
  EXPECT_EQ(game_->display().renderer().notice(), "");
  EXPECT_LT(top().red, 0.3);
  game_.reset();
  std::filesystem::remove_all(dir);
}

}  // namespace
