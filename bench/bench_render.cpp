// The two views over a generated map, and the sun on its own.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include <unistd.h>

#include "generate/new_map.h"
#include "model/world.h"
#include "render/aerial.h"
#include "render/bmp_writer.h"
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
    GenerateMap(w->Map, w->Tables, TMapOptions{}, w->Rng, status);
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

// The sun alone over a painted picture, for the three directions that draw one: the default
// (1, 45: ahead and to the right, above the picture) and a low sun straight ahead, whose glow
// covers nearly the whole buffer.
void BM_DrawSun(benchmark::State& state) {
  const TWorld& world = World();
  TTables tables = world.Tables;
  tables.SnapshotSettings[RowDirection].Value = static_cast<int>(state.range(0));
  tables.SnapshotSettings[RowElevation].Value = static_cast<int>(state.range(1));
  auto painted = std::make_unique<TRenderBuffer>();
  TStatus status;
  PaintAerial(world.Map, world.Tables, *painted, status);
  auto buffer = std::make_unique<TRenderBuffer>();
  for (auto _ : state) {
    state.PauseTiming();
    *buffer = *painted;
    state.ResumeTiming();
    DrawSun(*buffer, tables);
    benchmark::DoNotOptimize((*buffer)[1024][0]);
  }
}
BENCHMARK(BM_DrawSun)->Args({1, 45})->Args({0, 0})->Unit(benchmark::kMillisecond);

// Writing the painted aerial picture, 1024 x 512, to a file in the temporary folder.
void BM_SaveAerial(benchmark::State& state) {
  const TWorld& world = World();
  auto buffer = std::make_unique<TRenderBuffer>();
  TStatus status;
  PaintAerial(world.Map, world.Tables, *buffer, status);
  const std::string path = "/tmp/orvane-bench-" + std::to_string(::getpid()) + "-aerial.bmp";
  for (auto _ : state) SaveRender(*buffer, path, AerialWidth, AerialHeight, status);
  std::remove(path.c_str());
}
BENCHMARK(BM_SaveAerial)->Unit(benchmark::kMillisecond);

}  // namespace
