// The New Map run: clear the store, snapshot the tables, seed, and run every stage in order.
#pragma once

#include <functional>
#include <string_view>

#include "model/map_store.h"
#include "model/random.h"
#include "model/status.h"
#include "model/tables.h"

namespace orvane {

// Called after InitialiseMap and after each stage, with the stage's name:
// init rock foliage sand snow light1 shadow1 water light2 shadow2.
using TStageHook = std::function<void(std::string_view stage)>;

// Clears all six layers, copies the current tables into the snapshots and seeds the random
// source from the snapshot's "Seed".
void InitialiseMap(TMap& map, TTables& tables, TRandom& rng);

// Runs New Map. Returns false, changing nothing, if an operation already holds the busy state.
// A floating-point error aborts the run (the status returns to "Ready") and propagates.
bool GenerateMap(TMap& map, TTables& tables, TRandom& rng, TStatus& status, const TStageHook& afterStage = {});

}  // namespace orvane
