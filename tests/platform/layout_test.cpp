// The widget layout on the reference canvas, hit-testing and the pointer's widget input.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/object.h"
#include "platform/text_fit.h"
#include "platform/widgets.h"
#include "platform/world.h"

using namespace engine;

namespace {

// One step of a 60 Hz clock. Presses and moves only show their effect on buttons and sliders after
// a step, so the tests step the world before reading counters and values.
constexpr double kFrame = 1.0 / 60.0;

// Uses EXPECT rather than ASSERT, so a wrong rectangle reports all its wrong edges at once.
// EXPECT_FLOAT_EQ allows a few units of float rounding.
void ExpectRect(const CanvasRect& r, Vec2 min, Vec2 max) {
  EXPECT_FLOAT_EQ(r.min.x, min.x);
  EXPECT_FLOAT_EQ(r.min.y, min.y);
  EXPECT_FLOAT_EQ(r.max.x, max.x);
  EXPECT_FLOAT_EQ(r.max.y, max.y);
}

TEST(Layout, RectsFollowAnchorsPivotAndOffset) {
  // The parent starts away from zero, so a result that left out the parent's own corner would
  // show.
  const CanvasRect parent{{100, 100}, {500, 300}};  // 400 x 200
  struct Case {
    const char* what;
    RectLayout layout;
    Vec2 local;
    Vec2 min, max;
  };
  // The centred box: the anchor lies at 100 + 0.5 * 400 = 300 and 100 + 0.5 * 200 = 200, and a 100
  // x 50 box about it spans 250 to 350 and 175 to 225. With pivot (1, 1) the anchor plus offset,
  // (490, 290), is the box's upper corner instead of its middle. Where the anchors are apart and
  // size and offset are zero, the box spans the anchors: x from 300 to 500.
  const Case cases[] = {
      {"centred box", RectLayout::at({0.5f, 0.5f}, {}, {100, 50}), {}, {250, 175}, {350, 225}},
      {"top right, pivot in its corner",
       RectLayout::at({1, 1}, {-10, -10}, {60, 40}, {1, 1}),
       {},
       {430, 250},
       {490, 290}},
      {"stretch with an inset", RectLayout::fill({10, 5}), {}, {110, 105}, {490, 295}},
      {"right half", RectLayout{{0.5f, 0}, {1, 1}, {0.5f, 0.5f}, {}, {}}, {}, {300, 100}, {500, 300}},
      // The object's own x, y move it on: how the joystick's knob follows the finger.
      {"moved by the transform", RectLayout::at({0, 0}, {}, {20, 20}), {50, 30}, {140, 120}, {160, 140}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectRect(c.layout.resolve(parent, c.local), c.min, c.max);
  }
}

TEST(Layout, TheCanvasFitsTheReferenceIntoTheWindow) {
  // The expected sizes are the window divided by the smaller of width / 1280 and height / 720. For
  // 1600 x 720 that is min(1.25, 1) = 1, so the extra width stays; for 1024 x 768 it is min(0.8,
  // 1.07) = 0.8, which makes the height 768 / 0.8 = 960.
  EXPECT_EQ(canvas_size_for(1280, 720), (Vec2{1280, 720}));
  EXPECT_EQ(canvas_size_for(640, 360), (Vec2{1280, 720}));
  EXPECT_EQ(canvas_size_for(1600, 720), (Vec2{1600, 720}));
  // A narrower window still shows the whole reference width, with more height.
  EXPECT_EQ(canvas_size_for(1024, 768), (Vec2{1280, 960}));
  // A window without area gives no scale to divide by, so the reference size itself must come
  // back.
  EXPECT_EQ(canvas_size_for(0, 0), kReferenceCanvas);  // a minimised window
}

// A fresh world for each test, with one root that fills the canvas. The world owns the objects;
// the pointers and references the helpers hand out are good only while it lives.
struct Canvas : ::testing::Test {
  std::unique_ptr<World> world = World::fresh_run();
  Object* canvas = nullptr;

  void SetUp() override {
    world->build([&] {
      canvas = &world->create("Canvas");
      canvas->add<Layout>().rect = RectLayout::fill();
    });
  }
  // The rectangle is relative to the parent's. Siblings are stacked in the order of these calls,
  // so a test that overlaps widgets depends on which it makes first.
  Object& widget(const char* name, Object& parent, RectLayout rect) {
    Object* o = nullptr;
    world->build([&] {
      o = &world->create(name, &parent);
      o->add<Layout>().rect = rect;
    });
    // Relies on build having run the lambda before it returned; until then o is null.
    return *o;
  }
  // The binding keeps a reference to the caller's counter, while the button lives in the fixture's
  // world and outlasts the test body's locals. The world must not run clicks once that counter is
  // gone.
  Button& button(const char* name, Object& parent, RectLayout rect, int& clicks) {
    Object& o = widget(name, parent, rect);
    auto& b = o.add<Button>();
    b.bind("count", name, [&clicks] { ++clicks; });
    return b;
  }
};

TEST_F(Canvas, UnplacedAndInactiveWidgetsAreLeftOut) {
  Object* loose = nullptr;
  world->build([&] { loose = &world->create("Loose"); });
  // An image alone earns no place: this root has neither a layout nor a button to flow.
  loose->add<Image>();
  Object& shown = widget("Shown", *canvas, RectLayout::at({0, 0}, {50, 50}, {10, 10}));
  Object& hidden = widget("Hidden", *canvas, RectLayout::at({0, 0}, {50, 50}, {10, 10}));
  Object* child = nullptr;
  world->build([&] { child = &world->create("Child", &shown); });  // placed through its parent
  hidden.set_active(false);
  std::vector<Object*> placed;
  for (const PlacedWidget& w : place_widgets(*world, kReferenceCanvas)) placed.push_back(w.object);
  // The order counts as well as the members: a parent comes before its child, and siblings come as
  // they were made.
  EXPECT_EQ(placed, (std::vector<Object*>{canvas, &shown, child}));
}

// A root without layouts flows its buttons; one with a layout anywhere below is laid out.
// Which of the two follows the layouts as they come, go and move to another root.
TEST(Layout, ARootFlowsOrIsLaidOutAsLayoutsComeAndGoBelowIt) {
  auto world = World::fresh_run();
  Object *menu = nullptr, *play = nullptr, *panel = nullptr, *hud = nullptr;
  world->build([&] {
    menu = &world->create("Menu");
    play = &world->create("Play", menu);
    panel = &world->create("Panel", menu);
    hud = &world->create("Hud");
  });
  play->add<Button>();
  // Places the widgets anew on each call, so every check below sees the hierarchy as it stands
  // then.
  auto placed = [&] {
    std::vector<Object*> out;
    for (const PlacedWidget& w : place_widgets(*world, kReferenceCanvas)) out.push_back(w.object);
    return out;
  };
  using List = std::vector<Object*>;
  EXPECT_EQ(placed(), List{play}) << "no layout: the button flows";
  Layout& first = panel->add<Layout>();
  first.rect = RectLayout::fill();
  EXPECT_EQ(placed(), List{panel}) << "laid out: the button has no place";
  // Destroys the component alone; the panel stays and is given another layout below.
  world->destroy(first);
  EXPECT_EQ(placed(), List{play}) << "the layout gone";
  panel->add<Layout>().rect = RectLayout::fill();
  EXPECT_EQ(placed(), List{panel});
  panel->set_parent(hud);
  // Menu has lost its only layout and flows again, while Hud is now laid out. Play comes first
  // because Menu was made before Hud.
  EXPECT_EQ(placed(), (List{play, panel})) << "the layout moved to another root";
  world->destroy(world->create("Shell", menu));
  EXPECT_EQ(placed(), (List{play, panel})) << "objects without layouts come and go";
  Object& copy = world->instantiate(*panel, menu);
  // The copy under Menu turns that root back to being laid out, so Play drops out, and the
  // original still shows under Hud.
  EXPECT_EQ(placed(), (List{&copy, panel})) << "a copy brings its layout";
}

// Under covers 50 to 150 on both axes and Over 70 to 170. So (130, 130) lies on both, where the
// later sibling wins, and (60, 60) on Under alone.
TEST_F(Canvas, TheTopmostClickableWidgetTakesThePointer) {
  int under = 0, over = 0;
  button("Under", *canvas, RectLayout::at({0, 0}, {100, 100}, {100, 100}), under);
  Button& top = button("Over", *canvas, RectLayout::at({0, 0}, {120, 120}, {100, 100}), over);
  const auto placed = place_widgets(*world, kReferenceCanvas);
  EXPECT_EQ(hit_test(placed, {130, 130}).object, &top.object());
  const WidgetHit below = hit_test(placed, {60, 60});
  ASSERT_NE(below.object, nullptr);
  EXPECT_EQ(below.object->name(), "Under");
  EXPECT_EQ(hit_test(placed, {400, 400}).object, nullptr);
  top.interactable = false;  // a disabled button lets the one below take it
  // The list was placed before the button was disabled and is not rebuilt, so hit_test has to read
  // the flag from the button itself at the time of the call.
  EXPECT_EQ(hit_test(placed, {130, 130}).object, below.object);
}

TEST_F(Canvas, AMaskHidesWhatLiesOutsideItFromThePointer) {
  Object& view = widget("View", *canvas, RectLayout::at({0, 0}, {200, 200}, {200, 100}));
  // The view spans x 100 to 300. The card's middle is 200 from the view's left edge, at x 300, so
  // the card spans 250 to 350 and its right half is cut off.
  view.get<Layout>()->mask = true;
  int clicks = 0;
  Button& card = button("Card", view, RectLayout::at({0, 0}, {200, 50}, {100, 100}), clicks);  // half outside
  const auto placed = place_widgets(*world, kReferenceCanvas);
  EXPECT_EQ(hit_test(placed, {280, 200}).object, &card.object());
  EXPECT_EQ(hit_test(placed, {320, 200}).object, nullptr);  // on the card, outside the view
}

TEST_F(Canvas, AScrollViewShiftsItsContentByItsPosition) {
  Object& view = widget("View", *canvas, RectLayout::at({0, 0}, {300, 100}, {200, 100}));
  view.add<ScrollView>();
  Object& card =
      widget("Card", view, RectLayout::at({0, 0}, {350, 50}, {100, 100}));  // reaches 200 past the view
  auto rect_of = [&](const Object& o) {
    for (const PlacedWidget& w : place_widgets(*world, kReferenceCanvas))
      if (w.object == &o) return w.rect;
    return CanvasRect{};
  };
  // The view starts at x 200, so the card's middle is at 550 and its left edge at 500. The card
  // ends at 600 and the view at 400, which leaves 200 to scroll: position 1 moves the card left by
  // all of it, to 300.
  EXPECT_FLOAT_EQ(rect_of(card).min.x, 500);
  view.get<ScrollView>()->set_horizontal_position(1);
  EXPECT_FLOAT_EQ(rect_of(card).min.x, 300);  // its right edge now meets the view's
}

TEST_F(Canvas, APressAndReleaseOnTheSameButtonClicksIt) {
  int clicks = 0;
  button("Pause", *canvas, RectLayout::at({0, 0}, {100, 100}, {80, 80}), clicks);
  // One router serves all the cases, so each release must leave no press behind for the next. The
  // button spans 60 to 140 on both axes.
  PointerRouter router;
  struct Case {
    const char* what;
    Vec2 down, up;
    int clicks;
  };
  const Case cases[] = {
      {"on it", {100, 100}, {110, 90}, 1},
      {"slid off before letting go", {100, 100}, {300, 300}, 0},
      {"pressed elsewhere, let go on it", {300, 300}, {100, 100}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clicks = 0;
    router.down(*world, 0, c.down, kReferenceCanvas);
    router.up(*world, 0, c.up, kReferenceCanvas);
    world->step(kFrame);  // clicks run in the input step of the next frame
    EXPECT_EQ(clicks, c.clicks);
  }
}

TEST_F(Canvas, ASliderFollowsThePointerAlongItsWidth) {
  Object& o = widget("Volume", *canvas, RectLayout::at({0, 0}, {200, 100}, {200, 20}));  // x 100 .. 300
  auto& slider = o.add<Slider>();
  float heard = -1;
  // The -1 that heard starts from is no slider position, so it can't pass for a value the callback
  // was given.
  slider.on_changed = [&](float v) { heard = v; };
  PointerRouter router;
  router.down(*world, 0, {150, 100}, kReferenceCanvas);
  world->step(kFrame);
  // (150 - 100) / 200 = 0.25 of the way along.
  EXPECT_FLOAT_EQ(slider.value(), 0.25f);
  // The pointer has left the slider's rectangle, yet the press still holds it: 300 / 200 = 1.5 is
  // cut to 1.
  router.move(*world, 0, {400, 100}, kReferenceCanvas);  // past the end holds at the end
  world->step(kFrame);
  EXPECT_FLOAT_EQ(slider.value(), 1.f);
  EXPECT_FLOAT_EQ(heard, 1.f);
  router.up(*world, 0, {400, 100}, kReferenceCanvas);
  slider.interactable = false;
  // At x 100 a working slider would go to 0, so a value still at 1 shows that the press was
  // ignored.
  router.down(*world, 0, {100, 100}, kReferenceCanvas);
  world->step(kFrame);
  EXPECT_FLOAT_EQ(slider.value(), 1.f);
}

}  // namespace

TEST_F(Canvas, ADialogTakesThePressesInsideItAndHidesTheButtonsBeneath) {
  int under = 0, on = 0;
  // Under spans 150 to 250 by 170 to 230, wholly inside the dialog's 50 to 350 by 100 to 300. The
  // point (200, 200) would therefore click it if the dialog let the press through.
  button("Under", *canvas, RectLayout::at({0, 0}, {200, 200}, {100, 60}), under);
  Object& dialog = widget("Dialog", *canvas, RectLayout::at({0, 0}, {200, 200}, {300, 200}));
  dialog.get<Layout>()->blocks_pointer = true;
  // Anchored to the dialog's lower edge: its middle is at (200, 140) and it spans y 115 to 165,
  // clear of Under.
  button("Ok", dialog, RectLayout::at({0.5f, 0}, {0, 40}, {100, 50}), on);
  PointerRouter router;
  // On the backdrop: the press is the dialog's (the touch controls stay out of it), and
  // nothing beneath clicks.
  EXPECT_TRUE(router.down(*world, 0, {200, 200}, kReferenceCanvas));
  router.up(*world, 0, {200, 200}, kReferenceCanvas);
  EXPECT_TRUE(router.down(*world, 0, {200, 140}, kReferenceCanvas));  // the dialog's own button
  router.up(*world, 0, {200, 140}, kReferenceCanvas);
  EXPECT_FALSE(router.down(*world, 0, {600, 600}, kReferenceCanvas));  // nothing there
  // A single step runs the clicks of all the presses above, so the two counters judge them
  // together.
  world->step(kFrame);
  EXPECT_EQ(under, 0);
  EXPECT_EQ(on, 1);
  const auto placed = place_widgets(*world, kReferenceCanvas);
  for (size_t i = 0; i < placed.size(); ++i) {
    if (placed[i].object->name() == "Under") {
      EXPECT_FALSE(button_shown(placed, i, kReferenceCanvas));
    }
    if (placed[i].object->name() == "Ok") {
      EXPECT_TRUE(button_shown(placed, i, kReferenceCanvas));
    }
  }
}

TEST_F(Canvas, AFollowerSitsByWhatItFollowsAndOnlyWhileThatShows) {
  Object& list = widget("List", *canvas, RectLayout::at({0, 0}, {300, 100}, {200, 100}));
  list.add<ScrollView>();
  Object& card = widget("Card", list, RectLayout::at({0, 0}, {350, 50}, {100, 100}));
  // Authored elsewhere in the hierarchy, drawn over the rest by its layer.
  Object& guides = widget("Guides", *canvas, RectLayout::fill());
  Object& arrow = widget("Arrow", guides, RectLayout::at({0.5f, 1}, {0, 20}, {40, 40}));
  arrow.get<Layout>()->follow = Ref<Object>(card);
  arrow.get<Layout>()->layer = 1;
  widget("Later", *canvas, RectLayout::fill());
  // An optional, so that a widget left out is not mistaken for one with an empty rectangle.
  auto placed_rect = [&](const Object& o) -> std::optional<CanvasRect> {
    for (const PlacedWidget& w : place_widgets(*world, kReferenceCanvas))
      if (w.object == &o) return w.rect;
    return std::nullopt;
  };
  ASSERT_TRUE(placed_rect(arrow));
  // The arrow is laid out against the card and not against its parent Guides. The card spans x 500
  // to 600 and its upper edge is at 150, so the arrow's middle is (550, 150 + 20) and its 40 x 40
  // box reaches 20 each way.
  ExpectRect(*placed_rect(arrow), {530, 150}, {570, 190});
  list.get<ScrollView>()->set_horizontal_position(1);  // it scrolls with the card
  ExpectRect(*placed_rect(arrow), {330, 150}, {370, 190});
  EXPECT_EQ(place_widgets(*world, kReferenceCanvas).back().object, &arrow);  // over "Later"
  card.set_active(false);
  // The arrow and its parent are still active; it goes only because the card it follows does.
  EXPECT_FALSE(placed_rect(arrow));
}

// A dial's needle turns with the dial about the dial's middle, and a part of it that turns
// back keeps its place on the needle; the rectangles stay as laid out, for the pointer.
TEST_F(Canvas, ATurnedWidgetTurnsWhatItHoldsAboutItsMiddle) {
  Object& dial = widget("Dial", *canvas, RectLayout::at({0, 0}, {200, 200}, {100, 100}));
  // The offset of 25 is half the needle's length, so its foot sits on the dial's middle at (200,
  // 200) and its top at (200, 250), where the tip is centred.
  Object& needle = widget("Needle", dial, RectLayout::at({0.5f, 0.5f}, {0, 25}, {10, 50}));
  Object& tip = widget("Tip", needle, RectLayout::at({0.5f, 1}, {}, {10, 10}));
  auto turn_of = [&](const Object& o) {
    for (const PlacedWidget& w : place_widgets(*world, kReferenceCanvas))
      if (w.object == &o) return std::make_pair(w.rect, w.turn);
    return std::make_pair(CanvasRect{}, WidgetTurn{});
  };
  struct Case {
    const char* what;
    float dial, tip;  // turns about z, degrees
    Vec2 tip_drawn;   // where the tip's middle is drawn
    float tip_degrees;
  };
  // The tip lies 50 above the dial's middle. With y up, a turn of -90 takes that offset from (0,
  // 50) to (50, 0), which draws the tip at (250, 200). Its own turn of 90 then cancels the angle
  // but not the place, since it turns about its own middle.
  const Case cases[] = {
      {"unturned", 0, 0, {200, 250}, 0},
      {"a quarter turn right", -90, 0, {250, 200}, -90},
      {"half a turn", 180, 0, {200, 150}, 180},
      {"the tip turned back upright", -90, 90, {250, 200}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dial.set_local_euler({0, 0, c.dial});
    tip.set_local_euler({0, 0, c.tip});
    const auto [rect, turn] = turn_of(tip);
    // The same rectangle in every case, as the turn is kept beside it and not worked into it.
    ExpectRect(rect, {195, 245}, {205, 255});
    const Vec2 drawn = turn.apply(rect.center());
    EXPECT_NEAR(drawn.x, c.tip_drawn.x, 1e-3f);
    EXPECT_NEAR(drawn.y, c.tip_drawn.y, 1e-3f);
    // The remainder makes angles a full turn apart equal: 180 and -180 differ by 360, which leaves
    // 0.
    EXPECT_NEAR(std::remainder(turn.degrees - c.tip_degrees, 360.f), 0.f, 1e-3f);
    const Vec2 middle = turn_of(needle).second.apply({200, 200});
    EXPECT_NEAR(middle.x, 200, 1e-3f) << "the needle turns about the dial's middle";
    EXPECT_NEAR(middle.y, 200, 1e-3f);
  }
  EXPECT_TRUE(turn_of(*canvas).second.none());
}

TEST(TextFit, MeasuresAsTheFontDoesAndShrinksOnlyWhatDoesNotFit) {
  // DejaVu Sans Bold: "PLAY" is 0.733 + 0.638 + 0.774 + 0.725 em.
  EXPECT_NEAR(text_width("PLAY", 100, true), 287.f, 0.01f);
  // In UTF-8 this sign takes three bytes, so the width holds only if they are measured as one
  // character.
  EXPECT_NEAR(text_width("\u2605", 10, false), 8.96f, 0.01f);  // a sign beyond ASCII
  struct Case {
    const char* what;
    std::string text;
    float size;
    Vec2 box;
    bool wrap;
    bool as_authored;
    size_t lines;
  };
  // Where as_authored is false the text must still fit, at a smaller size. In a box 24 high the
  // sentence that took two lines at 18 has to shrink until it all stands on one.
  const Case cases[] = {
      {"a label in its button", "PLAY", 36, {260, 72}, false, true, 1},
      {"too wide for one line: shrinks", "MISSIONS", 36, {120, 60}, false, false, 1},
      {"wrapped into two lines", "Buy the first armour level now", 18, {200, 50}, true, true, 2},
      {"too many lines for the box: shrinks",
       "Buy the first armour level now",
       18,
       {200, 24},
       true,
       false,
       1},
      {"line breaks of its own", "one\ntwo", 14, {100, 40}, false, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FittedText fit = fit_text(c.text, c.size, true, c.box, c.wrap);
    EXPECT_EQ(fit.fits_as_authored, c.as_authored);
    EXPECT_TRUE(fit.fits);
    EXPECT_EQ(fit.lines.size(), c.lines);
    if (!c.as_authored) {
      EXPECT_LT(fit.size, c.size);
    }
  }
  // A word that cannot fit even at the smallest size says so.
  EXPECT_FALSE(fit_text("Supercalifragilistic", 18, false, {30, 40}, true).fits);
}
