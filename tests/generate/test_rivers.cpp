// Rivers and lakes: lakes stand level at their spill point, rivers run downhill to a mouth.
#include "generate/rivers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "generate/drainage.h"
#include "generate/map_dump.h"
#include "generate/new_map.h"
#include "generate_fixtures.h"
#include "system/parallel.h"

namespace orvane {
namespace {

// A 257 map whose rock is a bowl (floor 3000, rim 9000 with a notch at 6000 toward x = 0) in land
// falling to the map's edge, and a shallow dimple (200 cut into a slope of 40 a cell) outside.
std::unique_ptr<TMap> BowlMap() {
  auto map = std::make_unique<TMap>(257);
  testing::FillLayer(map->Rock, [](int x, int y) {
    const int ring = std::max(std::abs(x - 128), std::abs(y - 128));
    int h = ring < 40    ? 3000
            : ring == 40 ? (x == 88 && y == 128 ? 6000 : 9000)
                         : 5900 - 40 * (ring - 40);
    if (std::abs(x - 128) <= 1 && std::abs(y - 200) <= 1) h -= 200;
    return TCell{static_cast<std::uint16_t>(h), TRGB{100, 100, 100}};
  });
  return map;
}

TEST(AddRiversAndLakes, ADeepDepressionKeepsItsWaterLevelAtItsSpillPointAndAShallowOneFills) {
  for (int lakes : {1, 50, 100}) {
    auto map = BowlMap();
    const TMap before = *map;
    AddRiversAndLakes(*map, TMapOptions{257, 0, 50, 0, lakes}, 0);
    const std::string what = "lakes " + std::to_string(lakes);
    // The bowl is 3000 deep: a lake from 50 on. The dimple holds 80 to 160 below its rim: a
    // lake only at 100 (LakeDepth(100) = 64, LakeDepth(50) = 2048).
    const bool bowlLake = lakes >= 50, dimpleLake = lakes == 100;
    for (int x = 89; x < 168; ++x)
      for (int y = 89; y < 168; ++y) {
        const std::size_t i = static_cast<std::size_t>(x) * 257 + static_cast<std::size_t>(y);
        if (bowlLake) {
          EXPECT_EQ(map->Lake[i], 255) << what;
          EXPECT_EQ(map->WaterSurface[i], 6000) << what << ": level at the notch";
          EXPECT_EQ(map->Rock.Height(x, y), before.Rock.Height(x, y))
              << what << ": the lake's floor stays";
        } else {
          EXPECT_EQ(map->Rock.Height(x, y), 6000) << what << ": filled to the notch";
          if (!map->Lake.empty()) {
            EXPECT_EQ(map->Lake[i], 0) << what;
          }
        }
      }
    const std::size_t dimple = 128 * 257 + 200;
    if (dimpleLake) {
      EXPECT_EQ(map->Lake[dimple], 255);
      EXPECT_GT(map->WaterSurface[dimple], map->Rock.Heights()[dimple]);
    } else {
      EXPECT_GE(map->Rock.Heights()[dimple], before.Rock.Heights()[dimple] + 1)
          << what << ": the dimple fills";
    }
    EXPECT_EQ(map->Final.Heights()[dimple], map->Rock.Heights()[dimple]);
  }
}

// Every cell of a river's line reaches the sea or the map's edge through the line and lakes, the
// surface never rising on the way: searched from the mouths upward over neighbours whose surface is
// not lower. Every river cell, banks too, stands above its bed.
void ExpectRiversRunDownToAMouth(const TMap& map, int seaLevel, const std::string& what) {
  const int side = map.Side();
  const std::size_t cells = map.Rock.Cells();
  const auto water = [&](std::size_t i) { return map.River[i] == 255 || map.Lake[i] != 0; };
  std::vector<bool> reached(cells, false);
  std::deque<std::size_t> open;
  for (std::size_t i = 0; i < cells; ++i) {
    const int x = static_cast<int>(i) / side, y = static_cast<int>(i) % side;
    const bool edge = x == 0 || y == 0 || x == side - 1 || y == side - 1;
    if (map.Rock.Heights()[i] < seaLevel || (edge && water(i))) {
      reached[i] = true;
      open.push_back(i);
    }
  }
  const auto surface = [&](std::size_t i) { return water(i) ? map.WaterSurface[i] : seaLevel; };
  while (!open.empty()) {
    const std::size_t c = open.front();
    open.pop_front();
    const int cx = static_cast<int>(c) / side, cy = static_cast<int>(c) % side;
    for (int n = 0; n < 8; ++n) {
      const int nx = cx + NeighbourDx[n], ny = cy + NeighbourDy[n];
      if (nx < 0 || ny < 0 || nx >= side || ny >= side) continue;
      const std::size_t i = static_cast<std::size_t>(nx) * static_cast<std::size_t>(side) +
                            static_cast<std::size_t>(ny);
      if (reached[i] || !water(i) || surface(i) < surface(c)) continue;
      reached[i] = true;
      open.push_back(i);
    }
  }
  int rivers = 0, stranded = 0;
  for (std::size_t i = 0; i < cells; ++i)
    if (map.River[i] != 0) {
      ++rivers;
      stranded += map.River[i] == 255 && !reached[i];
      if (map.Rock.Heights()[i] >= seaLevel) {
        EXPECT_GT(map.WaterSurface[i], map.Rock.Heights()[i])
            << what << ": a river stands above its bed";
      }
    }
  EXPECT_GT(rivers, 100) << what;
  EXPECT_EQ(stranded, 0) << what << " of " << rivers << " river cells";
}

TEST(AddRiversAndLakes, RiversRunDownhillToAMouthOnRealMaps) {
  TTables tables = testing::DefaultTables();
  struct TCase {
    int Side, Seed, Erosion, Rivers, Lakes;
  };
  for (const TCase& c : {TCase{257, 5, 0, 60, 0}, TCase{513, 5, 50, 50, 50},
                         TCase{513, 17, 100, 100, 100}, TCase{1025, 9, 50, 30, 70}}) {
    tables.CurrentSettings[RowSeed].Value = c.Seed;
    auto map = std::make_unique<TMap>();
    TRandom rng;
    TStatus status;
    ASSERT_TRUE(GenerateMap(*map, tables, TMapOptions{c.Side, c.Erosion, 50, c.Rivers, c.Lakes},
                            rng, status));
    ExpectRiversRunDownToAMouth(
        *map, tables.SnapshotSettings[RowWaterLevel].Value,
        "side " + std::to_string(c.Side) + " seed " + std::to_string(c.Seed));
  }
}

TEST(AddRiversAndLakes, RiversAndLakesAreDrawnAsWaterWithNoCoverUnderThem) {
  TTables tables = testing::DefaultTables();
  tables.CurrentSettings[RowSeed].Value = 5;
  auto map = std::make_unique<TMap>();
  TRandom rng;
  TStatus status;
  ASSERT_TRUE(GenerateMap(*map, tables, TMapOptions{513, 50, 50, 60, 90}, rng, status));
  int lakes = 0;
  for (std::size_t i = 0; i < map->Rock.Cells(); ++i) {
    if (map->River[i] == 0 && map->Lake[i] == 0) continue;
    lakes += map->Lake[i] != 0;
    EXPECT_EQ(map->Foliage.Heights()[i] + map->Sand.Heights()[i] + map->Snow.Heights()[i], 0);
    EXPECT_GT(map->Water.Heights()[i], 0) << "water over a river or a lake";
  }
  EXPECT_GT(lakes, 0);
}

// The classic maps with erosion, rivers and lakes, pinned bit for bit: the whole map and every
// plane the water leaves (drainage, flow, surfaces, rivers, lakes, sediment, the river cells).
// Faster forms of the stages must keep these; a change of the physics changes them on purpose.
TEST(AddRiversAndLakes, ClassicMapsKeepEveryBitOfTheirWaterAndErosion) {
  struct TCase {
    int Seed;
    TMapOptions Options;
    const char* Map;
    const char* Water;
  };
  const TCase cases[] = {
      {4242, TMapOptions{513, 50, 50, 50, 50}, "428e46439f70ec6c", "ca74a75ee86088df"},
      {1, TMapOptions{513, 100, 50, 100, 100}, "d951c36f728eb1ca", "5bfa9825ead15907"},
      {12345, TMapOptions{257, 50, 50, 50, 50}, "fe8177e5bfca63a2", "b1e8f8219bd378c5"},
  };
  for (const TCase& c : cases) {
    TTables tables = testing::DefaultTables();
    tables.CurrentSettings[RowSeed].Value = c.Seed;
    auto map = std::make_unique<TMap>();
    TRandom rng;
    TStatus status;
    ASSERT_TRUE(GenerateMap(*map, tables, c.Options, rng, status));
    std::uint64_t water = Fnv1a64(map->Drainage.data(), map->Drainage.size() * 2);
    water = Fnv1a64(map->Flow.data(), map->Flow.size(), water);
    water = Fnv1a64(map->WaterSurface.data(), map->WaterSurface.size() * 2, water);
    water = Fnv1a64(map->River.data(), map->River.size(), water);
    water = Fnv1a64(map->Lake.data(), map->Lake.size(), water);
    water = Fnv1a64(map->Sediment.data(), map->Sediment.size(), water);
    water =
        Fnv1a64(map->RiverCells.data(), map->RiverCells.size() * sizeof(TMap::TRiverCell), water);
    EXPECT_EQ(HexDigest(MapChecksum(*map)), c.Map) << "seed " << c.Seed;
    EXPECT_EQ(HexDigest(water), c.Water) << "seed " << c.Seed;
    EXPECT_FALSE(map->RiverCells.empty()) << "seed " << c.Seed;
  }
}

TEST(AddRiversAndLakes, TheSameMapOnOneThreadOrMany) {
  TTables tables = testing::DefaultTables();
  tables.CurrentSettings[RowSeed].Value = 8;
  const std::vector<std::uint64_t> checksums =
      testing::ChecksumsOnOneToThreeThreads([&](TMap& map) {
        TRandom rng;
        TStatus status;
        ASSERT_TRUE(GenerateMap(map, tables, TMapOptions{1025, 50, 45, 50, 50}, rng, status));
      });
  EXPECT_EQ(checksums[1], checksums[0]);
  EXPECT_EQ(checksums[2], checksums[0]);
}

// A fine map made with erosion, rivers and lakes on, and its rock as the water stage found it.
struct TFineMap {
  std::unique_ptr<TMap> Map = std::make_unique<TMap>();
  std::vector<std::uint16_t> RockBefore;
  TMapOptions Options;
  int SeaLevel = 0;
};

TFineMap MakeFineMap(int side, int seed) {
  TTables tables = testing::DefaultTables();
  tables.CurrentSettings[RowSeed].Value = seed;
  TFineMap fine;
  fine.Options = TMapOptions{side, 50, 50, 60, 70};
  TRandom rng;
  TStatus status;
  const auto keepRock = [&](std::string_view stage) {
    if (stage == "erode")
      fine.RockBefore.assign(fine.Map->Rock.Heights(),
                             fine.Map->Rock.Heights() + fine.Map->Rock.Cells());
  };
  EXPECT_TRUE(GenerateMap(*fine.Map, tables, fine.Options, rng, status, keepRock));
  fine.SeaLevel = tables.SnapshotSettings[RowWaterLevel].Value;
  return fine;
}

TLatticeWater LatticeOf(const TFineMap& fine) {
  const int side = fine.Map->Side();
  const std::size_t k = static_cast<std::size_t>(ScaleOf(side).Fine);
  std::vector<std::uint16_t> nodes(static_cast<std::size_t>(GridSize) * GridSize);
  for (std::size_t i = 0; i < nodes.size(); ++i)
    nodes[i] =
        fine.RockBefore[k * (i / GridSize) * static_cast<std::size_t>(side) + k * (i % GridSize)];
  return RouteLatticeWater(side, nodes.data(), fine.Options, fine.SeaLevel);
}

// Every land cell's receivers lead to the sea, the map's edge or a lake, the water's level never
// rising on the way and never below the rock after the stage.
void ExpectFineDrainageComplete(const TRegionWater& water, int seaLevel, const std::string& what) {
  const TWaterRegion& whole = water.Region;
  const std::size_t cells = water.Link.size();
  enum : std::uint8_t { kUnknown, kWalking, kDrains };
  std::vector<std::uint8_t> state(cells, kUnknown);
  const auto ends = [&](std::size_t i) { return water.Link[i] == DrainsOut || water.Lake[i] != 0; };
  int problems = 0;
  std::vector<std::size_t> path;
  for (std::size_t start = 0; start < cells && problems < 5; ++start) {
    path.clear();
    std::size_t c = start;
    while (state[c] == kUnknown && !ends(c)) {
      state[c] = kWalking;
      path.push_back(c);
      const int x = static_cast<int>(c) / whole.Height + NeighbourDx[water.Link[c]],
                y = static_cast<int>(c) % whole.Height + NeighbourDy[water.Link[c]];
      const std::size_t r = whole.Index(x, y);
      if (water.Level[r] > water.Level[c]) {
        ADD_FAILURE() << what << ": the level rises from " << c << " to " << r;
        ++problems;
      }
      c = r;
    }
    if (state[c] == kWalking) {
      ADD_FAILURE() << what << ": a cycle through " << c;
      ++problems;
    }
    for (std::size_t p : path) state[p] = kDrains;
  }
  for (std::size_t i = 0; i < cells; ++i)
    if (water.Rock[i] >= seaLevel && water.Lake[i] == 0) {
      ASSERT_GE(water.Level[i], water.Rock[i]) << what << " at " << i;
    }
}

TEST(RegionWater, EveryFineLandCellDrainsAndTheStageKeepsWhatItGives) {
  for (const auto& [side, seed] : {std::pair{1025, 9}, std::pair{2049, 4}}) {
    const TFineMap fine = MakeFineMap(side, seed);
    const TWaterRegion whole{0, 0, side, side};
    const TRegionWater water = RegionWater(LatticeOf(fine), {whole, fine.RockBefore.data()}, whole);
    const std::string what = "side " + std::to_string(side);
    ExpectFineDrainageComplete(water, fine.SeaLevel, what);
    EXPECT_EQ(water.River, fine.Map->River) << what;
    EXPECT_EQ(water.Lake, fine.Map->Lake) << what;
    EXPECT_EQ(water.Drainage, fine.Map->Drainage) << what;
    EXPECT_EQ(water.WaterSurface, fine.Map->WaterSurface) << what;
    EXPECT_TRUE(std::equal(water.Rock.begin(), water.Rock.end(), fine.Map->Rock.Heights())) << what;
  }
}

TEST(RegionWater, EqualsItsPlainFormThatFloodsEveryLatticeCell) {
  // Maps of scale 2 and 4, where lattice cells that fall everywhere and ones with pits lie side by
  // side.
  for (const auto& [side, seed] : {std::pair{1025, 3}, std::pair{2049, 8}}) {
    const TFineMap fine = MakeFineMap(side, seed);
    const TWaterRegion whole{0, 0, side, side};
    const TLatticeWater lattice = LatticeOf(fine);
    const TRegionWater fast = RegionWater(lattice, {whole, fine.RockBefore.data()}, whole);
    const TRegionWater plain =
        RegionWaterFloodingEveryCell(lattice, {whole, fine.RockBefore.data()}, whole);
    const std::string what = "side " + std::to_string(side);
    EXPECT_TRUE(fast.Link == plain.Link) << what;
    EXPECT_TRUE(fast.Level == plain.Level) << what;
    EXPECT_TRUE(fast.Drainage == plain.Drainage) << what;
    EXPECT_TRUE(fast.Rock == plain.Rock) << what;
    EXPECT_TRUE(fast.WaterSurface == plain.WaterSurface) << what;
    EXPECT_TRUE(fast.Lake == plain.Lake) << what;
    EXPECT_TRUE(fast.River == plain.River) << what;
  }
}

TEST(RegionWater, ARegionGetsExactlyTheWholeMapsWaterFromItsRockAndApron) {
  for (const auto& [side, seed] : {std::pair{1025, 9}, std::pair{2049, 4}}) {
    const TFineMap fine = MakeFineMap(side, seed);
    const TLatticeWater lattice = LatticeOf(fine);
    const TWaterRegion whole{0, 0, side, side};
    const TRegionWater all = RegionWater(lattice, {whole, fine.RockBefore.data()}, whole);
    const int k = ScaleOf(side).Fine, apron = WaterApron(side);
    // A region around the first lake.
    const auto lake =
        static_cast<int>(std::find(all.Lake.begin(), all.Lake.end(), 255) - all.Lake.begin());
    ASSERT_LT(lake, side * side) << "side " << side << ": the map has a lake";
    const int lakeX = std::clamp(lake / side - 30, 0, side - 60),
              lakeY = std::clamp(lake % side - 30, 0, side - 60);
    int riverCells = 0, lakeCells = 0;
    for (const TWaterRegion& region :
         {TWaterRegion{0, 0, 97, 130}, TWaterRegion{side / 3 + 1, side / 2 - 7, 160, 90},
          TWaterRegion{k * 200, k * 100, k * 40, k * 40},
          TWaterRegion{side - 75, side / 4, 75, 301}, TWaterRegion{lakeX, lakeY, 60, 60}}) {
      // Only the region and its apron of rock are handed over.
      const int x0 = std::max(0, region.X - apron), y0 = std::max(0, region.Y - apron);
      const TWaterRegion window{x0, y0, std::min(side, region.X + region.Width + apron) - x0,
                                std::min(side, region.Y + region.Height + apron) - y0};
      std::vector<std::uint16_t> rock;
      for (int x = window.X; x < window.X + window.Width; ++x)
        for (int y = window.Y; y < window.Y + window.Height; ++y)
          rock.push_back(fine.RockBefore[whole.Index(x, y)]);
      const TRegionWater part = RegionWater(lattice, {window, rock.data()}, region);
      const std::string what = "side " + std::to_string(side) + " region at " +
                               std::to_string(region.X) + "," + std::to_string(region.Y);
      int differing = 0;
      for (int x = region.X; x < region.X + region.Width; ++x)
        for (int y = region.Y; y < region.Y + region.Height; ++y) {
          const std::size_t i = region.Index(x, y), j = whole.Index(x, y);
          differing += part.Rock[i] != all.Rock[j] || part.Drainage[i] != all.Drainage[j] ||
                       part.Level[i] != all.Level[j] ||
                       part.WaterSurface[i] != all.WaterSurface[j] ||
                       part.River[i] != all.River[j] || part.Lake[i] != all.Lake[j] ||
                       part.Link[i] != all.Link[j];
          riverCells += part.River[i] != 0;
          lakeCells += part.Lake[i] != 0;
        }
      EXPECT_EQ(differing, 0) << what;
      std::vector<std::int32_t> expected, got;
      for (const TMap::TRiverCell& cell : all.RiverCells)
        if (region.Contains(cell.Cell / side, cell.Cell % side)) expected.push_back(cell.Cell);
      for (const TMap::TRiverCell& cell : part.RiverCells) got.push_back(cell.Cell);
      EXPECT_EQ(got, expected) << what;
    }
    EXPECT_GT(riverCells, 0) << "side " << side << ": the regions hold rivers";
    EXPECT_GT(lakeCells, 0) << "side " << side << ": the regions hold lakes";
    // Rock short of the apron is refused.
    const TWaterRegion inner{side / 2, side / 2, 10, 10};
    EXPECT_THROW(RegionWater(lattice, {inner, fine.RockBefore.data()}, inner),
                 std::invalid_argument);
  }
}

// Between two nodes a river takes the low ground of the fine rock, not the straight line. The rock
// of a 2049 map (k = 4) falls toward the map's edge along one lattice direction, so that every node
// drains that way, and is cut by parallel valleys one cell off the lines between the nodes: every
// lattice step's river runs through its valley, and no river crosses the ridge in the middle of the
// straight line. The river's records for the export follow the same cells.
TEST(RegionWater, ARiverFollowsTheValleyBetweenTwoNodes) {
  constexpr int side = 2049, k = 4;
  struct TCase {
    const char* Name;
    int Dx, Dy;     // the lattice step every node drains along
    int StraightY;  // y % k of the straight line's middle, where x % k is k / 2
  };
  for (const TCase& c :
       {TCase{"along a lattice line", -1, 0, 0}, TCase{"across lattice cells", -1, -1, k / 2}}) {
    // Valleys where (x Dy - y) % k == -1 % k: one cell off the straight lines, all nodes alike.
    const auto valley = [&](int x, int y) {
      const int d = (((c.Dy != 0 ? x : 0) - y - 1) % k + 2 * k) % k;  // 0 on a valley's floor
      return 400 * std::min(d, k - d);
    };
    std::vector<std::uint16_t> rock(static_cast<std::size_t>(side) * side);
    for (int x = 0; x < side; ++x)
      for (int y = 0; y < side; ++y)
        rock[static_cast<std::size_t>(x) * side + static_cast<std::size_t>(y)] =
            static_cast<std::uint16_t>(20000 - 8 * (c.Dx * x + c.Dy * y) - 8 * side + valley(x, y));
    std::vector<std::uint16_t> nodes(static_cast<std::size_t>(GridSize) * GridSize);
    for (std::size_t i = 0; i < nodes.size(); ++i)
      nodes[i] = rock[(k * (i / GridSize)) * side + k * (i % GridSize)];
    const TMapOptions options{side, ErosionOff, TalusDefault, 100, LakesOff};
    const TLatticeWater lattice = RouteLatticeWater(side, nodes.data(), options, 0);
    const TWaterRegion whole{0, 0, side, side};
    const TRegionWater water = RegionWater(lattice, {whole, rock.data()}, whole);
    ExpectFineDrainageComplete(water, 0, c.Name);
    int onValley = 0, onRidge = 0, farReceivers = 0;
    for (const TMap::TRiverCell& line : water.RiverCells) {
      const int x = line.Cell / side, y = line.Cell % side;
      EXPECT_EQ(water.River[whole.Index(x, y)], 255) << c.Name;
      if (x % k == k / 2 && y % k == c.StraightY) ++onRidge;
      if (x % k == k / 2 && valley(x, y) == 0) ++onValley;
      const int rx = line.Receiver / side, ry = line.Receiver % side;
      farReceivers += line.Receiver >= 0 && std::max(std::abs(rx - x), std::abs(ry - y)) != 1;
    }
    EXPECT_EQ(onRidge, 0) << c.Name;
    EXPECT_GT(onValley, 10000) << c.Name;
    EXPECT_EQ(farReceivers, 0) << c.Name;
  }
}

TEST(DrainageFromArea, IsTheLogScaleItSays) {
  EXPECT_EQ(DrainageFromArea(0), 0);
  EXPECT_EQ(DrainageFromArea(1), 0);
  EXPECT_EQ(DrainageFromArea(1u << 12), 32768);
  EXPECT_EQ(DrainageFromArea(1u << 24), 65535);
  EXPECT_EQ(DrainageFromArea(4097u * 4097u), 65535);
}

}  // namespace
}  // namespace orvane
