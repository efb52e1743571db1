// The single dependent chain of New Map's draws, on its own: the generator stepped as many times
// as New Map steps it for the default settings with seed 1.
#pragma once

#include <cstdint>

#include "model/random.h"

namespace orvane::bench {

// Draws New Map makes for the default settings with seed 1 (counted from its start and end states).
inline constexpr std::uint64_t DefaultSeed1Draws = 15651705;

inline std::uint32_t StepChain(std::uint32_t state, std::uint64_t steps) {
  for (std::uint64_t i = 0; i < steps; ++i) state = state * RandomMultiplier + RandomIncrement;
  return state;
}

}  // namespace orvane::bench
