#include "generate/lighting.h"

#include <cmath>
#include <cstdlib>

#include "generate/sun.h"
#include "model/colour.h"
#include "model/numeric.h"

namespace orvane {

namespace {
// 180 / pi, rounded once to extended precision: only this factor gives exactly 45 and 135
// degrees for slopes of +256 and -256 height units per cell.
constexpr long double kDegreesPerRadian = 57.295779513082320876798154814105170332405472466564L;
}  // namespace

int LightAngle(int neighbourMinusHere) {
  const long double slope = static_cast<long double>(neighbourMinusHere) * -0.00390625L;
  return Trunc(std::atan2(slope, 1.0L) * kDegreesPerRadian + 90.0L);
}

int LightOffset(int angle, int elevation) { return elevation / 2 - std::abs(elevation - angle); }

void ApplyLighting(TMap& map, const TTables& tables, bool full) {
  const int direction = tables.SnapshotSettings[RowDirection].Value;
  const int elevation = tables.SnapshotSettings[RowElevation].Value;
  const int stepX = dX[direction], stepY = dY[direction];
  TMapLayer& final = map.Final;
  const TMapLayer& water = map.Water;

  for (int y = GridLow + 1; y <= GridHigh - 1; ++y) {
    for (int x = GridLow + 1; x <= GridHigh - 1; ++x) {
      if (!full && water[x][y].Height == 0) continue;
      const int here = final[x][y].Height;
      const int neighbour = final[x + stepX][y + stepY].Height;
      int offset = LightOffset(LightAngle(neighbour - here), elevation);
      if (!full) offset /= 4;
      const TRGB c = final[x][y].Colour;
      final[x][y].Colour = ClampRGB(c.R + offset, c.G + offset, c.B + offset);
    }
  }
}

}  // namespace orvane
