// The whole-grid filters that every material stage ends with.
#pragma once

#include "model/map_store.h"

namespace orvane {

// Each filter is the fast form of its namesake in plain:: (tests/plain); proof: test_filters
// SmoothLayer.EqualsThePlainFormForEveryPassCount, ClearSteepCover.EqualsThePlainFormOverNoise,
// MergeLayer.EqualsThePlainFormAtEveryKindOfScale.
//
// At every map size the filters work cell by cell: what they smooth (the roughness of the finest
// subdivision level, per-cell colour noise, the one-unit steps of accreted cover) is per-cell
// texture at every size, so their reach stays one cell and a finer map keeps its finer detail.
// Only the steepness test is a slope, and it scales (see ClearSteepCover).

// Averages the interior heights of layer `layer` over 2 x 2 blocks (heightPasses passes), then
// its interior colours (colourPasses + 1 passes when colourPasses >= 1, none otherwise).
void SmoothLayer(TMap& map, int layer, int heightPasses, int colourPasses);

// Clears the layer's height at interior cells where the covered surface is steep: where it steps
// by more than maxStep per classic cell, that is by more than maxStep / k on a map of scale k
// (|step| x Fine > maxStep x Coarse), so that the same slopes are cleared at every size.
void ClearSteepCover(TMap& map, int layer, int maxStep);

// Adds the layer's heights to Final (clamped) and blends its colour into Final by height / scale.
void MergeLayer(TMap& map, int layer, int scale);

}  // namespace orvane
