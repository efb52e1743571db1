/*
 * Checks three functions that change the map they are given: smoothing a layer, clearing its cover
 * from steep ground and merging it into Final. Small maps with hand-worked heights pin the
 * arithmetic, the untouched border and the behaviour near the sixteen-bit limit. Maps of seeded
 * noise are then copied and run through both the simple version in the plain namespace and the
 * real one, and the two results must be equal. The copy has to be taken after the noise is written
 * and before either version runs.
 */
#include <gtest/gtest.h>

#include "generate/filters.h"
#include "generate_fixtures.h"
#include "model/colour.h"
#include "plain_forms.h"

namespace orvane {
namespace {

using testing::EmptyMap;
using testing::FillLayer;

// Height is drawn before colour in each cell, since braced initialisers are evaluated left to
// right. The order of the two draws is therefore fixed, and the same seed can rebuild a failing
// map.
void FillNoise(TMapLayer& layer, std::uint32_t seed) {
  TRandom rng{seed};
  FillLayer(layer, [&](int, int) {
    return TCell{static_cast<std::uint16_t>(Random(rng, 65536)),
                 UnpackColour(Random(rng, 16777216))};
  });
}

TEST(SmoothLayer, EqualsThePlainFormForEveryPassCount) {
  struct TCase {
    int heightPasses, colourPasses;
    int expectedHeightPasses, expectedColourPasses;
  };
  const TCase cases[] = {{0, 0, 0, 0}, {-1, -1, 0, 0}, {1, 0, 1, 0},
                         {0, 1, 0, 2}, {2, 1, 2, 2},   {1, 3, 1, 4}};
  // Each case starts from the same noise, so a difference between cases comes from the pass counts
  // alone.
  for (const TCase& c : cases) {
    auto map = EmptyMap();
    FillNoise(map->Sand, 99);
    auto expected = std::make_unique<TMap>(*map);
    plain::SmoothLayer(*expected, LayerSand, c.heightPasses, c.colourPasses);

    SmoothLayer(*map, LayerSand, c.heightPasses, c.colourPasses);
    EXPECT_TRUE(map->Sand == expected->Sand) << c.heightPasses << ", " << c.colourPasses;
  }
}

// A pass gives an inner cell the mean of itself and the cells one step up in X, in Y and in both,
// so a lone 400 becomes 400 / 4 = 100. The other three cells that [1, 1] could reach have an X or
// Y of 0, and the border is not written, so one cell is left holding 100.
TEST(SmoothLayer, ASingleHeightSpreadsToTheBlocksWhoseLowCornerItIsIn) {
  auto map = EmptyMap();
  map->Rock.Height(1, 1) = 400;
  SmoothLayer(*map, LayerRock, 1, 0);
  EXPECT_EQ(map->Rock.Height(1, 1), 100);
  // Zeroing the cell just checked lets one comparison with an empty map prove that nothing else
  // was touched.
  map->Rock.Height(1, 1) = 0;
  EXPECT_TRUE(map->Rock == EmptyMap()->Rock);

  // [2, 2] lies in the blocks of four inner cells, whose shares add up to the 400 put in.
  map->Rock.Height(2, 2) = 400;
  SmoothLayer(*map, LayerRock, 1, 0);
  for (auto [x, y] : {std::pair{1, 1}, {1, 2}, {2, 1}, {2, 2}}) {
    EXPECT_EQ(map->Rock.Height(x, y), 100) << x << "," << y;
    map->Rock.Height(x, y) = 0;
  }
  EXPECT_TRUE(map->Rock == EmptyMap()->Rock);
}

TEST(SmoothLayer, FullHeightsDoNotWrapAndBordersStay) {
  auto map = EmptyMap();
  FillLayer(map->Snow, [](int x, int y) {
    const bool border = x == 0 || y == 0 || x == 512 || y == 512;
    return TCell{static_cast<std::uint16_t>(border ? 7 : 65535),
                 border ? TRGB{1, 2, 3} : TRGB{255, 255, 255}};
  });
  // Four full heights add up to 262140, so a sum held in sixteen bits would wrap. [100, 100] is
  // far enough from the border that five passes cannot bring the 7 to it.
  SmoothLayer(*map, LayerSnow, 5, 5);
  EXPECT_EQ(map->Snow.Height(100, 100), 65535);
  EXPECT_EQ(map->Snow.Colour(100, 100), (TRGB{255, 255, 255}));
  for (int i = 0; i <= 512; ++i) {
    for (auto [x, y] : {std::pair{0, i}, {512, i}, {i, 0}, {i, 512}}) {
      ASSERT_EQ(map->Snow.Cell(x, y), (TCell{7, TRGB{1, 2, 3}})) << x << "," << y;
    }
  }
}

TEST(ClearSteepCover, ClearsOnlyAtTheFootOfACliff) {
  // Column 100 has one neighbour ahead that is 1000 higher and one level with it, so the mean
  // ahead rises by about 1000 / 2 = 500. That is over a limit of 250 but does not exceed 500,
  // where -1 then matches no column. From column 101 on the ground ahead is level, so the top of
  // the cliff keeps its cover.
  for (auto [maxStep, clearedColumn] : {std::pair{250, 100}, {500, -1}}) {
    auto map = EmptyMap();
    FillLayer(map->Final, [](int x, int) {
      return TCell{static_cast<std::uint16_t>(x <= 100 ? 0 : 1000), {}};
    });
    FillLayer(map->Foliage, [](int, int) { return TCell{5, TRGB{9, 9, 9}}; });
    ClearSteepCover(*map, LayerFoliage, maxStep);
    for (int x = 0; x <= 512; ++x) {
      for (int y = 0; y <= 512; ++y) {
        const bool interior = x >= 1 && x <= 511 && y >= 1 && y <= 511;
        const int expected = interior && x == clearedColumn ? 0 : 5;
        ASSERT_EQ(map->Foliage.Height(x, y), expected)
            << "maxStep " << maxStep << " at " << x << "," << y;
        // Clearing takes away the height alone; the colour stays, even in the cleared column.
        ASSERT_EQ(map->Foliage.Colour(x, y), (TRGB{9, 9, 9}));
      }
    }
  }
}

TEST(ClearSteepCover, ComparesCoveredHeightsAboveSixteenBitsAtFullValue) {
  auto map = EmptyMap();
  map->Final.Height(10, 10) = 65500;
  map->Snow.Height(10, 10) = 100;  // covered height 65600
  map->Final.Height(11, 10) = 65500;
  map->Final.Height(10, 11) = 65500;  // mean ahead 65500
  // Cut to sixteen bits, 65600 would turn into 64, the mean ahead would seem 65436 higher and the
  // snow would be cleared.
  ClearSteepCover(*map, LayerSnow, 200);
  EXPECT_EQ(map->Snow.Height(10, 10), 100);
}

TEST(MergeLayer, AddsHeightsWithClampAndBlendsByHeightOverScale) {
  struct TCase {
    int layerHeight, scale;
    TRGB expected;
  };
  const TRGB finalColour{10, 20, 30}, layerColour{110, 70, 230};
  // Each channel moves height / scale of the way to the layer's colour: 2 / 5 takes red from 10 to
  // 10 + 100 * 2 / 5 = 50. A height at or over the scale gives the layer's colour whole, and so
  // does a scale of zero or less, even where the layer has no height.
  const TCase cases[] = {{0, 5, finalColour},   {2, 5, TRGB{50, 40, 110}}, {5, 5, layerColour},
                         {700, 5, layerColour}, {0, 0, layerColour},       {3, -2, layerColour}};
  for (const TCase& c : cases) {
    auto map = EmptyMap();
    FillLayer(map->Final, [&](int, int) { return TCell{60000, finalColour}; });
    FillLayer(map->Water, [&](int, int) {
      return TCell{static_cast<std::uint16_t>(c.layerHeight), layerColour};
    });
    MergeLayer(*map, LayerWater, c.scale);
    for (auto [x, y] : {std::pair{0, 0}, {512, 512}, {3, 400}}) {
      EXPECT_EQ(map->Final.Colour(x, y), c.expected) << c.layerHeight << "/" << c.scale;
      EXPECT_EQ(map->Final.Height(x, y), std::min(65535, 60000 + c.layerHeight));
    }
  }
}

TEST(MergeLayer, EqualsThePlainFormAtEveryKindOfScale) {
  for (int scale : {-1, 0, 1, 2, 5, 100, 2000, 30000, 65535}) {
    auto map = EmptyMap();
    FillNoise(map->Final, 11);
    FillNoise(map->Sand, 12);
    // Heights up to twice the scale, so that every step from 0 to a full one occurs.
    const int reach = std::max(2, 2 * scale);
    // For scales below 1 the reach of 2 leaves heights 0 and 1 and avoids a remainder by zero. For
    // 65535 the reach of 131070 is held to 65536, which leaves the heights as drawn.
    testing::UpdateCells(map->Sand, [&](TCell& cell) {
      cell.Height = static_cast<std::uint16_t>(cell.Height % std::min(reach, 65536));
    });
    auto expected = std::make_unique<TMap>(*map);
    plain::MergeLayer(*expected, LayerSand, scale);
    MergeLayer(*map, LayerSand, scale);
    ASSERT_TRUE(map->Final == expected->Final) << "scale " << scale;
  }
}

TEST(ClearSteepCover, EqualsThePlainFormOverNoise) {
  for (int maxStep : {0, 150, 200, 250, 40000}) {
    auto map = EmptyMap();
    FillNoise(map->Final, 21);
    FillNoise(map->Snow, 22);
    testing::UpdateCells(
        map->Final, [&](TCell& cell) {  // gentle ground, so that both outcomes occur at every limit
          cell.Height = static_cast<std::uint16_t>(30000 + cell.Height % 600);
        });
    auto expected = std::make_unique<TMap>(*map);
    plain::ClearSteepCover(*expected, LayerSnow, maxStep);
    ClearSteepCover(*map, LayerSnow, maxStep);
    ASSERT_TRUE(map->Snow == expected->Snow) << "max step " << maxStep;
  }
}

TEST(MergeLayer, AnEmptyLayerLeavesFinalAsItWas) {
  auto map = EmptyMap();
  FillNoise(map->Final, 5);
  const auto beforeMap = std::make_unique<TMap>(*map);
  // This refers into beforeMap, which must stay alive as long as it is used.
  const TMapLayer& before = beforeMap->Final;
  MergeLayer(*map, LayerRock, 1);
  EXPECT_TRUE(map->Final == before);

  map->Snow.SetCell(4, 4, TCell{10000, TRGB{1, 1, 1}});
  // The first merge left Final unchanged, so before still gives the height the snow is added to.
  MergeLayer(*map, LayerSnow, 100);
  EXPECT_EQ(map->Final.Height(4, 4), std::min(65535, before.Height(4, 4) + 10000));
}

}  // namespace
}  // namespace orvane
