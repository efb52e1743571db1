// Tiles: their layout and names, and tiles of every picture export that are crops of the whole
// picture, so that neighbours have identical edges.
#include <gtest/gtest.h>

#include <stdexcept>

#include "export/heights.h"
#include "export/masks.h"
#include "export/normals.h"
#include "export_fixtures.h"

namespace orvane::exports {
namespace {

// The first three tests check the arithmetic of tiles: where each one lies, which counts are
// allowed and how files are named. The last writes a whole picture and its tiles through the same
// function, decodes the PNGs and compares them sample by sample, first with the whole and then
// between neighbours. Neighbouring tiles share one line of cells, so the step from tile to tile is
// (side - 1) / count, one less than a tile's side: 4096 / 4 = 1024 here, for tiles of 1025.
TEST(Tiles, ShareEdgesAndCoverTheMapFromTheTopLeft) {
  const auto tiles = Tiles(4097, 4);
  ASSERT_EQ(tiles.size(), 16u);
  for (const TTile& t : tiles) {
    EXPECT_EQ(t.Region.Side, 1025);
    EXPECT_EQ(t.Region.X0, t.I * 1024);
    EXPECT_EQ(t.Region.Y0, t.J * 1024);
  }
  EXPECT_EQ(tiles[1].I, 1);  // row of tiles by row of tiles, left to right
  EXPECT_EQ(tiles[1].J, 0);
  // The step is 256 / 8 = 32, so the last tile starts at 7 * 32 = 224 and its 33 cells end on the
  // map's last cell, 256.
  EXPECT_EQ(Tiles(257, 8).back().Region, (TRegion{224, 224, 33}));
  EXPECT_EQ(TileOf(4097, 4, 2, 3).Region, (TRegion{2048, 3072, 1025}));
}

// Any power of two from 2 to 64 that leaves tiles of 9 cells or more.
TEST(Tiles, CountsArePowersOfTwoUpTo64WithTilesOfNineCellsOrMore) {
  // 513 in 64 is just allowed, as 512 / 64 + 1 = 9 cells; 257 in 64 would leave 5. 1009 in 32
  // fails for another reason: 1008 / 32 is 31.5, not a whole step.
  const struct {
    int Side, Tiles;
    bool Cut;
  } cases[] = {{513, 2, true},    {513, 16, true},  {513, 64, true},  {257, 32, true},
               {257, 64, false},  {513, 3, false},  {513, 128, false}, {513, 1, false},
               {1009, 16, true},  {1009, 32, false}, {16385, 64, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Side) + " in " + std::to_string(c.Tiles));
    EXPECT_EQ(IsTileCount(c.Side, c.Tiles), c.Cut);
    if (c.Cut) {
      const auto tiles = Tiles(c.Side, c.Tiles);
      ASSERT_EQ(tiles.size(), static_cast<std::size_t>(c.Tiles) * c.Tiles);
      EXPECT_GE(tiles.back().Region.Side, TileSideMin);
      // The last tile must end exactly at the map's edge, with no cells left over.
      EXPECT_EQ(tiles.back().Region.X0 + tiles.back().Region.Side, c.Side);
    } else {
      EXPECT_THROW(Tiles(c.Side, c.Tiles), std::invalid_argument);
    }
  }
  // Tile indices run from 0 to count - 1, so 4 is one too many in a cut of 4.
  EXPECT_THROW(TileOf(513, 4, 4, 0), std::invalid_argument);
  EXPECT_THROW(TileOf(513, 4, 0, -1), std::invalid_argument);
}

TEST(Tiles, PathsNameTheTileBeforeTheExtension) {
  EXPECT_EQ(TilePath("out/island.png", 2, 0), "out/island_x2_y0.png");
  // Only the last extension counts; earlier dots stay in the name.
  EXPECT_EQ(TilePath("h.tar.r16", 0, 3), "h.tar_x0_y3.r16");
  EXPECT_EQ(WithExtension("dir/terrain.obj", ".mtl"), "dir/terrain.mtl");
}

// Write is a plain function pointer, so the lambdas in the table capture nothing and get all they
// need as arguments.
struct TPictureKind {
  const char* Name;
  // Writes the picture (one of them, for the masks) of the region.
  void (*Write)(const testing::TMadeMap& made, const TRegion& region, const TByteSink& sink);
};

const TPictureKind Kinds[] = {
    {"16-bit heightmap",
     [](const testing::TMadeMap& m, const TRegion& r, const TByteSink& s) {
       WriteHeightPng16(testing::Final(*m.Map), r, s);
     }},
    {"normal map",
     [](const testing::TMadeMap& m, const TRegion& r, const TByteSink& s) {
       // The units come from the whole map's side, not the region's, so a tile's slopes are scaled
       // as the whole picture's are.
       WriteNormalPng(testing::Final(*m.Map), DefaultUnits(m.Map->Side()),
                      TNormalConvention::DirectX, r, s);
     }},
    {"sand mask",
     [](const testing::TMadeMap& m, const TRegion& r, const TByteSink& s) {
       // One call writes the masks of all covers, each to its own sink. The sinks first get a
       // function that drops the bytes, then sand's is replaced by the caller's.
       std::array<TByteSink, CoverCount> sinks;
       for (auto& k : sinks) k = [](const void*, std::size_t) {};
       sinks[static_cast<int>(TCover::Sand)] = s;
       WriteMaskPngs(*m.Map, MergeScales(m.Tables), r, sinks);
     }},
};

TEST(Tiles, OfEveryPictureAreCropsOfTheWholePictureAndNeighboursShareEdges) {
  const auto made = testing::MakeMap(257, 11);
  for (const TPictureKind& kind : Kinds) {
    SCOPED_TRACE(kind.Name);
    const auto whole = testing::DecodePng(
        testing::Bytes([&](const TByteSink& s) { kind.Write(made, WholeMap(*made.Map), s); }));
    for (int count : {2, 4, 8, 16}) {
      SCOPED_TRACE(count);
      std::vector<testing::TPicture> tiles;
      for (const TTile& t : Tiles(257, count)) {
        tiles.push_back(testing::DecodePng(
            testing::Bytes([&](const TByteSink& s) { kind.Write(made, t.Region, s); })));
        // This reference lasts only until the next push_back, which may move the vector's
        // elements.
        const auto& tile = tiles.back();
        ASSERT_EQ(tile.Width, t.Region.Side);
        ASSERT_EQ(tile.Height, t.Region.Side);
        int wrong = 0;
        // Rows hold the channels side by side, so the column offset is multiplied by the channels
        // and the row offset is not: with three channels, a tile at column 128 starts at sample
        // 384.
        for (int y = 0; y < tile.Height; ++y)
          for (int x = 0; x < tile.Width * tile.Channels; ++x)
            wrong +=
                tile.Rows[y][x] != whole.Rows[t.Region.Y0 + y][t.Region.X0 * whole.Channels + x];
        EXPECT_EQ(wrong, 0) << "tile " << t.I << "," << t.J;
      }
      // Right edge of each tile against the left edge of its east neighbour, bottom against top.
      const int last = tiles[0].Width - 1;
      int unequal = 0;
      for (int j = 0; j < count; ++j)
        for (int i = 0; i < count; ++i) {
          // This index relies on Tiles giving row after row, left to right.
          const auto& tile = tiles[j * count + i];
          for (int k = 0; k <= last; ++k)
            for (int c = 0; c < tile.Channels; ++c) {
              // The last column of tiles has no east neighbour and the last row none below, so
              // those edges are skipped.
              if (i + 1 < count)
                unequal += tile.At(last, k, c) != tiles[j * count + i + 1].At(0, k, c);
              if (j + 1 < count)
                unequal += tile.At(k, last, c) != tiles[(j + 1) * count + i].At(k, 0, c);
            }
        }
      EXPECT_EQ(unequal, 0);
    }
  }
}

}  // namespace
}  // namespace orvane::exports
