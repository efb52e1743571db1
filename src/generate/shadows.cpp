#include "generate/shadows.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "generate/sun.h"
#include "model/colour.h"
#include "model/numeric.h"

namespace orvane {

namespace {

constexpr long double kRadiansPerDegree = 0.017453292519943295769L;

// A ray's height at a cell is the highest of the cells it has crossed, each lowered by the drop per
// step since: R(k) = max(h(k), R(k - 1) - drop), and a cell is in shadow when it lies below
// R(k - 1) - drop. Rays are cast from every edge cell of the interior, so several rays run along
// the same line of cells; a ray that starts later on a line never stands higher than one that
// started earlier, so it shadows nothing the earliest ray does not. Each line therefore needs only
// the ray from its first interior cell, and one sweep over the interior casts all of them: every
// cell is visited once, columns in the order the light travels, with one ray height per line.
constexpr int kNoRay = -(1 << 30);  // below any cell: a line's first cell raises its ray to itself
constexpr int kLineCount = 3 * GridSize;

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

  // A shadowed cell's factor is the 48-bit 1.4 and a lit cell's is 1.0; a channel's shadowed value
  // depends on the channel alone, so 256 divisions serve the whole map.
  const long double shadowFactor = Store48(1.4L);
  std::array<std::uint8_t, 256> darkened{};
  for (int c = 0; c <= 255; ++c)
    darkened[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(Round(c / shadowFactor));
  auto darken = [&](TCell& cell) {
    const TRGB c = cell.Colour;
    cell.Colour = TRGB{darkened[c.R], darkened[c.G], darkened[c.B]};
  };
  auto cross = [&](int& ray, TCell& cell) {
    ray -= drop;
    if (cell.Height >= ray)
      ray = cell.Height;
    else
      darken(cell);
  };

  constexpr int first = GridLow + 1, last = GridHigh - 1;
  if (stepX == 0) {
    // Light along Y: each column is one line.
    for (int x = first; x <= last; ++x) {
      int ray = kNoRay;
      if (stepY > 0)
        for (int y = first; y <= last; ++y) cross(ray, final[x][y]);
      else
        for (int y = last; y >= first; --y) cross(ray, final[x][y]);
    }
    return;
  }
  // Light across X: columns in the order the light crosses them. Along a line Y moves by stepY
  // per column, so Y - stepY x stepX x X (offset to stay positive) names the line.
  std::array<int, kLineCount> rays;
  rays.fill(kNoRay);
  const int slope = stepY * stepX;
  for (int i = 0; i <= last - first; ++i) {
    const int x = stepX > 0 ? first + i : last - i;
    int* line = rays.data() + GridSize - slope * x;
    for (int y = first; y <= last; ++y) cross(line[y], final[x][y]);
  }
}

}  // namespace orvane
