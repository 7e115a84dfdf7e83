// Profile store speed: reads come from memory, writes are synced to disk one by one.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/log.h"
#include "platform/prefs.h"

namespace {
namespace fs = std::filesystem;

// Roughly the game's key set: about a hundred keys.
void fill(engine::Prefs& p) {
  for (int i = 0; i < 100; ++i) p.set_int("key" + std::to_string(i), i);
  p.set_int("coins", 1200);
}

struct TempProfile {
  TempProfile() {
    dir = fs::temp_directory_path() / ("bench_prefs-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~TempProfile() { fs::remove_all(dir); }
  fs::path file() const { return dir / "profile.db"; }
  fs::path dir;
};

void BM_GetInt(benchmark::State& state) {
  TempProfile tmp;
  engine::Log log;
  const auto p = engine::Prefs::open(tmp.file(), log);
  fill(*p);
  for (auto _ : state) benchmark::DoNotOptimize(p->get_int("coins"));
}
BENCHMARK(BM_GetInt);

void BM_GetFloatMissing(benchmark::State& state) {
  TempProfile tmp;
  engine::Log log;
  const auto p = engine::Prefs::open(tmp.file(), log);
  fill(*p);
  for (auto _ : state) benchmark::DoNotOptimize(p->get_float("check", 0.5f));
}
BENCHMARK(BM_GetFloatMissing);

// Each iteration writes a new value, so each one is a synced commit.
void BM_SetIntDurable(benchmark::State& state) {
  TempProfile tmp;
  engine::Log log;
  const auto p = engine::Prefs::open(tmp.file(), log);
  fill(*p);
  int v = 0;
  for (auto _ : state) p->set_int("coins", ++v);
  if (!p->durable()) state.SkipWithError("writes did not reach the file");
  state.counters["writes/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SetIntDurable)->UseRealTime();

// The same value again may skip the disk.
void BM_SetIntUnchanged(benchmark::State& state) {
  TempProfile tmp;
  engine::Log log;
  const auto p = engine::Prefs::open(tmp.file(), log);
  fill(*p);
  for (auto _ : state) p->set_int("coins", 1200);
}
BENCHMARK(BM_SetIntUnchanged);

// Opening a saved profile as the game does at start: reading every key, SQLite's quick
// check for damage and the trial write; then closing it.
void BM_OpenProfile(benchmark::State& state) {
  TempProfile tmp;
  engine::Log log;
  fill(*engine::Prefs::open(tmp.file(), log));
  for (auto _ : state) {
    const auto p = engine::Prefs::open(tmp.file(), log);
    benchmark::DoNotOptimize(p->get_int("coins"));
  }
  if (!log.lines().empty()) state.SkipWithError("the profile did not open cleanly");
}
BENCHMARK(BM_OpenProfile)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
