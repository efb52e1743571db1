#include "generate/shadows.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "generate/sun.h"
#include "model/colour.h"
#include "model/numeric.h"

namespace orvane {

namespace {

constexpr long double kRadiansPerDegree = 0.017453292519943295769L;

// The shadow flags of one call, [X][Y] over the whole grid. A shadowed cell's factor is the
// 48-bit 1.4 and a lit cell's is 1.0, so a flag and a fixed divisor give the same colours.
using TShadowGrid = std::vector<std::array<bool, GridSize>>;

void CastShadowRay(const TMapLayer& final, TShadowGrid& shadowed, int drop, int stepX, int stepY, int x, int y) {
  int ray = final[x][y].Height;
  while (x >= GridLow + 1 && x <= GridHigh - 1 && y >= GridLow + 1 && y <= GridHigh - 1) {
    const int t = final[x][y].Height;
    ray -= drop;
    if (t >= ray)
      ray = t;
    else
      shadowed[x][y] = true;
    x += stepX;
    y += stepY;
  }
}

}  // namespace

int ShadowDrop(int elevation) {
  const long double a = (90 - elevation) * kRadiansPerDegree;
  return Trunc(256.0L * std::cos(a) / std::sin(a));
}

void ApplyShadows(TMap& map, const TTables& tables) {
  const int elevation = tables.SnapshotSettings[RowElevation].Value;
  const int direction = tables.SnapshotSettings[RowDirection].Value;
  if (elevation == 90) return;

  const int drop = ShadowDrop(elevation);
  const int stepX = dX[direction], stepY = dY[direction];
  TMapLayer& final = map.Final;
  TShadowGrid shadowed(GridSize);  // all lit

  for (int l = GridLow + 1; l <= GridHigh - 1; ++l) {
    CastShadowRay(final, shadowed, drop, stepX, stepY, l, 1);
    CastShadowRay(final, shadowed, drop, stepX, stepY, l, 511);
    CastShadowRay(final, shadowed, drop, stepX, stepY, 1, l);
    CastShadowRay(final, shadowed, drop, stepX, stepY, 511, l);
  }

  // A channel's shadowed value depends on the channel alone: 256 divisions serve the whole map.
  const long double shadowFactor = Store48(1.4L);
  std::array<std::uint8_t, 256> darkened{};
  for (int c = 0; c <= 255; ++c) darkened[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(Round(c / shadowFactor));

  for (int x = GridLow + 1; x <= GridHigh - 1; ++x) {
    for (int y = GridLow + 1; y <= GridHigh - 1; ++y) {
      if (!shadowed[x][y]) continue;
      const TRGB c = final[x][y].Colour;
      final[x][y].Colour = TRGB{darkened[c.R], darkened[c.G], darkened[c.B]};
    }
  }
}

}  // namespace orvane
