/*
 * Derives snow depth from the Final heights alone, so random draws affect only the colours, then
 * smooths the layer on both sides of the steepness pass and merges it last.
 */
#include "generate/cover.h"
#include "generate/filters.h"
#include "generate/grid_draws.h"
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

  // Depths follow from heights alone, which mean the same at every map size.
  const std::size_t cells = snow.Cells();
  const std::uint16_t* finalHeights = final.Heights();
  std::uint16_t* depths = snow.Heights();
  // Ground up to 40099 gets depth 0, since the division truncates; 45000 gives 5000 / 100 = 50,
  // and the highest ground, 65535, gives 255.
  for (std::size_t i = 0; i < cells; ++i)
    depths[i] =
        static_cast<std::uint16_t>(ClampHeight(finalHeights[i] - kSnowLine) / kSnowDepthDivisor);
  DrawColours(snow, TBlendRamp(100, palette[ColourSnow1].Rgb(), palette[ColourSnow2].Rgb()), rng,
              map.Window());

  SmoothLayer(map, LayerSnow, 0, 3);
  ClearSteepCover(map, LayerSnow, kSnowSteepLimit);
  SmoothLayer(map, LayerSnow, 1, 0);
  MergeLayer(map, LayerSnow, kSnowMergeScale);
}

}  // namespace orvane
