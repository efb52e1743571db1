#include "render/sampling.h"

namespace orvane {

namespace {

// One bilinear step: the value fraction-of-the-way from `from` to `to`, truncated. The
// difference is taken as a signed integer before it meets the real fraction.
int Interpolate(long double fraction, int from, int to) {
  return Trunc(fraction * (to - from) + from);
}

// Along X on rows j and j+1 first, then along Y between the two results.
int Bilinear(long double fx, long double fy, int v00, int v10, int v01, int v11) {
  const int a = Interpolate(fx, v00, v10);
  const int b = Interpolate(fx, v01, v11);
  return Interpolate(fy, a, b);
}

}  // namespace

std::uint16_t SampleHeight(const TMap& map, TReal48 x, TReal48 y) {
  const int i = Trunc(x);
  const int j = Trunc(y);
  const TReal48 fx = x - i;
  const TReal48 fy = y - j;
  const TMapLayer& final = map.Final;
  return static_cast<std::uint16_t>(Bilinear(fx, fy, final.Height(i, j), final.Height(i + 1, j),
                                             final.Height(i, j + 1), final.Height(i + 1, j + 1)));
}

TRGB SampleColour(const TMap& map, TReal48 x, TReal48 y) {
  const int i = Trunc(x);
  const int j = Trunc(y);
  const TReal48 fx = x - i;
  const TReal48 fy = y - j;
  const TMapLayer& final = map.Final;
  const TRGB c00 = final.Colour(i, j), c10 = final.Colour(i + 1, j);
  const TRGB c01 = final.Colour(i, j + 1), c11 = final.Colour(i + 1, j + 1);
  return TRGB{static_cast<std::uint8_t>(Bilinear(fx, fy, c00.R, c10.R, c01.R, c11.R)),
              static_cast<std::uint8_t>(Bilinear(fx, fy, c00.G, c10.G, c01.G, c11.G)),
              static_cast<std::uint8_t>(Bilinear(fx, fy, c00.B, c10.B, c01.B, c11.B))};
}

}  // namespace orvane
