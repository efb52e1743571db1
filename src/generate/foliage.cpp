#include "generate/cover.h"
#include "generate/filters.h"
#include "model/colour.h"

namespace orvane {

namespace {
constexpr int kFoliagePasses = 20;
constexpr int kFoliageBound = 40000;
constexpr int kFoliageSteepLimit = 250;
constexpr int kFoliageMergeScale = 5;
}  // namespace

void AddFoliage(TMap& map, const TTables& tables, TRandom& rng) {
  const TSettingsTable& settings = tables.SnapshotSettings;
  const TPaletteTable& palette = tables.SnapshotPalette;
  TMapLayer& foliage = map.Foliage;
  const TMapLayer& final = map.Final;

  for (int pass = 0; pass < kFoliagePasses; ++pass)
    for (int y = GridLow; y <= GridHigh; ++y)
      for (int x = GridLow; x <= GridHigh; ++x)
        if (Random(rng, kFoliageBound) > final[x][y].Height) ++foliage[x][y].Height;

  ClearSteepCover(map, LayerFoliage, kFoliageSteepLimit);

  const TRGB grass1 = palette[ColourGrass1].Rgb(), grass2 = palette[ColourGrass2].Rgb();
  for (int y = GridLow; y <= GridHigh; ++y)
    for (int x = GridLow; x <= GridHigh; ++x)
      foliage[x][y].Colour = BlendColour(Random(rng, 100), 100, grass1, grass2);

  const int lowestTrees = settings[RowLowestTrees].Value;
  const int treeDensity = settings[RowTreeDensity].Value;
  const TRGB tree1 = palette[ColourTree1].Rgb(), tree2 = palette[ColourTree2].Rgb();
  for (int y = GridLow; y <= GridHigh; ++y) {
    for (int x = GridLow; x <= GridHigh; ++x) {
      if (final[x][y].Height > lowestTrees && foliage[x][y].Height > 2 && Random(rng, 100) < treeDensity) {
        foliage[x][y].Height = static_cast<std::uint16_t>(600 + Random(rng, 200));
        foliage[x][y].Colour = BlendColour(Random(rng, 100), 100, tree1, tree2);
      }
    }
  }

  MergeLayer(map, LayerFoliage, kFoliageMergeScale);
}

}  // namespace orvane
