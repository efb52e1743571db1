#include "export/normals.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "export/png_stream.h"

namespace orvane::exports {

namespace {

std::uint8_t Channel(double n) { return static_cast<std::uint8_t>(std::floor((n + 1) * 127.5 + 0.5)); }

// The slope of the heights along one axis at index i of 0..high: central inside, one-sided at the ends.
// `at(j)` is the height at index j. In height units per cell.
template <typename TAt>
double Slope(int i, int high, TAt at) {
  if (high == 0) return 0;
  const int lo = std::max(i - 1, 0), hi = std::min(i + 1, high);
  return static_cast<double>(at(hi) - at(lo)) / (hi - lo);
}

}  // namespace

TNormalPixel NormalPixel(const TMap& map, int x, int y, const TUnits& units, TNormalConvention convention) {
  const TMapLayer& f = map.Final;
  const int high = map.High();
  const double k = units.MetresPerUnit() / units.CellSize;  // metres of rise per metre for one unit per cell
  const double east = Slope(x, high, [&](int i) { return int{f.Height(i, y)}; }) * k;
  const double south = Slope(y, high, [&](int j) { return int{f.Height(x, j)}; }) * k;
  // Up the picture is north, against rows: the rise toward north is -south.
  const double nx = -east, ny = south, nz = 1;
  const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
  const double green = convention == TNormalConvention::OpenGl ? ny / length : -ny / length;
  return TNormalPixel{Channel(nx / length), Channel(green), Channel(nz / length)};
}

void WriteNormalPng(const TMap& map, const TUnits& units, TNormalConvention convention, const TRegion& region,
                    const TByteSink& sink) {
  const int side = region.Side;
  TPngStream png(sink, side, side, 8, 2, TPngCompression{1, 0x10, 0});
  constexpr int Band = 32;
  std::vector<std::uint8_t> band(static_cast<std::size_t>(Band) * side * 3);
  for (int top = 0; top < side; top += Band) {
    const int rows = std::min(Band, side - top);
    for (int column = 0; column < side; ++column)
      for (int r = 0; r < rows; ++r) {
        const TNormalPixel p = NormalPixel(map, region.X0 + column, region.Y0 + top + r, units, convention);
        std::uint8_t* out = &band[(static_cast<std::size_t>(r) * side + column) * 3];
        out[0] = p.R;
        out[1] = p.G;
        out[2] = p.B;
      }
    for (int r = 0; r < rows; ++r) png.WriteRow(&band[static_cast<std::size_t>(r) * side * 3]);
  }
  png.Finish();
}

}  // namespace orvane::exports
