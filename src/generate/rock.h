// The rock relief: peaks raised on a lattice, midpoint subdivision, rock colours.
#pragma once

#include "model/map_options.h"
#include "model/map_store.h"
#include "model/random.h"
#include "model/tables.h"

namespace orvane {

// Lattice spacing of the classic map for Grow Scale 1, 2, 3.
inline constexpr int GrowScaleSpacing[4] = {0, 128, 64, 32};

// Builds the Rock layer from the snapshot settings and palette and merges it onto Final. The relief
// is shaped for `edges` (ShapeEdges) before it is coloured; open edges leave it as it is.
//
// Every map size is the same land: at side 512 k + 1 the lattice spacing is k times the classic
// one, so the lattice has the same nodes, the peak raising makes the same draws
// (Random(2B) div 2S = Random(B) div S) and gives the same node heights, and the subdivision runs
// the classic map's levels first, in the same order with the same draws, before the levels that
// add the finer detail. Before colouring, rock[k X, k Y] equals the classic rock[X, Y].
void AddRock(TMap& map, const TTables& tables, TRandom& rng, TEdges edges = TEdges::Open);

// The relief before colouring: every cell at "Height (Min)", the peaks raised, the lattice
// subdivided. The first steps of AddRock.
void RaiseRockRelief(TMapLayer& rock, const TSettingsTable& settings, TRandom& rng);

// The relief of a window of a map finer than the classic one (k >= 2): the classic map's relief,
// made beside it with the same draws, on the lattice nodes, and the finer levels on the window alone
// with the draws they get on the whole map; the source is left where RaiseRockRelief leaves it.
// Equal to the whole map's relief on the window's cells at least 2k from its edges that are not the
// map's.
void RaiseWindowRelief(TMapLayer& rock, const TMapWindow& window, const TSettingsTable& settings,
                       TRandom& rng);

// The new height for the cell between A, B, C and D, read from the Rock layer; four draws always.
int DisplacedMidpoint(const TMapLayer& rock, TRandom& rng, int xa, int ya, int xb, int yb, int xc,
                      int yc, int xd, int yd);

}  // namespace orvane
