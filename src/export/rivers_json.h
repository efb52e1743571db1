// The rivers as lines for game engines' spline tools: GeoJSON, one LineString a river.
//
// A FeatureCollection of LineStrings. Each runs from a source (a river cell no river runs into)
// downstream, through every confluence where it is the larger branch, to its mouth (the sea, a lake
// or the map's edge) or to the confluence where it joins a larger river; that cell is its last
// vertex and lies on the larger river too, so the lines are joined there. Geometry coordinates are
// metres: [x x cell size, y x cell size, water surface in metres] (x east, y the picture's row).
// Each feature's properties hold, per vertex: "cells" ([x, y]), "width_m" (the river's width) and
// "discharge" (the drainage area in square metres: the rain of that area, at one unit of rain),
// and "mouth": "sea", "lake", "edge" or "confluence".
#pragma once

#include <string>

#include "export/units.h"
#include "model/map_store.h"

namespace orvane::exports {

std::string RiversJson(const TMap& map, const TUnits& units);

}  // namespace orvane::exports
