#include "generate/filters.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <cstdlib>

#include "generate/vector_clones.h"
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

// A column's cells seen as 16-bit words: the height, then R and G, then B and the padding.
constexpr int kCellWords = 3;
constexpr int kColumnWords = kCellWords * GridSize;
using TColumnWords = std::array<std::uint16_t, kColumnWords>;
static_assert(sizeof(std::array<TCell, GridSize>) == sizeof(TColumnWords));

void LoadWords(TColumnWords& words, const std::array<TCell, GridSize>& column) {
  std::memcpy(words.data(), column.data(), sizeof(TColumnWords));
}
void StoreWords(std::array<TCell, GridSize>& column, const TColumnWords& words) {
  std::memcpy(static_cast<void*>(column.data()), words.data(), sizeof(TColumnWords));
}

// 0xFFFF over the height words of the interior cells 1..511, 0 elsewhere.
constexpr std::array<std::uint16_t, kColumnWords> kInteriorHeightWords = [] {
  std::array<std::uint16_t, kColumnWords> mask{};
  for (int k = kCellWords; k < kColumnWords - kCellWords; k += kCellWords) mask[static_cast<std::size_t>(k)] = 0xFFFF;
  return mask;
}();

// One height pass over the interior cells of column x, given columns x and x + 1: each height
// word becomes the average with the same word of the three cells after it, every word computed
// from the columns as they were; only the interior heights are written back.
ORVANE_VECTOR_CLONES void SmoothColumnHeights(std::array<TCell, GridSize>& column, const std::array<TCell, GridSize>& next) {
  TColumnWords a, b, out;
  LoadWords(a, column);
  LoadWords(b, next);
  out = a;
  for (int k = 0; k < kColumnWords - kCellWords; ++k) {
    const std::uint32_t sum = std::uint32_t{a[k]} + b[k] + a[k + kCellWords] + b[k + kCellWords];
    const std::uint16_t m = kInteriorHeightWords[static_cast<std::size_t>(k)];
    out[static_cast<std::size_t>(k)] = static_cast<std::uint16_t>((static_cast<std::uint16_t>(sum >> 2) & m) | (a[k] & ~m));
  }
  StoreWords(column, out);
}

// One colour pass over the interior cells of column x, given columns x and x + 1. Every byte is
// averaged with the same byte of the three cells after it, all from the column as it was (the
// averages are taken before any is written back); then only the colour bytes are written back.
// The average of four channel values is itself a channel value: nothing to clamp.
ORVANE_VECTOR_CLONES void SmoothColumnColours(std::array<TCell, GridSize>& column, const std::array<TCell, GridSize>& next) {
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

// Column x of ClearSteepCover, given columns x and x + 1 of the layer and of Final, word by word
// as in SmoothColumnHeights.
ORVANE_VECTOR_CLONES void ClearSteepColumn(std::array<TCell, GridSize>& column, const std::array<TCell, GridSize>& next,
                                           const std::array<TCell, GridSize>& finalColumn,
                                           const std::array<TCell, GridSize>& finalNext, int maxStep) {
  TColumnWords la, lb, fa, fb, out;
  LoadWords(la, column);
  LoadWords(lb, next);
  LoadWords(fa, finalColumn);
  LoadWords(fb, finalNext);
  out = la;
  for (int k = 0; k < kColumnWords - kCellWords; ++k) {
    const int here = la[k] + fa[k];
    const int ahead = (lb[k] + fb[k] + la[k + kCellWords] + fa[k + kCellWords]) / 2;
    const auto steep = static_cast<std::uint16_t>(-static_cast<int>(std::abs(here - ahead) > maxStep));
    const std::uint16_t cleared = steep & kInteriorHeightWords[static_cast<std::size_t>(k)];
    out[static_cast<std::size_t>(k)] = static_cast<std::uint16_t>(la[k] & ~cleared);
  }
  StoreWords(column, out);
}

}  // namespace

// Each pass reads a cell and the three cells after it in X and Y ([X+1, Y], [X, Y+1],
// [X+1, Y+1]) and never reads a cell once written, so updating in place equals computing every
// value from the layer as it stood before the pass, and the cells may be visited in storage order
// (X outer, Y inner) as well as row by row.
void SmoothLayer(TMap& map, int layer, int heightPasses, int colourPasses) {
  TMapLayer& l = map.Layer(layer);
  for (int pass = 0; pass < heightPasses; ++pass)
    for (int x = GridLow + 1; x <= GridHigh - 1; ++x) SmoothColumnHeights(l[x], l[x + 1]);
  const int colourPassCount = colourPasses >= 1 ? colourPasses + 1 : 0;
  for (int pass = 0; pass < colourPassCount; ++pass)
    for (int x = GridLow + 1; x <= GridHigh - 1; ++x) SmoothColumnColours(l[x], l[x + 1]);
}

// The neighbours read lie after the cell in X and Y and only the cell itself is written, so every
// decision rests on the layer as it was before the call, in any order that visits X and Y upward.
void ClearSteepCover(TMap& map, int layer, int maxStep) {
  TMapLayer& l = map.Layer(layer);
  const TMapLayer& f = map.Final;
  for (int x = GridLow + 1; x <= GridHigh - 1; ++x) ClearSteepColumn(l[x], l[x + 1], f[x], f[x + 1], maxStep);
}

// Each cell is independent of the others, so the cells are visited in storage order.
void MergeLayer(TMap& map, int layer, int scale) {
  const TMapLayer& l = map.Layer(layer);
  TMapLayer& f = map.Final;
  const TFixedStepsBlend blend(scale);
  for (int x = GridLow; x <= GridHigh; ++x) {
    for (int y = GridLow; y <= GridHigh; ++y) {
      const TCell cell = l[x][y];
      TCell& out = f[x][y];
      out.Height = static_cast<std::uint16_t>(ClampHeight(out.Height + cell.Height));
      out.Colour = blend(cell.Height, out.Colour, cell.Colour);
    }
  }
}

}  // namespace orvane
