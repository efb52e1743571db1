/*
 * Holds the generator to a known sequence, since a map can be repeated from its seed only if each
 * draw moves the state in the same way. Random advances the state and scales it to the bound,
 * RandomJump reaches a later state without walking there, and Randomize replaces the state with
 * the time of day.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "model/random.h"

namespace orvane {
namespace {

TEST(Random, SequenceFromKnownSeeds) {
  TRandom rng{0};
  EXPECT_EQ(Random(rng, 100), 0);
  EXPECT_EQ(rng.RandSeed, 1U);
  // The state goes from s to 134775813 s + 1 modulo 2^32, and the result is the high word of state
  // x bound: 134775814 x 100 / 2^32 is 3.1, giving 3.
  EXPECT_EQ(Random(rng, 100), 3);
  EXPECT_EQ(rng.RandSeed, 134775814U);

  rng.RandSeed = 1;
  EXPECT_EQ(Random(rng, 65536), 2056);
  EXPECT_EQ(rng.RandSeed, 134775814U);
}

TEST(Random, BoundsZeroAndOneYieldZeroAndStillAdvance) {
  TRandom a{42}, b{42};
  EXPECT_EQ(Random(a, 0), 0);
  EXPECT_EQ(Random(b, 1), 0);
  TRandom c{42};
  Random(c, 1000);
  EXPECT_EQ(a.RandSeed, c.RandSeed);
  EXPECT_EQ(b.RandSeed, c.RandSeed);
}

TEST(RandomJump, EqualsStepByStepDrawsAtAnyDistance) {
  for (std::uint32_t seed : {0U, 1U, 12345U, 0xFFFFFFFFU}) {
    TRandom walked{seed};
    std::uint64_t done = 0;
    // The distances must ascend, because walked carries on from the previous one instead of
    // starting again.
    for (std::uint64_t k : {0ULL, 1ULL, 2ULL, 3ULL, 513ULL, 263169ULL, 1000003ULL}) {
      for (; done < k; ++done) Random(walked, 7);
      EXPECT_EQ(RandomJump(k).Apply(seed), walked.RandSeed) << seed << " + " << k;
      TRandom skipped{seed};
      SkipDraws(skipped, k);
      EXPECT_EQ(skipped.RandSeed, walked.RandSeed);
    }
  }
  // The sequence has period 2^32: a full cycle is no jump at all.
  EXPECT_EQ(RandomJump(std::uint64_t{1} << 32).Apply(777), 777U);
  // Jumps compose by adding their distances.
  EXPECT_EQ(RandomJump(5).Then(RandomJump(8)).Apply(9), RandomJump(13).Apply(9));
}

TEST(Random, StaysBelowTheBound) {
  TRandom rng{0xFFFFFFF0U};
  for (int i = 0; i < 10000; ++i) {
    const int r = Random(rng, 65535);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 65535);
  }
}

TEST(Randomize, MillisecondsSinceMidnightUtc) {
  using namespace std::chrono;
  const sys_days day = year{2026} / December / 15;
  TRandom rng{7};
  Randomize(rng, day);
  EXPECT_EQ(rng.RandSeed, 0U);
  Randomize(rng, day + hours{23} + minutes{59} + seconds{59} + milliseconds{999});
  EXPECT_EQ(rng.RandSeed, 86399999U);
  // The sum is 3600000 + 120000 + 3000 + 4 = 3723004; the previous state has no influence.
  Randomize(rng, day + hours{1} + minutes{2} + seconds{3} + milliseconds{4});
  EXPECT_EQ(rng.RandSeed, 3723004U);
}

}  // namespace
}  // namespace orvane
