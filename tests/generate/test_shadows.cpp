/*
 * Tests how far shadows reach, which cells they darken and by how much. Sun builds settings for a
 * direction and an elevation, LevelMap gives flat ground on which a single raised cell or wall
 * casts a countable shadow, and ApplyShadows then recolours Final in place. One test instead
 * compares whole layers on uneven land with a plain reference form.
 */
#include <gtest/gtest.h>

#include "generate/shadows.h"

#include <cmath>
#include <random>
#include <vector>

#include "generate/sun.h"
#include "generate_fixtures.h"
#include "model/colour.h"
#include "model/numeric.h"
#include "plain_forms.h"

namespace orvane {
namespace {

using testing::EmptyMap;
using testing::FillLayer;
using testing::SnapshotTables;

// The drop is the height a ray loses per cell, 256 x tan(elevation) cut to an integer: at 30
// degrees 147.8 becomes 147. At 45 degrees this gives 255 and not 256, for the reason noted at the
// cases.
TEST(ShadowDrop, TruncatedTangentOfTheElevation) {
  struct TCase {
    int elevation, drop;
  };
  // At 45 degrees the extended angle lies just above pi/4, so the quotient falls just below 1.
  const TCase cases[] = {{0, 0},    {1, 4},    {10, 45},  {30, 147},  {44, 247},
                         {45, 255}, {46, 265}, {60, 443}, {80, 1451}, {89, 14666}};
  for (const TCase& c : cases) EXPECT_EQ(ShadowDrop(c.elevation), c.drop) << c.elevation;
}

std::unique_ptr<TMap> LevelMap(TRGB colour) {
  auto map = EmptyMap();
  FillLayer(map->Final, [&](int, int) { return TCell{5000, colour}; });
  return map;
}

// In the tests below, direction 0 sends the light toward larger Y, 2 toward smaller X, 6 toward
// larger X and 7 toward larger X and Y.
TTables Sun(int direction, int elevation) {
  return SnapshotTables([&](TTables& t) {
    t.CurrentSettings[RowDirection].Value = direction;
    t.CurrentSettings[RowElevation].Value = elevation;
  });
}

TEST(ApplyShadows, OneRayPerLineEqualsARayFromEveryEdgeCell) {
  // Rolling hills with noise on top, so that shadows begin and end all over the map.
  std::mt19937 random(5);
  auto map = EmptyMap();
  FillLayer(map->Final, [&](int x, int y) {
    const double hills = 20000 + 15000 * std::sin(x / 23.0) * std::cos(y / 31.0) +
                         8000 * std::sin((x + 2 * y) / 57.0);
    return TCell{static_cast<std::uint16_t>(hills + random() % 3000),
                 TRGB{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                      static_cast<std::uint8_t>(random())}};
  });
  for (int direction = 0; direction <= 7; ++direction) {
    // The list includes both ends of the elevation range, 0 and 90, where the tangent is zero or
    // has no finite value.
    for (int elevation : {0, 3, 30, 45, 70, 89, 90}) {
      // ApplyShadows changes colours in place, so both forms need a fresh copy of the same land
      // for each sun.
      auto expected = std::make_unique<TMap>(*map), actual = std::make_unique<TMap>(*map);
      plain::ApplyShadows(expected->Final, direction, elevation);
      ApplyShadows(*actual, Sun(direction, elevation));
      ASSERT_TRUE(actual->Final == expected->Final)
          << "direction " << direction << ", elevation " << elevation;
    }
  }
}

TEST(ApplyShadows, LevelGroundHasNoShadowAtAnyElevation) {
  for (int elevation : {0, 1, 45, 89, 90}) {
    auto map = LevelMap(TRGB{200, 100, 50});
    const auto beforeMap = std::make_unique<TMap>(*map);
    const TMapLayer& before = beforeMap->Final;
    ApplyShadows(*map, Sun(3, elevation));
    EXPECT_TRUE(map->Final == before) << elevation;
  }
}

TEST(ApplyShadows, ARaisedCellShadowsTheCellsDownstreamOfTheLight) {
  auto map = LevelMap(TRGB{255, 100, 1});
  map->Final.Height(200, 300) = 5000 + 1470;  // ten drops of 147 at Elevation 30
  ApplyShadows(*map, Sun(2, 30));             // light travels toward smaller X
  for (int x = 180; x <= 220; ++x) {
    // At k cells from the peak the ray stands at 6470 - 147 k. After nine cells it is at 5147,
    // above the ground at 5000; after ten it is exactly 5000, and a cell level with the ray is
    // lit, so x = 190 keeps its colour. The darkened values fit a division by 1.4 rounded to
    // nearest: 255 gives 182, 100 gives 71 and 1 stays 1.
    const bool shadowed = x >= 191 && x <= 199;
    EXPECT_EQ(map->Final.Colour(x, 300), (shadowed ? TRGB{182, 71, 1} : TRGB{255, 100, 1})) << x;
  }
  EXPECT_EQ(map->Final.Colour(199, 299), (TRGB{255, 100, 1}));
}

TEST(ApplyShadows, SecondCallDarkensAgainAndBordersNeverChange) {
  auto map = LevelMap(TRGB{255, 255, 0});
  for (int y = 0; y <= 512; ++y) map->Final.Height(256, y) = 65535;  // a wall across the map
  // This runs after the wall is raised and copies each cell before recolouring the border, so the
  // wall's height survives.
  FillLayer(map->Final, [&](int x, int y) {
    TCell cell = map->Final.Cell(x, y);
    if (x == 0 || x == 512 || y == 0 || y == 512) cell.Colour = TRGB{9, 9, 9};
    return cell;
  });
  const TTables tables = Sun(6, 10);  // light travels toward larger X
  ApplyShadows(*map, tables);
  // At elevation 10 the ray loses 45 per cell, so a wall 60535 above the ground shadows far more
  // than the 256 cells behind it.
  EXPECT_EQ(map->Final.Colour(300, 100), (TRGB{182, 182, 0}));
  // Shadowing works on the current colour and keeps no record of earlier calls: 182 darkens on to
  // 130. Calling it twice on one map is therefore not harmless.
  ApplyShadows(*map, tables);
  EXPECT_EQ(map->Final.Colour(300, 100), (TRGB{130, 130, 0}));
  EXPECT_EQ(map->Final.Colour(200, 100), (TRGB{255, 255, 0}));  // before the wall: lit
  for (int i = 0; i <= 512; ++i)
    for (auto [x, y] : {std::pair{0, i}, {512, i}, {i, 0}, {i, 512}})
      ASSERT_EQ(map->Final.Colour(x, y), (TRGB{9, 9, 9}));
}

TEST(ApplyShadows, ElevationZeroShadowsWhatLiesBelowTheHighestCellBefore) {
  auto map = LevelMap(TRGB{100, 100, 100});
  // With a drop of 0 the ray never sinks, so one unit of extra height is enough to shadow the line
  // right up to the last cell before the border.
  map->Final.Height(100, 50) = 5001;
  ApplyShadows(*map, Sun(0, 0));  // light travels toward larger Y
  for (int y = 51; y <= 511; ++y) ASSERT_EQ(map->Final.Colour(100, y), (TRGB{71, 71, 71})) << y;
  EXPECT_EQ(map->Final.Colour(100, 50), (TRGB{100, 100, 100}));
  EXPECT_EQ(map->Final.Colour(101, 60), (TRGB{100, 100, 100}));
}

TEST(ApplyShadows, ADiagonalShadowHasAsManyStepsAsAStraightOne) {
  auto map = LevelMap(TRGB{100, 100, 100});
  map->Final.Height(200, 200) = 5000 + 1470;
  ApplyShadows(*map, Sun(7, 30));  // toward larger X and Y
  // The ray loses one drop per cell stepped, not per unit of distance, so the diagonal gets the
  // same nine shadowed cells as the straight case although they span a longer way.
  for (int k = 1; k <= 10; ++k)
    EXPECT_EQ(map->Final.Colour(200 + k, 200 + k).R, k <= 9 ? 71 : 100) << k;
}

}  // namespace
}  // namespace orvane
