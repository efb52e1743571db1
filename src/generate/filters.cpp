#include "generate/filters.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>

#include "model/colour.h"
#include "model/numeric.h"

namespace orvane {

namespace {

// A column's cells seen as bytes: each cell is its height's two bytes, then R, G and B, then one
// byte of padding.
static_assert(sizeof(TCell) == 6 && offsetof(TCell, Colour) == 2 && sizeof(TRGB) == 3);
constexpr int kCellBytes = 6;
constexpr int kInteriorBytes = kCellBytes * (GridSize - 2);  // cells 1..511 of a column

// 0xFF over the colour bytes of the interior cells, 0 over their height and padding bytes.
constexpr std::array<std::uint8_t, kInteriorBytes> kColourBytes = [] {
  std::array<std::uint8_t, kInteriorBytes> mask{};
  for (int j = 0; j < kInteriorBytes; ++j) mask[static_cast<std::size_t>(j)] = (j % kCellBytes) >= 2 && (j % kCellBytes) <= 4 ? 0xFF : 0;
  return mask;
}();

// One colour pass over the interior cells of column x, given columns x and x + 1. Every byte is
// averaged with the same byte of the three cells after it, all from the column as it was (the
// averages are taken before any is written back); then only the colour bytes are written back.
// The average of four channel values is itself a channel value: nothing to clamp.
void SmoothColumnColours(std::array<TCell, GridSize>& column, const std::array<TCell, GridSize>& next) {
  auto* a = reinterpret_cast<unsigned char*>(column.data()) + kCellBytes;
  const auto* b = reinterpret_cast<const unsigned char*>(next.data()) + kCellBytes;
  std::array<std::uint8_t, kInteriorBytes> averages;
  for (int j = 0; j < kInteriorBytes; ++j)
    averages[static_cast<std::size_t>(j)] =
        static_cast<std::uint8_t>((a[j] + b[j] + a[j + kCellBytes] + b[j + kCellBytes]) >> 2);
  for (int j = 0; j < kInteriorBytes; ++j) {
    const std::uint8_t m = kColourBytes[static_cast<std::size_t>(j)];
    a[j] = static_cast<unsigned char>((averages[static_cast<std::size_t>(j)] & m) | (a[j] & ~m));
  }
}

}  // namespace

// Each pass reads a cell and the three cells after it in X and Y ([X+1, Y], [X, Y+1],
// [X+1, Y+1]) and never reads a cell once written, so updating in place equals computing every
// value from the layer as it stood before the pass, and the cells may be visited in storage order
// (X outer, Y inner) as well as row by row.
void SmoothLayer(TMap& map, int layer, int heightPasses, int colourPasses) {
  TMapLayer& l = map.Layer(layer);
  for (int pass = 0; pass < heightPasses; ++pass) {
    for (int x = GridLow + 1; x <= GridHigh - 1; ++x) {
      for (int y = GridLow + 1; y <= GridHigh - 1; ++y) {
        const int sum = l[x][y].Height + l[x + 1][y].Height + l[x][y + 1].Height + l[x + 1][y + 1].Height;
        l[x][y].Height = static_cast<std::uint16_t>(sum / 4);
      }
    }
  }
  const int colourPassCount = colourPasses >= 1 ? colourPasses + 1 : 0;
  for (int pass = 0; pass < colourPassCount; ++pass)
    for (int x = GridLow + 1; x <= GridHigh - 1; ++x) SmoothColumnColours(l[x], l[x + 1]);
}

// The neighbours read lie after the cell in X and Y and only the cell itself is written, so every
// decision rests on the layer as it was before the call, in any order that visits X and Y upward.
void ClearSteepCover(TMap& map, int layer, int maxStep) {
  TMapLayer& l = map.Layer(layer);
  const TMapLayer& f = map.Final;
  for (int x = GridLow + 1; x <= GridHigh - 1; ++x) {
    for (int y = GridLow + 1; y <= GridHigh - 1; ++y) {
      const int here = l[x][y].Height + f[x][y].Height;
      const int ahead = (l[x + 1][y].Height + f[x + 1][y].Height + l[x][y + 1].Height + f[x][y + 1].Height) / 2;
      if (std::abs(here - ahead) > maxStep) l[x][y].Height = 0;
    }
  }
}

// Each cell is BlendColour(height, scale, Final colour, layer colour) with the step held within
// 0..scale: a step of 0 keeps the Final colour, a full step takes the layer's, and the steps between
// take the integer blend with its division by the fixed scale done by TSmallDivider.
void MergeLayer(TMap& map, int layer, int scale) {
  const TMapLayer& l = map.Layer(layer);
  TMapLayer& f = map.Final;
  // A scale of 0 or less blends fully whatever the height, as step 1 of 1.
  const bool full = scale <= 0;
  const int steps = full ? 1 : scale;
  const TSmallDivider divide(static_cast<std::uint32_t>(steps));
  auto blend = [&](int step, int from, int to) {
    return static_cast<std::uint8_t>(divide.Divide(static_cast<std::uint32_t>(from * (steps - step) + to * step)));
  };
  for (int x = GridLow; x <= GridHigh; ++x) {
    for (int y = GridLow; y <= GridHigh; ++y) {
      const TCell cell = l[x][y];
      TCell& out = f[x][y];
      out.Height = static_cast<std::uint16_t>(ClampHeight(out.Height + cell.Height));
      const int step = full ? 1 : std::min<int>(cell.Height, steps);
      if (step == 0) continue;
      if (step == steps) {
        out.Colour = cell.Colour;
        continue;
      }
      out.Colour = TRGB{blend(step, out.Colour.R, cell.Colour.R), blend(step, out.Colour.G, cell.Colour.G),
                        blend(step, out.Colour.B, cell.Colour.B)};
    }
  }
}

}  // namespace orvane
