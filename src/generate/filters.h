// The whole-grid filters that every material stage ends with.
#pragma once

#include "model/map_store.h"

namespace orvane {

// Each filter is the fast form of its namesake in plain:: (tests/plain); proof: test_filters
// SmoothLayer.EqualsThePlainFormForEveryPassCount, ClearSteepCover.EqualsThePlainFormOverNoise,
// MergeLayer.EqualsThePlainFormAtEveryKindOfScale.

// Averages the interior heights of layer `layer` over 2 x 2 blocks (heightPasses passes), then
// its interior colours (colourPasses + 1 passes when colourPasses >= 1, none otherwise).
void SmoothLayer(TMap& map, int layer, int heightPasses, int colourPasses);

// Clears the layer's height at interior cells where the covered surface steps by more than maxStep.
void ClearSteepCover(TMap& map, int layer, int maxStep);

// Adds the layer's heights to Final (clamped) and blends its colour into Final by height / scale.
void MergeLayer(TMap& map, int layer, int scale);

}  // namespace orvane
