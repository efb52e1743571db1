// The one random source: a 32-bit linear congruential sequence with a single state word.
#pragma once

#include <chrono>
#include <cstdint>

namespace orvane {

struct TRandom {
  std::uint32_t RandSeed = 0;
};

// Advances the sequence one step and returns floor(RandSeed x N / 2^32): 0..N-1 for N >= 1,
// 0 for N = 0. Every call advances the sequence exactly once.
std::int32_t Random(TRandom& rng, std::int32_t n);

// Milliseconds since midnight UTC of the given moment, 0..86399999.
std::uint32_t MillisecondsSinceMidnightUtc(std::chrono::system_clock::time_point now);

// Seeds the sequence from the time of day: milliseconds since midnight UTC.
void Randomize(TRandom& rng, std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace orvane
