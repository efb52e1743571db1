#include <algorithm>

#include "generate/cover.h"
#include "generate/filters.h"
#include "model/colour.h"

namespace orvane {

namespace {
constexpr int kWaterColourSteps = 30000;
}  // namespace

// Fills the Water layer with the depth of water over each cell of Final and a colour blended by
// that depth, then smooths the layer and merges it with the clarity setting.
void AddWater(TMap& map, const TTables& tables) {
  const TSettingsTable& settings = tables.SnapshotSettings;
  const TPaletteTable& palette = tables.SnapshotPalette;
  const int waterLevel = settings[RowWaterLevel].Value;
  TMapLayer& water = map.Water;
  const TMapLayer& final = map.Final;

  const TRGB water1 = palette[ColourWater1].Rgb(), water2 = palette[ColourWater2].Rgb();
  const TFixedStepsBlend blend(kWaterColourSteps);
  const std::size_t cells = water.Cells();
  const std::uint16_t* finalHeights = final.Heights();
  std::uint16_t* depths = water.Heights();
  TRGB* colours = water.Colours();
  if (map.WaterSurface.empty()) {
    for (std::size_t i = 0; i < cells; ++i) {
      // The subtraction is done in int, so ground above the level goes negative and clamps to 0.
      // Level 20000 over ground 12000 gives depth 8000, a colour 8000/30000 of the way to water2;
      // from 30000 down it is water2 itself.
      const int depth = ClampHeight(waterLevel - finalHeights[i]);
      depths[i] = static_cast<std::uint16_t>(depth);
      colours[i] = blend(depth, water1, water2);
    }
  } else {
    // Rivers and lakes: their water stands at their own surface where that is above the sea's.
    const std::uint16_t* surface = map.WaterSurface.data();
    for (std::size_t i = 0; i < cells; ++i) {
      // Surface is 0 away from rivers and lakes, so the sea level wins there.
      const int depth = ClampHeight(std::max<int>(waterLevel, surface[i]) - finalHeights[i]);
      depths[i] = static_cast<std::uint16_t>(depth);
      colours[i] = blend(depth, water1, water2);
    }
  }

  SmoothLayer(map, LayerWater, 1, 1);
  MergeLayer(map, LayerWater, settings[RowClarity].Value);
}

}  // namespace orvane
