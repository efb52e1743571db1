#include "export/normals.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "picture/png_stream.h"
#include "system/parallel.h"

namespace orvane::exports {

namespace {

std::uint8_t Channel(double n) {
  return static_cast<std::uint8_t>(std::floor((n + 1) * 127.5 + 0.5));
}

// The slope of the heights along one axis at index i of 0..high: central inside, one-sided at the ends.
// `at(j)` is the height at index j. In height units per cell.
template <typename TAt>
double Slope(int i, int high, TAt at) {
  if (high == 0) return 0;
  const int lo = std::max(i - 1, 0), hi = std::min(i + 1, high);
  return static_cast<double>(at(hi) - at(lo)) / (hi - lo);
}

// The pixel for slopes `east` and `south` in metres per metre.
TNormalPixel Encode(double east, double south, TNormalConvention convention) {
  // Up the picture is north, against rows: the rise toward north is -south.
  const double nx = -east, ny = south, nz = 1;
  const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
  const double green = convention == TNormalConvention::OpenGl ? ny / length : -ny / length;
  return TNormalPixel{Channel(nx / length), Channel(green), Channel(nz / length)};
}

}  // namespace

TNormalPixel NormalPixel(const THeightField& heights, int x, int y, const TUnits& units,
                         TNormalConvention convention) {
  const THeightField& f = heights;
  const int high = heights.High();
  const double k =
      units.MetresPerUnit() / units.CellSize;  // metres of rise per metre for one unit per cell
  const double east = Slope(x, high, [&](int i) { return int{f.At(i, y)}; }) * k;
  const double south = Slope(y, high, [&](int j) { return int{f.At(x, j)}; }) * k;
  return Encode(east, south, convention);
}

void WriteNormalPng(const THeightField& heights, const TUnits& units, TNormalConvention convention,
                    const TRegion& region, const TByteSink& sink) {
  const int side = region.Side, high = heights.High();
  const TCellBox reach = Grown(region, NormalsMargin, heights.Side());
  CheckHolds(heights.Window(), reach.X0, reach.Y0, reach.Columns, reach.Rows, "a normal map");
  const int row0 = heights.Window().Y0;  // the row each column below starts at
  const double k = units.MetresPerUnit() / units.CellSize;
  TPngStream png(sink, side, side, 8, 2, TPngCompression{1, TPngCompression::Sub, 3});
  constexpr int Band = 32;
  std::vector<std::uint8_t> band(static_cast<std::size_t>(Band) * side * 3);
  for (int top = 0; top < side; top += Band) {
    const int rows = std::min(Band, side - top);
    // NormalPixel down each column, its neighbours' columns at hand: the same arithmetic. The
    // columns are shared among the cores.
    ForEachPart(side, 512, [&](int first, int end) {
      for (int column = first; column < end; ++column) {
        const int x = region.X0 + column;
        const int left = std::max(x - 1, 0), right = std::min(x + 1, high);
        const std::uint16_t* west = heights.Column(left);
        const std::uint16_t* here = heights.Column(x);
        const std::uint16_t* east = heights.Column(right);
        for (int r = 0; r < rows; ++r) {
          const int y = region.Y0 + top + r;
          const int up = std::max(y - 1, 0), down = std::min(y + 1, high);
          const double slopeEast =
              right == left ? 0.0
                            : static_cast<double>(east[y - row0] - west[y - row0]) /
                                  (right - left) * k;
          const double slopeSouth =
              down == up ? 0.0
                         : static_cast<double>(here[down - row0] - here[up - row0]) /
                               (down - up) * k;
          const TNormalPixel p = Encode(slopeEast, slopeSouth, convention);
          std::uint8_t* out = &band[(static_cast<std::size_t>(r) * side + column) * 3];
          out[0] = p.R;
          out[1] = p.G;
          out[2] = p.B;
        }
      }
    });
    for (int r = 0; r < rows; ++r) png.WriteRow(&band[static_cast<std::size_t>(r) * side * 3]);
  }
  png.Finish();
}

}  // namespace orvane::exports
