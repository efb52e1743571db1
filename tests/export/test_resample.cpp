// Any output size: heights keep the land's range, masks still add up to 255, areas keep their mean.
#include "export/resample.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "export_fixtures.h"

namespace orvane::exports {
namespace {

class Resample : public ::testing::TestWithParam<int> {
 protected:
  static const testing::TMadeMap& Made() {
    static const testing::TMadeMap made = testing::MakeMap(TMapOptions{257, 50, 40, 50, 50}, 7);
    return made;
  }
};

TEST_P(Resample, HeightsKeepTheLowestAndHighestWithinOneUnit) {
  const int size = GetParam();
  const THeightField ground(*Made().Map, THeightLayer::Ground);
  const auto out = ResampleHeights(ground, size);
  ASSERT_EQ(out.size(), static_cast<std::size_t>(size) * size);
  const THeightRange before = HeightRange(ground, WholeMap(*Made().Map));
  const auto [lo, hi] = std::minmax_element(out.begin(), out.end());
  EXPECT_LE(std::abs(*lo - before.Min), 1);
  EXPECT_LE(std::abs(*hi - before.Max), 1);
}

TEST_P(Resample, TheSixMasksStillAddUpTo255AtEveryPixel) {
  const int size = GetParam();
  const TMap& map = *Made().Map;
  const TMaskPlanes masks = CoverMasks(map, MergeScales(Made().Tables));
  const TMaskPlanes out = ResampleMasks(masks, map.Side(), size);
  int wrong = 0;
  for (std::size_t i = 0; i < out[0].size(); ++i) {
    int sum = 0;
    for (const auto& plane : out) sum += plane[i];
    wrong += sum != 255;
  }
  EXPECT_EQ(wrong, 0);
  // Every cover keeps about its share of the land.
  for (int c = 0; c < CoverCount; ++c) {
    double before = 0, after = 0;
    for (std::uint8_t v : masks[c]) before += v;
    for (std::uint8_t v : out[c]) after += v;
    EXPECT_NEAR(after / out[c].size(), before / masks[c].size(), 2.0) << CoverName(Covers[c]);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, Resample, ::testing::Values(33, 128, 200, 505, 1009));

TEST(ResampleAtTheMapsOwnSide, ChangesNothing) {
  const testing::TMadeMap made = testing::MakeMap(257, 3);
  const THeightField ground(*made.Map, THeightLayer::Ground);
  const auto heights = ResampleHeights(ground, 257);
  EXPECT_TRUE(std::equal(heights.begin(), heights.end(), ground.Column(0)));
  const TMaskPlanes masks = CoverMasks(*made.Map, MergeScales(made.Tables));
  EXPECT_EQ(ResampleMasks(masks, 257, 257), masks);
  const auto colours = UnlitColours(*made.Map, made.Tables);
  EXPECT_EQ(ResampleByArea(colours, 257, 257), colours);
}

// By area: a pixel that covers two cells and a half of each neighbour takes their weighted mean.
TEST(ResampleByArea, WeighsEachCellByTheAreaItShares) {
  // 5 cells to 2 pixels: pixel 0 covers cells 0, 1 and half of 2.
  TPlane<std::uint8_t> plane(25, 0);
  for (int y = 0; y < 5; ++y) plane[static_cast<std::size_t>(2) * 5 + y] = 100;  // column 2
  const auto out = ResampleByArea(plane, 5, 2);
  EXPECT_EQ(out[0], 20);  // half a column of 100 in 2.5: 100 x 0.5 / 2.5
  EXPECT_EQ(out[2], 20);
}

}  // namespace
}  // namespace orvane::exports
