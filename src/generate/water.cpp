#include "generate/cover.h"
#include "generate/filters.h"
#include "model/colour.h"

namespace orvane {

namespace {
constexpr int kWaterColourSteps = 30000;
}  // namespace

void AddWater(TMap& map, const TTables& tables) {
  const TSettingsTable& settings = tables.SnapshotSettings;
  const TPaletteTable& palette = tables.SnapshotPalette;
  const int waterLevel = settings[RowWaterLevel].Value;
  TMapLayer& water = map.Water;
  const TMapLayer& final = map.Final;

  const TRGB water1 = palette[ColourWater1].Rgb(), water2 = palette[ColourWater2].Rgb();
  const TFixedStepsBlend blend(kWaterColourSteps);
  for (int x = GridLow; x <= GridHigh; ++x) {
    for (int y = GridLow; y <= GridHigh; ++y) {
      const int depth = ClampHeight(waterLevel - final[x][y].Height);
      water[x][y].Height = static_cast<std::uint16_t>(depth);
      water[x][y].Colour = blend(depth, water1, water2);
    }
  }

  SmoothLayer(map, LayerWater, 1, 1);
  MergeLayer(map, LayerWater, settings[RowClarity].Value);
}

}  // namespace orvane
