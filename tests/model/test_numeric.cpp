/*
 * Fixes the numeric rules that the rest of the program relies on for exact results: storing reals
 * in six bytes, converting reals to integers, and dividing small integers without a division. The
 * Real48 tests go from byte layout through rounding to the exponent limits, where overflow throws
 * TFloatError and underflow gives zero. The fast routines are then compared with the direct ones
 * over ranges chosen around their rounding edges.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>

#include "model/numeric.h"
#include "model/random.h"

namespace orvane {
namespace {

using TBytes = std::array<std::uint8_t, 6>;

// The first byte is the exponent, with 0x81 for 2^0, and the top bit of the last byte is the sign.
// The leading 1 of the significand is not stored, so 1.0 has only zeros after its exponent; a zero
// exponent byte means the value 0.
TEST(Real48, StoredBytesOfKnownValues) {
  EXPECT_EQ(Real48Bytes(1.0L), (TBytes{0x81, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Real48Bytes(1.4L), (TBytes{0x81, 0x33, 0x33, 0x33, 0x33, 0x33}));
  EXPECT_EQ(Real48Bytes(-2.0L), (TBytes{0x82, 0, 0, 0, 0, 0x80}));
  EXPECT_EQ(Real48Bytes(0.0L), (TBytes{0, 0, 0, 0, 0, 0}));
}

TEST(Real48, BytesAndValueAgree) {
  for (long double x : {1.0L, 1.4L, -3.75L, 0.001953125L, 65535.0L, 1e30L, -1e-30L}) {
    // Comparing with Store48(x) and not with x matters for values such as 1.4, which forty bits
    // cannot hold exactly.
    EXPECT_EQ(Real48Value(Real48Bytes(x)), Store48(x)) << static_cast<double>(x);
  }
}

TEST(Real48, KeepsFortyBitsAndRoundsTheFortyFirstHalfAwayFromZero) {
  const long double ulp = std::ldexp(1.0L, -39);   // one unit of the 40-bit significand at 1.0
  EXPECT_EQ(Store48(1.0L + ulp), 1.0L + ulp);      // representable: kept
  EXPECT_EQ(Store48(1.0L + ulp / 2), 1.0L + ulp);  // a tie rounds away from zero
  EXPECT_EQ(Store48(-(1.0L + ulp / 2)), -(1.0L + ulp));              // on both signs
  EXPECT_EQ(Store48(1.0L + ulp / 2 - std::ldexp(1.0L, -63)), 1.0L);  // just below the tie
  EXPECT_EQ(Store48(1.0L + ulp + ulp / 2), 1.0L + 2 * ulp);          // ties go up, not to even
}

TEST(Real48, CarryOutOfTheSignificandRaisesTheExponent) {
  EXPECT_EQ(Store48(1.0L - std::ldexp(1.0L, -56)), 1.0L);  // BlendColour's 255 -> 1 over 7 steps
  // Rounding turns the run of ones into the next power of two, so the exponent byte goes from 0x81
  // to 0x82 and the significand becomes zero.
  EXPECT_EQ(Real48Bytes(2.0L - std::ldexp(1.0L, -50)), (TBytes{0x82, 0, 0, 0, 0, 0}));
}

TEST(Real48, ExponentRange) {
  // With 0x81 standing for 2^0, this value has exponent byte 1, the lowest that is not zero. At
  // the other end 2^126 uses byte 255, and 2^127 would need 256.
  EXPECT_EQ(Store48(std::ldexp(1.0L, -128)), std::ldexp(1.0L, -128));  // smallest magnitude
  EXPECT_EQ(Store48(std::ldexp(1.0L, -129)), 0.0L);                    // below it: zero
  EXPECT_EQ(Store48(std::ldexp(1.0L, 126)), std::ldexp(1.0L, 126));
  EXPECT_THROW(Store48(std::ldexp(1.0L, 127)), TFloatError);
  // Near 2^127 one unit of the 40-bit significand is 2^87, so a gap of 2^80 is far below half a
  // unit. The range check must therefore come after rounding.
  EXPECT_THROW(Store48(std::ldexp(1.0L, 127) - std::ldexp(1.0L, 80)),
               TFloatError);  // rounds up into 2^127
  EXPECT_THROW(Store48(INFINITY), TFloatError);
  EXPECT_THROW(Store48(NAN), TFloatError);
}

TEST(Real48, AssignmentStores) {
  TReal48 v = 1.0L - std::ldexp(1.0L, -56);
  EXPECT_EQ(static_cast<long double>(v), 1.0L);
}

TEST(Rounding, TruncTowardZeroAndRoundTiesToEven) {
  struct TCase {
    long double x;
    int trunc, round;
  };
  const TCase cases[] = {{2.9L, 2, 3},    {-2.9L, -2, -3},      {-0.5L, 0, 0}, {0.5L, 0, 0},
                         {1.5L, 1, 2},    {2.5L, 2, 2},         {3.5L, 3, 4},  {-2.5L, -2, -2},
                         {12.5L, 12, 12}, {99.609375L, 99, 100}};
  // Ties separate the two: 2.5 rounds to 2 but 3.5 to 4, whereas Trunc simply drops the fraction
  // on either side of zero.
  for (const TCase& c : cases) {
    EXPECT_EQ(Trunc(c.x), c.trunc) << static_cast<double>(c.x);
    EXPECT_EQ(Round(c.x), c.round) << static_cast<double>(c.x);
  }
}

TEST(Rounding, OutsideThe32BitRangeIsAFloatingPointError) {
  // The limit applies to the integer result, so a fraction beyond the last integer is still
  // accepted. Round differs: 2147483647.5 is a tie that goes to the even 2147483648, which no
  // longer fits.
  EXPECT_EQ(Trunc(2147483647.9L), 2147483647);
  EXPECT_EQ(Trunc(-2147483648.9L), -2147483647 - 1);
  EXPECT_THROW(Trunc(2147483648.0L), TFloatError);
  EXPECT_THROW(Trunc(-2147483649.0L), TFloatError);
  EXPECT_THROW(Round(2147483647.5L), TFloatError);
  EXPECT_THROW(Trunc(NAN), TFloatError);
  EXPECT_THROW(Round(INFINITY), TFloatError);
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

TEST(Rounding, FastTruncEqualsTheDirectConversionOverTheWholeRange) {
  // Every exponent from below 1 up to the 32-bit limit, with random significands and both signs,
  // plus the values next to every power of two and to the integers around them.
  TRandom rng{2024};
  // One draw fills bits 32 to 62 and the other bits 1 to 31; bit 63 is left for the caller to set.
  auto randomBits = [&] {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(Random(rng, 0x7FFFFFFF))) << 32) ^
           static_cast<std::uint32_t>(Random(rng, 0x7FFFFFFF)) << 1;
  };
  for (int exponent = -70; exponent <= 31; ++exponent) {
    for (int i = 0; i < 2000; ++i) {
      // Setting the top bit puts the fraction in [0.5, 1) with a full 64-bit significand, so ldexp
      // yields magnitudes from 2^(exponent - 1) up to just under 2^exponent.
      const long double fraction =
          static_cast<long double>(randomBits() | (std::uint64_t{1} << 63)) / 0x1p64L;
      for (long double x : {std::ldexp(fraction, exponent), -std::ldexp(fraction, exponent)}) {
        // Values outside this open interval have no 32-bit result and are covered by the error
        // test.
        if (!(x > -2147483649.0L && x < 2147483648.0L)) continue;
        ASSERT_EQ(Trunc(x), TruncDirect(x)) << static_cast<double>(x);
      }
    }
    const long double power = std::ldexp(1.0L, exponent);
    for (long double x : {power, std::nextafter(power, 0.0L), std::nextafter(power, 1e40L)}) {
      for (long double y : {x, -x, x - 1, x + 1}) {
        if (!(y > -2147483649.0L && y < 2147483648.0L)) continue;
        ASSERT_EQ(Trunc(y), TruncDirect(y)) << static_cast<double>(y);
      }
    }
  }
  for (long double x : {0.0L, -0.0L, 0x1p-16445L, -2147483648.0L, -2147483648.5L, 2147483647.99L})
    EXPECT_EQ(Trunc(x), TruncDirect(x)) << static_cast<double>(x);
}

// Dividends are tested up to 2^24 - 1, which covers 255 x 65535 = 16711425, a full channel
// difference times the largest step count. Errors would show first where the quotient changes: for
// d = 10, 16777209 must give 1677720 and 16777210 must give 1677721.
TEST(SmallDivider, EqualsIntegerDivisionForEveryDivisor) {
  std::mt19937 random(3);
  for (std::uint32_t d = 1; d <= 65535; ++d) {
    const TSmallDivider divider(d);
    const std::uint32_t top = (1U << 24) - 1;
    // Both sides of the multiples where the quotient steps, at the bottom and the top of the range.
    for (std::uint32_t n :
         {0U, 1U, d - 1, d, d + 1, 2 * d - 1, 255 * d - 1, 255 * d, top / d * d - 1, top / d * d,
          top, static_cast<std::uint32_t>(random() % (top + 1))}) {
      if (n > top) continue;
      ASSERT_EQ(divider.Divide(n), n / d) << n << " / " << d;
    }
  }
}

}  // namespace
}  // namespace orvane
