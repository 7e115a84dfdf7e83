// Drawing: one frame of a mission with all its enemies in view, at 1280 x 720, offscreen
// on whatever OpenGL the machine has (Mesa's llvmpipe on a machine without a GPU).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "app/window_game.h"
#include "mission/GameManager.h"
#include "platform/object.h"
#include "platform/prefs.h"
#include "platform/world.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

// CPU time of every thread of the process: the software renderer shades on threads of its
// own, so on a loaded machine this says more about the work than the wall clock does.
double process_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

void BM_DrawMissionFrame(benchmark::State& state) {
  const int mission = static_cast<int>(state.range(0));
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);  // a benchmark makes no noise
  std::string why;
  app::RunOptions options;
  auto game = app::WindowGame::open(options, /*visible=*/false, why);
  if (!game) {
    state.SkipWithError(("no OpenGL: " + why).c_str());
    return;
  }
  engine::World& world = game->world();
  world.prefs().set_int("LevelNo", mission);
  world.load_scene_now("Levels");
  for (int i = 0; i < 60 * 7; ++i) game->frame(kFrame);
  // Every target of the mission out, and the tank looking at them from the south.
  GameManager* gm = GameManager::Instance();
  engine::Object* group = gm->Enemies[static_cast<size_t>(mission - 1)].get();
  engine::Vec3 centre{};
  for (engine::Object* target : group->children()) {
    target->set_active(true);
    centre += target->position() / static_cast<float>(group->child_count());
  }
  gm->Hvy_Tank->set_position(centre + engine::Vec3{0, 0, -70});
  gm->Hvy_Tank->set_rotation(engine::Quat::euler(0, 0, 0));
  for (int i = 0; i < 30; ++i) game->frame(kFrame);
  // The game moves on a frame between pictures, as it does in play; only drawing is timed.
  double all_threads = 0;
  for (auto _ : state) {
    state.PauseTiming();
    world.step(kFrame);
    state.ResumeTiming();
    const double before = process_cpu_ms();
    if (!game->display().draw_offscreen(world, 1280, 720, why)) {
      state.SkipWithError(why.c_str());
      break;
    }
    all_threads += process_cpu_ms() - before;
  }
  const auto& stats = game->display().renderer().stats();
  state.counters["draws"] = stats.draws;
  state.counters["culled"] = stats.culled;
  state.counters["ui_draws"] = stats.ui_draws;
  state.counters["shadow_casters"] = stats.shadow_casters;
  state.counters["all_threads_ms"] = benchmark::Counter(all_threads, benchmark::Counter::kAvgIterations);
  state.SetLabel("mission " + std::to_string(mission) + ", " + std::to_string(group->child_count()) +
                 " enemies");
}
BENCHMARK(BM_DrawMissionFrame)->Arg(4)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
