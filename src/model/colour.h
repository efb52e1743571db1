// The colour triple and the small pure helpers on colours and heights.
#pragma once

#include <cstdint>

namespace orvane {

struct TRGB {
  std::uint8_t R = 0;
  std::uint8_t G = 0;
  std::uint8_t B = 0;

  friend bool operator==(const TRGB&, const TRGB&) = default;
};

// Clamps each channel on its own to 0..255.
TRGB ClampRGB(int r, int g, int b);

// The colour at Step of Steps on the way from From to To (Steps <= 0 counts as 1 of 1, Step is
// held within 0..Steps). Each channel is (d / Steps) x Step + From in extended precision, stored
// as a 48-bit real and truncated.
TRGB BlendColour(int step, int steps, TRGB from, TRGB to);

// R + 256 x G + 65536 x B, the 24-bit form that the windowing system takes.
std::int32_t PackColour(TRGB c);

// The inverse of PackColour on 0..16777215: the three lowest bytes of v.
TRGB UnpackColour(std::int32_t v);

// Holds v within 0..65535.
int ClampHeight(int v);

}  // namespace orvane
