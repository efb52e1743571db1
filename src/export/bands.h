// Pictures of planes stored column by column (index x x side + y, as the map stores its cells),
// written row by row: a band of rows at a time, each column of the band read down its plane and
// the columns shared among the cores, so that no row walks the planes across their storage.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "export/region.h"
#include "picture/png_stream.h"
#include "system/parallel.h"

namespace orvane::exports {

// Writes the region's rows into `png` (`pixelBytes` bytes a pixel). fill(x, y0, rows, out, stride)
// writes map cells (x, y0 .. y0 + rows - 1) into out, out + stride, ...: `pixelBytes` bytes each.
template <typename TFill>
void WriteBands(TPngStream& png, const TRegion& region, int pixelBytes, TFill fill) {
  // Each column's part of a band is read down its plane: 128 cells (a few cache lines of each
  // plane) keep the reads in order, where 32 left the cores waiting on the memory far more.
  constexpr int Band = 128;
  const std::size_t rowBytes = static_cast<std::size_t>(region.Side) * pixelBytes;
  std::vector<std::uint8_t> band(Band * rowBytes);
  for (int top = 0; top < region.Side; top += Band) {
    const int rows = std::min(Band, region.Side - top);
    ForEachPart(region.Side, 512, [&](int first, int end) {
      for (int column = first; column < end; ++column)
        fill(region.X0 + column, region.Y0 + top, rows,
             band.data() + static_cast<std::size_t>(column) * pixelBytes, rowBytes);
    });
    for (int r = 0; r < rows; ++r) png.WriteRow(band.data() + r * rowBytes);
  }
  png.Finish();
}

}  // namespace orvane::exports
