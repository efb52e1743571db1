#include "export/mesh.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "picture/png_stream.h"

namespace orvane::exports {

std::vector<int> MeshLines(int side, int step) {
  if (step < 1) throw std::invalid_argument("the mesh step must be 1 or more");
  std::vector<int> lines;
  for (int v = 0; v < side - 1; v += step) lines.push_back(v);
  lines.push_back(side - 1);
  return lines;
}

TMeshSize SurfaceSize(int side, int step) {
  const std::uint64_t n = MeshLines(side, step).size();
  return TMeshSize{n * n, 2 * (n - 1) * (n - 1)};
}

bool GlbFits(int side, int step) {
  const TMeshSize mesh = SurfaceSize(side, step);
  return 32 * mesh.Vertices + 12 * mesh.Triangles <= std::numeric_limits<std::uint32_t>::max();
}

TMeshSize SolidSize(int side, int step) {
  const std::uint64_t n = MeshLines(side, step).size();
  // Surface; two triangles for each of the 4 (n - 1) wall pieces; one base triangle under each.
  return TMeshSize{0, 2 * (n - 1) * (n - 1) + 12 * (n - 1)};
}

void WriteColourPng(const TMap& map, const TRegion& region, const TByteSink& sink) {
  const int side = region.Side;
  TPngStream png(sink, side, side, 8, 2, TPngCompression{1, TPngCompression::Sub, 3});
  constexpr int Band = 32;
  std::vector<std::uint8_t> band(static_cast<std::size_t>(Band) * side * 3);
  for (int top = 0; top < side; top += Band) {
    const int rows = std::min(Band, side - top);
    for (int column = 0; column < side; ++column) {
      const TRGB* colours = map.Final.ColourColumn(region.X0 + column) + region.Y0 + top;
      for (int r = 0; r < rows; ++r) {
        std::uint8_t* out = &band[(static_cast<std::size_t>(r) * side + column) * 3];
        out[0] = colours[r].R;
        out[1] = colours[r].G;
        out[2] = colours[r].B;
      }
    }
    for (int r = 0; r < rows; ++r) png.WriteRow(&band[static_cast<std::size_t>(r) * side * 3]);
  }
  png.Finish();
}

}  // namespace orvane::exports
