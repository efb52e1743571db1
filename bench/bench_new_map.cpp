// New Map with the default settings and a fixed seed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>
#include <memory>

#include "generate/erosion.h"
#include "generate/new_map.h"
#include "model/parallel.h"
#include "model/tables.h"

namespace {

void BM_NewMapDefaults(benchmark::State& state) {
  using namespace orvane;
  auto map = std::make_unique<TMap>();
  TTables tables;
  TRandom rng;
  LoadDefaults(tables, rng, std::chrono::system_clock::time_point{});
  tables.CurrentSettings[RowSeed].Value = 12345;
  TStatus status;
  for (auto _ : state) {
    GenerateMap(*map, tables, TMapOptions{}, rng, status);
    benchmark::DoNotOptimize(map->Final.Cell(256, 256));
  }
}
BENCHMARK(BM_NewMapDefaults)->Unit(benchmark::kMillisecond);

// New Map of the default settings at a size (arg 0) and an erosion strength (arg 1): plain and
// eroded side by side, in wall time, as the user waits for them.
void BM_NewMapEroded(benchmark::State& state) {
  using namespace orvane;
  auto map = std::make_unique<TMap>();
  TTables tables;
  TRandom rng;
  LoadDefaults(tables, rng, std::chrono::system_clock::time_point{});
  tables.CurrentSettings[RowSeed].Value = 1;
  TMapOptions options;
  options.Side = static_cast<int>(state.range(0));
  options.ErosionStrength = static_cast<int>(state.range(1));
  TStatus status;
  for (auto _ : state) {
    GenerateMap(*map, tables, options, rng, status);
    benchmark::DoNotOptimize(map->Final.Cell(256, 256));
  }
}
BENCHMARK(BM_NewMapEroded)
    ->Args({513, 0})
    ->Args({513, 50})
    ->Args({2049, 0})
    ->Args({2049, 50})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The erosion stage alone at the default strength on the rock of a 513 (arg 0) map, with one or
// two worker threads (arg 1): what the droplets' tiling gains.
void BM_ErosionStage(benchmark::State& state) {
  using namespace orvane;
  auto map = std::make_unique<TMap>();
  TTables tables;
  TRandom rng;
  LoadDefaults(tables, rng, std::chrono::system_clock::time_point{});
  tables.CurrentSettings[RowSeed].Value = 1;
  TMapOptions options;
  options.Side = static_cast<int>(state.range(0));
  TStatus status;
  GenerateMap(*map, tables, options, rng, status);
  options.ErosionStrength = ErosionDefault;
  const std::vector<std::uint16_t> plain(map->Rock.Heights(), map->Rock.Heights() + map->Rock.Cells());
  SetWorkerCount(static_cast<int>(state.range(1)));
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(plain.begin(), plain.end(), map->Rock.Heights());  // the plain rock for every run
    state.ResumeTiming();
    benchmark::DoNotOptimize(ErodeRock(*map, options, 1).Removed);
  }
  SetWorkerCount(0);
}
BENCHMARK(BM_ErosionStage)->Args({513, 1})->Args({513, 2})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
