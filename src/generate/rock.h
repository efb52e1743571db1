// The rock relief: peaks raised on a lattice, midpoint subdivision, rock colours.
#pragma once

#include "model/map_store.h"
#include "model/random.h"
#include "model/tables.h"

namespace orvane {

// Lattice spacing for Grow Scale 1, 2, 3.
inline constexpr int GrowScaleSpacing[4] = {0, 128, 64, 32};

// Builds the Rock layer from the snapshot settings and palette and merges it onto Final.
void AddRock(TMap& map, const TTables& tables, TRandom& rng);

// The new height for the cell between A, B, C and D, read from the Rock layer; four draws always.
int DisplacedMidpoint(const TMapLayer& rock, TRandom& rng, int xa, int ya, int xb, int yb, int xc, int yc, int xd,
                      int yd);

}  // namespace orvane
