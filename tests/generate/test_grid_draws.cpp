#include "generate/grid_draws.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "generate_fixtures.h"
#include "plain_forms.h"

namespace orvane {
namespace {

using testing::EmptyMap;
using testing::FillLayer;

// Heights near every limit that matters: 0, the bound and just below and above it, and the top.
std::unique_ptr<TMap> MapForBound(int bound, std::uint32_t seed) {
  std::mt19937 random(seed);
  auto map = EmptyMap();
  const int near[] = {0, 1, bound - 2, bound - 1, bound, bound + 1, 65535};
  FillLayer(map->Final, [&](int, int) {
    const int pick = static_cast<int>(random() % 10);
    const int h = pick < 7 ? near[pick] : static_cast<int>(random() % 65536);
    return TCell{static_cast<std::uint16_t>(std::clamp(h, 0, 65535)), {}};
  });
  FillLayer(map->Sand, [&](int, int) {
    return TCell{static_cast<std::uint16_t>(random() % 5), {}};
  });
  return map;
}

// A state one above a limit is a one-in-2^32 event for random draws, so the limits are checked
// directly, for every height: the limit itself draws no more than h, and the state after it more.
TEST(DrawLimits, SplitTheStatesExactlyAtEveryHeight) {
  for (int bound : {0, 1, 2, 3, 7, 100, 24000, 40000, 65535}) {
    const std::vector<std::uint32_t> limits = DrawLimits(bound);
    ASSERT_EQ(limits.size(), 65536U);
    for (int h = 0; h <= 65535; ++h) {
      const std::uint32_t limit = limits[static_cast<std::size_t>(h)];
      ASSERT_LE(RandomValue(limit, bound), h) << bound << " " << h;
      if (limit != 0xFFFFFFFFU)
        ASSERT_GT(RandomValue(limit + 1, bound), h) << bound << " " << h;
      else
        ASSERT_GE(h, bound - 1) << "only heights no draw can exceed have no limit: " << bound << " "
                                << h;
    }
  }
}

TEST(CountDrawsAbove, EqualsDrawingCellAfterCell) {
  for (int bound : {0, 1, 2, 100, 24000, 40000, 65535}) {
    for (int passes : {0, 1, 3}) {
      auto map = MapForBound(bound, static_cast<std::uint32_t>(bound + passes));
      auto expectedMap = std::make_unique<TMap>(*map);
      TMapLayer& expected = expectedMap->Sand;
      TRandom plain{0x9E3779B9U}, jumped{0x9E3779B9U};
      plain::CountDrawsAbove(expected, map->Final, passes, bound, plain);

      CountDrawsAbove(map->Sand, map->Final, passes, bound, jumped);
      EXPECT_TRUE(map->Sand == expected) << "bound " << bound << ", passes " << passes;
      EXPECT_EQ(jumped.RandSeed, plain.RandSeed) << "bound " << bound << ", passes " << passes;
    }
  }
}

TEST(DrawColours, EqualsDrawingCellAfterCell) {
  const TBlendRamp ramp(100, TRGB{10, 200, 30}, TRGB{250, 0, 99});
  auto map = EmptyMap();
  auto expectedMap = std::make_unique<TMap>(*map);
  TMapLayer& expected = expectedMap->Rock;
  TRandom plain{12345}, jumped{12345};
  plain::DrawColours(expected, 100, ramp[0], ramp[100], plain);

  DrawColours(map->Rock, ramp, jumped);
  EXPECT_TRUE(map->Rock == expected);
  EXPECT_EQ(jumped.RandSeed, plain.RandSeed);
}

}  // namespace
}  // namespace orvane
