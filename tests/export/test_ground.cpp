// The bare ground the exports write by default, and the trees that stand on it as data.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "export/ground.h"
#include "export/masks.h"
#include "export/trees.h"
#include "export/unlit.h"
#include "export_fixtures.h"

namespace orvane::exports {
namespace {

// Made maps with trees, sea, and (eroded) rivers and lakes.
struct TGroundCase {
  const char* Name;
  TMapOptions Options;
};

class Ground : public ::testing::TestWithParam<TGroundCase> {};

// Final is the ground with the plants and the water laid on it; the ground is below Final where a
// tree stands or water lies, and equal to it where nothing does.
TEST_P(Ground, IsFinalWithoutThePlantsAndTheWater) {
  const testing::TMadeMap made = testing::MakeMap(GetParam().Options, 4242);
  const TMap& map = *made.Map;
  const THeightField ground(map, THeightLayer::Ground);
  int trees = 0, wet = 0, wrong = 0;
  for (int x = 0; x < map.Side(); ++x)
    for (int y = 0; y < map.Side(); ++y) {
      const int foliage = map.Foliage.Height(x, y), water = map.Water.Height(x, y);
      trees += foliage >= TreeHeightMin;
      wet += water > 0;
      wrong += std::min(ground.At(x, y) + foliage + water, 65535) != map.Final.Height(x, y);
      wrong += foliage == 0 && water == 0 && ground.At(x, y) != map.Final.Height(x, y);
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(trees, 100);  // the case has trees to take away
  EXPECT_GT(wet, 100);    // and water beds
  const THeightField final(map, THeightLayer::Final);
  EXPECT_EQ(final.Column(7), map.Final.HeightColumn(7));
}

INSTANTIATE_TEST_SUITE_P(Maps, Ground,
                         ::testing::Values(TGroundCase{"plain", TMapOptions{257}},
                                           TGroundCase{"eroded_rivers_lakes",
                                                       TMapOptions{257, 50, 40, 60, 60}}),
                         [](const auto& info) { return std::string(info.param.Name); });

std::vector<std::string> Lines(const std::vector<unsigned char>& bytes) {
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(TreeList, ListsEveryTreeWithItsPlaceGroundHeightAndColour) {
  auto map = testing::HeightMap(5, [](int, int) { return 0; });
  map->Rock.Height(3, 1) = 1000;
  map->Sand.Height(3, 1) = 24;
  map->Foliage.Height(3, 1) = 650;  // a tree
  map->Foliage.Colour(3, 1) = TRGB{10, 20, 30};
  map->Foliage.Height(1, 4) = 799;         // a tree
  map->Foliage.Height(2, 2) = 599;         // grass
  const TUnits units{2.0, 65535.0 / 256};  // 2 m cells, 256 units a metre
  const THeightField ground(*map, THeightLayer::Ground);
  const auto csv = Lines(testing::Bytes([&](const TByteSink& s) {
    WriteTreeList(TTreeListFormat::Csv, *map, ground, units, TreeDensityAll, s);
  }));
  ASSERT_EQ(csv.size(), 3u);
  EXPECT_EQ(csv[0], "x,y,east_m,south_m,ground_m,height_m,r,g,b");
  EXPECT_EQ(csv[1], "3,1,6.000,2.000,4.000,2.539,10,20,30");  // row by row: y = 1 first
  EXPECT_EQ(csv[2].substr(0, 4), "1,4,");

  const auto json = nlohmann::json::parse(testing::Bytes([&](const TByteSink& s) {
    WriteTreeList(TTreeListFormat::Json, *map, ground, units, TreeDensityAll, s);
  }));
  EXPECT_EQ(json["trees"], 2);
  EXPECT_EQ(json["cell_size_m"], 2.0);
  ASSERT_EQ(json["rows"].size(), 2u);
  EXPECT_EQ(json["columns"].size(), json["rows"][0].size());
  EXPECT_EQ(json["rows"][0][4], 4.0);  // ground_m
  EXPECT_EQ(json["rows"][0][8], 30);
}

// A lower density keeps a subset of a higher one's trees, and about its share of them.
TEST(TreeList, DensityKeepsAFixedShareAndSubsets) {
  int kept10 = 0, kept50 = 0, outside = 0;
  for (int x = 0; x < 200; ++x)
    for (int y = 0; y < 200; ++y) {
      const bool at10 = KeepsTree(x, y, 10), at50 = KeepsTree(x, y, 50);
      kept10 += at10;
      kept50 += at50;
      outside += at10 && !at50;
      EXPECT_TRUE(KeepsTree(x, y, TreeDensityAll));
    }
  EXPECT_EQ(outside, 0);
  EXPECT_NEAR(kept10, 4000, 300);
  EXPECT_NEAR(kept50, 20000, 600);
}

TEST(Albedo, WithoutTreesShowsTheGroundUnderThemAndIsAlignedCellForCell) {
  const testing::TMadeMap made = testing::MakeMap(257, 4242);
  const TMap& map = *made.Map;
  const auto with = UnlitColours(map, made.Tables, TTreeColours::With);
  const auto without = UnlitColours(map, made.Tables, TTreeColours::Without);
  int treesShown = 0, elsewhere = 0;
  for (std::size_t i = 0; i < with.size(); ++i) {
    const bool tree = map.Foliage.Heights()[i] >= TreeHeightMin;
    treesShown += tree && with[i] != without[i];
    elsewhere += !tree && with[i] != without[i];
  }
  EXPECT_GT(treesShown, 100);
  EXPECT_EQ(elsewhere, 0);

  const TRegion region{128, 0, 129};
  const auto picture = testing::DecodePng(
      testing::Bytes([&](const TByteSink& s) { WriteAlbedoPng(without, map.Side(), region, s); }));
  ASSERT_EQ(picture.Width, 129);
  ASSERT_EQ(picture.Height, 129);
  int wrong = 0;
  for (int row = 0; row < 129; ++row)
    for (int column = 0; column < 129; ++column) {
      const TRGB c = without[static_cast<std::size_t>(128 + column) * 257 + row];
      wrong += picture.At(column, row, 0) != c.R || picture.At(column, row, 1) != c.G ||
               picture.At(column, row, 2) != c.B;
    }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace orvane::exports
