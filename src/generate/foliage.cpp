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
  const int side = map.Side();

  CountDrawsAbove(foliage, final, kFoliagePasses, kFoliageBound, rng);

  ClearSteepCover(map, LayerFoliage, kFoliageSteepLimit);

  DrawColours(foliage, TBlendRamp(100, palette[ColourGrass1].Rgb(), palette[ColourGrass2].Rgb()),
              rng);

  const int lowestTrees = settings[RowLowestTrees].Value;
  const int treeDensity = settings[RowTreeDensity].Value;
  const TBlendRamp trees(100, palette[ColourTree1].Rgb(), palette[ColourTree2].Rgb());
  // Which cells may hold a tree is decided before any tree is planted (a tree's height is over 2
  // anyway), so it is worked out in storage order first; the draws then go row by row.
  // A tree is a tree at every map size: trees stand per cell, like every per-cell texture.
  std::vector<std::uint8_t> mayHoldTree(foliage.Cells());  // [Y x side + X]
  for (int x = 0; x < side; ++x) {
    const std::uint16_t* finalHeights = final.HeightColumn(x);
    const std::uint16_t* heights = foliage.HeightColumn(x);
    for (int y = 0; y < side; ++y)
      mayHoldTree[static_cast<std::size_t>(y) * static_cast<std::size_t>(side) +
                  static_cast<std::size_t>(x)] = finalHeights[y] > lowestTrees && heights[y] > 2;
  }
  const std::uint8_t* cell = mayHoldTree.data();
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x, ++cell) {
      if (*cell && Random(rng, 100) < treeDensity) {
        foliage.Height(x, y) = static_cast<std::uint16_t>(600 + Random(rng, 200));
        foliage.Colour(x, y) = trees[Random(rng, 100)];
      }
    }
  }

  MergeLayer(map, LayerFoliage, kFoliageMergeScale);
}

}  // namespace orvane
