#include "export/unlit.h"

#include <algorithm>

#include "export/masks.h"
#include "picture/png_stream.h"

namespace orvane::exports {

std::vector<TRGB> UnlitColours(const TMap& map, const TTables& tables, TTreeColours trees) {
  const TMergeScales scales = MergeScales(tables);
  // Rock is merged onto empty, black ground with a scale of 1: its colour wherever there is rock.
  const TFixedStepsBlend rock(1), foliage(scales.Foliage), sand(scales.Sand), snow(scales.Snow),
      water(scales.Water);
  const std::size_t cells = map.Final.Cells();
  std::vector<TRGB> out(cells);
  const TMapLayer* layers[] = {&map.Rock, &map.Foliage, &map.Sand, &map.Snow, &map.Water};
  const TFixedStepsBlend* blends[] = {&rock, &foliage, &sand, &snow, &water};
  for (int l = 0; l < 5; ++l) {
    const std::uint16_t* heights = layers[l]->Heights();
    const TRGB* colours = layers[l]->Colours();
    const TFixedStepsBlend& blend = *blends[l];
    const bool skipTrees = layers[l] == &map.Foliage && trees == TTreeColours::Without;
    for (std::size_t i = 0; i < cells; ++i) {
      const int height = skipTrees && heights[i] >= TreeHeightMin ? 0 : heights[i];
      out[i] = blend(height, out[i], colours[i]);
    }
  }
  return out;
}

void WriteAlbedoPng(const std::vector<TRGB>& colours, int side, const TRegion& region,
                    const TByteSink& sink) {
  const int width = region.Side;
  TPngStream png(sink, width, width, 8, 2, TPngCompression{1, TPngCompression::Sub, 3});
  constexpr int Band = 32;
  std::vector<std::uint8_t> band(static_cast<std::size_t>(Band) * width * 3);
  for (int top = 0; top < width; top += Band) {
    const int rows = std::min(Band, width - top);
    for (int column = 0; column < width; ++column) {
      const TRGB* cells =
          colours.data() + static_cast<std::size_t>(region.X0 + column) * side + region.Y0 + top;
      for (int r = 0; r < rows; ++r) {
        std::uint8_t* out = &band[(static_cast<std::size_t>(r) * width + column) * 3];
        out[0] = cells[r].R;
        out[1] = cells[r].G;
        out[2] = cells[r].B;
      }
    }
    for (int r = 0; r < rows; ++r) png.WriteRow(&band[static_cast<std::size_t>(r) * width * 3]);
  }
  png.Finish();
}

}  // namespace orvane::exports
