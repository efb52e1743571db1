// The two views over generated maps of the classic size and larger, the sun on its own, the
// picture file, and New Map at the largest size as the yardstick for the views' cost there.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include <unistd.h>

#include "generate/new_map.h"
#include "render/aerial.h"
#include "render/satellite.h"
#include "render/save_render.h"
#include "session/world.h"

namespace {

using namespace orvane;

// The settings every benchmark map is made with: defaults, fixed seed.
void BenchTables(TWorld& world) {
  LoadDefaults(world.Tables, world.Rng, std::chrono::system_clock::time_point{});
  world.Tables.CurrentSettings[RowSeed].Value = 12345;
}

// One generated map of each side, shared by every benchmark.
const TWorld& World(int side = GridSize) {
  static std::map<int, THugePtr<TWorld>> worlds;
  THugePtr<TWorld>& world = worlds[side];
  if (!world) {
    world = NewWorld();
    BenchTables(*world);
    world->Options.Side = side;
    TStatus status;
    GenerateMap(world->Map, world->Tables, world->Options, world->Rng, status);
  }
  return *world;
}

void BM_PaintSatellite(benchmark::State& state) {
  const TWorld& world = World(static_cast<int>(state.range(0)));
  auto buffer = std::make_unique<TRenderBuffer>();
  TStatus status;
  for (auto _ : state) {
    PaintSatellite(world.Map, *buffer, status);
    benchmark::DoNotOptimize((*buffer)[256][256]);
  }
}
BENCHMARK(BM_PaintSatellite)->Arg(513)->Arg(1025)->Arg(4097)->Unit(benchmark::kMillisecond);

// The default picture of each size: 1024 x 512, 2048 x 1024, 4096 x 2048.
void BM_PaintAerial(benchmark::State& state) {
  const TWorld& world = World(static_cast<int>(state.range(0)));
  auto buffer = std::make_unique<TRenderBuffer>();
  TStatus status;
  for (auto _ : state) {
    PaintAerial(world.Map, world.Tables, *buffer, status);
    benchmark::DoNotOptimize((*buffer)[512][256]);
  }
}
BENCHMARK(BM_PaintAerial)
    ->Arg(513)
    ->Arg(1025)
    ->Arg(4097)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Both views of the largest map one after the other in one buffer, as the tool paints them.
void BM_BothViews(benchmark::State& state) {
  const TWorld& world = World(static_cast<int>(state.range(0)));
  auto buffer = std::make_unique<TRenderBuffer>();
  TStatus status;
  for (auto _ : state) {
    PaintSatellite(world.Map, *buffer, status);
    PaintAerial(world.Map, world.Tables, *buffer, status);
    benchmark::DoNotOptimize((*buffer)[512][256]);
  }
}
BENCHMARK(BM_BothViews)->Arg(4097)->Unit(benchmark::kMillisecond)->UseRealTime();

// New Map of the largest size, which the two views above are measured against.
void BM_NewMap(benchmark::State& state) {
  auto world = NewWorld();
  BenchTables(*world);
  world->Options.Side = static_cast<int>(state.range(0));
  TStatus status;
  for (auto _ : state) {
    GenerateMap(world->Map, world->Tables, world->Options, world->Rng, status);
    benchmark::DoNotOptimize(world->Map.Final.Height(256, 256));
  }
}
BENCHMARK(BM_NewMap)->Arg(4097)->Unit(benchmark::kMillisecond)->UseRealTime();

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

// Writing the painted aerial picture of each size to a file in the temporary folder.
void BM_SaveAerial(benchmark::State& state) {
  const TWorld& world = World(static_cast<int>(state.range(0)));
  auto buffer = std::make_unique<TRenderBuffer>();
  TStatus status;
  const TPictureSize picture = PaintAerial(world.Map, world.Tables, *buffer, status);
  const std::string path = "/tmp/orvane-bench-" + std::to_string(::getpid()) + "-aerial.bmp";
  for (auto _ : state) SaveRender(*buffer, path, picture.Width, picture.Height, status);
  std::remove(path.c_str());
}
BENCHMARK(BM_SaveAerial)->Arg(513)->Arg(4097)->Unit(benchmark::kMillisecond);

}  // namespace
