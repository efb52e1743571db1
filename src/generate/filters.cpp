#include "generate/filters.h"

#include <cstdint>
#include <cstdlib>

#include "generate/vector_clones.h"
#include "model/colour.h"
#include "model/map_options.h"

namespace orvane {

namespace {

// Each pass below reads a cell and the three cells after it in X and Y ([X+1, Y], [X, Y+1],
// [X+1, Y+1]) and never reads a cell once written, so updating in place equals computing every
// value from the layer as it stood before the pass, and the cells may be visited in storage order
// (X outer, Y inner) as well as row by row. Within a column the loops read ahead of what they
// write, which the vector forms keep.

// One height pass over the interior cells of a column, given the next column.
ORVANE_VECTOR_CLONES void SmoothColumnHeights(std::uint16_t* column, const std::uint16_t* next,
                                              int side) {
  for (int y = 1; y < side - 1; ++y)
    column[y] = static_cast<std::uint16_t>(
        (std::uint32_t{column[y]} + next[y] + column[y + 1] + next[y + 1]) >> 2);
}

// One colour pass over the interior cells of a column, given the next column: every channel byte
// is averaged with the same channel of the three cells after it. The average of four channel
// values is itself a channel value: nothing to clamp.
ORVANE_VECTOR_CLONES void SmoothColumnColours(std::uint8_t* column, const std::uint8_t* next,
                                              int side) {
  constexpr int kCell = 3;
  for (int j = kCell; j < kCell * (side - 1); ++j)
    column[j] =
        static_cast<std::uint8_t>((column[j] + next[j] + column[j + kCell] + next[j + kCell]) >> 2);
}

// Column x of ClearSteepCover, given columns x and x + 1 of the layer and of Final.
ORVANE_VECTOR_CLONES void ClearSteepColumn(std::uint16_t* column, const std::uint16_t* next,
                                           const std::uint16_t* finalColumn,
                                           const std::uint16_t* finalNext, int side, int fine,
                                           int limit) {
  for (int y = 1; y < side - 1; ++y) {
    const int here = column[y] + finalColumn[y];
    const int ahead = (next[y] + finalNext[y] + column[y + 1] + finalColumn[y + 1]) / 2;
    if (std::abs(here - ahead) * fine > limit) column[y] = 0;
  }
}

std::uint8_t* Bytes(TRGB* colours) { return reinterpret_cast<std::uint8_t*>(colours); }

}  // namespace

void SmoothLayer(TMap& map, int layer, int heightPasses, int colourPasses) {
  TMapLayer& l = map.Layer(layer);
  const int side = l.Side();
  for (int pass = 0; pass < heightPasses; ++pass)
    for (int x = 1; x < side - 1; ++x)
      SmoothColumnHeights(l.HeightColumn(x), l.HeightColumn(x + 1), side);
  const int colourPassCount = colourPasses >= 1 ? colourPasses + 1 : 0;
  for (int pass = 0; pass < colourPassCount; ++pass)
    for (int x = 1; x < side - 1; ++x)
      SmoothColumnColours(Bytes(l.ColourColumn(x)), Bytes(l.ColourColumn(x + 1)), side);
}

// The neighbours read lie after the cell in X and Y and only the cell itself is written, so every
// decision rests on the layer as it was before the call, in any order that visits X and Y upward.
void ClearSteepCover(TMap& map, int layer, int maxStep) {
  TMapLayer& l = map.Layer(layer);
  const TMapLayer& f = map.Final;
  const int side = l.Side();
  const TMapScale scale = ScaleOf(map.Window().Side);
  for (int x = 1; x < side - 1; ++x)
    ClearSteepColumn(l.HeightColumn(x), l.HeightColumn(x + 1), f.HeightColumn(x),
                     f.HeightColumn(x + 1), side, scale.Fine, maxStep * scale.Coarse);
}

// Each cell is independent of the others, so the cells are visited in storage order.
void MergeLayer(TMap& map, int layer, int scale) {
  const TMapLayer& l = map.Layer(layer);
  TMapLayer& f = map.Final;
  const TFixedStepsBlend blend(scale);
  const std::size_t cells = l.Cells();
  const std::uint16_t* heights = l.Heights();
  const TRGB* colours = l.Colours();
  std::uint16_t* finalHeights = f.Heights();
  TRGB* finalColours = f.Colours();
  if (!map.FinalColours) {
    for (std::size_t i = 0; i < cells; ++i)
      finalHeights[i] = static_cast<std::uint16_t>(ClampHeight(finalHeights[i] + heights[i]));
    return;
  }
  for (std::size_t i = 0; i < cells; ++i) {
    finalHeights[i] = static_cast<std::uint16_t>(ClampHeight(finalHeights[i] + heights[i]));
    finalColours[i] = blend(heights[i], finalColours[i], colours[i]);
  }
}

}  // namespace orvane
