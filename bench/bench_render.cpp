// The two views over a generated map, and the sun on its own.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "generate/new_map.h"
#include "model/world.h"
#include "render/aerial.h"
#include "render/satellite.h"

namespace {

using namespace orvane;

// One generated map shared by every benchmark: default settings, fixed seed.
const TWorld& World() {
  static const std::unique_ptr<TWorld> world = [] {
    auto w = std::make_unique<TWorld>();
    LoadDefaults(w->Tables, w->Rng, std::chrono::system_clock::time_point{});
    w->Tables.CurrentSettings[RowSeed].Value = 12345;
    TStatus status;
    GenerateMap(w->Map, w->Tables, w->Rng, status);
    return w;
  }();
  return *world;
}

void BM_PaintSatellite(benchmark::State& state) {
  const TWorld& world = World();
  auto buffer = std::make_unique<TRenderBuffer>();
  TStatus status;
  for (auto _ : state) {
    PaintSatellite(world.Map, *buffer, status);
    benchmark::DoNotOptimize((*buffer)[256][256]);
  }
}
BENCHMARK(BM_PaintSatellite)->Unit(benchmark::kMillisecond);

void BM_PaintAerial(benchmark::State& state) {
  const TWorld& world = World();
  auto buffer = std::make_unique<TRenderBuffer>();
  TStatus status;
  for (auto _ : state) {
    PaintAerial(world.Map, world.Tables, *buffer, status);
    benchmark::DoNotOptimize((*buffer)[512][256]);
  }
}
BENCHMARK(BM_PaintAerial)->Unit(benchmark::kMillisecond);

void BM_DrawSun(benchmark::State& state) {
  const TWorld& world = World();
  auto buffer = std::make_unique<TRenderBuffer>();
  for (auto _ : state) {
    DrawSun(*buffer, world.Tables);  // the defaults put the sun ahead and to the right
    benchmark::DoNotOptimize((*buffer)[1024][0]);
  }
}
BENCHMARK(BM_DrawSun)->Unit(benchmark::kMillisecond);

}  // namespace
