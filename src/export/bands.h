// Pictures of planes stored column by column (index x x side + y, as the map stores its cells),
// written row by row: a band of rows at a time, each column of the band read down its plane and
// the columns shared among the cores, so that no row walks the planes across their storage.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "export/region.h"
#include "picture/png_stream.h"
#include "system/parallel.h"

namespace orvane::exports {

// Writes the region's rows into `png` (`pixelBytes` bytes a pixel, at most MaxPixelBytes).
// fill(x, y0, rows, out, stride) writes map cells (x, y0 .. y0 + rows - 1) into out, out + stride,
// ...: `pixelBytes` bytes each.
inline constexpr int MaxPixelBytes = 4;
inline constexpr int BandTileBytes = 128 * 32 * MaxPixelBytes;  // Band x Block pixels below
template <typename TFill>
void WriteBands(TPngStream& png, const TRegion& region, int pixelBytes, TFill fill) {
  // Each column's part of a band is read down its plane: 128 cells (a few cache lines of each
  // plane) keep the reads in order, where 32 left the cores waiting on the memory far more.
  constexpr int Band = 128;
  // The columns are filled a block at a time into a tile of their own, whose rows lie close
  // together, then copied into the band a row at a time: filled straight into the band, a column's
  // cells fall a row apart, each in a cache line of its own that the next column needs again.
  constexpr int Block = 32;
  static_assert(Band * Block * MaxPixelBytes <= BandTileBytes);
  const std::size_t rowBytes = static_cast<std::size_t>(region.Side) * pixelBytes;
  std::vector<std::uint8_t> band(Band * rowBytes);
  const int blocks = (region.Side + Block - 1) / Block;
  for (int top = 0; top < region.Side; top += Band) {
    const int rows = std::min(Band, region.Side - top);
    ForEachPart(blocks, 512 / Block, [&](int first, int end) {
      alignas(64) std::uint8_t tile[BandTileBytes];
      for (int block = first; block < end; ++block) {
        const int left = block * Block, columns = std::min(Block, region.Side - left);
        const std::size_t tileRow = static_cast<std::size_t>(columns) * pixelBytes;
        for (int c = 0; c < columns; ++c)
          fill(region.X0 + left + c, region.Y0 + top, rows, tile + c * pixelBytes, tileRow);
        for (int r = 0; r < rows; ++r)
          std::memcpy(band.data() + r * rowBytes + static_cast<std::size_t>(left) * pixelBytes,
                      tile + r * tileRow, tileRow);
      }
    });
    for (int r = 0; r < rows; ++r) png.WriteRow(band.data() + r * rowBytes);
  }
  png.Finish();
}

}  // namespace orvane::exports
