// Shading of the Final layer by each cell's slope toward the sun.
#pragma once

#include <array>
#include <cstdint>

#include "model/map_store.h"
#include "model/tables.h"

namespace orvane {

// The whole-degree elevation of the surface normal for a neighbour difference N - H.
int LightAngle(int neighbourMinusHere);

// LightAngle for every difference -65535..65535, at index difference + 65535; built once.
// Fast form of LightAngle; proof: test_lighting LightAngle.TheTableHoldsTheAngleOfEveryDifference.
const std::array<std::uint8_t, 131071>& LightAngles();

// The amount added to each channel at the given angle and sun elevation.
int LightOffset(int angle, int elevation);

// The two passes of New Map's lighting: after the snow every interior cell gets the whole offset;
// after the water only cells under water are lit again, by a quarter of it.
enum class TLightingPass { Full, WaterOnly };

void ApplyLighting(TMap& map, const TTables& tables, TLightingPass pass);

}  // namespace orvane
