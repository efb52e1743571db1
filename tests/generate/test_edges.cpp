// Island edges: the land falls smoothly to the sea toward the edges, the same land at every size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "generate/edges.h"
#include "generate/map_dump.h"
#include "generate/new_map.h"
#include "generate/rock.h"
#include "generate_fixtures.h"
#include "model/status.h"
#include "system/parallel.h"

namespace orvane {
namespace {

TEST(IslandShare, KeepsTheMiddleWholeTheEdgesNothingAndStepsSmoothlyBetween) {
  EXPECT_EQ(IslandShare(256, 256), 65536u);
  EXPECT_EQ(IslandShare(256 + 0.45 * 256, 256), 65536u);
  for (double edge : {0.0, 512.0}) {
    EXPECT_EQ(IslandShare(edge, 256), 0u);
    EXPECT_EQ(IslandShare(256, edge), 0u);
    EXPECT_EQ(IslandShare(edge, edge), 0u);
  }
  // From the middle to every edge and corner, in steps of a quarter cell: never rising, and never
  // by more than a smooth step allows (3/2 of the whole over the half side's 0.5, per cell).
  for (const auto& [dx, dy] : {std::pair{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 1}, {-1, 1}}) {
    std::uint32_t before = IslandShare(256, 256);
    for (double t = 0.25; t <= 256; t += 0.25) {
      const std::uint32_t share = IslandShare(256 + dx * t, 256 + dy * t);
      EXPECT_LE(share, before) << dx << "," << dy << " at " << t;
      EXPECT_LE(before - share, 65536.0 * 3 / 256 * 0.25 * std::hypot(dx, dy) + 1)
          << dx << "," << dy << " at " << t;
      before = share;
    }
  }
}

TEST(ShapeEdges, OpenLeavesTheRockAndIslandOnlyLowersIt) {
  const TTables tables = testing::SnapshotTables();
  auto open = std::make_unique<TMap>(GridSize);
  TRandom rng{4242};
  RaiseRockRelief(open->Rock, tables.SnapshotSettings, rng);
  auto island = std::make_unique<TMap>(*open);
  auto same = std::make_unique<TMap>(*open);
  ShapeEdges(same->Rock, TEdges::Open);
  ShapeEdges(island->Rock, TEdges::Island);
  int lowered = 0;
  for (int x = 0; x < GridSize; ++x)
    for (int y = 0; y < GridSize; ++y) {
      ASSERT_EQ(same->Rock.Height(x, y), open->Rock.Height(x, y));
      ASSERT_LE(island->Rock.Height(x, y), open->Rock.Height(x, y));
      lowered += island->Rock.Height(x, y) < open->Rock.Height(x, y);
    }
  EXPECT_GT(lowered, GridSize * GridSize / 4);
  EXPECT_EQ(island->Rock.Height(256, 256), open->Rock.Height(256, 256));
  EXPECT_EQ(island->Rock.Height(0, 256), 0);
  EXPECT_EQ(island->Rock.Height(512, 512), 0);
}

// The same land at every size: shaped, the finer relief at [2 X, 2 Y] is still the coarser one.
TEST(ShapeEdges, EachSizeHoldsTheCoarserIslandOnEverySecondCell) {
  const TTables tables = testing::SnapshotTables();
  for (int coarse : {257, 513, 1025}) {
    const int fine = 2 * coarse - 1;
    auto coarseMap = std::make_unique<TMap>(coarse);
    auto fineMap = std::make_unique<TMap>(fine);
    TRandom coarseRng{77}, fineRng{77};
    RaiseRockRelief(coarseMap->Rock, tables.SnapshotSettings, coarseRng);
    RaiseRockRelief(fineMap->Rock, tables.SnapshotSettings, fineRng);
    ShapeEdges(coarseMap->Rock, TEdges::Island);
    ShapeEdges(fineMap->Rock, TEdges::Island);
    int differing = 0;
    for (int x = 0; x < coarse; ++x)
      for (int y = 0; y < coarse; ++y)
        differing += fineMap->Rock.Height(2 * x, 2 * y) != coarseMap->Rock.Height(x, y);
    EXPECT_EQ(differing, 0) << coarse << " and " << fine;
  }
}

// The map's Rock layer as erosion left it, from a New Map with island edges.
std::vector<std::uint16_t> ErodedIsland(int side, TMap& map) {
  TTables tables = testing::DefaultTables();
  tables.CurrentSettings[RowSeed].Value = 31;
  TRandom rng;
  TStatus status;
  TMapOptions options{side, 50};
  options.Edges = TEdges::Island;
  std::vector<std::uint16_t> eroded;
  EXPECT_TRUE(GenerateMap(map, tables, options, rng, status, [&](std::string_view stage) {
    if (stage == "erode") eroded.assign(map.Rock.Heights(), map.Rock.Heights() + map.Rock.Cells());
  }));
  return eroded;
}

// A whole New Map with island edges and erosion: the sea all round near the border, land in the
// middle, and the finer map eroded on the classic island.
TEST(GenerateMap, IslandEdgesPutTheSeaAllRoundAndKeepTheLandAtEverySize) {
  const int seaLevel = testing::DefaultTables().CurrentSettings[RowWaterLevel].Value;
  auto classic = std::make_unique<TMap>();
  const std::vector<std::uint16_t> classicRock = ErodedIsland(GridSize, *classic);
  // Erosion may leave a grain of sediment on the sea floor, but not land.
  int nearTheBorder = 0, landNearTheBorder = 0, landInTheMiddle = 0;
  for (int x = 0; x < GridSize; ++x)
    for (int y = 0; y < GridSize; ++y) {
      const int border = std::min({x, y, GridSize - 1 - x, GridSize - 1 - y});
      const bool land = classic->Final.Height(x, y) > seaLevel;
      if (border < 16) {
        ++nearTheBorder;
        landNearTheBorder += land;
      }
      if (border > 192) landInTheMiddle += land;
    }
  EXPECT_LT(landNearTheBorder, nearTheBorder / 100);
  EXPECT_GT(landInTheMiddle, 0);

  auto fine = std::make_unique<TMap>();
  const std::vector<std::uint16_t> fineRock = ErodedIsland(1025, *fine);
  int differing = 0;
  for (std::size_t x = 0; x < GridSize; ++x)
    for (std::size_t y = 0; y < GridSize; ++y)
      differing += fineRock[2 * x * 1025 + 2 * y] != classicRock[x * GridSize + y];
  EXPECT_EQ(differing, 0);
}

TEST(GenerateMap, AnIslandIsTheSameMapOnOneThreadOrMany) {
  const std::vector<std::uint64_t> checksums =
      testing::ChecksumsOnOneToThreeThreads([](TMap& map) { ErodedIsland(1025, map); });
  EXPECT_EQ(checksums[1], checksums[0]);
  EXPECT_EQ(checksums[2], checksums[0]);
}

}  // namespace
}  // namespace orvane
