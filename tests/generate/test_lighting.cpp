#include <gtest/gtest.h>

#include <cmath>

#include "generate/lighting.h"
#include "generate_fixtures.h"

namespace orvane {
namespace {

using testing::EmptyMap;
using testing::FillLayer;
using testing::SnapshotTables;

TEST(LightAngle, WorkedValuesAtElevation45) {
  struct TCase {
    int difference, angle, offset;
  };
  const TCase cases[] = {
      {0, 90, -23}, {256, 45, 22}, {-256, 135, -68}, {65535, 0, -23}, {-65535, 179, -112}};
  for (const TCase& c : cases) {
    EXPECT_EQ(LightAngle(c.difference), c.angle) << c.difference;
    EXPECT_EQ(LightOffset(c.angle, 45), c.offset) << c.difference;
    EXPECT_EQ(LightOffset(c.angle, 45) / 4, c.offset / 4);
  }
  EXPECT_EQ(LightOffset(90, 90), 45);
  EXPECT_EQ(LightOffset(90, 0), -90);
}

TEST(LightAngle, AgreesWithTheClosedFormForEveryDifference) {
  // Away from the exact angles 45, 90 and 135 the angle never comes near a whole number, so
  // the closed form in double precision must give the same degree everywhere.
  for (int d = -65535; d <= 65535; ++d) {
    const int closedForm = static_cast<int>(90.0 + std::atan((0.0 - d) / 256.0) * (180.0 / M_PI));
    const int expected = d == 256 ? 45 : d == -256 ? 135 : closedForm;
    ASSERT_EQ(LightAngle(d), expected) << d;
  }
}

TEST(LightAngle, TheTableHoldsTheAngleOfEveryDifference) {
  const auto& angles = LightAngles();
  for (int d = -65535; d <= 65535; ++d)
    ASSERT_EQ(angles[static_cast<std::size_t>(d + 65535)], LightAngle(d)) << d;
}

// A level map at height 1000 with one colour everywhere and water on the cells with X < 100.
std::unique_ptr<TMap> LevelMap(TRGB colour) {
  auto map = EmptyMap();
  FillLayer(map->Final, [&](int, int) { return TCell{1000, colour}; });
  FillLayer(map->Water, [&](int x, int) {
    return TCell{static_cast<std::uint16_t>(x < 100 ? 50 : 0), {}};
  });
  return map;
}

TEST(ApplyLighting, LevelGroundDarkensInteriorOnlyAndWaterOnlyWhenNotFull) {
  const TRGB colour{100, 20, 250};
  for (TLightingPass pass : {TLightingPass::Full, TLightingPass::WaterOnly}) {
    const bool full = pass == TLightingPass::Full;
    auto map = LevelMap(colour);
    ApplyLighting(*map, SnapshotTables(), pass);
    for (int x = 0; x <= 512; ++x)
      for (int y = 0; y <= 512; ++y) {
        const bool interior = x >= 1 && x <= 511 && y >= 1 && y <= 511;
        const int offset = !interior ? 0 : full ? -23 : x < 100 ? -5 : 0;
        ASSERT_EQ(map->Final.Colour(x, y),
                  ClampRGB(colour.R + offset, colour.G + offset, colour.B + offset))
            << (full ? "full " : "water ") << x << "," << y;
      }
  }
}

TEST(ApplyLighting, ComparesEachCellWithItsNeighbourAlongTheLight) {
  struct TCase {
    int direction, litX,
        litY;  // the cell whose neighbour along the light is the raised cell [50, 50]
  };
  const TCase cases[] = {{0, 50, 49}, {1, 51, 49}, {2, 51, 50}, {5, 49, 51}, {7, 49, 49}};
  for (const TCase& c : cases) {
    auto map = LevelMap(TRGB{100, 100, 100});
    map->Final.Height(50, 50) = 1256;  // rises by 256 toward the light's travel: faces the sun
    ApplyLighting(*map, SnapshotTables([&](TTables& t) {
      t.CurrentSettings[RowDirection].Value = c.direction;
    }),
                  TLightingPass::Full);
    EXPECT_EQ(map->Final.Colour(c.litX, c.litY), (TRGB{122, 122, 122}))
        << "direction " << c.direction;
    EXPECT_EQ(map->Final.Colour(c.litX + 5, c.litY + 5),
              (TRGB{77, 77, 77}));  // level ground elsewhere
  }
}

TEST(ApplyLighting, ChannelsClampAtBothEnds) {
  auto map = LevelMap(TRGB{250, 10, 128});
  map->Final.Height(50, 50) = 1256;  // direction 1 (default): [51, 49] faces the sun, offset 22
  map->Final.Height(60, 60) = 744;   // [61, 59] falls away by 256, offset -68
  ApplyLighting(*map, SnapshotTables(), TLightingPass::Full);
  EXPECT_EQ(map->Final.Colour(51, 49), (TRGB{255, 32, 150}));
  EXPECT_EQ(map->Final.Colour(61, 59), (TRGB{182, 0, 60}));
}

}  // namespace
}  // namespace orvane
