// Frame cost of many components, and resumes of many waiting sequences.
#include <benchmark/benchmark.h>

#include "platform/world.h"

using namespace engine;

namespace {

struct Empty : Behaviour<Empty> {
  void on_frame() override {}
};

void BM_FrameWithEmptyComponents(benchmark::State& state) {
  auto world = World::fresh_run();
  world->set_fixed_delta_time(1000);  // frame steps only
  const int n = static_cast<int>(state.range(0));
  world->build([&] {
    // Each parent gets ten children and only the children carry a component, so 10000 gives 1000
    // parents and 10000 Empty components. An argument that isn't a multiple of ten would make
    // fewer components than the counter below divides by.
    for (int i = 0; i < n / 10; ++i) {
      auto& parent = world->create("P");
      for (int j = 0; j < 10; ++j) world->create("C", &parent).add<Empty>();
    }
  });
  world->step(1.0 / 60);
  for (auto _ : state) world->step(1.0 / 60);
  // Rate and invert together give elapsed time divided by components stepped, in seconds: a 100 µs
  // frame over 10000 components comes out as 1e-8, printed as 10n.
  state.counters["ns_per_component"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameWithEmptyComponents)->Arg(10000)->Unit(benchmark::kMicrosecond);

struct Waiter : Behaviour<Waiter> {
  static Sequence loop() {
    // Never returns, so the number of waiting sequences stays at n for the whole run.
    for (;;) co_await next_frame();
  }
};

void BM_ResumeWaitingSequences(benchmark::State& state) {
  auto world = World::fresh_run();
  world->set_fixed_delta_time(1000);
  const int n = static_cast<int>(state.range(0));
  Waiter* w = nullptr;
  world->build([&] { w = &world->create("W").add<Waiter>(); });
  for (int i = 0; i < n; ++i) w->start_sequence(Waiter::loop());
  world->step(1.0 / 60);
  for (auto _ : state) world->step(1.0 / 60);
  state.counters["resumes_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * n, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ResumeWaitingSequences)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
