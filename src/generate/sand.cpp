#include "generate/cover.h"
#include "generate/filters.h"
#include "model/colour.h"

namespace orvane {

namespace {
constexpr int kSandPasses = 30;
constexpr int kSandSteepLimit = 150;
constexpr int kSandMergeScale = 5;
}  // namespace

void AddSand(TMap& map, const TTables& tables, TRandom& rng) {
  const TPaletteTable& palette = tables.SnapshotPalette;
  const int sandMax = tables.SnapshotSettings[RowSandMax].Value;
  TMapLayer& sand = map.Sand;
  const TMapLayer& final = map.Final;

  for (int pass = 0; pass < kSandPasses; ++pass)
    for (int y = GridLow; y <= GridHigh; ++y)
      for (int x = GridLow; x <= GridHigh; ++x)
        if (Random(rng, sandMax) > final[x][y].Height) ++sand[x][y].Height;

  ClearSteepCover(map, LayerSand, kSandSteepLimit);

  const TRGB sand1 = palette[ColourSand1].Rgb(), sand2 = palette[ColourSand2].Rgb();
  for (int y = GridLow; y <= GridHigh; ++y)
    for (int x = GridLow; x <= GridHigh; ++x) sand[x][y].Colour = BlendColour(Random(rng, 100), 100, sand1, sand2);

  SmoothLayer(map, LayerSand, 2, 1);
  MergeLayer(map, LayerSand, kSandMergeScale);
}

}  // namespace orvane
