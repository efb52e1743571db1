// Small helpers for building maps by hand in the generation tests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "generate/map_dump.h"
#include "golden_case.h"
#include "layer_cells.h"
#include "model/map_store.h"
#include "model/random.h"
#include "model/tables.h"
#include "system/parallel.h"

namespace orvane::testing {

inline std::unique_ptr<TMap> EmptyMap() { return std::make_unique<TMap>(); }

inline void FillLayer(TMapLayer& layer, const std::function<TCell(int x, int y)>& cell) {
  for (int x = 0; x < layer.Side(); ++x)
    for (int y = 0; y < layer.Side(); ++y) layer.SetCell(x, y, cell(x, y));
}

// Default tables with the snapshots taken, as a stage sees them during New Map.
inline TTables SnapshotTables(const std::function<void(TTables&)>& change = {}) {
  TTables tables = DefaultTables();
  if (change) change(tables);
  tables.SnapshotSettings = tables.CurrentSettings;
  tables.SnapshotPalette = tables.CurrentPalette;
  return tables;
}

// The state after n draws from the given state.
inline std::uint32_t AdvancedSeed(std::uint32_t seed, long long n) {
  TRandom rng{seed};
  for (long long i = 0; i < n; ++i) Random(rng, 1);
  return rng.RandSeed;
}

// The checksums of the maps `make` builds on 1, 2 and 3 worker threads, in that order; the
// worker count is back to one per core afterwards.
inline std::vector<std::uint64_t> ChecksumsOnOneToThreeThreads(
    const std::function<void(TMap&)>& make) {
  std::vector<std::uint64_t> checksums;
  for (int workers : {1, 2, 3}) {
    SetWorkerCount(workers);
    auto map = std::make_unique<TMap>();
    make(*map);
    checksums.push_back(MapChecksum(*map));
  }
  SetWorkerCount(0);
  return checksums;
}

inline constexpr long long CellCount = static_cast<long long>(GridSize) * GridSize;

}  // namespace orvane::testing
