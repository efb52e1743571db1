// New Map with the default settings and a fixed seed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "generate/new_map.h"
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

}  // namespace
