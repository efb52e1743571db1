#include "model/colour.h"

#include "model/numeric.h"

namespace orvane {

namespace {

std::uint8_t ClampChannel(int v) {
  if (v < 0) return 0;
  if (v > 255) return 255;
  return static_cast<std::uint8_t>(v);
}

int BlendChannel(int step, int steps, int from, int to) {
  const int d = to - from;
  const TReal48 v = static_cast<long double>(d) / steps * step + from;
  return Trunc(v);
}

}  // namespace

TRGB ClampRGB(int r, int g, int b) { return TRGB{ClampChannel(r), ClampChannel(g), ClampChannel(b)}; }

TRGB BlendColour(int step, int steps, TRGB from, TRGB to) {
  if (steps <= 0) {
    steps = 1;
    step = 1;
  }
  if (step < 0) step = 0;
  if (step > steps) step = steps;
  return ClampRGB(BlendChannel(step, steps, from.R, to.R), BlendChannel(step, steps, from.G, to.G),
                  BlendChannel(step, steps, from.B, to.B));
}

std::int32_t PackColour(TRGB c) { return c.R + 256 * c.G + 65536 * c.B; }

TRGB UnpackColour(std::int32_t v) {
  return TRGB{static_cast<std::uint8_t>(v % 256), static_cast<std::uint8_t>((v / 256) % 256),
              static_cast<std::uint8_t>((v / 65536) % 256)};
}

int ClampHeight(int v) {
  if (v < 0) return 0;
  if (v > 65535) return 65535;
  return v;
}

}  // namespace orvane
