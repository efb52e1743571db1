// New Map with the default settings and a fixed seed, plain and eroded, and the erosion stage alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "generate/drainage.h"
#include "generate/erosion.h"
#include "generate/new_map.h"
#include "generate/rivers.h"
#include "model/tables.h"
#include "system/parallel.h"

namespace {

using namespace orvane;

// A map store, the default tables with the given seed, and a random source.
struct TBench {
  explicit TBench(int seed) {
    LoadDefaults(Tables, Rng, std::chrono::system_clock::time_point{});
    Tables.CurrentSettings[RowSeed].Value = seed;
  }
  void NewMap(const TMapOptions& options) {
    GenerateMap(*Map, Tables, options, Rng, Status);
    benchmark::DoNotOptimize(Map->Final.Cell(256, 256));
  }
  std::unique_ptr<TMap> Map = std::make_unique<TMap>();
  TTables Tables;
  TRandom Rng;
  TStatus Status;
};

void BM_NewMapDefaults(benchmark::State& state) {
  TBench bench(12345);
  for (auto _ : state) bench.NewMap(TMapOptions{});
}
BENCHMARK(BM_NewMapDefaults)->Unit(benchmark::kMillisecond);

// New Map of the default settings at a size (arg 0) and an erosion strength (arg 1): plain and
// eroded side by side, in wall time, as the user waits for them.
void BM_NewMapEroded(benchmark::State& state) {
  TBench bench(1);
  TMapOptions options;
  options.Side = static_cast<int>(state.range(0));
  options.ErosionStrength = static_cast<int>(state.range(1));
  for (auto _ : state) bench.NewMap(options);
}
BENCHMARK(BM_NewMapEroded)
    ->Args({513, 0})
    ->Args({513, 50})
    ->Args({2049, 0})
    ->Args({2049, 50})
    ->Args({4097, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// New Map of the classic map plain (arg 1 = 0) and with erosion, rivers and lakes all at arg 1,
// side by side: what the water costs over the plain map (the goal is at most twice).
void BM_NewMapWatered(benchmark::State& state) {
  TBench bench(4242);
  const int water = static_cast<int>(state.range(0));
  const TMapOptions options{GridSize, water, TalusDefault, water, water};
  for (auto _ : state) bench.NewMap(options);
}
BENCHMARK(BM_NewMapWatered)->Arg(0)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

// Flow routing with the depressions handled, and drainage area, over the plain rock of a map of
// the given side (arg 0), as the rivers and lakes stage does it: the whole rock at once on the
// classic map, the lattice and its refinement in every lattice cell on a finer one.
void BM_Drainage(benchmark::State& state) {
  TBench bench(1);
  TMapOptions options;
  options.Side = static_cast<int>(state.range(0));
  bench.NewMap(options);
  const int seaLevel = bench.Tables.SnapshotSettings[RowWaterLevel].Value;
  const std::uint16_t* rock = bench.Map->Rock.Heights();
  if (options.Side <= GridSize) {
    for (auto _ : state) {
      TFlowRouting routing;
      RouteFlow(options.Side, rock, seaLevel, false, routing);
      benchmark::DoNotOptimize(DrainageArea(routing)[0]);
    }
    return;
  }
  const std::size_t k = static_cast<std::size_t>(ScaleOf(options.Side).Fine);
  std::vector<std::uint16_t> nodes(static_cast<std::size_t>(GridSize) * GridSize);
  for (std::size_t i = 0; i < nodes.size(); ++i)
    nodes[i] =
        rock[k * (i / GridSize) * static_cast<std::size_t>(options.Side) + k * (i % GridSize)];
  const TWaterRegion whole{0, 0, options.Side, options.Side};
  for (auto _ : state) {
    const TLatticeWater lattice = RouteLatticeWater(options.Side, nodes.data(), options, seaLevel);
    benchmark::DoNotOptimize(RegionWater(lattice, {whole, rock}, whole).Drainage[0]);
  }
}
BENCHMARK(BM_Drainage)->Arg(513)->Arg(4097)->Unit(benchmark::kMillisecond)->UseRealTime();

// The erosion stage alone at the default strength on the rock of a 513 (arg 0) map, with one or
// two worker threads (arg 1): what the droplets' tiling gains.
void BM_ErosionStage(benchmark::State& state) {
  TBench bench(1);
  TMapOptions options;
  options.Side = static_cast<int>(state.range(0));
  bench.NewMap(options);
  TMap* map = bench.Map.get();
  options.ErosionStrength = ErosionDefault;
  const std::vector<std::uint16_t> plain(map->Rock.Heights(),
                                         map->Rock.Heights() + map->Rock.Cells());
  SetWorkerCount(static_cast<int>(state.range(1)));
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(plain.begin(), plain.end(), map->Rock.Heights());  // the plain rock for every run
    state.ResumeTiming();
    ErodeRock(*map, options, 0, nullptr);
    benchmark::DoNotOptimize(map->Rock.Heights()[0]);
  }
  SetWorkerCount(0);
}
BENCHMARK(BM_ErosionStage)
    ->Args({513, 1})
    ->Args({513, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The erosion's parts on the lattice of a 513 map at the default strength, one at a time, on the
// rock as the stage meets it: the flood alone (arg 0 = 0), the routing with the streams' layout (1), one implicit step of
// the stream power solve (2), one step of diffusion (3) and one round of rockfall (4). The stage
// takes Steps solves and diffusions, Routings routings and RockfallRounds rounds (TErosionRules).
void BM_ErosionParts(benchmark::State& state) {
  TBench bench(1);
  TMapOptions options;
  bench.NewMap(options);
  const int seaLevel = bench.Tables.SnapshotSettings[RowWaterLevel].Value;
  const THeightField rock = LatticeOf(bench.Map->Rock.Heights(), GridSize);
  const TErosionRules rules;
  const double kdt = rules.StreamPower * ErosionDefault / rules.Steps;
  const double ddt = rules.Diffusion * ErosionDefault / rules.Steps;
  TStreams streams;
  RouteLattice(rock, 1.0, seaLevel, kdt, streams);
  THeightField field = rock;
  TFloatPlane scratch;
  const float talus = 2.0f * static_cast<float>(HeightUnitsPerClassicCell);
  for (auto _ : state) {
    switch (state.range(0)) {
      case 0:
        RouteFlow(GridSize, bench.Map->Rock.Heights(), seaLevel, true, streams.Routing);
        break;
      case 1: RouteLattice(rock, 1.0, seaLevel, kdt, streams); break;
      case 2:
        state.PauseTiming();
        field.Z = rock.Z;
        state.ResumeTiming();
        FluvialStep(field, streams);
        break;
      case 3: DiffusionStep(field, ddt, scratch); break;
      default: ThermalErosion(field, talus, 1); break;
    }
    benchmark::DoNotOptimize(field.Z[0]);
  }
}
BENCHMARK(BM_ErosionParts)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
