#include "export/unlit.h"

#include "export/masks.h"

namespace orvane::exports {

std::vector<TRGB> UnlitColours(const TMap& map, const TTables& tables) {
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
    for (std::size_t i = 0; i < cells; ++i) out[i] = blend(heights[i], out[i], colours[i]);
  }
  return out;
}

}  // namespace orvane::exports
