#include "generate/lighting.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "generate/sun.h"
#include "model/colour.h"
#include "model/map_options.h"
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

namespace {

constexpr int kLargestDifference = 65535;

// The angle falls as the difference grows (a steeper rise toward the sun tilts the surface away
// from it), so each span whose two ends share an angle shares it throughout: the spans are split
// until their ends agree, a few thousand evaluations in place of 131071.
void FillAngles(std::array<std::uint8_t, 131071>& angles, int low, int lowAngle, int high,
                int highAngle) {
  if (lowAngle == highAngle) {
    for (int d = low; d <= high; ++d)
      angles[static_cast<std::size_t>(d + kLargestDifference)] =
          static_cast<std::uint8_t>(lowAngle);
    return;
  }
  if (high - low == 1) {
    angles[static_cast<std::size_t>(low + kLargestDifference)] =
        static_cast<std::uint8_t>(lowAngle);
    angles[static_cast<std::size_t>(high + kLargestDifference)] =
        static_cast<std::uint8_t>(highAngle);
    return;
  }
  const int middle = low + (high - low) / 2;
  const int middleAngle = LightAngle(middle);
  FillAngles(angles, low, lowAngle, middle, middleAngle);
  FillAngles(angles, middle, middleAngle, high, highAngle);
}

}  // namespace

const std::array<std::uint8_t, 131071>& LightAngles() {
  static const std::array<std::uint8_t, 131071> angles = [] {
    std::array<std::uint8_t, 131071> a{};
    FillAngles(a, -kLargestDifference, LightAngle(-kLargestDifference), kLargestDifference,
               LightAngle(kLargestDifference));
    return a;
  }();
  return angles;
}

int LightOffset(int angle, int elevation) { return elevation / 2 - std::abs(elevation - angle); }

void ApplyLighting(TMap& map, const TTables& tables, TLightingPass pass) {
  const bool full = pass == TLightingPass::Full;
  const int direction = tables.SnapshotSettings[RowDirection].Value;
  const int elevation = tables.SnapshotSettings[RowElevation].Value;
  const int stepX = dX[direction], stepY = dY[direction];
  TMapLayer& final = map.Final;
  const TMapLayer& water = map.Water;

  int offsets[181];
  for (int angle = 0; angle <= 180; ++angle) {
    offsets[angle] = LightOffset(angle, elevation);
    if (!full) offsets[angle] /= 4;
  }
  const std::uint8_t* angles = LightAngles().data() + kLargestDifference;

  // The slope toward the light is a height difference over one classic cell, 256 height units
  // wide: on a map of scale k that is the difference to the cell k cells along the light (on the
  // 1/2-scale map, twice the difference to the next cell), so the same land is lit the same at
  // every size. Near the edge the neighbour is held on the map.
  const int side = final.Side(), high = final.High();
  const TMapScale scale = ScaleOf(side);
  const int reach = scale.Coarse == 1 ? scale.Fine : 1;
  const int factor = scale.Coarse;
  const auto held = [high](int v) { return v < 0 ? 0 : v > high ? high : v; };

  // Each cell reads only heights, which lighting leaves alone, and writes only its own colour, so
  // the cells may be visited in storage order.
  for (int x = 1; x < high; ++x) {
    const std::uint16_t* heights = final.HeightColumn(x);
    const std::uint16_t* neighbours = final.HeightColumn(held(x + stepX * reach));
    const std::uint16_t* waterDepths = water.HeightColumn(x);
    TRGB* colours = final.ColourColumn(x);
    for (int y = 1; y < high; ++y) {
      if (!full && waterDepths[y] == 0) continue;
      const int difference = (neighbours[held(y + stepY * reach)] - heights[y]) * factor;
      const int offset =
          offsets[angles[std::clamp(difference, -kLargestDifference, kLargestDifference)]];
      const TRGB c = colours[y];
      colours[y] = ClampRGB(c.R + offset, c.G + offset, c.B + offset);
    }
  }
}

}  // namespace orvane
