#include "generate/cover.h"
#include "generate/filters.h"
#include "model/colour.h"

namespace orvane {

namespace {
constexpr int kSnowLine = 40000;
constexpr int kSnowDepthDivisor = 100;
constexpr int kSnowSteepLimit = 200;
constexpr int kSnowMergeScale = 100;
}  // namespace

void AddSnow(TMap& map, const TTables& tables, TRandom& rng) {
  const TPaletteTable& palette = tables.SnapshotPalette;
  TMapLayer& snow = map.Snow;
  const TMapLayer& final = map.Final;

  const TRGB snow1 = palette[ColourSnow1].Rgb(), snow2 = palette[ColourSnow2].Rgb();
  for (int y = GridLow; y <= GridHigh; ++y) {
    for (int x = GridLow; x <= GridHigh; ++x) {
      snow[x][y].Height = static_cast<std::uint16_t>(ClampHeight(final[x][y].Height - kSnowLine) / kSnowDepthDivisor);
      snow[x][y].Colour = BlendColour(Random(rng, 100), 100, snow1, snow2);
    }
  }

  SmoothLayer(map, LayerSnow, 0, 3);
  ClearSteepCover(map, LayerSnow, kSnowSteepLimit);
  SmoothLayer(map, LayerSnow, 1, 0);
  MergeLayer(map, LayerSnow, kSnowMergeScale);
}

}  // namespace orvane
