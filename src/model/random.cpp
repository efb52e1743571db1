/*
 * Jumps the sequence ahead by repeated squaring of its one-step map, and seeds it from the clock.
 */
#include "model/random.h"

namespace orvane {

TRandomJump RandomJump(std::uint64_t steps) {
  TRandomJump result;
  TRandomJump power{RandomMultiplier, RandomIncrement};  // one step, then 2, 4, 8, ...
  // Starts as the identity; 5 steps combine the 1-step and 4-step maps.
  for (; steps != 0; steps >>= 1) {
    if (steps & 1) result = result.Then(power);
    power = power.Then(power);
  }
  return result;
}

std::uint32_t MillisecondsSinceMidnightUtc(std::chrono::system_clock::time_point now) {
  using namespace std::chrono;
  const auto sinceEpoch = duration_cast<milliseconds>(now.time_since_epoch());
  // floor picks the earlier midnight even before 1970.
  const auto sinceMidnight =
      sinceEpoch - duration_cast<milliseconds>(floor<days>(now).time_since_epoch());
  return static_cast<std::uint32_t>(sinceMidnight.count());
}

void Randomize(TRandom& rng, std::chrono::system_clock::time_point now) {
  rng.RandSeed = MillisecondsSinceMidnightUtc(now);
}

}  // namespace orvane
