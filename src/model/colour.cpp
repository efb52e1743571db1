#include "model/colour.h"

#include "model/numeric.h"

namespace orvane {

namespace {

// One channel of BlendColour for 0 <= step <= steps, 1 <= steps <= 65535 and channels 0..255:
// the exact quotient floor((from x (steps - step) + to x step) / steps).
int BlendChannelExact(int step, int steps, int from, int to) {
  return (from * (steps - step) + to * step) / steps;
}

// Steps <= 0 counts as 1 of 1; Step is held within 0..Steps.
void NormaliseSteps(int& step, int& steps) {
  if (steps <= 0) {
    steps = 1;
    step = 1;
  }
  if (step < 0) step = 0;
  if (step > steps) step = steps;
}

}  // namespace

// Why the integer quotient equals the real blend, for Steps up to 65535 (all that Steps ever is):
// the exact channel value r = from + d x step / steps lies between from and to, so 0 <= r <= 255.
// The quotient, the product and the sum are each rounded to 64 bits, which leaves the sum within
// 2^-53 of r. If r is a whole number n >= 1, that is far inside half the 40-bit grain around n
// (2^-41 or more), so the 48-bit store gives n exactly; if r is 0 the sum is below 2^-53 in size and
// truncates to 0. Otherwise r is at least 1/steps >= 2^-16 from a whole number, more than the
// combined error of the roundings and the store (below 2^-31 for values under 256), so truncation
// gives floor(r). In every case the channel is floor(r), which the numerator (never negative)
// divided by Steps gives, and no clamping is needed.
TRGB BlendColour(int step, int steps, TRGB from, TRGB to) {
  NormaliseSteps(step, steps);
  return TRGB{static_cast<std::uint8_t>(BlendChannelExact(step, steps, from.R, to.R)),
              static_cast<std::uint8_t>(BlendChannelExact(step, steps, from.G, to.G)),
              static_cast<std::uint8_t>(BlendChannelExact(step, steps, from.B, to.B))};
}

// The ramp walks each channel's quotient and remainder along the steps instead of dividing: adding
// `to - from` to the numerator per step and carrying whole multiples of Steps into the quotient.
TBlendRamp::TBlendRamp(int steps, TRGB from, TRGB to)
    : colours_(static_cast<std::size_t>(steps) + 1) {
  const int f[3] = {from.R, from.G, from.B};
  const int d[3] = {to.R - from.R, to.G - from.G, to.B - from.B};
  int quotient[3] = {f[0], f[1], f[2]};
  int remainder[3] = {0, 0, 0};
  for (int step = 0; step <= steps; ++step) {
    colours_[static_cast<std::size_t>(step)] =
        TRGB{static_cast<std::uint8_t>(quotient[0]), static_cast<std::uint8_t>(quotient[1]),
             static_cast<std::uint8_t>(quotient[2])};
    for (int c = 0; c < 3; ++c) {
      remainder[c] += d[c];
      while (remainder[c] >= steps) {
        remainder[c] -= steps;
        ++quotient[c];
      }
      while (remainder[c] < 0) {
        remainder[c] += steps;
        --quotient[c];
      }
    }
  }
}

std::int32_t PackColour(TRGB c) { return c.R + 256 * c.G + 65536 * c.B; }

TRGB UnpackColour(std::int32_t v) {
  return TRGB{static_cast<std::uint8_t>(v % 256), static_cast<std::uint8_t>((v / 256) % 256),
              static_cast<std::uint8_t>((v / 65536) % 256)};
}

}  // namespace orvane
