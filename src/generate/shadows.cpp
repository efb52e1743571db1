#include "generate/shadows.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "generate/sun.h"
#include "model/colour.h"
#include "model/map_options.h"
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
constexpr std::int64_t kNoRay =
    -(std::int64_t{1} << 40);  // below any cell: a line's first cell raises its ray to itself

}  // namespace

int ShadowDrop(int elevation) {
  const long double a = (90 - elevation) * kRadiansPerDegree;
  return Trunc(256.0L * std::cos(a) / std::sin(a));
}

void ApplyShadows(TMap& map, const TTables& tables) {
  const int elevation = tables.SnapshotSettings[RowElevation].Value;
  const int direction = tables.SnapshotSettings[RowDirection].Value;
  if (elevation == 90) return;

  // The drop is per classic cell, 256 height units wide. On a map of scale k = Fine / Coarse a
  // step is 1/k of that, so a ray loses drop / k per step: rays count in units of 1/Fine height
  // and lose drop x Coarse per step, which on the classic map is the classic arithmetic itself.
  const TMapScale scale = ScaleOf(map.Side());
  const std::int64_t drop = static_cast<std::int64_t>(ShadowDrop(elevation)) * scale.Coarse;
  const int fine = scale.Fine;
  const int stepX = dX[direction], stepY = dY[direction];
  TMapLayer& final = map.Final;
  const int side = final.Side();

  // A shadowed cell's factor is the 48-bit 1.4 and a lit cell's is 1.0; a channel's shadowed value
  // depends on the channel alone, so 256 divisions serve the whole map.
  const long double shadowFactor = Store48(1.4L);
  std::array<std::uint8_t, 256> darkened{};
  for (int c = 0; c <= 255; ++c)
    darkened[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(Round(c / shadowFactor));
  auto cross = [&](std::int64_t& ray, std::uint16_t height, TRGB& colour) {
    ray -= drop;
    const std::int64_t here = static_cast<std::int64_t>(height) * fine;
    if (here >= ray) {
      ray = here;
    } else {
      colour = TRGB{darkened[colour.R], darkened[colour.G], darkened[colour.B]};
    }
  };

  const int first = 1, last = side - 2;
  if (stepX == 0) {
    // Light along Y: each column is one line.
    for (int x = first; x <= last; ++x) {
      const std::uint16_t* heights = final.HeightColumn(x);
      TRGB* colours = final.ColourColumn(x);
      std::int64_t ray = kNoRay;
      if (stepY > 0)
        for (int y = first; y <= last; ++y) cross(ray, heights[y], colours[y]);
      else
        for (int y = last; y >= first; --y) cross(ray, heights[y], colours[y]);
    }
    return;
  }
  // Light across X: columns in the order the light crosses them. Along a line Y moves by stepY
  // per column, so Y - stepY x stepX x X (offset to stay positive) names the line.
  std::vector<std::int64_t> rays(3 * static_cast<std::size_t>(side), kNoRay);
  const int slope = stepY * stepX;
  for (int i = 0; i <= last - first; ++i) {
    const int x = stepX > 0 ? first + i : last - i;
    std::int64_t* line = rays.data() + side - slope * x;
    const std::uint16_t* heights = final.HeightColumn(x);
    TRGB* colours = final.ColourColumn(x);
    for (int y = first; y <= last; ++y) cross(line[y], heights[y], colours[y]);
  }
}

}  // namespace orvane
