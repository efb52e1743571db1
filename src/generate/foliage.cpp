#include <cstdint>
#include <vector>

#include "generate/cover.h"
#include "generate/filters.h"
#include "generate/grid_draws.h"
#include "model/colour.h"
#include "system/parallel.h"

namespace orvane {

namespace {

constexpr int kFoliagePasses = 20;
constexpr int kFoliageBound = 40000;
constexpr int kFoliageSteepLimit = 250;
constexpr int kFoliageMergeScale = 5;

// Above the classic size the tree pass is three passes over the grid, one draw a cell each, in
// the order of the grid's other passes (row by row): whether a tree stands, its height, its colour.
// The cell [X, Y] reads the draw p side^2 + Y side + X + 1 after the pass's start in pass p, whether
// it may hold a tree or not, so any part of the map finds its trees by jumping the sequence, without
// the cells before it, and the source is left 3 side^2 draws on. (Draws a fixed few steps apart for
// neighbouring cells would line up in diagonal streaks; one step apart, as in every per-cell pass,
// they do not.) A cell reads only its own heights.
void PlantTreesCellByCell(TMapLayer& foliage, const TMapLayer& final, const TMapWindow& window,
                          int lowestTrees, int treeDensity, const TBlendRamp& trees, TRandom& rng) {
  const std::uint32_t start = rng.RandSeed;
  const auto wholeSide = static_cast<std::uint64_t>(window.Side);
  const std::uint64_t cells = wholeSide * wholeSide;
  rng.RandSeed = RandomJump(3 * cells).Apply(start);
  const TRandomJump nextRow = RandomJump(wholeSide), nextPass = RandomJump(cells);
  const int side = foliage.Side();
  ForEachPart(side, 64, [&](int first, int end) {
    for (int x = first; x < end; ++x) {
      // The states the three passes' draws read at the column's first cell.
      std::uint32_t stands = RandomJump(static_cast<std::uint64_t>(window.Y0) * wholeSide +
                                        static_cast<std::uint64_t>(window.X0 + x) + 1)
                                 .Apply(start);
      std::uint32_t height = nextPass.Apply(stands), colour = nextPass.Apply(height);
      const std::uint16_t* finalHeights = final.HeightColumn(x);
      std::uint16_t* heights = foliage.HeightColumn(x);
      TRGB* colours = foliage.ColourColumn(x);
      for (int y = 0; y < side; ++y) {
        if (finalHeights[y] > lowestTrees && heights[y] > 2 &&
            RandomValue(stands, 100) < treeDensity) {
          heights[y] = static_cast<std::uint16_t>(600 + RandomValue(height, 200));
          colours[y] = trees[RandomValue(colour, 100)];
        }
        stands = nextRow.Apply(stands);
        height = nextRow.Apply(height);
        colour = nextRow.Apply(colour);
      }
    }
  });
}

}  // namespace

void AddFoliage(TMap& map, const TTables& tables, TRandom& rng) {
  const TSettingsTable& settings = tables.SnapshotSettings;
  const TPaletteTable& palette = tables.SnapshotPalette;
  TMapLayer& foliage = map.Foliage;
  const TMapLayer& final = map.Final;
  const int side = map.Side();

  const TMapWindow& window = map.Window();
  CountDrawsAbove(foliage, final, kFoliagePasses, kFoliageBound, rng, window);

  ClearSteepCover(map, LayerFoliage, kFoliageSteepLimit);

  DrawColours(foliage, TBlendRamp(100, palette[ColourGrass1].Rgb(), palette[ColourGrass2].Rgb()),
              rng, window);

  const int lowestTrees = settings[RowLowestTrees].Value;
  const int treeDensity = settings[RowTreeDensity].Value;
  const TBlendRamp trees(100, palette[ColourTree1].Rgb(), palette[ColourTree2].Rgb());
  if (window.Side > GridSize) {
    PlantTreesCellByCell(foliage, final, window, lowestTrees, treeDensity, trees, rng);
    MergeLayer(map, LayerFoliage, kFoliageMergeScale);
    return;
  }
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
