// Cast shadows: rays of sunlight across the Final heights; shadowed cells are divided by 1.4.
#pragma once

#include "model/map_store.h"
#include "model/tables.h"

namespace orvane {

// The height a ray loses per step at the given sun elevation 0..89.
int ShadowDrop(int elevation);

// Fast form of plain::ApplyShadows; proof: test_shadows ApplyShadows.OneRayPerLineEqualsARayFromEveryEdgeCell.
void ApplyShadows(TMap& map, const TTables& tables);

}  // namespace orvane
