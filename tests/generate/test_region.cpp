// One square of a map built alone equals the same square of the whole map.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "generate/new_map.h"
#include "generate_fixtures.h"
#include "model/map_options.h"
#include "model/tables.h"

namespace orvane::testing {
namespace {

// Returns a fresh copy of the default tables on each call, so runs that take their tables by
// reference start from equal values, with nothing carried over from an earlier run.
TTables TablesWithSeed(int seed) {
  TTables tables = DefaultTables();
  tables.CurrentSettings[RowSeed].Value = seed;
  return tables;
}

// The whole map of each (options, seed), built once for all the cases that cut it.
const TMap& WholeMap(const TMapOptions& options, int seed) {
  // The key leaves out the options' third value, which this file sets to TalusDefault wherever it
  // sets it. Cases that varied only that value would share one map. The unique_ptr keeps each TMap
  // at one address, so returned references stay good while more maps are added.
  static std::map<std::tuple<int, int, int, int, int, int>, std::unique_ptr<TMap>> built;
  // Indexing with a new key inserts a null pointer, and that null is what marks a map as not yet
  // built.
  auto& map = built[{options.Side, options.ErosionStrength, options.Rivers, options.Lakes,
                     static_cast<int>(options.Edges), seed}];
  if (!map) {
    map = std::make_unique<TMap>(options.Side);
    TTables tables = TablesWithSeed(seed);
    TRandom rng;
    TStatus status;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function must
    // return a map. After a failure the map stays cached and later cases still compare against it.
    EXPECT_TRUE(GenerateMap(*map, tables, options, rng, status));
  }
  return *map;
}

// Tile (i, j) of k x k: the squares the exports cut, sharing their edge rows and columns.
TCellSquare Tile(int side, int k, int i, int j) {
  // Neighbouring tiles share a border, hence side - 1 here and step + 1 below. With side 1025 and
  // k = 4 the step is 256, so tile (3, 1) starts at (768, 256), is 257 cells wide and ends on the
  // map's last row, x = 1024.
  const int step = (side - 1) / k;
  return TCellSquare{i * step, j * step, step + 1};
}

// The first cell of `square` where `region` and `whole` differ, "" when none does. Every layer's
// heights and colours count but Final's colours, which a region does not make, and so do the
// water's planes.
std::string FirstDifference(const TMap& whole, const TMap& region, const TCellSquare& square) {
  // `whole` is indexed by map coordinates and `region` by coordinates less its window's origin, so
  // `square` must lie inside that window or rx and ry fall out of range.
  const TMapWindow& w = region.Window();
  const std::size_t wholeSide = static_cast<std::size_t>(whole.Side());
  const std::size_t side = static_cast<std::size_t>(region.Side());
  // A plane held by one map and not the other counts as a difference, and two empty ones as equal.
  // The emptiness test comes first so that an empty plane is never indexed.
  const auto plane = [&](const auto& a, const auto& b, std::size_t wi, std::size_t ri) {
    if (a.empty() != b.empty()) return true;
    return !a.empty() && a[wi] != b[ri];
  };
  for (int x = square.X0; x < square.X0 + square.Side; ++x)
    for (int y = square.Y0; y < square.Y0 + square.Side; ++y) {
      const int rx = x - w.X0, ry = y - w.Y0;
      const std::string at = " at [" + std::to_string(x) + ", " + std::to_string(y) + "]";
      for (int layer = 1; layer <= LayerCount; ++layer) {
        if (whole.Layer(layer).Height(x, y) != region.Layer(layer).Height(rx, ry))
          return "layer " + std::to_string(layer) + " height" + at;
        if (layer != LayerFinal && !(whole.Layer(layer).Colour(x, y) == region.Layer(layer).Colour(rx, ry)))
          return "layer " + std::to_string(layer) + " colour" + at;
      }
      // Planes are stored x by x, and the two maps can differ in side, so one cell needs two
      // indices.
      const std::size_t wi = static_cast<std::size_t>(x) * wholeSide + static_cast<std::size_t>(y);
      const std::size_t ri = static_cast<std::size_t>(rx) * side + static_cast<std::size_t>(ry);
      if (plane(whole.Flow, region.Flow, wi, ri)) return "flow" + at;
      if (plane(whole.Sediment, region.Sediment, wi, ri)) return "sediment" + at;
      if (plane(whole.Drainage, region.Drainage, wi, ri)) return "drainage" + at;
      if (plane(whole.WaterSurface, region.WaterSurface, wi, ri)) return "water surface" + at;
      if (plane(whole.River, region.River, wi, ri)) return "river" + at;
      if (plane(whole.Lake, region.Lake, wi, ri)) return "lake" + at;
    }
  return "";
}

struct TRegionCase {
  const char* Name;
  TMapOptions Options;
  int Seed;
  int Tiles, I, J;
};

class RegionEqualsWhole : public ::testing::TestWithParam<TRegionCase> {};

TEST_P(RegionEqualsWhole, OnEveryCellOfTheSquare) {
  const TRegionCase& c = GetParam();
  const TMap& whole = WholeMap(c.Options, c.Seed);
  const TCellSquare square = Tile(c.Options.Side, c.Tiles, c.I, c.J);
  TTables tables = TablesWithSeed(c.Seed);
  TRandom rng;
  TStatus status;
  TMap region(GridSize);
  ASSERT_TRUE(GenerateRegion(region, tables, c.Options, rng, status, square));
  // Built as a window, no larger than the square and its apron.
  EXPECT_FALSE(region.IsWhole());
  // The window's Side is that of the whole map it was cut from, not the extent of the cells held.
  EXPECT_EQ(region.Window().Side, c.Options.Side);
  EXPECT_EQ(FirstDifference(whole, region, square), "");
  // River lines of the square's cells are the whole map's.
  for (const TMap::TRiverCell& line : whole.RiverCells) {
    const int x = line.Cell / c.Options.Side, y = line.Cell % c.Options.Side;
    if (x < square.X0 || y < square.Y0 || x >= square.X0 + square.Side ||
        y >= square.Y0 + square.Side)
      continue;
    bool found = false;
    for (const TMap::TRiverCell& own : region.RiverCells)
      found = found || (own.Cell == line.Cell && own.Receiver == line.Receiver &&
                        own.Area == line.Area && own.Width == line.Width);
    ASSERT_TRUE(found) << "river cell " << line.Cell;
  }
}

constexpr TMapOptions Plain(int side) { return TMapOptions{side}; }
constexpr TMapOptions AllWater(int side, TEdges edges) {
  return TMapOptions{side, 50, TalusDefault, 50, 50, edges};
}
constexpr TMapOptions WaterUneroded(int side) {
  return TMapOptions{side, ErosionOff, TalusDefault, 70, 40, TEdges::Open};
}

// The twelve cases need only five whole maps, since those with equal options and seed share one
// through WholeMap. Each Name becomes part of the test's name, so it must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Tiles, RegionEqualsWhole,
    ::testing::Values(TRegionCase{"plain_1025_2_corner", Plain(1025), 4242, 2, 0, 0},
                      TRegionCase{"plain_1025_4_edge", Plain(1025), 4242, 4, 3, 1},
                      TRegionCase{"plain_1025_8_inside", Plain(1025), 4242, 8, 3, 4},
                      TRegionCase{"plain_1025_8_far_corner", Plain(1025), 4242, 8, 7, 7},
                      TRegionCase{"eroded_island_1025_2", AllWater(1025, TEdges::Island), 7, 2, 1, 0},
                      TRegionCase{"eroded_island_1025_4", AllWater(1025, TEdges::Island), 7, 4, 2, 1},
                      TRegionCase{"eroded_island_1025_8", AllWater(1025, TEdges::Island), 7, 8, 0, 5},
                      TRegionCase{"uneroded_water_1025_4", WaterUneroded(1025), 4242, 4, 1, 2},
                      TRegionCase{"uneroded_water_1025_8", WaterUneroded(1025), 4242, 8, 7, 0},
                      TRegionCase{"eroded_2049_4", AllWater(2049, TEdges::Open), 4242, 4, 1, 1},
                      TRegionCase{"eroded_2049_8_edge", AllWater(2049, TEdges::Open), 4242, 8, 0, 6},
                      TRegionCase{"plain_2049_2", Plain(2049), 7, 2, 1, 1}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(GenerateRegion, TheClassicMapIsBuiltWhole) {
  TTables tables = TablesWithSeed(4242);
  TRandom rng;
  TStatus status;
  TMap region(GridSize);
  // Only a quarter tile is asked for, yet the comparison below covers the full grid, because at
  // this size the whole map is made anyway.
  ASSERT_TRUE(GenerateRegion(region, tables, TMapOptions{}, rng, status, Tile(GridSize, 2, 1, 0)));
  EXPECT_TRUE(region.IsWhole());
  EXPECT_EQ(FirstDifference(WholeMap(TMapOptions{}, 4242), region, TCellSquare{0, 0, GridSize}), "");
}

TEST(GenerateRegion, ASquareOutsideTheMapIsRefused) {
  TTables tables = DefaultTables();
  TRandom rng;
  TStatus status;
  TMap region(GridSize);
  // 900 + 200 passes the side of 1025, and the second square starts one cell before the map. Both
  // are reported by an exception, not by a false return.
  EXPECT_THROW(GenerateRegion(region, tables, TMapOptions{1025}, rng, status,
                              TCellSquare{900, 0, 200}),
               std::invalid_argument);
  EXPECT_THROW(GenerateRegion(region, tables, TMapOptions{1025}, rng, status,
                              TCellSquare{-1, 0, 10}),
               std::invalid_argument);
}

TEST(GenerateRegion, TheSameOnOneToThreeThreads) {
  // The lambda returns nothing, as ASSERT_TRUE inside it requires. The tile is the 513-cell square
  // starting at (1024, 512).
  const auto checksums = ChecksumsOnOneToThreeThreads([](TMap& map) {
    TTables tables = TablesWithSeed(99);
    TRandom rng;
    TStatus status;
    ASSERT_TRUE(GenerateRegion(map, tables, AllWater(2049, TEdges::Open), rng, status,
                               Tile(2049, 4, 2, 1)));
  });
  EXPECT_EQ(checksums[0], checksums[1]);
  EXPECT_EQ(checksums[0], checksums[2]);
}

// Without Final's colours, New Map leaves out only them: every layer's heights, every colour but
// Final's and every plane of the water are the whole map's, and the random source ends the same.
TEST(UnmadeFinalColours, DifferFromTheWholeMapOnlyInFinalsColours) {
  for (const TMapOptions& options : {Plain(GridSize), AllWater(GridSize, TEdges::Island),
                                     AllWater(1025, TEdges::Open), WaterUneroded(1025)}) {
    SCOPED_TRACE(options.Side);
    TMap whole(options.Side), lean(options.Side);
    // Each run has its own tables and random source, so the first cannot disturb the second and
    // their final seeds can be compared.
    TTables wholeTables = TablesWithSeed(31), leanTables = TablesWithSeed(31);
    TRandom wholeRng, leanRng;
    TStatus status;
    std::vector<std::string> stages;
    ASSERT_TRUE(GenerateMap(whole, wholeTables, options, wholeRng, status));
    ASSERT_TRUE(GenerateMap(
        lean, leanTables, options, leanRng, status,
        [&](std::string_view stage) { stages.emplace_back(stage); }, TFinalColours::Unmade));
    EXPECT_EQ(FirstDifference(whole, lean, TCellSquare{0, 0, options.Side}), "");
    EXPECT_EQ(wholeRng.RandSeed, leanRng.RandSeed);
    EXPECT_TRUE(whole.FinalColours);
    EXPECT_FALSE(lean.FinalColours);
    // Guards against an option without effect: the colours must really differ, which
    // FirstDifference cannot show as it skips them.
    EXPECT_FALSE(std::equal(whole.Final.Colours(), whole.Final.Colours() + whole.Final.Cells(),
                            lean.Final.Colours()));
    // The stage names come from the lean run alone, and none may begin with light or shadow: that
    // work must be skipped, not done and thrown away.
    EXPECT_EQ(std::find_if(stages.begin(), stages.end(),
                           [](const std::string& s) {
                             return s.starts_with("light") || s.starts_with("shadow");
                           }),
              stages.end());
  }
}

}  // namespace
}  // namespace orvane::testing
