/*
 * Checks how heights and colours are read between map cells. Each test writes a few known cells
 * into a fresh map and samples at whole or fractional positions, with expected values that depend
 * on the order of the axes and on truncation after each step.
 */
#include <gtest/gtest.h>

#include "render/sampling.h"
#include "render_fixtures.h"

namespace orvane {
namespace {

using testing::NewMap;

struct THeightCase {
  const char* name;
  int h00, h10, h01, h11;  // cells [i, j], [i+1, j], [i, j+1], [i+1, j+1]
  long double fx, fy;
  int expected;
};

// The last case traced: along X the rows give 64 and 1088, then three quarters of the way along Y
// gives 64 + 768 = 832. In the falling cases it is the blended value that is truncated, not the
// difference: 100.5 becomes 100.
const THeightCase kHeightCases[] = {
    {"corner cell itself", 100, 200, 300, 400, 0.0L, 0.0L, 100},
    {"halfway up along X rounds down", 100, 101, 100, 101, 0.5L, 0.0L, 100},
    {"halfway down along X rounds down too", 101, 100, 101, 100, 0.5L, 0.0L, 100},
    // Along X first: rows give 0 and 1, and halfway between them is 0. Y first would give 1.
    {"X is interpolated before Y", 0, 1, 0, 3, 0.5L, 0.5L, 0},
    {"full range, falling", 65535, 0, 65535, 0, 0.5L, 0.0L, 32767},
    {"quarter steps on both axes", 0, 256, 1024, 1280, 0.25L, 0.75L, 832},
};

TEST(SampleHeight, InterpolatesAlongXThenYTruncatingEachStep) {
  auto map = NewMap();
  const int i = 40, j = 70;
  for (const THeightCase& c : kHeightCases) {
    SCOPED_TRACE(c.name);
    map->Final.Height(i, j) = static_cast<std::uint16_t>(c.h00);
    map->Final.Height(i + 1, j) = static_cast<std::uint16_t>(c.h10);
    map->Final.Height(i, j + 1) = static_cast<std::uint16_t>(c.h01);
    map->Final.Height(i + 1, j + 1) = static_cast<std::uint16_t>(c.h11);
    // The fractions are halves and quarters, exact in binary, so the sums add no rounding of their
    // own.
    EXPECT_EQ(SampleHeight(*map, i + c.fx, j + c.fy), c.expected);
  }
}

TEST(SampleColour, InterpolatesEachChannelOnItsOwn) {
  auto map = NewMap();
  const int i = 300, j = 12;
  map->Final.Colour(i, j) = {0, 0, 0};
  map->Final.Colour(i + 1, j) = {255, 255, 255};
  map->Final.Colour(i, j + 1) = {255, 0, 0};
  map->Final.Colour(i + 1, j + 1) = {0, 0, 255};
  // Red goes through 63 (from 63.75) and 191 (from 191.25) to 63 + 96 = 159. Green goes through 63
  // and 0 to 15.75, stored as 15.
  EXPECT_EQ(SampleColour(*map, i + 0.25L, j + 0.75L), (TRGB{159, 15, 63}));
}

TEST(Sampling, WholePositionsReturnTheCellUnchangedAndNothingElseIsRead) {
  auto map = NewMap();
  for (int x = 0; x <= GridHigh; ++x)
    for (int y = 0; y <= GridHigh; ++y)
      map->Final.SetCell(x, y,
                         {static_cast<std::uint16_t>(x * 100 + y),
                          TRGB{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7}});
  // Neighbouring cells differ in height and colour, so a position shifted by one cell would show.
  for (const auto& [x, y] :
       {std::pair{7, 9}, std::pair{0, 0}, std::pair{511, 2}, std::pair{2, 511}}) {
    SCOPED_TRACE(::testing::Message() << x << ", " << y);
    EXPECT_EQ(SampleHeight(*map, x, y), map->Final.Height(x, y));
    EXPECT_EQ(SampleColour(*map, x, y), map->Final.Colour(x, y));
  }
}

// Cells at index 512 exist and serve as the far neighbour: 0 and 400 at three quarters give 300.
TEST(Sampling, PositionsJustBelow512ReadTheLastColumnAndRow) {
  auto map = NewMap();
  map->Final.SetCell(511, 100, {0, TRGB{0, 0, 0}});
  map->Final.SetCell(512, 100, {400, TRGB{200, 40, 8}});
  map->Final.SetCell(100, 511, {0, TRGB{0, 0, 0}});
  map->Final.SetCell(100, 512, {400, TRGB{200, 40, 8}});
  EXPECT_EQ(SampleHeight(*map, 511.75L, 100), 300);
  EXPECT_EQ(SampleColour(*map, 511.75L, 100), (TRGB{150, 30, 6}));
  EXPECT_EQ(SampleHeight(*map, 100, 511.75L), 300);
  EXPECT_EQ(SampleColour(*map, 100, 511.75L), (TRGB{150, 30, 6}));
}

}  // namespace
}  // namespace orvane
