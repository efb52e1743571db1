// The seed browser's 16 thumbnails of 513 maps beside 16 New Maps of that size made one after
// another as the window makes them (each on every core), in wall time. The browser's target: at most
// 1.5 x (16 New Maps / the cores), that is BM_SeedBrowserThumbnails <= 0.75 x BM_SixteenNewMaps on
// two cores. Arg 0 is the erosion strength. Both report wall time and the whole process's processor
// time: on a machine loaded by other work the wall times say little, and the processor times show
// what each costs.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <numeric>
#include <vector>

#include "generate/new_map.h"
#include "model/tables.h"
#include "system/parallel.h"
#include "ui/seed_browser.h"

namespace {

using namespace orvane;

constexpr int Seeds = 16;
constexpr int FirstSeed = 1000;

ui::MapSource DefaultSource(int erosion) {
  TTables tables;
  TRandom rng;
  LoadDefaults(tables, rng, std::chrono::system_clock::time_point{});
  ui::MapSource source{tables.CurrentSettings, tables.CurrentPalette, TMapOptions{}};
  source.options.ErosionStrength = erosion;
  return source;
}

void BM_SixteenNewMaps(benchmark::State& state) {
  const ui::MapSource source = DefaultSource(static_cast<int>(state.range(0)));
  auto map = std::make_unique<TMap>();
  TTables tables;
  tables.CurrentSettings = source.settings;
  tables.CurrentPalette = source.palette;
  TRandom rng;
  TStatus status;
  for (auto _ : state)
    for (int seed = FirstSeed; seed < FirstSeed + Seeds; ++seed) {
      tables.CurrentSettings[RowSeed].Value = seed;
      GenerateMap(*map, tables, source.options, rng, status);
      benchmark::DoNotOptimize(map->Final.Cell(256, 256));
    }
  state.counters["cores"] = WorkerCount();
}
BENCHMARK(BM_SixteenNewMaps)
    ->Arg(0)
    ->Arg(50)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_SeedBrowserThumbnails(benchmark::State& state) {
  const ui::MapSource source = DefaultSource(static_cast<int>(state.range(0)));
  std::vector<int> seeds(Seeds);
  std::iota(seeds.begin(), seeds.end(), FirstSeed);
  const std::atomic<bool> stop{false};
  session::TWorldPool worlds;  // as the browser keeps them from one set to the next
  for (auto _ : state)
    ui::MakeSeedThumbnails(source, seeds, stop, worlds, [](std::size_t, const QImage& thumbnail) {
      benchmark::DoNotOptimize(thumbnail.constBits());
    });
}
BENCHMARK(BM_SeedBrowserThumbnails)
    ->Arg(0)
    ->Arg(50)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
