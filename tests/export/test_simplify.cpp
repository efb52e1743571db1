// Simplified meshes: every cell within the bound of the surface, the region covered once by
// triangles turned as the full grid's, tiles that share their edge vertices, and the same
// triangles on any number of threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <set>

#include "export/simplify.h"
#include "export_fixtures.h"
#include "system/parallel.h"

namespace orvane::exports {
namespace {

using TCell = TTin::TCell;

THeightField FinalOf(const TMap& map) { return THeightField(map, THeightLayer::Final); }

// Twice the signed area of a b c, positive when they turn counter-clockwise seen from above
// (north up, so y runs down the picture).
long long Turn(TCell a, TCell b, TCell c) {
  return -(static_cast<long long>(b.X - a.X) * (c.Y - a.Y) -
           static_cast<long long>(b.Y - a.Y) * (c.X - a.X));
}

// How far each cell of the region lies from the mesh surface, at most; fails when a triangle turns
// the wrong way or the triangles do not cover the region exactly once.
double WorstError(const TTin& tin, const THeightField& grid, const TRegion& region) {
  std::vector<int> covered(static_cast<std::size_t>(region.Side) * region.Side, 0);
  long long area = 0;
  double worst = 0;
  for (const auto& [ia, ib, ic] : tin.Triangles) {
    const TCell a = tin.Vertices[ia], b = tin.Vertices[ib], c = tin.Vertices[ic];
    const long long turn = Turn(a, b, c);
    EXPECT_GT(turn, 0);
    area += turn;
    for (int x = std::min({a.X, b.X, c.X}); x <= std::max({a.X, b.X, c.X}); ++x)
      for (int y = std::min({a.Y, b.Y, c.Y}); y <= std::max({a.Y, b.Y, c.Y}); ++y) {
        const TCell p{x, y};
        const long long wa = Turn(b, c, p), wb = Turn(c, a, p), wc = Turn(a, b, p);
        if (wa < 0 || wb < 0 || wc < 0) continue;
        const double surface = (double(wa) * grid.At(a.X, a.Y) + double(wb) * grid.At(b.X, b.Y) +
                                double(wc) * grid.At(c.X, c.Y)) /
                               double(turn);
        worst = std::max(worst, std::abs(surface - grid.At(x, y)));
        ++covered[static_cast<std::size_t>(y - region.Y0) * region.Side + (x - region.X0)];
      }
  }
  EXPECT_EQ(area, 2LL * (region.Side - 1) * (region.Side - 1));
  EXPECT_EQ(std::count(covered.begin(), covered.end(), 0), 0);
  return worst;
}

struct TCase {
  const char* Name;
  int (*Height)(int x, int y);
  double MaxError;
};

const TCase Cases[] = {
    {"flat", [](int, int) { return 3000; }, 0.5},
    {"tilted plane", [](int x, int y) { return 100 * x + 37 * y; }, 0.5},
    {"one spike", [](int x, int y) { return x == 20 && y == 41 ? 60000 : 500; }, 10},
    {"ridges",
     [](int x, int y) { return int(20000 + 15000 * std::sin(x * 0.21) * std::cos(y * 0.13)); }, 40},
    {"ridges, tight",
     [](int x, int y) { return int(20000 + 15000 * std::sin(x * 0.21) * std::cos(y * 0.13)); }, 1},
    {"noise", [](int x, int y) { return int((x * 7919 + y * 104729 + x * y * 31) % 4096) * 16; },
     300},
    {"noise, exact", [](int x, int y) { return int((x * 7919 + y * 104729 + x * y * 31) % 256); },
     0},
};

class SimplifiedMesh : public ::testing::TestWithParam<TCase> {};

TEST_P(SimplifiedMesh, KeepsEveryCellWithinTheBoundAndCoversTheRegionOnce) {
  const TCase& c = GetParam();
  constexpr int Side = 65;
  const auto map = testing::HeightMap(Side, c.Height);
  const THeightField grid = FinalOf(*map);
  for (int blockCells : {64, 16}) {
    SCOPED_TRACE(blockCells);
    const TRegion whole{0, 0, Side};
    const TTin tin = SimplifyHeights(grid, whole, c.MaxError, blockCells);
    EXPECT_LE(WorstError(tin, grid, whole), c.MaxError + 1e-9);
    EXPECT_TRUE(std::is_sorted(tin.Vertices.begin(), tin.Vertices.end(), [](TCell a, TCell b) {
      return a.Y != b.Y ? a.Y < b.Y : a.X < b.X;
    }));
  }
}

INSTANTIATE_TEST_SUITE_P(Maps, SimplifiedMesh, ::testing::ValuesIn(Cases), [](const auto& info) {
  std::string name = info.param.Name;
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
});

TEST(SimplifiedMeshSize, IsTwoTrianglesForAPlane) {
  const auto plane = testing::HeightMap(33, [](int x, int y) { return 50 * x + 20 * y; });
  const TTin tin = SimplifyHeights(FinalOf(*plane), TRegion{0, 0, 33}, 0, 32);
  EXPECT_EQ(tin.Triangles.size(), 2u);
  EXPECT_EQ(tin.Vertices.size(), 4u);
}

TEST(SimplifiedMeshTiles, NeighboursShareTheirEdgeVerticesAndRunTheSameOnAnyThreads) {
  const auto made = testing::MakeMap(257, 5);
  const THeightField grid = FinalOf(*made.Map);
  constexpr int TileCount = 2;
  const int blockCells = MeshBlockCells(257, TileCount);
  EXPECT_EQ(blockCells, 128);
  std::vector<TTin> tins;
  for (const TTile& tile : Tiles(257, TileCount)) {
    tins.push_back(SimplifyHeights(grid, tile.Region, 200, blockCells));
    EXPECT_LE(WorstError(tins.back(), grid, tile.Region), 200 + 1e-9);
  }
  // The cells of a tin on column x (or row y).
  const auto on = [](const TTin& tin, bool column, int line) {
    std::set<std::pair<int, int>> cells;
    for (TCell v : tin.Vertices)
      if ((column ? v.X : v.Y) == line) cells.insert({v.X, v.Y});
    return cells;
  };
  EXPECT_EQ(on(tins[0], true, 128), on(tins[1], true, 128));  // left | right
  EXPECT_EQ(on(tins[2], true, 128), on(tins[3], true, 128));
  EXPECT_EQ(on(tins[0], false, 128), on(tins[2], false, 128));  // top / bottom
  EXPECT_GT(on(tins[0], true, 128).size(), 2u);

  const TRegion whole{0, 0, 257};
  SetWorkerCount(1);
  const TTin one = SimplifyHeights(grid, whole, 50, 64);
  SetWorkerCount(3);
  const TTin three = SimplifyHeights(grid, whole, 50, 64);
  SetWorkerCount(0);
  EXPECT_EQ(one.Vertices, three.Vertices);
  EXPECT_EQ(one.Triangles, three.Triangles);
}

// The search for a triangle's farthest cell, against its plain form, on blocks of every kind of
// height (flat ones, where every cell lies as far and the first must win; noise to the extremes)
// and triangles of every shape: thin, with upright and level edges, reaching past the block.
TEST(FarthestCell, FindsWhatThePlainScanFinds) {
  using namespace simplify_detail;
  constexpr int Side = 41;
  const TScanPoint low{100, 200}, high{100 + Side - 1, 200 + Side - 1};
  std::uint64_t state = 12345;
  const auto next = [&](int n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int>((state >> 33) % static_cast<std::uint64_t>(n));
  };
  const std::function<int(int, int)> kinds[] = {
      [](int, int) { return 30000; },
      [](int x, int y) { return 1000 + 37 * x - 11 * y; },
      [&](int, int) { return next(2) * 65535; },
      [&](int, int) { return next(65536); },
      [&](int x, int y) {
        return 20000 + int(9000 * std::sin(x * 0.4) * std::cos(y * 0.3)) + next(9);
      },
  };
  int found = 0;
  for (const auto& height : kinds) {
    std::vector<std::uint16_t> cells(std::size_t(Side) * Side + BlockCellsPadding, 0);
    for (int x = 0; x < Side; ++x)
      for (int y = 0; y < Side; ++y)
        cells[std::size_t(x) * Side + y] = static_cast<std::uint16_t>(height(x, y));
    const TBlockCells block{cells.data(), Side, low, high};
    const auto at = [&](TScanPoint p) {
      return p.X < low.X || p.X > high.X || p.Y < low.Y || p.Y > high.Y
                 ? std::int64_t(next(65536))
                 : std::int64_t(cells[std::size_t(p.X - low.X) * Side + (p.Y - low.Y)]);
    };
    for (int k = 0; k < 3000; ++k) {
      // Corners mostly inside the block, a few beyond it; every fifth triangle a right one with
      // an upright and a level edge.
      const auto corner = [&] {
        return TScanPoint{low.X - 3 + next(Side + 6), low.Y - 3 + next(Side + 6)};
      };
      TScanPoint a = corner(), b = corner(), c = corner();
      if (k % 5 == 0) c = TScanPoint{a.X, b.Y};
      std::int64_t area =
          std::int64_t(b.X - a.X) * (c.Y - a.Y) - std::int64_t(b.Y - a.Y) * (c.X - a.X);
      if (area == 0) continue;
      if (area < 0) std::swap(b, c), area = -area;
      const TScanTriangle triangle{{a, b, c}, {at(a), at(b), at(c)}, area};
      const TFarthestCell plain = FarthestCellPlain(block, triangle);
      const TFarthestCell fast = FarthestCell(block, triangle);
      ASSERT_EQ(fast.Error, plain.Error) << k;
      if (plain.Error < 0) continue;
      ++found;
      ASSERT_EQ(fast.At.X, plain.At.X) << k;
      ASSERT_EQ(fast.At.Y, plain.At.Y) << k;
    }
  }
  EXPECT_GT(found, 10000);  // the triangles hold cells, not only empty ones
}

}  // namespace
}  // namespace orvane::exports
