// The one random source: a 32-bit linear congruential sequence with a single state word.
#pragma once

#include <chrono>
#include <cstdint>

namespace orvane {

struct TRandom {
  // Named after the state word of the generator it reproduces.
  std::uint32_t RandSeed = 0;
};

inline constexpr std::uint32_t RandomMultiplier = 134775813U;
inline constexpr std::uint32_t RandomIncrement = 1U;

// The value a draw with bound N takes from the state it advanced to: floor(state x N / 2^32).
inline std::int32_t RandomValue(std::uint32_t state, std::int32_t n) {
  return static_cast<std::int32_t>((std::uint64_t{state} * static_cast<std::uint32_t>(n)) >> 32);
}

// Named after the draw it reproduces, Random(N).
// Advances the sequence one step and returns floor(RandSeed x N / 2^32): 0..N-1 for N >= 1,
// 0 for N = 0. Every call advances the sequence exactly once.
inline std::int32_t Random(TRandom& rng, std::int32_t n) {
  rng.RandSeed = rng.RandSeed * RandomMultiplier + RandomIncrement;
  return RandomValue(rng.RandSeed, n);
}

// Any number of steps of the sequence at once. One step is the affine map
// s -> s x 134775813 + 1 (mod 2^32); k steps compose into another affine map s -> s x A + C,
// found by repeated squaring in O(log k), so that draws far ahead can be made without the ones
// between.
struct TRandomJump {
  std::uint32_t Multiplier = 1;
  std::uint32_t Increment = 0;

  std::uint32_t Apply(std::uint32_t state) const { return state * Multiplier + Increment; }
  // This jump followed by `next`.
  TRandomJump Then(const TRandomJump& next) const {
    return TRandomJump{Multiplier * next.Multiplier, Increment * next.Multiplier + next.Increment};
  }
};

// The jump over `steps` steps of the sequence.
TRandomJump RandomJump(std::uint64_t steps);

// Advances the sequence as `steps` draws would.
inline void SkipDraws(TRandom& rng, std::uint64_t steps) {
  rng.RandSeed = RandomJump(steps).Apply(rng.RandSeed);
}

// Milliseconds since midnight UTC of the given moment, 0..86399999.
std::uint32_t MillisecondsSinceMidnightUtc(std::chrono::system_clock::time_point now);

// Named after the seeding it reproduces, Randomize.
// Seeds the sequence from the time of day: milliseconds since midnight UTC.
void Randomize(TRandom& rng,
               std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace orvane
