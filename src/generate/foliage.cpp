#include <cstdint>
#include <vector>

#include "generate/cover.h"
#include "generate/filters.h"
#include "generate/grid_draws.h"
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

  CountDrawsAbove(foliage, final, kFoliagePasses, kFoliageBound, rng);

  ClearSteepCover(map, LayerFoliage, kFoliageSteepLimit);

  DrawColours(foliage, TBlendRamp(100, palette[ColourGrass1].Rgb(), palette[ColourGrass2].Rgb()), rng);

  const int lowestTrees = settings[RowLowestTrees].Value;
  const int treeDensity = settings[RowTreeDensity].Value;
  const TBlendRamp trees(100, palette[ColourTree1].Rgb(), palette[ColourTree2].Rgb());
  // Which cells may hold a tree is decided before any tree is planted (a tree's height is over 2
  // anyway), so it is worked out in storage order first; the draws then go row by row.
  std::vector<std::uint8_t> mayHoldTree(GridCells);  // [Y x 513 + X]
  for (int x = GridLow; x <= GridHigh; ++x)
    for (int y = GridLow; y <= GridHigh; ++y)
      mayHoldTree[static_cast<std::size_t>(y) * GridSize + static_cast<std::size_t>(x)] =
          final[x][y].Height > lowestTrees && foliage[x][y].Height > 2;
  const std::uint8_t* cell = mayHoldTree.data();
  for (int y = GridLow; y <= GridHigh; ++y) {
    for (int x = GridLow; x <= GridHigh; ++x, ++cell) {
      if (*cell && Random(rng, 100) < treeDensity) {
        foliage[x][y].Height = static_cast<std::uint16_t>(600 + Random(rng, 200));
        foliage[x][y].Colour = trees[Random(rng, 100)];
      }
    }
  }

  MergeLayer(map, LayerFoliage, kFoliageMergeScale);
}

}  // namespace orvane
