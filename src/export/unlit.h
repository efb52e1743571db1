// The map's colours without light: the covers blended as New Map lays them, before the lighting and
// the shadows are added. A 3D view lights them itself; an albedo picture is them as they are.
#pragma once

#include <vector>

#include "model/colour.h"
#include "model/map_store.h"
#include "model/tables.h"

namespace orvane::exports {

// One colour a cell, in the map's own order (index x x side + y): rock, then foliage, sand, snow and
// water blended in by their heights with the merge scales of MergeScales(tables), exactly as New Map
// merges them, but with no lighting or shadow between the snow and the water.
std::vector<TRGB> UnlitColours(const TMap& map, const TTables& tables);

}  // namespace orvane::exports
