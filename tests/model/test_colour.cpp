#include <gtest/gtest.h>

#include "model/colour.h"

namespace orvane {
namespace {

constexpr TRGB kFrom{10, 200, 33};
constexpr TRGB kTo{250, 5, 128};

TEST(ClampRGB, ClampsEachChannelOnItsOwn) {
  EXPECT_EQ(ClampRGB(-5, 300, 128), (TRGB{0, 255, 128}));
  EXPECT_EQ(ClampRGB(0, 255, -1), (TRGB{0, 255, 0}));
}

TEST(BlendColour, StepsAndTheirLimits) {
  struct TCase {
    int step, steps;
    TRGB expected;
  };
  const TCase cases[] = {
      {0, 100, kFrom},   {100, 100, kTo},  // the two ends
      {-3, 100, kFrom},                    // a negative step counts as 0
      {30000, 5, kTo},                     // a step above Steps is capped
      {0, 0, kTo},       {7, -4, kTo},     // Steps <= 0 counts as 1 of 1
  };
  for (const TCase& c : cases) EXPECT_EQ(BlendColour(c.step, c.steps, kFrom, kTo), c.expected) << c.step << "/" << c.steps;
}

TEST(BlendColour, QuotientBeforeProductThenTruncate) {
  EXPECT_EQ(BlendColour(50, 100, TRGB{0, 0, 0}, TRGB{255, 255, 255}), (TRGB{127, 127, 127}));
  EXPECT_EQ(BlendColour(2, 5, TRGB{10, 20, 30}, TRGB{110, 70, 230}), (TRGB{50, 40, 110}));
}

TEST(BlendColour, TheFortyBitStoreRescuesAChannelFromTruncation) {
  // (1 - 255) / 7 x 7 + 255 is 1 - 2^-56 in extended precision; the stored value is exactly 1.
  EXPECT_EQ(BlendColour(7, 7, TRGB{255, 255, 255}, TRGB{1, 1, 1}), (TRGB{1, 1, 1}));
}

TEST(PackColour, PacksAndUnpacksLowByteFirst) {
  EXPECT_EQ(PackColour(TRGB{255, 255, 240}), 15794175);
  EXPECT_EQ(UnpackColour(15794175), (TRGB{255, 255, 240}));
  for (int v : {0, 1, 256, 65536, 12345678, 16777215}) EXPECT_EQ(PackColour(UnpackColour(v)), v);
}

TEST(ClampHeight, HoldsWithinSixteenBits) {
  EXPECT_EQ(ClampHeight(-1), 0);
  EXPECT_EQ(ClampHeight(0), 0);
  EXPECT_EQ(ClampHeight(65535), 65535);
  EXPECT_EQ(ClampHeight(70000), 65535);
}

}  // namespace
}  // namespace orvane
