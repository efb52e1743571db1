// The colour triple and the small pure helpers on colours and heights.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/numeric.h"

namespace orvane {

struct TRGB {
  std::uint8_t R = 0;
  std::uint8_t G = 0;
  std::uint8_t B = 0;

  friend bool operator==(const TRGB&, const TRGB&) = default;
};

// Clamps each channel on its own to 0..255.
inline TRGB ClampRGB(int r, int g, int b) {
  auto clamp = [](int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
  return TRGB{clamp(r), clamp(g), clamp(b)};
}

// The colour at Step of Steps on the way from From to To (Steps <= 0 counts as 1 of 1, Step is
// held within 0..Steps). Each channel is (d / Steps) x Step + From in extended precision, stored
// as a 48-bit real and truncated; this gives the same colours in integer arithmetic (see
// colour.cpp for why they agree).
// Fast form of plain::BlendColour; proof: test_colour BlendColour.EqualsTheRealArithmeticEverywhere.
TRGB BlendColour(int step, int steps, TRGB from, TRGB to);

// Every colour of one blend, from step 0 to Steps (1..65535), for loops that blend between the same
// two colours many times.
// Fast form of plain::BlendColour; proof: test_colour BlendRamp.*.
class TBlendRamp {
 public:
  TBlendRamp(int steps, TRGB from, TRGB to);
  // The colour of BlendColour(step, steps, from, to) for 0 <= step <= steps.
  TRGB operator[](int step) const { return colours_[static_cast<std::size_t>(step)]; }
  int Steps() const { return static_cast<int>(colours_.size()) - 1; }

 private:
  std::vector<TRGB> colours_;
};

// BlendColour with one Steps for many blends: the division by Steps becomes a multiplication
// (TSmallDivider), and the ends of the blend take no arithmetic at all.
// Fast form of plain::BlendColour; proof: test_colour FixedStepsBlend.EqualsBlendColourForEveryStepCountAndStep.
class TFixedStepsBlend {
 public:
  explicit TFixedStepsBlend(int steps)
      : full_(steps <= 0), steps_(full_ ? 1 : steps), divide_(static_cast<std::uint32_t>(steps_)) {}

  TRGB operator()(int step, TRGB from, TRGB to) const {
    if (full_) return to;  // Steps <= 0 counts as 1 of 1
    if (step <= 0) return from;
    if (step >= steps_) return to;
    return TRGB{Channel(step, from.R, to.R), Channel(step, from.G, to.G),
                Channel(step, from.B, to.B)};
  }

 private:
  std::uint8_t Channel(int step, int from, int to) const {
    return static_cast<std::uint8_t>(
        divide_.Divide(static_cast<std::uint32_t>(from * (steps_ - step) + to * step)));
  }

  bool full_;
  int steps_;
  TSmallDivider divide_;
};

// R + 256 x G + 65536 x B, the 24-bit form that the windowing system takes.
std::int32_t PackColour(TRGB c);

// The inverse of PackColour on 0..16777215: the three lowest bytes of v.
TRGB UnpackColour(std::int32_t v);

// Holds v within 0..65535.
inline int ClampHeight(int v) { return v < 0 ? 0 : v > 65535 ? 65535 : v; }

}  // namespace orvane
