// New Map against the bare generator chain it used to be bound by, side by side.
#include <benchmark/benchmark.h>

#include <chrono>

#include "generate/new_map.h"
#include "random_chain.h"
#include "session/world.h"

namespace {

using namespace orvane;

void BM_BareGeneratorChain(benchmark::State& state) {
  for (auto _ : state) {
    // Set inside the loop so that each pass steps the same chain from 1.
    std::uint32_t seed = 1;
    // Makes the compiler treat the seed as unknown, so it cannot work the chain out ahead of the
    // run.
    benchmark::DoNotOptimize(seed);
    benchmark::DoNotOptimize(bench::StepChain(seed, bench::DefaultSeed1Draws));
  }
}
BENCHMARK(BM_BareGeneratorChain)->Unit(benchmark::kMillisecond);

void BM_NewMapSeed1(benchmark::State& state) {
  const auto world = NewWorld();
  LoadDefaults(world->Tables, world->Rng, std::chrono::system_clock::time_point{});
  // The seed the bare chain also starts from, which keeps the two timings comparable.
  world->Tables.CurrentSettings[RowSeed].Value = 1;
  TStatus status;
  for (auto _ : state) {
    // The world is reused, so its creation stays outside the timing.
    GenerateMap(world->Map, world->Tables, TMapOptions{}, world->Rng, status);
    benchmark::DoNotOptimize(world->Map.Final.Cell(256, 256));
  }
}
BENCHMARK(BM_NewMapSeed1)->Unit(benchmark::kMillisecond);

}  // namespace
