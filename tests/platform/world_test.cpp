// Scene objects, component moments, activation, destroy, templates, scene loads.
#include <gtest/gtest.h>

#include "platform/statics.h"
#include "platform/widgets.h"
#include "platform/world.h"

using namespace engine;

namespace {

// Drives a fresh engine world one frame at a time and compares what its components report with an
// exact expected order. Tests build objects inside `build` or a scene builder, step the world,
// then take the journal that the probes share and compare it as a whole list, so a surplus or
// misplaced moment fails as surely as a lacking one. Taking the journal empties it, so each check
// covers just the time since the last one. Later tests use the same fixture for scene loads,
// references, lookups, transforms and widgets.
constexpr double kFrame = 1.0 / 60.0;

// Writes every moment it sees to a shared journal.
struct Probe : Behaviour<Probe> {
  // Stays null until the fixture's `probe` has finished adding the component, so a moment that
  // runs inside `add` itself leaves no entry. Within `build` the set-up waits for the end of the
  // lambda, and there awake and enable are recorded.
  std::vector<std::string>* journal = nullptr;
  std::string id;
  // Hooks run after the moment's own entry is written, so whatever a hook causes appears behind
  // it, as `menu.after-request` follows `menu.frame` in the scene test.
  std::function<void(Probe&)> on_awake_do, on_start_do, on_frame_do;
  void note(const char* m) {
    if (journal) journal->push_back(id + "." + m);
  }
  void on_awake() override {
    note("awake");
    if (on_awake_do) on_awake_do(*this);
  }
  void on_enable() override { note("enable"); }
  void on_start() override {
    note("start");
    if (on_start_do) on_start_do(*this);
  }
  void on_frame() override {
    note("frame");
    if (on_frame_do) on_frame_do(*this);
  }
  void on_late_frame() override { note("late"); }
  void on_physics_step() override { note("physics"); }
  void on_disable() override { note("disable"); }
  void on_destroy() override { note("destroy"); }
};

// The aliases `Moments`, `Scenes` and `Widgets` name this one class, so the suites differ in name
// only. The world is made anew for each test, and objects or settings do not carry over from one
// test to the next.
struct Fixture : ::testing::Test {
  std::unique_ptr<World> world = World::fresh_run();
  std::vector<std::string> journal;
  Fixture() { world->set_fixed_delta_time(1.0); }  // no physics steps unless a test asks
  // The reference stays good until the component's memory is freed. Fields are filled in after
  // `add`, so call this inside a build when the awake and enable entries matter.
  Probe& probe(Object& o, std::string id) {
    auto& p = o.add<Probe>();
    p.journal = &journal;
    p.id = std::move(id);
    return p;
  }
  // Hands over the entries and leaves an empty journal behind. Calling it without using the result
  // drops entries that a test does not care about, such as those of set-up.
  std::vector<std::string> take() { return std::exchange(journal, {}); }
  void frame() { world->step(kFrame); }
};

using Moments = Fixture;

// `a2` is added after `b` yet comes before it: an object's own components go first, in the order
// they were added, then its children. Awake and enable run as a pair for each component, and the
// starts wait until the whole scene is set up.
TEST_F(Moments, SceneSetUpThenStartsInHierarchyOrderThenFrameOrder) {
  world->register_scene("S", 0, [&](World& w) {
    auto& a = w.create("A");
    probe(a, "a1");
    auto& b = w.create("B", &a);
    probe(b, "b");
    probe(a, "a2");
    probe(w.create("C"), "c");
  });
  world->load_scene_now("S");
  EXPECT_EQ(take(),
            (std::vector<std::string>{"a1.awake", "a1.enable", "a2.awake", "a2.enable", "b.awake", "b.enable",
                                      "c.awake", "c.enable", "a1.start", "a2.start", "b.start", "c.start"}));
  world->set_fixed_delta_time(1.0);  // no physics step in a 1/60 s frame
  frame();
  // The late moments form a second pass: `a1.late` comes after `c.frame`, so late code can count
  // on every frame moment of that frame having run.
  EXPECT_EQ(take(), (std::vector<std::string>{"a1.frame", "a2.frame", "b.frame", "c.frame", "a1.late",
                                              "a2.late", "b.late", "c.late"}));
}

// Components with code for only some of the per-frame moments.
struct Partial {
  // Not checked for null in `note`, unlike the probe's. It must be set before the first moment
  // runs, which is why the tests fill it in inside the build.
  std::vector<std::string>* journal = nullptr;
  std::string id;
  void note(const char* m) const { journal->push_back(id + "." + m); }
};
struct FrameOnly : Behaviour<FrameOnly>, Partial {
  void on_frame() override { note("frame"); }
};
struct LateAndPhysics : Behaviour<LateAndPhysics>, Partial {
  void on_late_frame() override { note("late"); }
  void on_physics_step() override { note("physics"); }
};

// With some moments left out, the order still has to follow the hierarchy within each pass. `b`
// has no frame moment and `a` no late one, so each is listed only in the passes it has code for.
TEST_F(Moments, ComponentsWithSomeMomentsGetThoseInHierarchyOrder) {
  Object *a = nullptr, *b = nullptr;
  world->build([&] {
    a = &world->create("A");
    auto& fa = a->add<FrameOnly>();
    fa.journal = &journal;
    fa.id = "a";
    b = &world->create("B", a);
    auto& lb = b->add<LateAndPhysics>();
    lb.journal = &journal;
    lb.id = "b";
    probe(world->create("C"), "c");
    auto& fc = world->find_path("C")->add<FrameOnly>();
    fc.journal = &journal;
    fc.id = "c2";
  });
  // The step is as long as the frame, so one physics step falls in each frame and its entries come
  // ahead of the frame moments.
  world->set_fixed_delta_time(kFrame);
  frame();
  take();  // starts
  frame();
  EXPECT_EQ(take(), (std::vector<std::string>{"b.physics", "c.physics", "a.frame", "c.frame", "c2.frame",
                                              "b.late", "c.late"}));
  // Switching `a` off silences `b` too, as it is a child of `a`.
  a->set_active(false);
  frame();
  EXPECT_EQ(take(), (std::vector<std::string>{"c.physics", "c.frame", "c2.frame", "c.late"}));
  // Switched on again, both return to their former places ahead of `c`, not to the end of the
  // order.
  a->set_active(true);
  frame();
  EXPECT_EQ(take(), (std::vector<std::string>{"b.physics", "c.physics", "a.frame", "c.frame", "c2.frame",
                                              "b.late", "c.late"}));
}

// Objects without moments (a blast, a plain group) coming, going and switching leave the
// order to what it was; what they hold, or a copy with moments, still counts.
TEST_F(Moments, TheFrameOrderFollowsMomentsBelowPlainObjects) {
  Object *group = nullptr, *gun = nullptr;
  world->build([&] {
    group = &world->create("Group");
    gun = &world->create("Gun", group);
    auto& f = gun->add<FrameOnly>();
    f.journal = &journal;
    f.id = "gun";
  });
  frame();
  take();
  using Notes = std::vector<std::string>;
  // The blast is made and destroyed between two frames and has no moments, so the gun must still
  // be called exactly once.
  world->destroy(world->create("Blast", group));
  frame();
  EXPECT_EQ(take(), Notes{"gun.frame"});
  group->set_active(false);
  frame();
  EXPECT_EQ(take(), Notes{}) << "below a plain group switched off";
  group->set_active(true);
  frame();
  EXPECT_EQ(take(), Notes{"gun.frame"});
  // The copy takes over the journal pointer and the id with the other fields, so both guns write
  // the same entry and only the number of entries tells them apart.
  Object& second = world->instantiate(*gun, group);
  frame();
  EXPECT_EQ(take(), (Notes{"gun.frame", "gun.frame"})) << "a copy with moments";
  world->destroy(*gun);
  frame();
  EXPECT_EQ(take(), Notes{"gun.frame"});
  world->destroy(second);
  // Two frames are run because the second copy's memory goes at the end of the first. The journal
  // must stay empty both while it is still held and after it is freed.
  frame();
  frame();
  EXPECT_EQ(take(), Notes{}) << "the order made anew once the gone were freed";
}

// Six steps of 0.01 s add up to 0.06 s, which holds three physics steps of 0.02 s. At time scale 0
// nothing is added, so there are none, while the frame moment still runs six times.
TEST_F(Moments, PhysicsStepsFollowAccumulatedTimeAndScale) {
  world->build([&] { probe(world->create("A"), "a"); });
  world->set_fixed_delta_time(0.02);
  for (int i = 0; i < 6; ++i) world->step(0.01);
  auto j = take();
  EXPECT_EQ(std::count(j.begin(), j.end(), "a.physics"), 3);
  world->set_time_scale(0);
  for (int i = 0; i < 6; ++i) world->step(0.01);
  j = take();
  EXPECT_EQ(std::count(j.begin(), j.end(), "a.physics"), 0);
  EXPECT_EQ(std::count(j.begin(), j.end(), "a.frame"), 6);  // frames still run while paused
}

// A child keeps its own active flag while a parent is off; only the flag for the hierarchy turns
// false. The first activation therefore brings awake and enable at once, with start left to the
// next frame, and later ones bring enable alone.
TEST_F(Moments, ActivationCascadesAndSetUpRunsOnce) {
  Object *parent = nullptr, *child = nullptr;
  Probe* p = nullptr;
  world->build([&] {
    parent = &world->create("P");
    parent->set_active(false);
    child = &world->create("C", parent);
    p = &probe(*child, "c");
  });
  EXPECT_TRUE(take().empty());  // never active, so no set-up yet
  EXPECT_TRUE(child->active_self());
  EXPECT_FALSE(child->active_in_hierarchy());
  parent->set_active(true);
  EXPECT_EQ(take(), (std::vector<std::string>{"c.awake", "c.enable"}));
  frame();
  EXPECT_EQ(take(), (std::vector<std::string>{"c.start", "c.frame", "c.late"}));
  parent->set_active(false);
  EXPECT_EQ(take(), (std::vector<std::string>{"c.disable"}));
  EXPECT_FALSE(p->running());
  parent->set_active(true);
  EXPECT_EQ(take(), (std::vector<std::string>{"c.enable"}));  // no second set-up or start
  // The disable entry comes from this call itself. The frame after it adds nothing, as a disabled
  // component gets neither frame nor late moments.
  p->set_enabled(false);
  frame();
  EXPECT_EQ(take(), (std::vector<std::string>{"c.disable"}));
}

// Awake depends on the object being active, not on the component being enabled. Enable and start
// are held back until the component is switched on, and start still comes before its first frame
// moment.
TEST_F(Moments, DisabledComponentIsSetUpButNotEnabledOrStarted) {
  Probe* p = nullptr;
  world->build([&] {
    p = &probe(world->create("A"), "a");
    p->set_enabled(false);
  });
  frame();
  EXPECT_EQ(take(), (std::vector<std::string>{"a.awake"}));
  p->set_enabled(true);
  frame();
  EXPECT_EQ(take(), (std::vector<std::string>{"a.enable", "a.start", "a.frame", "a.late"}));
}

TEST_F(Moments, ObjectCreatedDuringAFrameStartsBeforeItsFirstFrameStep) {
  world->build([&] {
    auto& spawner = probe(world->create("Spawner"), "s");
    spawner.on_frame_do = [&](Probe&) {
      // The build ends inside the spawner's frame moment, so `n.awake` and `n.enable` land between
      // `s.frame` and `s.late`. The new object gets no start, frame or late until the next frame,
      // which opens with `n.start`. The count check keeps it to one spawn.
      if (world->frame_count() == 1) world->build([&] { probe(world->create("New"), "n"); });
    };
  });
  take();
  frame();
  EXPECT_EQ(take(), (std::vector<std::string>{"s.start", "s.frame", "n.awake", "n.enable", "s.late"}));
  frame();
  EXPECT_EQ(take(), (std::vector<std::string>{"n.start", "s.frame", "n.frame", "s.late", "n.late"}));
}

// Disable and destroy run inside the `destroy` call, parent before child, and both references read
// none before any frame has passed. The memory itself lasts until the end of the frame, so code
// must ask the `Ref` and not a raw pointer whether something still exists.
TEST_F(Moments, DestroyTakesEffectAtOnceAndReferencesReadNone) {
  Object* a = nullptr;
  Probe* pb = nullptr;
  world->build([&] {
    a = &world->create("A");
    probe(*a, "a");
    pb = &probe(world->create("B", a), "b");
  });
  frame();
  take();
  Ref<Object> ra(a);
  Ref<Probe> rb(pb);
  world->destroy(*a);
  EXPECT_EQ(take(), (std::vector<std::string>{"a.disable", "a.destroy", "b.disable", "b.destroy"}));
  EXPECT_FALSE(ra);
  EXPECT_FALSE(rb);
  EXPECT_EQ(ra.get(), nullptr);
  EXPECT_EQ(world->find_path("A"), nullptr);
  frame();
  EXPECT_TRUE(take().empty());
}

TEST_F(Moments, DestroyingAComponentLeavesItsObject) {
  Probe *a = nullptr, *b = nullptr;
  Object* o = nullptr;
  world->build([&] {
    o = &world->create("O");
    a = &probe(*o, "a");
    b = &probe(*o, "b");
  });
  frame();
  take();
  Ref<Probe> ra(a);
  world->destroy(*a);
  EXPECT_FALSE(ra);
  // The lookup already passes over the destroyed `a`, although its memory is freed only when the
  // frame ends.
  EXPECT_EQ(o->get<Probe>(), b);
  frame();
  EXPECT_EQ(take(), (std::vector<std::string>{"a.disable", "a.destroy", "b.frame", "b.late"}));
  EXPECT_EQ(o->components().size(), 1u) << "its memory goes at the end of the frame";
  // A component and a whole object going in one frame: the object's list keeps the rest.
  Object* gone = nullptr;
  world->build([&] { gone = &world->create("Gone", o); });
  probe(*gone, "g");
  frame();
  take();
  // A component of `O` and a child of `O` go in the same frame. Both lists must end up empty while
  // `O` itself stays and can still be found.
  world->destroy(*b);
  world->destroy(*gone);
  frame();
  EXPECT_TRUE(o->components().empty());
  EXPECT_TRUE(o->children().empty());
  EXPECT_EQ(world->find_path("O"), o);
}

// Counts its own end: the memory of a destroyed object goes with the frame it went in.
struct Freed : Behaviour<Freed> {
  int* ends = nullptr;
  ~Freed() override {
    if (ends) ++*ends;
  }
};

TEST_F(Moments, DestroyedObjectsAreFreedAtTheEndOfTheirFrameWhereverTheyWereMade) {
  // Each component holds a pointer to this local, and the fixture's world outlives the test body.
  // All five objects are therefore destroyed and freed before the end; one added here must be too.
  int ends = 0;
  std::vector<Object*> made;
  auto make = [&](const char* name) {
    world->build([&] { made.push_back(&world->create(name)); });
    made.back()->add<Freed>().ends = &ends;
    return made.back();
  };
  Object *a = make("A"), *b = make("B"), *c = make("C"), *d = make("D");
  frame();
  world->destroy(*b);
  frame();
  EXPECT_EQ(ends, 1);
  // Those made after the last one that went have moved up in the world's list since.
  world->destroy(*d);
  // Destroyed in the opposite order to their making, `D` before `A`, with `C` left alive between
  // them.
  world->destroy(*a);
  EXPECT_EQ(ends, 1) << "not before the frame ends";
  frame();
  EXPECT_EQ(ends, 3);
  Object* e = make("E");
  // `E` goes in the same frame it was made, together with the older `C`, which brings the count
  // from 3 to 5.
  world->destroy(*e);
  world->destroy(*c);
  frame();
  EXPECT_EQ(ends, 5);
}

// Holds one of each kind of link a copy has to deal with: an object below the template, one
// outside it, a component, and a list that mixes both, beside a plain value.
struct Holder : Behaviour<Holder> {
  Ref<Object> inside;
  Ref<Object> outside;
  Ref<Holder> sibling;
  std::vector<Ref<Object>> list;
  int value = 0;
};

TEST_F(Moments, TemplateCopyRemapsInnerReferencesAndKeepsOuterOnes) {
  Object *templ = nullptr, *outside = nullptr;
  world->build([&] {
    outside = &world->create("World");
    templ = &world->create("Tank");
    templ->set_tag("Player");
    templ->set_layer(8);
    auto& turret = world->create("Turret", templ);
    auto& h = templ->add<Holder>();
    h.inside = &turret;
    h.outside = outside;
    h.list = {&turret, outside};
    h.value = 7;
    auto& h2 = turret.add<Holder>();
    // The two holders point at each other, so the copy cannot get both links right by going
    // through the objects once from top to bottom: the first one met refers to a component further
    // on.
    h2.sibling = &h;
    h.sibling = &h2;
    templ->set_active(false);
  });
  Object& copy = world->instantiate(*templ);
  EXPECT_EQ(copy.name(), "Tank(Clone)");
  EXPECT_EQ(copy.tag(), "Player");
  EXPECT_EQ(copy.layer(), 8);
  EXPECT_FALSE(copy.active_self());  // an inactive template gives an inactive copy
  Object* turret = copy.find("Turret");
  ASSERT_NE(turret, nullptr);
  auto* h = copy.get<Holder>();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->value, 7);
  EXPECT_EQ(h->inside.get(), turret);
  EXPECT_EQ(h->outside.get(), outside);
  EXPECT_EQ(h->list[0].get(), turret);
  EXPECT_EQ(h->list[1].get(), outside);
  EXPECT_EQ(h->sibling.get(), turret->get<Holder>());
  EXPECT_EQ(turret->get<Holder>()->sibling.get(), h);
  EXPECT_EQ(templ->get<Holder>()->inside.get(), templ->find("Turret"));  // template untouched
}

// Of two matches, the lookups give the one made first, and move on to the next when that one is
// inactive. Passing true to `find_all` counts inactive ones as well, hence 2.
TEST_F(Moments, FindByTagAndKindSkipInactive) {
  Object *a = nullptr, *b = nullptr;
  world->build([&] {
    a = &world->create("A");
    a->set_tag("Player");
    a->add<Holder>();
    b = &world->create("B");
    b->set_tag("Player");
    b->add<Holder>();
  });
  EXPECT_EQ(world->find_with_tag("Player"), a);
  EXPECT_EQ(world->find<Holder>(), a->get<Holder>());
  a->set_active(false);
  EXPECT_EQ(world->find_with_tag("Player"), b);
  EXPECT_EQ(world->find<Holder>(), b->get<Holder>());
  EXPECT_EQ(world->find_all<Holder>(true).size(), 2u);
  EXPECT_EQ(world->find_with_tag("Nobody"), nullptr);
}

// What a part of the scene holds, tags included, is told by the count at its top: a walk
// kept from an earlier look stands while it does not change. Turning off, moving and
// changes beside the part are no change to it.
TEST_F(Moments, SubtreeStructureCountsWhatThePartHolds) {
  Object *top = nullptr, *a = nullptr, *beside = nullptr;
  world->build([&] {
    top = &world->create("Top");
    a = &world->create("A", top);
    world->create("A2", a);
    beside = &world->create("Beside");
  });
  struct Step {
    const char* what;
    std::function<void()> act;
    bool changes;
  };
  // The rows build on each other and must keep their order. The component destroyed is the one
  // added a row earlier, and `B` has to be made under `A` beside `A2` before it can be put first
  // and then taken away. The last row destroys `A`, so a new row that uses it belongs above.
  const Step steps[] = {
      {"a tag below", [&] { a->set_tag("powerHealth"); }, true},
      {"the same tag again", [&] { a->set_tag("powerHealth"); }, false},
      {"turned off", [&] { a->set_active(false); }, false},
      {"moved",
       [&] {
         a->set_local_position({1, 2, 3});
       },
       false},
      {"a component below", [&] { a->add<Holder>(); }, true},
      {"that component destroyed", [&] { world->destroy(*a->get<Holder>()); }, true},
      {"an object made below", [&] { world->create("B", a); }, true},
      {"a child put first", [&] { a->children().back()->set_sibling_index(0); }, true},
      {"an object beside it made and given a component", [&] { world->create("C", beside).add<Holder>(); },
       false},
      {"a child taken away", [&] { a->children().front()->set_parent(beside); }, true},
      {"a child destroyed", [&] { world->destroy(*a); }, true},
  };
  for (const Step& s : steps) {
    // Read anew for each row, so a row is judged by its own change alone. Only whether the count
    // differs is compared, not by how much.
    const unsigned before = top->subtree_structure();
    s.act();
    EXPECT_EQ(top->subtree_structure() != before, s.changes) << s.what;
  }
}

struct Shape : Behaviour<Shape> {};
// Derives from `Shape` without a `Behaviour` base of its own, yet must still be told apart from a
// plain `Shape`: `C` holds one and has no `Round`.
struct Round : Shape {};
struct Marked {
  virtual ~Marked() = default;
  int mark = 7;
};
// `Marked` is the second base and knows nothing of components, so a lookup for it has to adjust
// the pointer. Reading `mark` as 7 shows that the address given is really that of the `Marked`
// part.
struct Square : Behaviour<Square>, Marked {};

// A lookup by kind finds a component by its own class, by a class it derives from and by
// a second base (at that base's address), never one of another class, however often it
// is asked.
TEST_F(Moments, LookupByKindFollowsTheClassesAComponentIsOf) {
  Object *a = nullptr, *b = nullptr, *c = nullptr;
  world->build([&] {
    a = &world->create("A");
    a->add<Round>();
    b = &world->create("B");
    b->add<Square>();
    c = &world->create("C");
    c->add<Shape>();
  });
  Round* round = a->get<Round>();
  Square* square = b->get<Square>();
  ASSERT_NE(round, nullptr);
  ASSERT_NE(square, nullptr);
  // Misses are repeated along with hits, so an answer kept from the first round is checked as well
  // as a fresh one.
  for (int again = 0; again < 3; ++again) {
    EXPECT_EQ(a->get<Shape>(), round);
    EXPECT_EQ(a->get<Square>(), nullptr);
    EXPECT_EQ(a->get<Marked>(), nullptr);
    EXPECT_EQ(b->get<Marked>(), static_cast<Marked*>(square));
    EXPECT_EQ(b->get<Marked>()->mark, 7);
    EXPECT_EQ(b->get<Shape>(), nullptr);
    EXPECT_EQ(c->get<Round>(), nullptr);
    EXPECT_NE(c->get<Shape>(), nullptr);
    // `Round` on `A` and `Shape` on `C` make 2; `Square` is no `Shape` despite its name.
    EXPECT_EQ(world->find_all<Shape>().size(), 2u);
    EXPECT_EQ(world->find_all<Marked>().size(), 1u);
  }
}

TEST_F(Moments, TransformsComposeThroughTheHierarchy) {
  Object *p = nullptr, *c = nullptr;
  world->build([&] {
    p = &world->create("P");
    c = &world->create("C", p);
  });
  p->set_position({10, 0, 0});
  // A quarter turn about y carries the parent's forward axis z onto world x. The child's local (0,
  // 0, 1) becomes (1, 0, 0), and with the parent at x = 10 it stands at x = 11, z = 0.
  p->set_rotation(Quat::euler(0, 90, 0));
  c->set_local_position({0, 0, 1});
  const Vec3 wp = c->position();
  EXPECT_NEAR(wp.x, 11, 1e-5);
  EXPECT_NEAR(wp.z, 0, 1e-5);
  EXPECT_NEAR(c->euler().y, 90, 1e-3);
  c->set_parent(nullptr);  // keeps its world pose
  EXPECT_NEAR(c->position().x, 11, 1e-5);
  EXPECT_NEAR(c->euler().y, 90, 1e-3);
}

using Scenes = Fixture;

TEST_F(Scenes, LoadIsDeferredToTheEndOfTheFrameAndSurvivorsStay) {
  Object* music = nullptr;
  int builds_b = 0;
  world->register_scene("A", 0, [&](World& w) {
    music = &w.create("Music");
    probe(*music, "music");
    w.keep_alive(*music);
    auto& menu = w.create("Menu");
    auto& p = probe(menu, "menu");
    // Runs long after the scene builder has returned. Capturing `w` by reference is fine because
    // it refers to the world itself; a plain local of the builder would be gone by then.
    p.on_frame_do = [&](Probe& self) {
      if (w.frame_count() == 1) w.load_scene("B");
      self.note("after-request");
    };
  });
  world->register_scene("B", 1, [&](World& w) {
    ++builds_b;
    probe(w.create("Level"), "level");
  });
  world->load_scene_now("A");
  take();
  world->set_fixed_delta_time(1.0);
  // The old scene's disable and destroy come after all late moments, and the new scene's awake,
  // enable and start follow in the same frame. `level.frame` has to wait for the next one. `Music`
  // gets no disable, as it was marked to be kept alive.
  frame();
  // The steps after the request still run; the new scene is set up at the end of the frame.
  EXPECT_EQ(take(), (std::vector<std::string>{"music.frame", "menu.frame", "menu.after-request", "music.late",
                                              "menu.late", "menu.disable", "menu.destroy", "level.awake",
                                              "level.enable", "level.start"}));
  EXPECT_EQ(world->scene_name(), "B");
  EXPECT_EQ(world->scene_index(), 1);
  EXPECT_EQ(world->find_path("Music"), music);
  EXPECT_EQ(world->find_path("Menu"), nullptr);
  // The request is accepted at once but carried out in the frame that follows, where the builder
  // of `B` runs a second time. An unknown name is refused with false.
  EXPECT_TRUE(world->load_scene("1"));  // the current scene again, by index
  frame();
  EXPECT_EQ(builds_b, 2);
  EXPECT_FALSE(world->load_scene("Nowhere"));
}

// The value in braces is the one each fresh run puts back.
engine::Static<int> g_counter{5};

TEST(FreshRun, ResetsRegisteredStatics) {
  auto w = World::fresh_run();
  // Set between the two runs, so the 5 read below can only come from the second `fresh_run`. The
  // first world is still held then, yet the current one is the newer.
  g_counter = 42;
  auto w2 = World::fresh_run();
  EXPECT_EQ(static_cast<int>(g_counter), 5);
  EXPECT_EQ(World::current(), w2.get());
}

using Widgets = Fixture;

TEST_F(Widgets, ImageFillIsKeptInRange) {
  Image* img = nullptr;
  world->build([&] { img = &world->create("Img").add<Image>(); });
  for (auto [in, out] : std::vector<std::pair<float, float>>{{-0.5f, 0.f}, {0.25f, 0.25f}, {1.7f, 1.f}}) {
    img->set_fill_amount(in);
    EXPECT_FLOAT_EQ(img->fill_amount(), out);
  }
}

TEST_F(Widgets, SliderHandlerRunsOnlyWhenTheValueChanges) {
  Slider* s = nullptr;
  std::vector<float> seen;
  world->build([&] {
    s = &world->create("S").add<Slider>();
    s->on_changed = [&](float v) { seen.push_back(v); };
  });
  s->set_value(0.5f);
  s->set_value(0.5f);
  // The handler is given the clamped value, 1, not the 2 asked for. The next call sets 1 again and
  // so is no change.
  s->set_value(2.f);  // clamped to the maximum
  s->set_value(1.f);  // same as the clamped value: no call
  // Moves the slider to 0.2 without an entry, so `seen` still holds two values when the drag to
  // 0.3 is queued.
  s->set_value_without_notify(0.2f);
  EXPECT_EQ(seen, (std::vector<float>{0.5f, 1.f}));
  EXPECT_TRUE(s->drag_to(0.3f));
  EXPECT_EQ(seen.size(), 2u);  // the drag lands in the next frame's input step
  frame();
  EXPECT_EQ(seen.back(), 0.3f);
}

TEST_F(Widgets, ButtonClickRunsInTheNextFrameAndOnlyWhenClickable) {
  Button* b = nullptr;
  int clicks = 0;
  world->build([&] {
    b = &world->create("B").add<Button>();
    b->bind("AllPannelBtns", "hanger", [&] { ++clicks; });
  });
  EXPECT_TRUE(b->click());
  EXPECT_EQ(clicks, 0);
  frame();
  EXPECT_EQ(clicks, 1);
  // A refusal is told by the return value at the time of the click, and nothing is queued for it.
  b->interactable = false;
  EXPECT_FALSE(b->click());
  b->interactable = true;
  b->click();
  // The click was accepted while the button could take it, but it is dropped because the object is
  // inactive when the frame handles it. The count of 1 also shows that the earlier refused click
  // was not kept.
  b->object().set_active(false);  // gone before the click lands
  frame();
  EXPECT_EQ(clicks, 1);
}

}  // namespace
