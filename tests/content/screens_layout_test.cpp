// Every screen the scenes author, laid out at three window sizes: what shows of each
// button and text lies inside the window, no two buttons a player can reach overlap,
// each is big enough for a finger, and every text fits its box at its authored size
// (measured as the window draws it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/scenes.h"
#include "enemies/EbulletExplusion.h"
#include "menu/MainManager.h"
#include "menu/MenuTables.h"
#include "mission/Complete.h"
#include "mission/GameManager.h"
#include "mission/LevelsFunctions.h"
#include "mission/MissionLists.h"
#include "platform/object.h"
#include "platform/prefs.h"
#include "platform/services.h"
#include "platform/text_fit.h"
#include "platform/widgets.h"
#include "platform/world.h"
#include "tutorial/TutorialManager.h"

namespace {

using engine::CanvasRect;
using engine::Object;
using engine::PlacedWidget;
using engine::Ref;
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

bool Contains(const CanvasRect& r, Vec2 p) {
  return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y;
}

bool Within(const Object* o, const Object* ancestor) {
  for (; o; o = o->parent())
    if (o == ancestor) return true;
  return false;
}

// A widget nobody sees: something drawn after it that takes the pointer (a dialog, a
// card) covers its middle.
bool Covered(const std::vector<PlacedWidget>& placed, size_t index, Vec2 canvas) {
  const CanvasRect seen = engine::visible_rect(placed[index], canvas);
  const Vec2 middle{(seen.min.x + seen.max.x) / 2, (seen.min.y + seen.max.y) / 2};
  for (size_t j = index + 1; j < placed.size(); ++j) {
    const auto* layout = placed[j].object->get<engine::Layout>();
    if (layout && layout->blocks_pointer && !Within(placed[index].object, placed[j].object) &&
        Contains(engine::visible_rect(placed[j], canvas), middle))
      return true;
  }
  return false;
}

// Where a text's letters fall in its box, as the window lays them out.
CanvasRect Inked(const engine::Text& t, const engine::FittedText& fit, const CanvasRect& box) {
  float width = 0;
  for (const std::string& line : fit.lines)
    width = std::max(width, engine::text_width(line, fit.size, t.bold));
  const float height = static_cast<float>(fit.lines.size()) * fit.size * engine::kTextLineHeight;
  const float slack = fit.size * engine::kTextSideSlack;
  float left = (box.min.x + box.max.x - width) / 2;
  if (t.alignment == engine::TextAlign::kLeft) left = box.min.x + slack;
  if (t.alignment == engine::TextAlign::kRight) left = box.max.x - slack - width;
  const float top = (box.min.y + box.max.y - height) / 2;
  return {{left, top}, {left + width, top + height}};
}

// The same words drawn again exactly over themselves: a lit star over its unlit one.
bool Recolours(const engine::Text& t, const CanvasRect& ink, const Object& other,
               const CanvasRect& other_ink) {
  const auto* o = other.get<engine::Text>();
  const auto same = [](float a, float b) { return std::fabs(a - b) <= kSlack; };
  return o && o->text == t.text && same(ink.min.x, other_ink.min.x) && same(ink.min.y, other_ink.min.y) &&
         same(ink.max.x, other_ink.max.x) && same(ink.max.y, other_ink.max.y);
}

// The controls worked by dragging: what a finger holds there must not land on a button.
bool DragControl(const Object& o) {
  return o.get<engine::Slider>() || o.path() == "Canvas/Controls/Joystick";
}
constexpr const char* kAimingArea = "Canvas/Controls/TurretControl";

// The faults of one screen at one window size, one line each.
std::vector<std::string> Faults(const engine::World& world, WindowSize size) {
  const Vec2 canvas = engine::canvas_size_for(size.w, size.h);
  const std::vector<PlacedWidget> placed = engine::place_widgets(world, canvas);
  std::vector<std::string> faults;
  std::vector<std::pair<const Object*, CanvasRect>> buttons, drags, texts;
  std::optional<CanvasRect> aiming;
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
      // Two texts on top of each other read as neither, unless one labels the other (its
      // parent or child).
      if (!Covered(placed, i, canvas)) {
        const CanvasRect ink = Inked(*t, fit, w.rect).intersect(w.clip);
        for (const auto& [other, other_ink] : texts)
          if (Overlap(ink, other_ink) && w.object->parent() != other && other->parent() != w.object &&
              !Recolours(*t, ink, *other, other_ink))
            faults.push_back(w.object->path() + " text \"" + t->text + "\" " + Describe(ink) + " lies over " +
                             other->path() + " " + Describe(other_ink));
        texts.emplace_back(w.object, ink);
      }
    }
    if (w.object->path() == kAimingArea && !seen.empty()) {
      if (!Inside(seen, canvas))
        faults.push_back(std::string(kAimingArea) + " leaves the window " + Describe(seen));
      aiming = seen;
    }
    if (DragControl(*w.object) && !seen.empty() && !Covered(placed, i, canvas)) {
      if (!Inside(seen, canvas)) faults.push_back(w.object->path() + " leaves the window " + Describe(seen));
      drags.emplace_back(w.object, seen);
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
  for (const auto& [drag, drag_rect] : drags) {
    for (const auto& [button, button_rect] : buttons)
      if (!Within(button, drag) && Overlap(drag_rect, button_rect))
        faults.push_back(drag->path() + " lies under " + button->path());
    // A drag that starts on the stick must not also turn the turret.
    if (aiming && Overlap(drag_rect, *aiming))
      faults.push_back(drag->path() + " reaches into the aiming area");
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
  world_->prefs().set_int("hasTPDisplayed", 1);  // a mission was played
  world_->prefs().set_int("hasCPDisplayed", 1);  // back from it: the hangar guide runs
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
  for (int tank = 3; tank <= 8; ++tank) {
    Menu().nextTank();
    Frames(2);
    ExpectLaidOut("hangar, tank " + std::to_string(tank) + " locked");
  }
}

// Every tank owned, the hangar guide over: each tank's four upgrade pop-ups, tank by tank.
TEST_F(ScreensLayout, EveryUpgradePopUp) {
  world_->prefs().set_int("claim", 1);
  world_->prefs().set_int("hasTPDisplayed", 1);
  world_->prefs().set_int("hasCPDisplayed", 3);
  Load("Main");
  Panel("hanger");
  for (auto* owned :
       {&MainManager::is_tank2unlock, &MainManager::is_tank3unlock, &MainManager::is_tank4unlock,
        &MainManager::is_tank5unlock, &MainManager::is_tank6unlock, &MainManager::is_tank7unlock,
        &MainManager::is_tank8unlock})
    *owned = true;
  int shown_tank = 1;
  for (const menu::UpgradeCommand& c : menu::kUpgradeCommands) {
    if (c.level != 0) continue;
    for (; shown_tank < c.tank; ++shown_tank) Menu().nextTank();
    Menu().AllUpgrades(c.text);
    Frames(2);
    ExpectLaidOut("hangar, tank " + std::to_string(c.tank) + " pop-up " + std::string(c.text));
  }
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

// The lessons: every hint set with its arrow and hand, mission 2's guided steps (the swipe
// hint with its release control among them), mission 3's supply hints and each mission's
// radio line, typing and typed.
TEST_F(ScreensLayout, TheLessonsOfMissionsOneToThree) {
  for (int mission : {1, 2, 3}) {
    SCOPED_TRACE("mission " + std::to_string(mission));
    SetUp();
    world_->prefs().set_int("LevelNo", mission);
    Load("Levels");
    Seconds(21);  // past the opening hints and radio line: each shows on its own below
    GameManager& gm = *GameManager::Instance();
    TutorialManager& t = *gm.Hvy_Tank->get<TutorialManager>();
    auto set = [](const Ref<Object>& o, bool on) {
      if (Object* obj = o.get()) obj->set_active(on);
    };
    for (int n = 0; n < HintSet::Count && mission == 2; ++n) {
      const auto k = static_cast<size_t>(n);
      for (bool on : {true, false}) {
        for (const auto* list : {&t.textDetail, &t.ArrowsForJoySktick, &t.Hands}) set((*list)[k], on);
        set(t.TutorialInformation, on);
        if (on) {
          Frames(2);
          ExpectLaidOut("hint set " + std::to_string(n));
        }
      }
    }
    if (mission == 2)
      for (int n = 0; n < GuidedStep::Count; ++n) {
        LevelsFunctions::OpenGuidedStep(static_cast<size_t>(n));
        Seconds(0.8);
        ExpectLaidOut("guided step " + std::to_string(n));
      }
    if (mission == 3) {
      // Two enemies left: the airstrike drop; one left: the repair kit, and the aim's hold
      // trades the pick-up words for the call to the airstrike.
      // The drops put up their hint objects as they land.
      const auto& drops = LevelsFunctions::Instance()->levelFunc;
      drops[SupplyHint::GroundAirstrike]->set_active(true);
      Seconds(0.8);
      ExpectLaidOut("airstrike dropped");
      Complete::EnemyCount = 1;
      drops[SupplyHint::SkyRepair]->set_active(true);
      Seconds(0.8);
      ASSERT_TRUE(world_->find_path("Canvas/TutorialHints/CallAirstrike")->active_in_hierarchy());
      ExpectLaidOut("repair kit coming, last tank");
    }
    Object* radio = world_->find_path("Canvas/TutorialHints/Radio" + std::to_string(mission));
    ASSERT_NE(radio, nullptr);
    radio->set_active(true);
    Seconds(1);
    ExpectLaidOut("radio line typing");
    Seconds(4);
    ExpectLaidOut("radio line typed");
  }
}

// What the battle missions put up besides the HUD: every caption (the wake zones', the
// convoy's warning, the pick-ups'), the intros of missions 8 and 12 and mission 12's
// countdown.
TEST_F(ScreensLayout, MissionCaptionsIntrosAndTheCountdown) {
  for (int mission : {6, 8, 12}) {
    SCOPED_TRACE("mission " + std::to_string(mission));
    SetUp();
    world_->prefs().set_int("LevelNo", mission);
    Load("Levels");
    for (double at : {1.5, 3.5}) {
      Seconds(at == 1.5 ? 1.5 : 2);
      ExpectLaidOut("intro at " + std::to_string(at) + " s");
    }
    Seconds(10);
    ExpectLaidOut("mission under way");
    for (const char* holder : {"Canvas/MissionCaptions", "Canvas/PickupCaptions"})
      if (Object* captions = world_->find_path(holder))
        for (Object* caption : captions->children()) {
          const bool was = caption->active_self();
          caption->set_active(true);
          Frames(2);
          ExpectLaidOut(caption->path());
          caption->set_active(was);
        }
  }
}

// With the profile's double-coins flag and an advertisement loaded the victory panel offers
// to double the reward.
TEST_F(ScreensLayout, VictoryWithTheDoubleCoinsOffer) {
  world_->prefs().set_int("LevelNo", 4);
  world_->prefs().set_int("2xcoins", 1);
  world_->ads().configure(engine::Ads::Mode::always_ready);
  world_->ads().initialize("layout");  // as the start-up scene does
  Load("Levels");
  Seconds(6);
  GameManager::Instance()->startVictoryWork();
  Object* offer = world_->find_path("Canvas/Panels/VictoryPanel/DoubleCoinsOffer");
  ASSERT_NE(offer, nullptr);
  for (int s = 0; s < 60 && !offer->active_in_hierarchy(); ++s) Seconds(1);  // at the tally's end
  ASSERT_TRUE(world_->find_path("Canvas/Panels/VictoryPanel/DoubleCoinsOffer")->active_in_hierarchy());
  ExpectLaidOut("victory panel with the double-coins offer");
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
