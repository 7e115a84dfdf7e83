// Timed sequences and delayed calls: start, waits, cancellation, freezing, ordering.
#include <gtest/gtest.h>

#include "platform/world.h"

using namespace engine;

namespace {

// Seconds passed to each step. A wait of 0.3 begun before the first frame ends in frame 3, and a
// wait of 0.2 begun there ends in frame 5; the numbers after @ in the expected logs come from such
// sums.
constexpr double kFrame = 0.1;  // easy sums: waits land on whole frames

struct Runner : Behaviour<Runner> {};

// The world owns runner and obj, so replacing the world leaves both pointing at dead objects until
// SetUp runs again.
struct Seq : ::testing::Test {
  std::unique_ptr<World> world = World::fresh_run();
  std::vector<std::string> log;
  Runner* runner = nullptr;
  Object* obj = nullptr;
  void SetUp() override {
    world->set_fixed_delta_time(10.0);
    world->build([&] {
      obj = &world->create("Owner");
      runner = &obj->add<Runner>();
    });
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) world->step(kFrame);
  }
  // Calling this only creates the sequence; its body, first log entry included, waits to be
  // started. Name and waits are taken by value because the body still reads them frames later,
  // when the caller's arguments may be gone.
  Sequence steps(std::string name, std::vector<double> waits) {
    log.push_back(name + ":0");
    for (size_t i = 0; i < waits.size(); ++i) {
      co_await wait(waits[i]);
      log.push_back(name + ":" + std::to_string(i + 1) + "@" + std::to_string(world->frame_count()));
    }
  }
};

TEST_F(Seq, StartRunsToTheFirstWaitThenWaitsCountGameTime) {
  runner->start_sequence(steps("a", {0.3, 0.2}));
  EXPECT_EQ(log, (std::vector<std::string>{"a:0"}));
  frames(5);
  EXPECT_EQ(log, (std::vector<std::string>{"a:0", "a:1@3", "a:2@5"}));
}

TEST_F(Seq, WaitZeroResumesNextFrameNeverTheSame) {
  world->build([&] {});
  // Two waits of zero take two frames, one each. If a zero wait resumed at once, a:2 would already
  // be in the log after frame 1.
  runner->start_sequence(steps("a", {0, 0}));
  frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"a:0", "a:1@1"}));
  frames(1);
  EXPECT_EQ(log.back(), "a:2@2");
}

TEST_F(Seq, TimeScaleZeroFreezesWaitsButNotUnscaledOnes) {
  runner->start_sequence(steps("scaled", {0.2}));
  // The lambda object dies at the end of this statement while its sequence lives on, so it
  // captures nothing: log and world come in as parameters, which are kept with the sequence.
  runner->start_sequence([](std::vector<std::string>& out, World& w) -> Sequence {
    co_await wait_unscaled(0.2);
    out.push_back("unscaled@" + std::to_string(w.frame_count()));
  }(log, *world));
  world->set_time_scale(0);
  frames(10);
  EXPECT_EQ(log, (std::vector<std::string>{"scaled:0", "unscaled@2"}));
  world->set_time_scale(1);
  frames(2);
  EXPECT_EQ(log.back(), "scaled:1@12");
}

TEST_F(Seq, DueInTheSameFrameResumeInStartOrder) {
  runner->start_sequence(steps("first", {0.5}));
  runner->start_sequence(steps("second", {0.3}));
  runner->start_sequence(steps("third", {0.1}));
  // A frozen frame raises the frame count to 1 without using up any wait, so the resumes below
  // carry @2.
  world->set_time_scale(0);
  frames(1);
  // One step now gives 0.1 * 10 = 1 second of game time. Going by due time would put third before
  // first; the order must be that of the starts.
  world->set_time_scale(10);  // one frame covers every wait
  frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"first:0", "second:0", "third:0", "first:1@2", "second:1@2",
                                           "third:1@2"}));
}

TEST_F(Seq, CancelledByDeactivationAndDestroyNotByDisabling) {
  using Act = std::function<void(Seq&)>;
  // Each case holds a name, what is done to the waiting sequence, and whether the sequence should
  // still finish.
  std::vector<std::tuple<std::string, Act, bool>> cases;
  cases.emplace_back(
      "disable component", [](Seq& s) { s.runner->set_enabled(false); }, true);
  cases.emplace_back(
      "deactivate object", [](Seq& s) { s.obj->set_active(false); }, false);
  cases.emplace_back(
      "deactivate parent",
      [](Seq& s) {
        auto& p = s.world->create("Parent");
        s.obj->set_parent(&p);
        p.set_active(false);
      },
      false);
  cases.emplace_back(
      "destroy object", [](Seq& s) { s.world->destroy(*s.obj); }, false);
  cases.emplace_back(
      "stop all", [](Seq& s) { s.runner->stop_all_sequences(); }, false);
  for (const auto& [name, act, survives] : cases) {
    SCOPED_TRACE(name);
    TearDown();
    // The new world must be in place before SetUp, which builds into it and points obj and runner
    // at the new objects.
    world = World::fresh_run();
    log.clear();
    SetUp();
    runner->start_sequence(steps("a", {0.2}));
    act(*this);
    if (obj && obj->alive() && !obj->active_self()) obj->set_active(true);  // reactivating does not revive it
    frames(3);
    // Two entries mean that a:1 followed a:0; a cancelled sequence leaves just a:0.
    EXPECT_EQ(log.size() == 2, survives);
  }
}

TEST_F(Seq, StopOneByHandleAndNotAnotherComponentsSequence) {
  auto a = runner->start_sequence(steps("a", {0.2}));
  runner->start_sequence(steps("b", {0.2}));
  auto& other = obj->add<Runner>();
  auto c = other.start_sequence(steps("c", {0.2}));
  runner->stop_sequence(c);  // not runner's: ignored
  runner->stop_sequence(a);
  frames(3);
  EXPECT_EQ(log, (std::vector<std::string>{"a:0", "b:0", "c:0", "b:1@2", "c:1@2"}));
}

TEST_F(Seq, NestedSequenceRunsAsAStepAndIsCancelledWithItsCaller) {
  // This lambda may capture this, because the named closure outlives the sequences made from it.
  auto outer = [this]() -> Sequence {
    log.push_back("outer:begin");
    std::vector<double> waits{0.1, 0.1};
    // The inner sequence starts within the same step, and its caller goes on in the frame where it
    // ends: inner:2 and outer:end both carry @2.
    co_await steps("inner", waits);
    log.push_back("outer:end@" + std::to_string(world->frame_count()));
  };
  runner->start_sequence(outer());
  frames(3);
  EXPECT_EQ(log,
            (std::vector<std::string>{"outer:begin", "inner:0", "inner:1@1", "inner:2@2", "outer:end@2"}));
  log.clear();
  runner->start_sequence(outer());
  frames(1);
  // Frame 4 has ended the first inner wait. Deactivating now cancels inner and outer together, so
  // neither inner:2 nor outer:end appears.
  obj->set_active(false);
  frames(3);
  EXPECT_EQ(log, (std::vector<std::string>{"outer:begin", "inner:0", "inner:1@4"}));
}

TEST_F(Seq, ASequenceThatDeactivatesItsOwnObjectEndsAtItsNextWait) {
  runner->start_sequence([](Seq& s) -> Sequence {
    s.log.push_back("before");
    s.obj->set_active(false);
    s.log.push_back("same step");
    // Deactivation does not cut short the step that is running; the sequence is dropped once it
    // waits here.
    co_await wait(0.1);
    s.log.push_back("never");
  }(*this));
  frames(3);
  EXPECT_EQ(log, (std::vector<std::string>{"before", "same step"}));
}

TEST_F(Seq, InactiveObjectStartsNothing) {
  obj->set_active(false);
  EXPECT_FALSE(runner->start_sequence(steps("a", {0.1})));
  EXPECT_TRUE(log.empty());
}

TEST_F(Seq, WaitUntilChecksEachFrame) {
  bool open = false;
  runner->start_sequence([](Seq& s, bool& gate) -> Sequence {
    co_await wait_until([&] { return gate; });
    s.log.push_back("through@" + std::to_string(s.world->frame_count()));
  }(*this, open));
  frames(3);
  // Frames 1 to 3 found the gate shut, so frame 4 is the first that can pass.
  open = true;
  frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"through@4"}));
}

TEST_F(Seq, DelayedCallsAreIndependentAndEndWithTheirComponent) {
  int hits = 0;
  runner->invoke("Fire", 0.2, [&] { ++hits; });
  runner->invoke("Fire", 0.4, [&] { ++hits; });
  // Adding 100 makes a call that escaped its cancellation stand out from the two Fire calls.
  runner->invoke("Other", 0.2, [&] { hits += 100; });
  runner->cancel_invoke("Other");
  EXPECT_TRUE(runner->is_invoking("Fire"));
  world->set_time_scale(0);
  frames(5);
  EXPECT_EQ(hits, 0);  // game time stands still
  world->set_time_scale(1);
  frames(2);
  EXPECT_EQ(hits, 1);
  obj->set_active(false);  // deactivation leaves delayed calls alone
  frames(2);
  EXPECT_EQ(hits, 2);
  EXPECT_FALSE(runner->is_invoking("Fire"));
  runner->invoke("Fire", 0.1, [&] { ++hits; });
  // This destroys the component alone; its pending call must go with it though the object remains.
  world->destroy(*runner);
  frames(3);
  EXPECT_EQ(hits, 2);
}

TEST_F(Seq, DestroyedWorldDestroysPendingFramesSafely) {
  struct Tracker {
    int* alive;
    explicit Tracker(int* a) : alive(a) { ++*alive; }
    ~Tracker() { --*alive; }
  };
  int alive = 0;
  runner->start_sequence([](int* counter) -> Sequence {
    Tracker t(counter);
    co_await wait(100);
  }(&alive));
  EXPECT_EQ(alive, 1);
  // The sequence is still suspended in its long wait. Destroying the world must destroy its locals
  // too, which brings the count back to 0.
  world.reset();
  EXPECT_EQ(alive, 0);
}

}  // namespace
