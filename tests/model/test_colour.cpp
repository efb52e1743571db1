/*
 * Pins down colour blending, packing and clamping to exact integer results. BlendColour is checked
 * by hand-worked cases and then against the plain real-number form; TFixedStepsBlend and
 * TBlendRamp, which are prepared once for a step count, must agree with the same arithmetic. A
 * one-unit difference in any channel counts as a failure, because the blend truncates and small
 * numeric changes show up as different colours.
 */
#include <gtest/gtest.h>

#include "model/colour.h"
#include "plain_forms.h"

#include <random>

namespace orvane {
namespace {

// From kFrom to kTo red and blue rise while green falls, so both signs of the channel difference
// are exercised.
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
      {0, 100, kFrom},  {100, 100, kTo},  // the two ends
      {-3, 100, kFrom},                   // a negative step counts as 0
      {30000, 5, kTo},                    // a step above Steps is capped
      {0, 0, kTo},      {7, -4, kTo},     // Steps <= 0 counts as 1 of 1
  };
  for (const TCase& c : cases)
    EXPECT_EQ(BlendColour(c.step, c.steps, kFrom, kTo), c.expected) << c.step << "/" << c.steps;
}

TEST(BlendColour, QuotientBeforeProductThenTruncate) {
  // Halfway from 0 to 255 is 127.5, which is cut to 127. In the second case each channel moves two
  // fifths of its difference: 10 + 100 / 5 x 2 = 50, 20 + 50 / 5 x 2 = 40 and 30 + 200 / 5 x 2 =
  // 110.
  EXPECT_EQ(BlendColour(50, 100, TRGB{0, 0, 0}, TRGB{255, 255, 255}), (TRGB{127, 127, 127}));
  EXPECT_EQ(BlendColour(2, 5, TRGB{10, 20, 30}, TRGB{110, 70, 230}), (TRGB{50, 40, 110}));
}

// Truncating the unstored value would yield 0, so the last step would miss its target colour.
TEST(BlendColour, TheFortyBitStoreRescuesAChannelFromTruncation) {
  // (1 - 255) / 7 x 7 + 255 is 1 - 2^-56 in extended precision; the stored value is exactly 1.
  EXPECT_EQ(BlendColour(7, 7, TRGB{255, 255, 255}, TRGB{1, 1, 1}), (TRGB{1, 1, 1}));
}

// The integer blend against the real arithmetic it replaces: every step and every pair of channel
// values for the step counts the program blends over in bulk, and every step count up to 65535 at
// its awkward steps for a spread of channel pairs.
TEST(BlendColour, EqualsTheRealArithmeticEverywhere) {
  for (int steps : {1, 2, 5, 7, 100, 512}) {
    // A stride of 5 still reaches both 0 and 255, and cuts the pairs per step from 65536 to 52 x
    // 52 = 2704.
    const int stride = steps == 512 ? 5 : 1;  // every fifth channel value suffices at 512 steps
    for (int step = 0; step <= steps; ++step) {
      for (int from = 0; from <= 255; from += stride) {
        for (int to = 0; to <= 255; to += stride) {
          // The three channels test three pairs at once: the blend itself, its reverse, and the
          // blend between the complements.
          const TRGB a{static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(to),
                       static_cast<std::uint8_t>(255 - from)};
          const TRGB b{static_cast<std::uint8_t>(to), static_cast<std::uint8_t>(from),
                       static_cast<std::uint8_t>(255 - to)};
          ASSERT_EQ(BlendColour(step, steps, a, b), plain::BlendColour(step, steps, a, b))
              << step << "/" << steps << " " << from << "->" << to;
        }
      }
    }
  }
  std::mt19937 random(7);
  std::uniform_int_distribution<int> channel(0, 255);
  for (int steps = 1; steps <= 65535; ++steps) {
    // All of these lie within 0 to steps, even at steps = 1, where the random term can only give
    // 1.
    const int stepsToTry[] = {
        0, 1, steps / 3, steps / 2, steps - 1, steps, 1 + static_cast<int>(random() % steps)};
    for (int step : stepsToTry) {
      for (int pair = 0; pair < 4; ++pair) {
        // Red takes random ends while green and blue run the full range in opposite directions,
        // the largest differences a channel can have.
        const TRGB a{static_cast<std::uint8_t>(channel(random)), 255, 0};
        const TRGB b{static_cast<std::uint8_t>(channel(random)), 0, 255};
        ASSERT_EQ(BlendColour(step, steps, a, b), plain::BlendColour(step, steps, a, b))
            << step << "/" << steps;
      }
    }
  }
}

TEST(FixedStepsBlend, EqualsBlendColourForEveryStepCountAndStep) {
  std::mt19937 random(9);
  // Step counts of zero and below are included because the prepared blend must apply the same
  // limits as the direct call. The steps below likewise go past both ends.
  for (int steps : {-1, 0, 1, 2, 5, 100, 2000, 30000, 65535}) {
    const TFixedStepsBlend blend(steps);
    for (int step : {-5, 0, 1, 2, steps / 2, steps - 1, steps, steps + 1, 70000}) {
      for (int pair = 0; pair < 64; ++pair) {
        const TRGB a{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()), 0};
        const TRGB b{static_cast<std::uint8_t>(random()), 255, static_cast<std::uint8_t>(random())};
        ASSERT_EQ(blend(step, a, b), plain::BlendColour(step, steps, a, b)) << step << "/" << steps;
      }
    }
  }
}

TEST(BlendRamp, HoldsEveryStepOfTheBlend) {
  // The white to near-black pair is the one that needs the 40-bit store. The last pair differs by
  // at most 1 per channel: over 65535 steps green stays 56 until the final step, while blue falls
  // to 139 at step 1, since anything just under 140 truncates.
  const TRGB pairs[][2] = {{TRGB{0, 0, 0}, TRGB{255, 255, 255}},
                           {TRGB{255, 255, 255}, TRGB{1, 1, 1}},
                           {kFrom, kTo},
                           {TRGB{34, 56, 140}, TRGB{34, 57, 139}}};
  for (int steps : {1, 2, 3, 5, 7, 100, 255, 256, 257, 512, 30000, 65535}) {
    for (const auto& pair : pairs) {
      const TBlendRamp ramp(steps, pair[0], pair[1]);
      ASSERT_EQ(ramp.Steps(), steps);
      // The ramp holds both ends, so it has steps + 1 readable entries.
      for (int step = 0; step <= steps; ++step)
        ASSERT_EQ(ramp[step], BlendColour(step, steps, pair[0], pair[1])) << step << "/" << steps;
    }
  }
}

TEST(PackColour, PacksAndUnpacksLowByteFirst) {
  // Red is the low byte: 255 + 255 x 256 + 240 x 65536 = 15794175.
  EXPECT_EQ(PackColour(TRGB{255, 255, 240}), 15794175);
  EXPECT_EQ(UnpackColour(15794175), (TRGB{255, 255, 240}));
  for (int v : {0, 1, 256, 65536, 12345678, 16777215}) EXPECT_EQ(PackColour(UnpackColour(v)), v);
}

TEST(ClampHeight, HoldsWithinSixteenBits) {
  EXPECT_EQ(ClampHeight(-1), 0);
  EXPECT_EQ(ClampHeight(0), 0);
  EXPECT_EQ(ClampHeight(65535), 65535);
  // A plain 16-bit conversion would wrap 70000 to 4464, turning a peak into low ground.
  EXPECT_EQ(ClampHeight(70000), 65535);
}

}  // namespace
}  // namespace orvane
