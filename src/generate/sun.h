// The sun's convention: sunlight travels across the map along (dX[Direction], dY[Direction]),
// dX added to X (outer index) and dY to Y (inner index); the sun stands on the opposite side.
#pragma once

namespace orvane {

inline constexpr int dX[8] = {0, -1, -1, -1, 0, 1, 1, 1};
inline constexpr int dY[8] = {1, 1, 0, -1, -1, -1, 0, 1};

}  // namespace orvane
