// Bilinear reads of the Final layer at real positions (X first, then Y, truncating each step).
#pragma once

#include <cstdint>

#include "model/map_store.h"
#include "model/numeric.h"

namespace orvane {

// Positions in cell units, 0 <= x, y < the map's last index (side - 1).
std::uint16_t SampleHeight(const TMap& map, TReal48 x, TReal48 y);
TRGB SampleColour(const TMap& map, TReal48 x, TReal48 y);

}  // namespace orvane
