// Drainage: every land cell drains off the map, levels never rise downstream, areas add up.
#include "generate/drainage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "generate/new_map.h"
#include "generate_fixtures.h"
#include "plain_forms.h"

namespace orvane {
namespace {

std::vector<std::uint16_t> Heights(int side, const std::function<int(int x, int y)>& height) {
  std::vector<std::uint16_t> heights(static_cast<std::size_t>(side) *
                                     static_cast<std::size_t>(side));
  for (int x = 0; x < side; ++x)
    for (int y = 0; y < side; ++y)
      heights[static_cast<std::size_t>(x) * static_cast<std::size_t>(side) +
              static_cast<std::size_t>(y)] =
          static_cast<std::uint16_t>(std::clamp(height(x, y), 0, 65535));
  return heights;
}

// Checks what every routing must give: each land cell's path of receivers ends on the edge or in the
// sea within as many steps as there are cells, its level never rises on the way and is never below
// its own height, every cell of the order comes after its receiver, and the areas count every cell
// once where the flow leaves the map, the same from the flood's order as from each cell's donors.
void ExpectComplete(const std::vector<std::uint16_t>& heights, int side, int seaLevel,
                    const std::string& what) {
  TFlowRouting routing;
  RouteFlow(side, heights.data(), seaLevel, true, routing);
  const std::size_t cells = heights.size();
  std::vector<std::size_t> position(cells, cells);
  for (std::size_t k = 0; k < routing.Order.size(); ++k)
    position[static_cast<std::size_t>(routing.Order[k])] = k;
  int problems = 0;
  for (std::size_t i = 0; i < cells && problems < 5; ++i) {
    const int x = static_cast<int>(i) / side, y = static_cast<int>(i) % side;
    const bool sea = heights[i] < seaLevel;
    const bool edge = x == 0 || y == 0 || x == side - 1 || y == side - 1;
    if (sea || (edge && routing.Link[i] == DrainsOut)) {
      if (!sea) {
        EXPECT_LT(position[i], cells) << what << ": land on the edge is in the order";
      }
      continue;
    }
    if (routing.Link[i] >= DrainsOut) {
      ADD_FAILURE() << what << ": an inland cell drains nowhere at " << x << "," << y;
      ++problems;
      continue;
    }
    EXPECT_GE(routing.Level[i], heights[i]) << what;
    const std::size_t r = routing.Receiver(i);
    if (heights[r] >= seaLevel) {
      EXPECT_LT(position[r], position[i]) << what << ": receiver first";
    }
    EXPECT_GE(routing.Level[i], routing.Level[r]) << what << ": the level never rises downstream";
    // Walk to the end.
    std::size_t c = i, steps = 0;
    while (heights[c] >= seaLevel && routing.Link[c] != DrainsOut && steps <= cells) {
      c = routing.Receiver(c);
      ++steps;
    }
    if (steps > cells) {
      ADD_FAILURE() << what << ": a cycle from " << x << "," << y;
      ++problems;
    }
  }
  const auto area = DrainageArea(routing);
  // The counts from the flood's order are the counts from each cell's donors.
  TFlowRouting withoutOrder = routing;
  withoutOrder.Order.clear();
  EXPECT_TRUE(DrainageArea(withoutOrder) == area) << what << ": the order's and the donors' counts";
  std::uint64_t leaving = 0;
  for (std::size_t i = 0; i < cells; ++i)
    if (routing.Link[i] == DrainsOut) leaving += area[i];
  EXPECT_EQ(leaving, cells) << what << ": every cell's rain leaves the map once";
}

TEST(RouteFlow, EveryLandCellDrainsToTheSeaOrTheEdge) {
  std::mt19937 random(5);
  const int side = 97;
  struct TCase {
    std::string Name;
    int SeaLevel;
    std::function<int(int, int)> Height;
  };
  const std::vector<TCase> cases = {
      {"flat", 0, [](int, int) { return 1000; }},
      {"bowl (one depression filling the map)", 0,
       [](int x, int y) {
         return 30000 - 6 * ((x - 48) * (x - 48) + (y - 48) * (y - 48)) / 10 +
                (x == 0 || y == 0 || x == 96 || y == 96 ? 35000 : 0);
       }},
      {"rough noise, pits everywhere", 0,
       [&](int, int) { return static_cast<int>(random() % 4000); }},
      {"rough noise with a sea", 2000, [&](int, int) { return static_cast<int>(random() % 4000); }},
      {"ridges and basins", 10000,
       [](int x, int y) {
         return static_cast<int>(20000 + 12000 * std::sin(x / 7.0) * std::cos(y / 5.0));
       }},
      {"all sea", 60000, [](int x, int y) { return x + y; }},
  };
  for (const TCase& c : cases) ExpectComplete(Heights(side, c.Height), side, c.SeaLevel, c.Name);
}

TEST(RouteFlow, EveryLandCellOfRealMapsDrains) {
  // Real rock, with the sea at its level and without, at two sizes.
  TTables tables = testing::DefaultTables();
  for (int side : {257, 513})
    for (int seed : {3, 44}) {
      tables.CurrentSettings[RowSeed].Value = seed;
      auto map = std::make_unique<TMap>();
      TRandom rng;
      TStatus status;
      ASSERT_TRUE(GenerateMap(*map, tables, TMapOptions{side}, rng, status));
      const std::vector<std::uint16_t> rock(map->Rock.Heights(),
                                            map->Rock.Heights() + map->Rock.Cells());
      for (int sea : {0, tables.CurrentSettings[RowWaterLevel].Value})
        ExpectComplete(rock, side, sea,
                       "seed " + std::to_string(seed) + " side " + std::to_string(side));
    }
}

TEST(RouteFlow, ADepressionFillsToItsSpillLevelAndLeavesOverItsLowestRim) {
  // A square basin, floor 100, rim 500 with one notch at 300 on the side toward x = 0; outside the
  // rim the land falls to the edge.
  const int side = 21;
  const auto heights = Heights(side, [](int x, int y) {
    const int ring = std::max(std::abs(x - 10), std::abs(y - 10));
    if (ring < 5) return 100;
    if (ring == 5) return x == 5 && y == 10 ? 300 : 500;
    return 200 - 10 * (ring - 5);
  });
  TFlowRouting routing;
  RouteFlow(side, heights.data(), 0, false, routing);
  for (int x = 6; x <= 14; ++x)
    for (int y = 6; y <= 14; ++y)
      EXPECT_EQ(routing.Level[static_cast<std::size_t>(x * side + y)], 300)
          << x << "," << y << ": level at the spill";
  // The centre's water leaves through the notch.
  std::size_t c = static_cast<std::size_t>(10 * side + 10);
  bool throughNotch = false;
  while (routing.Link[c] != DrainsOut) {
    throughNotch = throughNotch || c == static_cast<std::size_t>(5 * side + 10);
    c = routing.Receiver(c);
  }
  EXPECT_TRUE(throughNotch);
  const auto area = DrainageArea(routing);
  EXPECT_GE(area[static_cast<std::size_t>(5 * side + 10)], 82u)
      << "the basin's 81 cells and the notch";
}

TEST(RouteFlow, OnSlopesWaterTakesTheSteepestWay) {
  // A plane falling toward x = 0 three times as fast as toward y = 0: every interior cell drains to
  // x - 1 (a diagonal step falls 4 over sqrt 2, less steep than 3 over 1).
  const int side = 15;
  const auto heights = Heights(side, [](int x, int y) { return 1000 + 3 * x + y; });
  TFlowRouting routing;
  RouteFlow(side, heights.data(), 0, false, routing);
  for (int x = 1; x < side - 1; ++x)
    for (int y = 1; y < side - 1; ++y) {
      const std::uint8_t link = routing.Link[static_cast<std::size_t>(x * side + y)];
      EXPECT_EQ(NeighbourDx[link], -1) << x << "," << y;
      EXPECT_EQ(NeighbourDy[link], 0) << x << "," << y;
    }
}

TEST(RouteFlow, EqualsThePlainRoutingOnEveryShape) {
  // Receivers, levels and the flood's order, on fields full of ties (flats, terraces, filled
  // depressions, where the order of the queue decides), with and without a sea, and on real rock.
  std::mt19937 random(11);
  struct TCase {
    std::string Name;
    int Side, SeaLevel;
    std::function<int(int, int)> Height;
  };
  std::vector<TCase> cases = {
      {"flat", 33, 0, [](int, int) { return 1000; }},
      {"terraces of eight levels", 61, 0, [](int x, int y) { return 100 * ((x * 7 + y * 3) % 8); }},
      {"quantised noise, pits on every level", 64, 0,
       [&](int, int) { return 50 * static_cast<int>(random() % 6); }},
      {"quantised noise with a sea", 65, 100,
       [&](int, int) { return 50 * static_cast<int>(random() % 6); }},
      {"rough noise over the whole range", 47, 20000,
       [&](int, int) { return static_cast<int>(random() % 65536); }},
      {"ridges and basins", 97, 10000,
       [](int x, int y) {
         return static_cast<int>(20000 + 12000 * std::sin(x / 7.0) * std::cos(y / 5.0));
       }},
      {"one cell", 1, 0, [](int, int) { return 5; }},
      {"a sea that holds an island", 40, 3000,
       [](int x, int y) { return std::abs(x - 20) + std::abs(y - 20) < 9 ? 4000 + x * y : 1000; }},
  };
  for (const TCase& c : cases) {
    const auto heights = Heights(c.Side, c.Height);
    TFlowRouting fast, plain;
    RouteFlow(c.Side, heights.data(), c.SeaLevel, true, fast);
    plain::RouteFlow(c.Side, heights.data(), c.SeaLevel, plain);
    EXPECT_TRUE(
        std::equal(fast.Link.begin(), fast.Link.end(), plain.Link.begin(), plain.Link.end()))
        << c.Name;
    EXPECT_TRUE(
        std::equal(fast.Level.begin(), fast.Level.end(), plain.Level.begin(), plain.Level.end()))
        << c.Name;
    EXPECT_TRUE(
        std::equal(fast.Order.begin(), fast.Order.end(), plain.Order.begin(), plain.Order.end()))
        << c.Name;
  }
  TTables tables = testing::DefaultTables();
  tables.CurrentSettings[RowSeed].Value = 29;
  auto map = std::make_unique<TMap>();
  TRandom rng;
  TStatus status;
  ASSERT_TRUE(GenerateMap(*map, tables, TMapOptions{513}, rng, status));
  for (int sea : {0, tables.CurrentSettings[RowWaterLevel].Value}) {
    TFlowRouting fast, plain;
    RouteFlow(513, map->Rock.Heights(), sea, true, fast);
    plain::RouteFlow(513, map->Rock.Heights(), sea, plain);
    EXPECT_TRUE(fast.Link == decltype(fast.Link)(plain.Link.begin(), plain.Link.end()))
        << "real rock, sea " << sea;
    EXPECT_TRUE(fast.Level == decltype(fast.Level)(plain.Level.begin(), plain.Level.end()))
        << "real rock, sea " << sea;
    EXPECT_TRUE(fast.Order == decltype(fast.Order)(plain.Order.begin(), plain.Order.end()))
        << "real rock, sea " << sea;
  }
}

TEST(RouteFlow, OverRealHeightsEqualsOverTheirWholeUnits) {
  // The flood that rounds real heights down as it reads them, against the flood over the whole
  // numbers FloorKeys makes of them: fractions, heights below 0 and above the range, flats that
  // only the fractions tell apart, with and without a sea, and a seam across a column.
  std::mt19937 random(5);
  std::uniform_real_distribution<float> uniform(-500.0f, 66000.0f);
  struct TCase {
    std::string Name;
    int Side, SeaLevel;
    std::function<float(int, int)> Height;
  };
  const std::vector<TCase> cases = {
      {"noise across the range and past it", 41, 20000, [&](int, int) { return uniform(random); }},
      {"terraces split by fractions", 37, 0,
       [](int x, int y) { return 1000.0f + static_cast<float>((x + y) % 3) * 0.3f; }},
      {"a basin with a fractional rim", 23, 50,
       [](int x, int y) {
         const int ring = std::max(std::abs(x - 11), std::abs(y - 11));
         return ring < 6 ? 100.75f : 300.5f - 7.25f * static_cast<float>(ring);
       }},
      {"a slope through 0", 19, 0,
       [](int x, int y) { return static_cast<float>(x - 9) * 40.5f + static_cast<float>(y); }},
  };
  for (const TCase& c : cases) {
    std::vector<float> real(static_cast<std::size_t>(c.Side) * static_cast<std::size_t>(c.Side));
    for (int x = 0; x < c.Side; ++x)
      for (int y = 0; y < c.Side; ++y)
        real[static_cast<std::size_t>(x * c.Side + y)] = c.Height(x, y);
    std::vector<std::uint16_t> whole(real.size());
    FloorKeys(real.data(), real.size(), whole.data());
    TFlowRouting fromReal, fromWhole;
    RouteFlow(c.Side, real.data(), c.SeaLevel, true, fromReal);
    RouteFlow(c.Side, whole.data(), c.SeaLevel, true, fromWhole);
    EXPECT_TRUE(fromReal.Link == fromWhole.Link) << c.Name;
    EXPECT_TRUE(fromReal.Level == fromWhole.Level) << c.Name;
    EXPECT_TRUE(fromReal.Order == fromWhole.Order) << c.Name;
  }
}

TEST(SteepestFalls, EqualThePlainLoopOnEveryColumn) {
  // Columns of every length up to past two vectors, with walls around and among them, levels full
  // of ties (so the first of equals decides) and across the whole range (where the squares of the
  // drops pass 32 bits), cells that fall and cells that keep their link.
  std::mt19937 random(5);
  constexpr int kWall = std::numeric_limits<int>::max();
  constexpr std::uint8_t kFalling = 1;
  for (const int spread : {3, 65536})
    for (int count = 1; count <= 40; ++count)
      for (int round = 0; round < 20; ++round) {
        const int rows = count + 2;
        const auto level = [&] {
          const int pick = static_cast<int>(random() % 16);
          if (pick == 0) return kWall;
          return static_cast<int>(random() % static_cast<unsigned>(spread)) *
                 (spread == 3 ? 1000 : 1);
        };
        std::vector<int> w(static_cast<std::size_t>(rows)), c(w.size()), e(w.size());
        for (int y = 0; y < rows; ++y) {
          const auto i = static_cast<std::size_t>(y);
          w[i] = level();
          e[i] = level();
          c[i] = level();
        }
        std::vector<std::uint8_t> kind(static_cast<std::size_t>(count)), link(kind.size());
        for (std::size_t y = 0; y < kind.size(); ++y) {
          kind[y] = random() % 4 != 0 ? kFalling : 0;
          if (kind[y] == kFalling && c[y + 1] == kWall) c[y + 1] = 7;  // a falling cell is no wall
          link[y] = static_cast<std::uint8_t>(random() % 9);
        }
        std::vector<std::uint8_t> plain = link;
        for (int y = 0; y < count; ++y) {
          if (kind[static_cast<std::size_t>(y)] != kFalling) continue;
          const int here = c[static_cast<std::size_t>(y + 1)];
          const int* column[3] = {w.data(), c.data(), e.data()};
          std::int64_t steepest = 0;
          for (int n = 0; n < 8; ++n) {
            const int below =
                column[NeighbourDx[n] + 1][static_cast<std::size_t>(y + 1 + NeighbourDy[n])];
            const std::int64_t slope = Steepness(below < here ? here - below : 0, n);
            if (slope > steepest) {
              steepest = slope;
              plain[static_cast<std::size_t>(y)] = static_cast<std::uint8_t>(n);
            }
          }
        }
        SteepestFalls(w.data() + 1, c.data() + 1, e.data() + 1, kind.data(), kFalling, count,
                      link.data());
        ASSERT_EQ(link, plain) << "spread " << spread << ", " << count << " cells, round " << round;
      }
}

}  // namespace
}  // namespace orvane
