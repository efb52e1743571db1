#include "model/random.h"

namespace orvane {

std::int32_t Random(TRandom& rng, std::int32_t n) {
  rng.RandSeed = rng.RandSeed * 134775813U + 1U;
  const std::uint64_t product = std::uint64_t{rng.RandSeed} * static_cast<std::uint32_t>(n);
  return static_cast<std::int32_t>(product >> 32);
}

std::uint32_t MillisecondsSinceMidnightUtc(std::chrono::system_clock::time_point now) {
  using namespace std::chrono;
  const auto sinceEpoch = duration_cast<milliseconds>(now.time_since_epoch());
  const auto sinceMidnight = sinceEpoch - duration_cast<milliseconds>(floor<days>(now).time_since_epoch());
  return static_cast<std::uint32_t>(sinceMidnight.count());
}

void Randomize(TRandom& rng, std::chrono::system_clock::time_point now) {
  rng.RandSeed = MillisecondsSinceMidnightUtc(now);
}

}  // namespace orvane
