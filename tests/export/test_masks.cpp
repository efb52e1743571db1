// Cover masks: the weights of hand-made cells, and masks of real maps that add up to 255 at every
// cell and sit where the cells are.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "export/masks.h"
#include "export/resample.h"
#include "export_fixtures.h"

namespace orvane::exports {
namespace {

using testing::Bytes;
using testing::DecodePng;

struct TWeightCase {
  const char* Name;
  TMergeScales Scales;
  int Foliage, Sand, Snow, Water;
  TCoverWeights Expected;  // rock, grass, trees, sand, snow, water
};

constexpr TMergeScales Default{5, 5, 100, 2000};
constexpr TMergeScales ClearWater{5, 5, 100, 0};

const TWeightCase WeightCases[] = {
    {"bare rock", Default, 0, 0, 0, 0, {255, 0, 0, 0, 0, 0}},
    {"grass at 3 of 5 over rock", Default, 3, 0, 0, 0, {102, 153, 0, 0, 0, 0}},
    {"a tree", Default, 700, 0, 0, 0, {0, 0, 255, 0, 0, 0}},
    {"foliage at 599 is grass", Default, 599, 0, 0, 0, {0, 255, 0, 0, 0, 0}},
    {"full sand hides the tree", Default, 700, 5, 0, 0, {0, 0, 0, 255, 0, 0}},
    {"thin sand over a tree", Default, 650, 1, 0, 0, {0, 0, 204, 51, 0, 0}},
    {"deep water hides snow", Default, 0, 0, 100, 2000, {0, 0, 0, 0, 0, 255}},
    // water 1/2, snow 1/4, grass 1/10, rock 3/20 of 255: 127.5, 63.75, 25.5, 38.25; the two missing
    // units go to snow (.75) and, of the tied halves, to water, laid later than grass.
    {"four covers blended", Default, 2, 0, 50, 1000, {38, 25, 0, 0, 64, 128}},
    {"a trace of water shows nothing", Default, 0, 0, 0, 1, {255, 0, 0, 0, 0, 0}},
    {"Clarity 0 is water everywhere", ClearWater, 700, 5, 100, 0, {0, 0, 0, 0, 0, 255}},
};

TEST(CoverWeights, HandMadeCells) {
  for (const TWeightCase& c : WeightCases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(CoverWeights(c.Scales, c.Foliage, c.Sand, c.Snow, c.Water), c.Expected);
  }
}

TEST(CoverWeights, AddUpTo255OverEveryBlendStepOfEachPair) {
  int wrong = 0;
  for (int water : {0, 1, 333, 1000, 1999})
    for (int snow = 0; snow <= 100; snow += 7)
      for (int sand = 0; sand <= 5; ++sand)
        for (int foliage : {0, 1, 2, 3, 4, 5, 600, 799}) {
          const TCoverWeights w = CoverWeights(Default, foliage, sand, snow, water);
          int sum = 0;
          for (auto v : w) sum += v;
          wrong += sum != 255;
        }
  EXPECT_EQ(wrong, 0);
}

// A column's masks, made eight cells at a time where the covers show alone and cell by cell where
// they blend, are each cell's CoverWeights: every mix of absent, partial and full layers (trees and
// grass among them) down a column, read from every offset of the eight, under scales of murky,
// clear and barely present water and the largest a scale may be.
TEST(ColumnMasks, EqualEachCellsCoverWeights) {
  testing::TMadeMap made = testing::MakeMap(257, 3);
  TMap& map = *made.Map;
  const int side = map.Side();
  int cell = 0;
  for (int foliage : {0, 3, 5, 599, 700})
    for (int sand : {0, 2, 5, 9})
      for (int snow : {0, 40, 100})
        for (int water : {0, 1, 1999, 2000, 3000, 65535}) {
          const int x = cell / side, y = cell % side;
          map.Foliage.HeightColumn(x)[y] = static_cast<std::uint16_t>(foliage);
          map.Sand.HeightColumn(x)[y] = static_cast<std::uint16_t>(sand);
          map.Snow.HeightColumn(x)[y] = static_cast<std::uint16_t>(snow);
          map.Water.HeightColumn(x)[y] = static_cast<std::uint16_t>(water);
          ++cell;
        }
  const int columns = cell / side + 1;
  for (const TMergeScales scales :
       {Default, ClearWater, TMergeScales{5, 5, 100, 1}, TMergeScales{5, 5, 100, 65535}}) {
    SCOPED_TRACE(scales.Water);
    for (int x = 0; x < columns; ++x)
      for (int y0 = 0; y0 < 8; ++y0) {
        const int rows = side - y0 - 3;
        std::vector<TMaskPixel> out(static_cast<std::size_t>(rows));
        ColumnMasks(map, scales, x, y0, rows, out.data(), 1);
        for (int r = 0; r < rows; ++r) {
          const int y = y0 + r;
          const TCoverWeights expected =
              CoverWeights(scales, map.Foliage.HeightColumn(x)[y], map.Sand.HeightColumn(x)[y],
                           map.Snow.HeightColumn(x)[y], map.Water.HeightColumn(x)[y]);
          TMaskPixel pixel;
          std::copy(expected.begin(), expected.end(), pixel.W.begin());
          ASSERT_TRUE(SamePixel(out[static_cast<std::size_t>(r)], pixel)) << x << "," << y;
        }
      }
  }
}

struct TMapCase {
  const char* Name;
  int Side;
  int Seed;
  int Clarity;  // -1: the default
};

const TMapCase MapCases[] = {
    {"smallest map, defaults", 257, 1, -1},
    {"classic map, shallow clear water", 513, 42, 300},
    {"classic map, Clarity 0", 513, 7, 0},
};

TEST(MaskPngs, OfRealMapsAddUpTo255AtEveryCellAndMatchTheirCells) {
  for (const TMapCase& c : MapCases) {
    SCOPED_TRACE(c.Name);
    const auto made = testing::MakeMap(c.Side, c.Seed, [&](TTables& t) {
      if (c.Clarity >= 0) t.CurrentSettings[RowClarity].Value = c.Clarity;
    });
    const TMap& map = *made.Map;
    const TMergeScales scales = MergeScales(made.Tables);
    ASSERT_EQ(scales.Water, c.Clarity >= 0 ? c.Clarity : 2000);

    std::array<TMemorySink, CoverCount> memory;
    std::array<TByteSink, CoverCount> sinks;
    for (int k = 0; k < CoverCount; ++k) sinks[k] = memory[k].Sink();
    WriteMaskPngs(map, scales, WholeMap(map), sinks);

    std::vector<testing::TPicture> masks;
    for (auto& m : memory) masks.push_back(DecodePng(m.Bytes));
    for (const auto& mask : masks) {
      ASSERT_EQ(mask.Width, c.Side);
      ASSERT_EQ(mask.Height, c.Side);
      ASSERT_EQ(mask.BitDepth, 8);
      ASSERT_EQ(mask.Channels, 1);
    }
    // The planes the splat maps and resampled masks read hold the same values.
    const TMaskPlanes planes = CoverMasks(map, scales);
    int badSums = 0, misplaced = 0, soft = 0, misplanned = 0;
    for (int y = 0; y < c.Side; ++y)
      for (int x = 0; x < c.Side; ++x) {
        const TCoverWeights expected =
            CoverWeights(scales, map.Foliage.Height(x, y), map.Sand.Height(x, y),
                         map.Snow.Height(x, y), map.Water.Height(x, y));
        int sum = 0;
        for (int k = 0; k < CoverCount; ++k) {
          const int v = masks[k].At(x, y);
          sum += v;
          misplaced += v != expected[k];
          misplanned += planes[k][static_cast<std::size_t>(x) * c.Side + y] != expected[k];
          soft += v > 0 && v < 255;
        }
        badSums += sum != 255;
      }
    EXPECT_EQ(badSums, 0);
    EXPECT_EQ(misplaced, 0);
    EXPECT_EQ(misplanned, 0);
    if (c.Clarity != 0) {
      EXPECT_GT(soft, 0) << "the map has no blended cells to test";
    }
  }
}

TEST(MaskPngs, ASinkFailurePassesThroughUnchanged) {
  const auto map = testing::HeightMap(257, [](int, int) { return 0; });
  std::array<TByteSink, CoverCount> sinks;
  for (auto& s : sinks) s = [](const void*, std::size_t) { throw std::range_error("disk full"); };
  EXPECT_THROW(WriteMaskPngs(*map, TMergeScales{}, WholeMap(*map), sinks), std::range_error);
}

// The six masks at an export size, made band by band from the map, are the pictures of the
// resampled planes, whole and a tile's part, of a map with blends, erosion and water.
TEST(MasksAtASize, EqualThePicturesOfTheResampledPlanes) {
  const auto made = testing::MakeMap(TMapOptions{257, 40, 40, 50, 50}, 9);
  const TMap& map = *made.Map;
  const TMergeScales scales = MergeScales(made.Tables);
  const TMaskPlanes masks = CoverMasks(map, scales);
  for (const int size : {256, 200, 505})
    for (const TRegion region : {TRegion{0, 0, size}, TRegion{size / 2, 0, size / 2}}) {
      SCOPED_TRACE(::testing::Message() << "size " << size << " region side " << region.Side);
      const TMaskPlanes planes = ResampleMasks(masks, 257, size);
      std::array<TMemorySink, CoverCount> memory;
      std::array<TByteSink, CoverCount> sinks;
      for (int c = 0; c < CoverCount; ++c) sinks[c] = memory[c].Sink();
      WriteMaskPngs(map, scales, size, region, sinks);
      for (int c = 0; c < CoverCount; ++c)
        EXPECT_EQ(memory[c].Bytes, testing::Bytes([&](const TByteSink& s) {
                    WriteTracePng(planes[c], size, region, s);
                  }))
            << CoverName(Covers[c]);
    }
}

}  // namespace
}  // namespace orvane::exports
