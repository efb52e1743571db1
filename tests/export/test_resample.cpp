// Any output size: heights keep the land's range, masks still add up to 255, areas keep their mean.
#include "export/resample.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "export_fixtures.h"
#include "plain_forms.h"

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

// The fast form reads flat shares through plain pointers and truncates where the plain form takes
// the floor. Real masks (with their soft seams, erosion and water) at sizes that shrink by a cell,
// by a fraction, by halves and that grow, and a window of them.
class MaskResample : public Resample {};

TEST_P(MaskResample, EqualsThePlainFormOnAWholeMap) {
  const int size = GetParam();
  const TMap& map = *Made().Map;
  const TMaskPlanes masks = CoverMasks(map, MergeScales(Made().Tables));
  EXPECT_EQ(exports::ResampleMasks(masks, map.Side(), size),
            plain::ResampleMasks(masks, map.Side(), size));
}

TEST_P(MaskResample, EqualsThePlainFormOnAWindow) {
  const int size = GetParam();
  const TMap& map = *Made().Map;
  const int side = map.Side();
  const TMaskPlanes masks = CoverMasks(map, MergeScales(Made().Tables));
  const TPlaneWindow from{40, 90, 150, 120, side};
  TMaskPlanes cut;
  for (int c = 0; c < CoverCount; ++c)
    for (int x = from.X0; x < from.X0 + from.Columns; ++x)
      for (int y = from.Y0; y < from.Y0 + from.Rows; ++y)
        cut[c].push_back(masks[c][static_cast<std::size_t>(x) * side + y]);
  const TPlaneWindow to = AreaWindow(from, size);
  ASSERT_GT(to.Cells(), 0u);
  const TMaskPlanes fast = exports::ResampleMasks(cut, from, to);
  const TMaskPlanes whole = plain::ResampleMasks(masks, side, size);
  for (int c = 0; c < CoverCount; ++c)
    for (int x = to.X0; x < to.X0 + to.Columns; ++x)
      for (int y = to.Y0; y < to.Y0 + to.Rows; ++y)
        ASSERT_EQ(fast[c][to.Index(x, y)], whole[c][static_cast<std::size_t>(x) * size + y])
            << CoverName(Covers[c]) << " at " << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Sizes, MaskResample, ::testing::Values(33, 128, 200, 255, 256, 400));

// Cells made by hand where a pixel meets covers alone that differ, a cover alone beside a blend,
// and shares that tie: 6 cells to 4 pixels, each pixel over one and a half cells a side.
TEST(ResampleMasksByHand, EqualsThePlainForm) {
  constexpr int side = 6;
  TMaskPlanes masks;
  for (auto& plane : masks) plane.assign(side * side, 0);
  const auto set = [&](int x, int y, std::array<int, CoverCount> weights) {
    for (int c = 0; c < CoverCount; ++c)
      masks[c][static_cast<std::size_t>(x) * side + y] = static_cast<std::uint8_t>(weights[c]);
  };
  for (int x = 0; x < side; ++x)
    for (int y = 0; y < side; ++y) set(x, y, {255, 0, 0, 0, 0, 0});
  set(1, 0, {0, 255, 0, 0, 0, 0});    // grass alone beside rock alone
  set(3, 3, {0, 0, 0, 0, 0, 255});    // water alone
  set(4, 4, {127, 0, 0, 128, 0, 0});  // a seam beside water
  set(5, 1, {85, 85, 85, 0, 0, 0});   // three equal shares
  set(2, 5, {0, 0, 0, 0, 255, 0});    // snow alone at the edge
  EXPECT_EQ(exports::ResampleMasks(masks, side, 4), plain::ResampleMasks(masks, side, 4));
  EXPECT_EQ(exports::ResampleMasks(masks, side, 5), plain::ResampleMasks(masks, side, 5));
}

// The masks made band by band from the map's layers: every pixel as the planes give it, at the map's
// side, one cell smaller (each pixel over at most 2 x 2 cells), by fractions and halves, and
// grown; of the whole map, and of a map that holds only a window of it (a tile's build).
class MaskBands : public Resample {
 protected:
  // The bands of the region gathered into planes (index column x region.Side + row).
  static TMaskPlanes Gathered(const TMap& map, int size, const TRegion& region) {
    TMaskPlanes planes;
    for (auto& plane : planes) plane.assign(static_cast<std::size_t>(region.Side) * region.Side, 0);
    int top = 0;
    ForEachMaskBand(map, MergeScales(Made().Tables), size, region,
                    [&](int rows, const TMaskPixel* pixels) {
                      for (int r = 0; r < rows; ++r)
                        for (int column = 0; column < region.Side; ++column)
                          for (int c = 0; c < CoverCount; ++c)
                            planes[c][static_cast<std::size_t>(column) * region.Side + top + r] =
                                pixels[static_cast<std::size_t>(r) * region.Side + column].W[c];
                      top += rows;
                    });
    EXPECT_EQ(top, region.Side);
    return planes;
  }
  static TMaskPlanes Planes(int size) {
    const TMap& map = *Made().Map;
    const TMaskPlanes masks = CoverMasks(map, MergeScales(Made().Tables));
    return size == map.Side() ? masks : plain::ResampleMasks(masks, map.Side(), size);
  }
};

TEST_P(MaskBands, OfTheWholeMapEqualThePlainForm) {
  const int size = GetParam();
  EXPECT_EQ(Gathered(*Made().Map, size, TRegion{0, 0, size}), Planes(size));
}

TEST_P(MaskBands, OfAWindowEqualTheWholeMaps) {
  const int size = GetParam();
  const auto window = testing::WindowOf(*Made().Map, TRegion{40, 60, 150});
  const TPlaneWindow to = AreaWindow(WindowOf(*window), size);
  const TRegion region{to.X0 + 1, to.Y0, std::min(to.Columns - 1, to.Rows)};
  ASSERT_GT(region.Side, 0);
  const TMaskPlanes part = Gathered(*window, size, region), whole = Planes(size);
  for (int c = 0; c < CoverCount; ++c)
    for (int x = 0; x < region.Side; ++x)
      for (int y = 0; y < region.Side; ++y)
        ASSERT_EQ(part[c][static_cast<std::size_t>(x) * region.Side + y],
                  whole[c][static_cast<std::size_t>(region.X0 + x) * size + region.Y0 + y])
            << CoverName(Covers[c]) << " at " << region.X0 + x << "," << region.Y0 + y;
  // A region that reads cells the window does not hold is refused.
  EXPECT_THROW(Gathered(*window, size, TRegion{0, 0, size}), std::invalid_argument);
}

INSTANTIATE_TEST_SUITE_P(Sizes, MaskBands, ::testing::Values(257, 256, 250, 200, 128, 33, 400));

}  // namespace
}  // namespace orvane::exports
