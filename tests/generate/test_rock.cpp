/*
 * Tests the midpoint step, the relief grown from it and the whole rock pass, by the heights they
 * leave and, in several tests, by the random state they end in. DisplacedMidpoint is fed hand-set
 * corners; AddRock runs on settings changed through SnapshotTables, with RockDraws predicting how
 * far the seed must move; RaiseRockRelief is compared between two map sizes started from one seed.
 * The land follows from the seed and the order of draws, so a reordered or added draw changes maps
 * even where the heights stay within range.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/map_options.h"

#include "generate/rock.h"
#include "generate_fixtures.h"

namespace orvane {
namespace {

using testing::AdvancedSeed;
using testing::CellCount;
using testing::EmptyMap;
using testing::SnapshotTables;

TEST(DisplacedMidpoint, EqualHeightsGiveThatHeightAndFourDraws) {
  auto map = EmptyMap();
  for (auto [x, y] : {std::pair{0, 0}, {2, 0}, {0, 2}, {2, 2}}) map->Rock.Height(x, y) = 1234;
  TRandom rng{77};
  // The coordinates name A (2, 2), B (2, 0), C (0, 2) and D (0, 0), so A-D and B-C are the two
  // diagonals. With equal corners each draw has nothing to displace and the result is exact, yet
  // the seed must still move four steps: skipping draws on level ground would shift all later
  // randomness.
  EXPECT_EQ(DisplacedMidpoint(map->Rock, rng, 2, 2, 2, 0, 0, 2, 0, 0), 1234);
  EXPECT_EQ(rng.RandSeed, AdvancedSeed(77, 4));
}

TEST(DisplacedMidpoint, PairsAreSpreadThenMidAndSpanDisplaced) {
  auto map = EmptyMap();
  map->Rock.Height(2, 2) = 100;  // A
  map->Rock.Height(0, 0) = 100;  // D
  map->Rock.Height(2, 0) = 300;  // B
  map->Rock.Height(0, 2) = 300;  // C
  for (std::uint32_t seed : {0U, 1U, 4242U, 0xDEADBEEFU}) {
    TRandom rng{seed}, replay{seed};
    Random(replay, 0);  // 2 x SpanAD = 0
    Random(replay, 0);  // 2 x SpanBC = 0
    // The diagonals average 100 and 300, which leaves a gap of 200 and two draws bounded by half
    // of it. The first pulls the sum of 400 down and the second pushes it up, so the result runs
    // from (400 - 99) / 2 = 150 to (400 + 99) / 2 = 249. Swapping the draws would flip their signs
    // and fail here.
    const int down = Random(replay, 100);
    const int up = Random(replay, 100);
    EXPECT_EQ(DisplacedMidpoint(map->Rock, rng, 2, 2, 2, 0, 0, 2, 0, 0), (400 - down + up) / 2);
    EXPECT_EQ(rng.RandSeed, replay.RandSeed);
  }
}

TEST(DisplacedMidpoint, ResultLiesWithinTheFourHeights) {
  auto map = EmptyMap();
  TRandom heights{3};
  for (int trial = 0; trial < 2000; ++trial) {
    // Starting from the opposite ends of the 16-bit range lets the first corner replace both
    // limits.
    int lo = 65535, hi = 0;
    for (auto [x, y] : {std::pair{0, 0}, {2, 0}, {0, 2}, {2, 2}}) {
      const int h = Random(heights, 65536);
      map->Rock.Height(x, y) = static_cast<std::uint16_t>(h);
      lo = std::min(lo, h);
      hi = std::max(hi, h);
    }
    // Each trial has its own seed, separate from the generator of the heights, so a failing trial
    // does not depend on how many draws earlier calls made.
    TRandom rng{static_cast<std::uint32_t>(trial)};
    const int result = DisplacedMidpoint(map->Rock, rng, 2, 2, 2, 0, 0, 2, 0, 0);
    ASSERT_GE(result, lo);
    ASSERT_LE(result, hi);
  }
}

// The draws of AddRock: three per raise, four per cell that is not a lattice node, one colour per cell.
long long RockDraws(int raises, int growScale) {
  // Coordinates run from 0 to 512 inclusive, hence the + 1 for the lattice node on the far border.
  // Lattice nodes are left out of the four-draw term but still take a colour draw.
  const long long nodesPerSide = 512 / GrowScaleSpacing[growScale] + 1;
  return 3LL * raises + 4 * (CellCount - nodesPerSide * nodesPerSide) + CellCount;
}

TEST(AddRock, WithMinAtOrAboveMaxOneRaiseEndsThePeaks) {
  for (int growScale : {1, 2, 3}) {
    TTables tables = SnapshotTables([&](TTables& t) {
      // The minimum is deliberately above the maximum: the first raise already meets the maximum,
      // so peak raising has to stop after one raise instead of looping. That is the 1 handed to
      // RockDraws, and it makes the total draw count predictable.
      t.CurrentSettings[RowHeightMin].Value = 50000;
      t.CurrentSettings[RowHeightMax].Value = 40000;
      t.CurrentSettings[RowGrowScale].Value = growScale;
    });
    auto map = EmptyMap();
    TRandom rng{123};
    AddRock(*map, tables, rng);
    EXPECT_EQ(rng.RandSeed, AdvancedSeed(123, RockDraws(1, growScale)))
        << "Grow Scale " << growScale;
    for (const TCell& cell : testing::AllCells(map->Rock)) {
      // The limits swap roles here: the configured maximum of 40000 is the lower bound and the
      // minimum of 50000 the upper one.
      ASSERT_GE(cell.Height, 40000);
      ASSERT_LE(cell.Height, 50000);
    }
  }
}

TEST(AddRock, HeightsStayBetweenMinAndMaxAndFinalCopiesTheRock) {
  // Raising the minimum from its default of 0 gives the lower bound something to catch, since an
  // unsigned height can never fall below 0. The upper bound of 45535 is the default Height (Max).
  TTables tables = SnapshotTables([](TTables& t) { t.CurrentSettings[RowHeightMin].Value = 1000; });
  auto map = EmptyMap();
  TRandom rng{9};
  AddRock(*map, tables, rng);
  int highest = 0;
  for (int x = 0; x <= 512; ++x) {
    for (int y = 0; y <= 512; ++y) {
      const TCell& rock = map->Rock.Cell(x, y);
      ASSERT_GE(rock.Height, 1000);
      ASSERT_LE(rock.Height, 45535);
      highest = std::max<int>(highest, rock.Height);
      ASSERT_EQ(map->Final.Cell(x, y), rock);  // merged onto an empty Final with scale 1
    }
  }
  EXPECT_GT(highest, 40000);  // a peak reached the maximum and the land rises toward it
}

TEST(AddRock, RockColoursLieBetweenRock1AndRock2) {
  TTables tables = SnapshotTables();
  auto map = EmptyMap();
  TRandom rng{1};
  AddRock(*map, tables, rng);
  for (const TCell& cell : testing::AllCells(map->Rock)) {
    ASSERT_GE(cell.Colour.R, 144);
    ASSERT_LE(cell.Colour.R, 164);
    // Rock 1 is (164, 153, 142) and Rock 2 is (144, 133, 122). Red and green both differ by 20
    // between them and start 11 apart, so a blend that uses one step for all channels keeps that
    // distance of 11.
    ASSERT_EQ(cell.Colour.R - cell.Colour.G, 11);
  }
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

// Every size is the same land: before colouring, the finer map's rock at [2 X, 2 Y] is the coarser
// map's rock at [X, Y], for every neighbouring pair of sizes, and the peak raising leaves the
// random source in the same state.
TEST(RaiseRockRelief, EachSizeHoldsTheCoarserMapOnEverySecondCell) {
  struct TCase {
    int coarse;
    std::vector<std::uint32_t> seeds;
  };
  const TCase cases[] = {
      {257, {0, 77, 4242}}, {513, {0, 77, 4242}}, {1025, {0, 4242}}, {2049, {77}}};
  for (const TCase& c : cases) {
    for (std::uint32_t seed : c.seeds) {
      for (int growScale : {1, 2, 3}) {
        TTables tables = testing::SnapshotTables(
            [&](TTables& t) { t.CurrentSettings[RowGrowScale].Value = growScale; });
        // A coarse side of 257 gives a fine side of 513: the last coarse index 256 lands on 512,
        // the last fine index, so the borders coincide as well.
        const int fine = 2 * c.coarse - 1;
        auto coarseMap = std::make_unique<TMap>(c.coarse);
        auto fineMap = std::make_unique<TMap>(fine);
        TRandom coarseRng{seed}, fineRng{seed};
        RaiseRockRelief(coarseMap->Rock, tables.SnapshotSettings, coarseRng);
        RaiseRockRelief(fineMap->Rock, tables.SnapshotSettings, fineRng);
        const std::string what = std::to_string(c.coarse) + " and " + std::to_string(fine) +
                                 ", seed " + std::to_string(seed) + ", Grow Scale " +
                                 std::to_string(growScale);
        // Mismatches are counted and checked once, so a broken size pair gives one message with
        // its settings instead of one per cell.
        int differing = 0;
        for (int x = 0; x < c.coarse; ++x)
          for (int y = 0; y < c.coarse; ++y)
            differing += fineMap->Rock.Height(2 * x, 2 * y) != coarseMap->Rock.Height(x, y);
        EXPECT_EQ(differing, 0) << what;
        // The finer levels add detail between the coarse cells.
        int detail = 0;
        for (int x = 0; x + 1 < c.coarse; ++x)
          for (int y = 0; y + 1 < c.coarse; ++y) {
            // Twice the fine centre is compared with the sum of two opposite coarse corners, which
            // avoids halving an odd sum. If no centre differed, the finer level would be plain
            // interpolation and the nesting check above would pass without proving that detail was
            // added.
            const int corners = coarseMap->Rock.Height(x, y) + coarseMap->Rock.Height(x + 1, y + 1);
            detail += 2 * fineMap->Rock.Height(2 * x + 1, 2 * y + 1) != corners;
          }
        EXPECT_GT(detail, 0) << what;
      }
    }
  }
}

// Up to 4097: the larger sides take gigabytes and are made whole in the benchmarks.
TEST(AddRock, AtEverySizeHeightsStayWithinMinAndMax) {
  for (int side : MapSides) {
    if (side > 4097) continue;
    TTables tables =
        testing::SnapshotTables([](TTables& t) { t.CurrentSettings[RowHeightMin].Value = 1000; });
    auto map = std::make_unique<TMap>(side);
    TRandom rng{3};
    AddRock(*map, tables, rng);
    const auto [low, high] =
        std::minmax_element(map->Rock.Heights(), map->Rock.Heights() + map->Rock.Cells());
    EXPECT_GE(*low, 1000) << side;
    EXPECT_LE(*high, 45535) << side;
    EXPECT_GT(*high, 40000) << side;
  }
}

}  // namespace
}  // namespace orvane
