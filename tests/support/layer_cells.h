// Cell-by-cell access to a whole layer for tests: visiting every cell to change it, and reading
// every cell.
#pragma once

#include <functional>
#include <vector>

#include "model/map_store.h"

namespace orvane::testing {

// Calls `change` with every cell of the layer, X outer and Y inner, and stores what it leaves.
inline void UpdateCells(TMapLayer& layer, const std::function<void(TCell&)>& change) {
  for (int x = 0; x < layer.Side(); ++x)
    for (int y = 0; y < layer.Side(); ++y) {
      TCell cell = layer.Cell(x, y);
      change(cell);
      layer.SetCell(x, y, cell);
    }
}

// Every cell of the layer, X outer and Y inner.
inline std::vector<TCell> AllCells(const TMapLayer& layer) {
  std::vector<TCell> cells;
  cells.reserve(layer.Cells());
  for (int x = 0; x < layer.Side(); ++x)
    for (int y = 0; y < layer.Side(); ++y) cells.push_back(layer.Cell(x, y));
  return cells;
}

}  // namespace orvane::testing
