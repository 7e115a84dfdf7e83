// Every screen the scenes author, laid out at three window sizes: what shows of each
// button and text lies inside the window, no two buttons a player can reach overlap,
// each is big enough for a finger, and every text fits its box at its authored size
// (measured as the window draws it).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/scenes.h"
#include "enemies/EbulletExplusion.h"
#include "menu/MainManager.h"
#include "mission/GameManager.h"
#include "platform/object.h"
#include "platform/prefs.h"
#include "platform/text_fit.h"
#include "platform/widgets.h"
#include "platform/world.h"

namespace {

using engine::CanvasRect;
using engine::Object;
using engine::PlacedWidget;
using engine::Vec2;

struct WindowSize {
  int w, h;
};
constexpr WindowSize kSizes[] = {{960, 540}, {1280, 720}, {2560, 1440}, {2560, 1080}, {1024, 768}};
constexpr float kFinger = 48;   // canvas units: pixels at 1280 x 720
constexpr float kSlack = 0.5f;  // rounding of the canvas
constexpr double kFrame = 1.0 / 60.0;

bool Inside(const CanvasRect& r, Vec2 canvas) {
  return r.min.x >= -kSlack && r.min.y >= -kSlack && r.max.x <= canvas.x + kSlack &&
         r.max.y <= canvas.y + kSlack;
}

bool Overlap(const CanvasRect& a, const CanvasRect& b) {
  const CanvasRect i = a.intersect(b);
  return i.max.x - i.min.x > kSlack && i.max.y - i.min.y > kSlack;
}

std::string Describe(const CanvasRect& r) {
  std::ostringstream s;
  s << "[" << r.min.x << ", " << r.min.y << " .. " << r.max.x << ", " << r.max.y << "]";
  return s.str();
}

// The faults of one screen at one window size, one line each.
std::vector<std::string> Faults(const engine::World& world, WindowSize size) {
  const Vec2 canvas = engine::canvas_size_for(size.w, size.h);
  const std::vector<PlacedWidget> placed = engine::place_widgets(world, canvas);
  std::vector<std::string> faults;
  std::vector<std::pair<const Object*, CanvasRect>> buttons;
  for (size_t i = 0; i < placed.size(); ++i) {
    const PlacedWidget& w = placed[i];
    const CanvasRect seen = engine::visible_rect(w, canvas);
    if (w.flowed) faults.push_back(w.object->path() + " is not laid out");
    if (const auto* t = w.object->get<engine::Text>();
        t && t->running() && !t->text.empty() && !seen.empty()) {
      if (!Inside(w.rect.intersect(w.clip), canvas))
        faults.push_back(w.object->path() + " text leaves the window " + Describe(w.rect));
      const engine::FittedText fit = engine::fit_text(t->text, t->font_size, t->bold, w.rect.size(), true);
      if (!fit.fits_as_authored)
        faults.push_back(w.object->path() + " text \"" + t->text + "\" does not fit " + Describe(w.rect));
    }
    if (!engine::button_shown(placed, i, canvas)) continue;
    const CanvasRect r = w.rect.intersect(w.clip);
    if (!Inside(r, canvas)) faults.push_back(w.object->path() + " button leaves the window " + Describe(r));
    // A button in a scrolled list may show only in part; a whole one is big enough.
    if (seen.size().x + kSlack >= w.rect.size().x && (r.size().x < kFinger || r.size().y < kFinger))
      faults.push_back(w.object->path() + " button is smaller than a finger " + Describe(r));
    for (const auto& [other, other_rect] : buttons)
      if (Overlap(seen, other_rect)) faults.push_back(w.object->path() + " overlaps " + other->path());
    buttons.emplace_back(w.object, seen);
  }
  return faults;
}

class ScreensLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    world_ = engine::World::fresh_run();
    app::register_scenes(*world_);
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) world_->step(kFrame);
  }
  void Seconds(double s) { Frames(static_cast<int>(s / kFrame) + 1); }
  void Load(const std::string& scene) {
    ASSERT_TRUE(world_->load_scene_now(scene));
    Frames(2);
  }

  // Checks the screen as it stands, at every window size.
  void ExpectLaidOut(const std::string& screen) {
    for (const WindowSize& size : kSizes) {
      SCOPED_TRACE(screen + " at " + std::to_string(size.w) + " x " + std::to_string(size.h));
      for (const std::string& fault : Faults(*world_, size)) ADD_FAILURE() << fault;
    }
  }

  MainManager& Menu() { return *MainManager::instance.get().get(); }
  void Panel(const std::string& command) {
    Menu().AllPannelBtns(command);
    Frames(2);
  }

  std::unique_ptr<engine::World> world_;
};

TEST_F(ScreensLayout, StartUp) {
  Load("0");
  ExpectLaidOut("start-up");
}

TEST_F(ScreensLayout, MainMenuAndItsDialogs) {
  Load("Main");
  ExpectLaidOut("welcome reward over the main menu");
  Menu().claim();
  Frames(2);
  ExpectLaidOut("main menu with the first-play guide");
  for (const char* dialog : {"settings", "shop", "exit"}) {
    Panel(dialog);
    ExpectLaidOut(std::string("main menu with ") + dialog);
    Panel(dialog == std::string("settings") ? "quitSoundPannel"
          : dialog == std::string("shop")   ? "backFromShop"
                                            : "no");
  }
  Panel("rate");
  Seconds(3.2);  // its close control comes after a moment
  ExpectLaidOut("rating dialog");
  Panel("threestar");
  ExpectLaidOut("rating dialog, low rating");
  Panel("fivestar");
  ExpectLaidOut("rating dialog, high rating");
  Panel("close");
  // The connection notice: a second press of the shop's video control.
  Panel("shop");
  Menu().shop_Get100Coins();
  Menu().shop_Get100Coins();
  Frames(2);
  ExpectLaidOut("connection notice over the shop");
}

TEST_F(ScreensLayout, LevelSelectionCardsAndLoading) {
  Load("Main");
  Menu().claim();
  Panel("levels");
  ExpectLaidOut("level selection, first-play guide");
  Menu().levelLoad(1);
  Seconds(2.2);  // the guide's next hint comes two seconds later
  ExpectLaidOut("mission 1 briefing with the guide's arrow");
  // Once the guide is over every mission can be looked at, the list scrolls to its end.
  world_->prefs().set_int("hasTPDisplayed", 1);
  world_->prefs().set_int("LockOpened", 6);
  Menu().openLocks();
  Menu().scrollbar->set_horizontal_position(1.f);
  Menu().levelLoad(21);
  Frames(2);
  ExpectLaidOut("coming-soon card at the end of the list");
  Menu().levelLoad(5);
  Frames(2);
  Menu().play();
  Frames(2);
  ExpectLaidOut("loading, first stage");
  Seconds(1.1);
  ExpectLaidOut("loading, second stage");
}

TEST_F(ScreensLayout, HangarShowroomAndUpgrades) {
  world_->prefs().set_int("claim", 1);
  world_->prefs().set_int("hasCPDisplayed", 1);  // back from a mission: the hangar guide runs
  Load("Main");
  ExpectLaidOut("main menu with the hangar guide");
  Panel("hanger");
  ExpectLaidOut("hangar, tank 1, guide");
  Menu().AllUpgrades("t1armor");
  Frames(2);
  ExpectLaidOut("hangar, armour upgrade open");
  world_->prefs().set_int("coins", 5000);
  Menu().totalAmount = 5000;
  Menu().AllUpgrades("armour1000");
  Frames(2);
  ExpectLaidOut("hangar, armour bought");
  Menu().nextTank();  // tank 2: locked, with its price and buy control
  Frames(2);
  Menu().AllUpgrades("t2speed");  // the notice that it must be bought first
  Frames(2);
  ExpectLaidOut("hangar, tank 2 locked");
  for (int i = 0; i < 6; ++i) Menu().nextTank();
  Frames(2);
  ExpectLaidOut("hangar, tank 8");
}

TEST_F(ScreensLayout, MissionHudAndPanels) {
  world_->prefs().set_int("LevelNo", 4);
  Load("Levels");
  ExpectLaidOut("mission loading");
  Seconds(6);
  ASSERT_TRUE(world_->find_path("Canvas/Controls/FireButton")->active_in_hierarchy());
  ExpectLaidOut("mission HUD");
  // The minimap, the boards under it and the repair button below them stand apart.
  const char* const corner[] = {"Canvas/Minimap", "Canvas/CoinBoard", "Canvas/GemsBoard",
                                "Canvas/Controls/RepairControl"};
  for (const WindowSize& size : kSizes) {
    const Vec2 canvas = engine::canvas_size_for(size.w, size.h);
    for (size_t i = 0; i + 1 < std::size(corner); ++i) {
      const auto a = engine::layout_rect(*world_->find_path(corner[i]), canvas);
      const auto b = engine::layout_rect(*world_->find_path(corner[i + 1]), canvas);
      ASSERT_TRUE(a && b) << corner[i];
      EXPECT_FALSE(Overlap(*a, *b)) << corner[i] << " " << Describe(*a) << " meets " << corner[i + 1] << " "
                                    << Describe(*b) << " at " << size.w << " x " << size.h;
    }
  }
  GameManager& gm = *GameManager::Instance();
  gm.AllGPFunctions("pause");
  Frames(2);
  ExpectLaidOut("pause panel");
  gm.AllGPFunctions("resume");
  Frames(2);
  gm.startVictoryWork();
  Seconds(4.5);
  ExpectLaidOut("victory caption");
  Seconds(12);
  ASSERT_TRUE(world_->find_path("Canvas/Panels/VictoryPanel")->active_in_hierarchy());
  ExpectLaidOut("victory panel with its tally");
}

// A hit reddens the edges of the view, deepest at the edge and fading inward, and leaves
// the middle, where the player aims, clear: at every window size.
TEST_F(ScreensLayout, TheHitFlashIsAVignette) {
  world_->prefs().set_int("LevelNo", 4);
  Load("Levels");
  Seconds(6);
  Object* flash = world_->find_path("Canvas/Panels/HitFlash");
  ASSERT_NE(flash, nullptr);
  flash->set_active(true);
  ExpectLaidOut("hit flash");
  EXPECT_EQ(flash->get<engine::Image>(), nullptr) << "nothing over the whole view";
  for (const WindowSize& size : kSizes) {
    SCOPED_TRACE(std::to_string(size.w) + " x " + std::to_string(size.h));
    const Vec2 canvas = engine::canvas_size_for(size.w, size.h);
    std::vector<std::pair<CanvasRect, float>> red;  // the flash's images and their opacity
    for (const PlacedWidget& w : engine::place_widgets(*world_, canvas))
      if (w.object->parent() == flash)
        if (const auto* image = w.object->get<engine::Image>()) {
          EXPECT_GT(image->color.r, 2 * (image->color.g + image->color.b)) << w.object->path();
          red.emplace_back(w.rect, image->color.a);
        }
    auto opacity = [&](Vec2 p) {
      float clear = 1;
      for (const auto& [r, a] : red)
        if (p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y) clear *= 1 - a;
      return 1 - clear;
    };
    const Vec2 centre{canvas.x / 2, canvas.y / 2};
    EXPECT_EQ(opacity(centre), 0.f);
    // From each edge's middle toward the centre the red never deepens and is gone halfway.
    for (const Vec2 edge : {Vec2{0.5f, centre.y}, Vec2{canvas.x - 0.5f, centre.y}, Vec2{centre.x, 0.5f},
                            Vec2{centre.x, canvas.y - 0.5f}}) {
      const float at_edge = opacity(edge);
      EXPECT_GT(at_edge, 0.25f) << edge.x << ", " << edge.y;
      float last = at_edge;
      for (float t = 0.02f; t <= 0.5f; t += 0.02f) {
        const float now = opacity(edge + (centre - edge) * t);
        EXPECT_LE(now, last) << edge.x << ", " << edge.y << " at " << t;
        last = now;
      }
      const Vec2 inward = centre - edge;
      const float fade = 60 / std::sqrt(inward.x * inward.x + inward.y * inward.y);
      EXPECT_LT(opacity(edge + inward * fade), at_edge - 0.05f) << "a fade, not a frame: 60 units in";
      EXPECT_EQ(last, 0.f) << edge.x << ", " << edge.y;
    }
  }
}

TEST_F(ScreensLayout, MissionFailureAndTheLastRating) {
  world_->prefs().set_int("LevelNo", 15);
  Load("Levels");
  Seconds(6);
  EbulletExplusion::activeFail();
  Seconds(6);
  ASSERT_TRUE(world_->find_path("Canvas/Panels/FailPanel")->active_in_hierarchy());
  ExpectLaidOut("failure panel");
  GameManager& gm = *GameManager::Instance();
  gm.AllGPFunctions("next");  // after the last mission: the rating dialog
  Frames(2);
  gm.AllGPFunctions("twostar");
  Frames(2);
  ASSERT_TRUE(world_->find_path("Canvas/Panels/RateLow")->active_in_hierarchy());
  ExpectLaidOut("rating after the last mission");
}

}  // namespace
