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

// The shadow flags of one call, a bit per cell of the whole grid. A shadowed cell's factor is the
// 48-bit 1.4 and a lit cell's is 1.0, so a flag and a fixed divisor give the same colours.
class TShadowGrid {
 public:
  void Set(int x, int y) {
    const std::size_t i = Index(x, y);
    bits_[i / 64] |= std::uint64_t{1} << (i % 64);
  }
  bool Test(int x, int y) const {
    const std::size_t i = Index(x, y);
    return (bits_[i / 64] >> (i % 64)) & 1U;
  }

 private:
  static std::size_t Index(int x, int y) { return static_cast<std::size_t>(x) * GridSize + static_cast<std::size_t>(y); }
  std::vector<std::uint64_t> bits_ = std::vector<std::uint64_t>((std::size_t{GridSize} * GridSize + 63) / 64);  // all lit
};

void CastShadowRay(const TMapLayer& final, TShadowGrid& shadowed, int drop, int stepX, int stepY, int x, int y) {
  int ray = final[x][y].Height;
  while (x >= GridLow + 1 && x <= GridHigh - 1 && y >= GridLow + 1 && y <= GridHigh - 1) {
    const int t = final[x][y].Height;
    ray -= drop;
    if (t >= ray)
      ray = t;
    else
      shadowed.Set(x, y);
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
  TShadowGrid shadowed;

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
      if (!shadowed.Test(x, y)) continue;
      const TRGB c = final[x][y].Colour;
      final[x][y].Colour = TRGB{darkened[c.R], darkened[c.G], darkened[c.B]};
    }
  }
}

}  // namespace orvane
