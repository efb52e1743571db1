// The map's edges: with island edges the rock falls smoothly to the sea toward the edges, before
// erosion and everything that follows reads it.
#pragma once

#include <cstdint>

#include "model/map_options.h"
#include "model/map_store.h"

namespace orvane {

// The share of its height a cell keeps at island edges, in 65536ths, for a point given in classic
// cells (0..512 on both axes): all of it within 0.45 of the half side of the centre, none beyond
// 0.95, and a smooth step between. Defined on the classic map, so every map size shapes the same
// land: the cell [k X, k Y] of a map of scale k keeps the share of the classic cell [X, Y].
std::uint32_t IslandShare(double classicX, double classicY);

// Shapes the rock's heights for `edges`: nothing for open edges; for island edges each height is
// scaled by its cell's IslandShare (rounded to the nearest unit). Draws nothing. `window` is the part
// of the whole map the layer holds (TMap::Window; Side 0: the layer is the whole map).
void ShapeEdges(TMapLayer& rock, TEdges edges, const TMapWindow& window = {});

}  // namespace orvane
