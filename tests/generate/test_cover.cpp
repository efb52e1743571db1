/*
 * Runs the foliage, sand, snow and water stages one at a time on maps whose Final layer is filled
 * by hand, then reads back the layers they wrote. Settings are changed through SnapshotTables, and
 * each stage works on the map in place. Where a generator is passed, most tests also compare its
 * end state with the starting seed advanced by a counted number of draws. A stage that draws more
 * or fewer numbers therefore fails here even if its layer looks right.
 */
#include <gtest/gtest.h>

#include "generate/cover.h"
#include "generate_fixtures.h"
#include "model/colour.h"

namespace orvane {
namespace {

using testing::AdvancedSeed;
using testing::CellCount;
using testing::EmptyMap;
using testing::FillLayer;
using testing::SnapshotTables;

// Final heights 0 in the half with X < 256, `high` in the other half.
std::unique_ptr<TMap> HalfRaisedMap(int high) {
  auto map = EmptyMap();
  FillLayer(map->Final, [&](int x, int) {
    return TCell{static_cast<std::uint16_t>(x < 256 ? 0 : high), TRGB{1, 1, 1}};
  });
  return map;
}

TEST(AddFoliage, GrowsOnlyBelowTheFixedBoundAndTreesOnlyAboveLowestTrees) {
  auto map = HalfRaisedMap(39999);
  // The change runs before the snapshots are copied, so the new value is in SnapshotSettings too.
  // At density 100 every qualifying cell gets a tree, so a cell without one was ruled out by its
  // height.
  TTables tables =
      SnapshotTables([](TTables& t) { t.CurrentSettings[RowTreeDensity].Value = 100; });
  TRandom rng{5};
  AddFoliage(*map, tables, rng);
  int grown = 0;
  for (int x = 0; x <= 512; ++x)
    for (int y = 0; y <= 512; ++y) {
      const int h = map->Foliage.Height(x, y);
      if (x >= 256) {
        ASSERT_EQ(h, 0) << x << "," << y;  // at 39999 nothing grows, so no trees either
      } else {
        ASSERT_LE(h, 20);  // no trees on ground at or below Lowest Trees
      }
      grown += x < 256 && h >= 15;
    }
  // The low half has 256 * 513 = 131328 cells, so this asks for cover of 15 or more on about 78%
  // of them.
  EXPECT_GT(grown, 256 * 400);  // ground at 0 grows in nearly every pass
}

TEST(AddFoliage, TreeDrawsDependOnTheCellsThatQualify) {
  // Lowest Trees 65535: no cell qualifies, so the tree loop draws nothing at all.
  auto none = HalfRaisedMap(30000);
  TRandom rng{11};
  AddFoliage(*none,
             SnapshotTables([](TTables& t) { t.CurrentSettings[RowLowestTrees].Value = 65535; }),
             rng);
  // 21 draws for each cell of the grid, including those where nothing grows.
  EXPECT_EQ(rng.RandSeed, AdvancedSeed(11, 21 * CellCount));

  // Density 0 and 100 on the same ground: no trees versus a tree on every qualifying cell.
  for (int density : {0, 100}) {
    auto map = HalfRaisedMap(30000);
    TRandom r{11};
    AddFoliage(
        *map,
        SnapshotTables([&](TTables& t) { t.CurrentSettings[RowTreeDensity].Value = density; }), r);
    int trees = 0, qualifying = 0;
    for (int x = 256; x <= 512; ++x)
      for (int y = 0; y <= 512; ++y) {
        const int h = map->Foliage.Height(x, y);
        // Tree heights lie from 600 up to 799, far above plain cover, so height alone tells the
        // two apart.
        trees += h >= 600;
        qualifying += h > 2;
        ASSERT_LT(h, 800);
      }
    if (density == 0) {
      EXPECT_EQ(trees, 0);
    } else {
      // Cover above 2 is what qualifies a cell, and a tree cell passes that test as well, so equal
      // counts mean no qualifying cell was left bare.
      EXPECT_EQ(trees, qualifying);
      EXPECT_GT(trees, 1000);
    }
  }
}

TEST(AddSand, SandMaxZeroGrowsNothingButDrawsAsMuch) {
  std::uint32_t seeds[2];
  for (int i = 0; i < 2; ++i) {
    const int sandMax = i == 0 ? 0 : 24000;
    auto map = HalfRaisedMap(30000);
    TRandom rng{8};
    AddSand(*map,
            SnapshotTables([&](TTables& t) { t.CurrentSettings[RowSandMax].Value = sandMax; }),
            rng);
    seeds[i] = rng.RandSeed;
    int sandy = 0;
    for (const TCell& cell : testing::AllCells(map->Sand)) sandy += cell.Height > 0;
    if (sandMax == 0)
      EXPECT_EQ(sandy, 0);
    else
      EXPECT_GT(sandy, 100000);
  }
  EXPECT_EQ(seeds[0], seeds[1]);
  // Equal seeds alone would still pass if both runs drew a wrong number; this fixes it at 31 per
  // cell.
  EXPECT_EQ(seeds[0], AdvancedSeed(8, 31 * CellCount));
}

TEST(AddSnow, DepthIsHeightAboveTheSnowLineInHundreds) {
  struct TCase {
    int finalHeight, depth;
  };
  // The line is at 40000 and the division rounds down: 40099 gives 0, 40100 gives 1, and 65535
  // gives 25535 / 100 = 255.
  for (const TCase c : {TCase{39000, 0}, {40099, 0}, {40100, 1}, {50000, 100}, {65535, 255}}) {
    auto map = EmptyMap();
    FillLayer(map->Final, [&](int, int) {
      return TCell{static_cast<std::uint16_t>(c.finalHeight), {}};
    });
    TRandom rng{2};
    AddSnow(*map, SnapshotTables(), rng);
    EXPECT_EQ(map->Snow.Height(200, 300), c.depth) << c.finalHeight;
    // At 65535 the sum would be 65790, past 16 bits, so the height must stop at 65535.
    EXPECT_EQ(map->Final.Height(200, 300), std::min(65535, c.finalHeight + c.depth));
    // One draw per cell, even at 39000 where no snow lies.
    EXPECT_EQ(rng.RandSeed, AdvancedSeed(2, CellCount));
  }
}

TEST(AddWater, DepthFillsBasinsAndColourFollowsClarity) {
  const TTables defaults = SnapshotTables();
  const TRGB water2 = defaults.SnapshotPalette[ColourWater2].Rgb();
  struct TCase {
    int waterLevel, clarity;
    bool finalUnchanged;
  };
  // Level 0 with clarity 1 must leave Final as it was; level 0 with clarity 0 still changes it,
  // through the colours.
  for (const TCase c : {TCase{0, 1, true}, {40000, 1, false}, {0, 0, false}}) {
    auto map = HalfRaisedMap(30000);
    // AddWater changes Final in place, so the comparison needs a copy taken first.
    const auto beforeMap = std::make_unique<TMap>(*map);
    const TMapLayer& before = beforeMap->Final;
    AddWater(*map, SnapshotTables([&](TTables& t) {
      t.CurrentSettings[RowWaterLevel].Value = c.waterLevel;
      t.CurrentSettings[RowClarity].Value = c.clarity;
    }));
    EXPECT_EQ(map->Final == before, c.finalUnchanged) << c.waterLevel << "/" << c.clarity;
    if (c.waterLevel == 40000) {
      EXPECT_EQ(map->Water.Height(100, 100), 40000);
      EXPECT_EQ(map->Water.Colour(100, 100), water2);  // 30000 deep or more: Water 2
      EXPECT_EQ(map->Final.Height(100, 100), 40000);
      EXPECT_EQ(map->Final.Height(400, 100), 40000);  // 10000 deep on ground at 30000
    }
    if (c.clarity == 0) {  // every cell takes the water colour, dry land included
      for (auto [x, y] : {std::pair{0, 0}, {100, 100}, {400, 400}, {512, 512}})
        EXPECT_EQ(map->Final.Colour(x, y), map->Water.Colour(x, y));
    }
  }
}

}  // namespace
}  // namespace orvane
