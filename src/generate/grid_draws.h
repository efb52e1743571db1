// Draws made once per cell over the whole grid, in the order the cells are visited: row by row
// (Y outer, X inner), so that the k-th draw of a pass belongs to cell [k mod side, k div side].
// They are made column by column here, each cell's draw found by jumping the sequence ahead;
// the values, and the state left behind, are those of drawing one cell after another.
#pragma once

#include <cstdint>
#include <vector>

#include "model/colour.h"
#include "model/map_store.h"
#include "model/random.h"

namespace orvane {

// For every height h (index 0..65535), the largest state whose Random(bound) does not exceed h:
// Random(bound) > h exactly when the state is above it.
// Proof: test_grid_draws DrawLimits.SplitTheStatesExactlyAtEveryHeight.
std::vector<std::uint32_t> DrawLimits(int bound);

// Each takes the window of the whole map the layers hold (TMap::Window; Side 0: the layers are the
// whole map): a window's cells get the draws their cells of the whole map get, and the source is
// left where the whole map's passes leave it.

// `passes` passes over the grid with one Random(bound) per cell: each cell's Height in `layer`
// grows by the number of passes whose draw there exceeded the height of `final` there.
// Fast form of plain::CountDrawsAbove; proof: test_grid_draws CountDrawsAbove.EqualsDrawingCellAfterCell.
void CountDrawsAbove(TMapLayer& layer, const TMapLayer& final, int passes, int bound, TRandom& rng,
                     const TMapWindow& window = {});

// One Random(ramp.Steps()) per cell; the cell's colour becomes the ramp's colour at that step.
// Fast form of plain::DrawColours; proof: test_grid_draws DrawColours.EqualsDrawingCellAfterCell.
void DrawColours(TMapLayer& layer, const TBlendRamp& ramp, TRandom& rng,
                 const TMapWindow& window = {});

// The window `window` names for layers of `side` cells: itself, or the whole layer when its Side is 0.
inline TMapWindow WindowOf(const TMapWindow& window, int side) {
  return window.Side == 0 ? TMapWindow{0, 0, side} : window;
}

}  // namespace orvane
