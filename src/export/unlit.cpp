#include "export/unlit.h"

#include <algorithm>

#include "export/bands.h"
#include "export/masks.h"
#include "system/parallel.h"

namespace orvane::exports {

std::vector<TRGB> UnlitColours(const TMap& map, const TTables& tables, TTreeColours trees) {
  const TMergeScales scales = MergeScales(tables);
  // Rock is merged onto empty, black ground with a scale of 1: its colour wherever there is rock.
  const TFixedStepsBlend rock(1), foliage(scales.Foliage), sand(scales.Sand), snow(scales.Snow),
      water(scales.Water);
  const int side = map.Side();
  std::vector<TRGB> out(map.Final.Cells());
  const bool skipTrees = trees == TTreeColours::Without;
  const std::uint16_t *rockHeights = map.Rock.Heights(), *foliageHeights = map.Foliage.Heights(),
                      *sandHeights = map.Sand.Heights(), *snowHeights = map.Snow.Heights(),
                      *waterHeights = map.Water.Heights();
  const TRGB *rockColours = map.Rock.Colours(), *foliageColours = map.Foliage.Colours(),
             *sandColours = map.Sand.Colours(), *snowColours = map.Snow.Colours(),
             *waterColours = map.Water.Colours();
  // Each cell on its own, the five layers laid onto it one after another in one pass: the columns
  // are shared among the cores.
  ForEachPart(side, 256, [&](int first, int end) {
    const std::size_t to = static_cast<std::size_t>(end) * side;
    for (std::size_t i = static_cast<std::size_t>(first) * side; i < to; ++i) {
      const int plants = skipTrees && foliageHeights[i] >= TreeHeightMin ? 0 : foliageHeights[i];
      TRGB colour = rock(rockHeights[i], TRGB{}, rockColours[i]);
      colour = foliage(plants, colour, foliageColours[i]);
      colour = sand(sandHeights[i], colour, sandColours[i]);
      colour = snow(snowHeights[i], colour, snowColours[i]);
      out[i] = water(waterHeights[i], colour, waterColours[i]);
    }
  });
  return out;
}

void WriteAlbedoPng(const std::vector<TRGB>& colours, int side, const TRegion& region,
                    const TByteSink& sink) {
  WriteAlbedoPng(colours, TPlaneWindow::Whole(side), region, sink);
}

void WriteAlbedoPng(const std::vector<TRGB>& colours, const TPlaneWindow& window,
                    const TRegion& region, const TByteSink& sink) {
  CheckHolds(window, region, "an albedo");
  TPngStream png(sink, region.Side, region.Side, 8, 2, TPngCompression{1, TPngCompression::Sub, 3});
  WriteBands(png, region, 3, [&](int x, int y0, int rows, std::uint8_t* out, std::size_t stride) {
    const TRGB* cells = colours.data() + window.Index(x, y0);
    for (int r = 0; r < rows; ++r, out += stride) {
      out[0] = cells[r].R;
      out[1] = cells[r].G;
      out[2] = cells[r].B;
    }
  });
}

}  // namespace orvane::exports
