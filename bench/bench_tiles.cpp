// The tiles of a large map built one after the other against the whole map built once: New Map's
// work for the 16 tiles of a 4 x 4 split, and each tile's window in cells against the whole map's
// (the layers' memory is 30 bytes a cell for both). Arguments: the side, and erosion, rivers and
// lakes at 50 (1) or off (0).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "generate/new_map.h"
#include "model/tables.h"

namespace {

using namespace orvane;

constexpr int kTiles = 4;

TMapOptions OptionsFor(const benchmark::State& state) {
  TMapOptions options;
  options.Side = static_cast<int>(state.range(0));
  if (state.range(1) != 0) {
    options.ErosionStrength = 50;
    options.Rivers = 50;
    options.Lakes = 50;
  }
  return options;
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

void BM_WholeAgainstTiles(benchmark::State& state) {
  const TMapOptions options = OptionsFor(state);
  TTables tables;
  TRandom rng;
  LoadDefaults(tables, rng, std::chrono::system_clock::time_point{});
  tables.CurrentSettings[RowSeed].Value = 7;
  TStatus status;
  double whole = 0, tiles = 0, largestWindow = 0;
  for (auto _ : state) {
    {
      auto map = std::make_unique<TMap>(GridSize);
      const auto start = std::chrono::steady_clock::now();
      GenerateMap(*map, tables, options, rng, status);
      whole = Seconds(std::chrono::steady_clock::now() - start);
    }
    const int step = (options.Side - 1) / kTiles;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kTiles; ++i)
      for (int j = 0; j < kTiles; ++j) {
        auto map = std::make_unique<TMap>(GridSize);
        GenerateRegion(*map, tables, options, rng, status, TCellSquare{i * step, j * step, step + 1});
        largestWindow = std::max(largestWindow, static_cast<double>(map->Rock.Cells()));
      }
    tiles = Seconds(std::chrono::steady_clock::now() - start);
  }
  const double cells = static_cast<double>(options.Side) * options.Side;
  state.counters["whole_s"] = whole;
  state.counters["tiles_s"] = tiles;
  state.counters["tiles_over_whole"] = tiles / whole;
  state.counters["largest_window_share"] = largestWindow / cells;
}
BENCHMARK(BM_WholeAgainstTiles)
    ->Args({4097, 0})
    ->Args({4097, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
