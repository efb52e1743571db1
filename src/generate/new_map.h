// The New Map run: clear the store, snapshot the tables, seed, and run every stage in order.
#pragma once

#include <functional>
#include <string_view>

#include "model/map_options.h"
#include "model/map_store.h"
#include "model/random.h"
#include "model/status.h"
#include "model/tables.h"

namespace orvane {

// Called after InitialiseMap and after each stage, with the stage's name:
// init rock foliage sand snow light1 shadow1 water light2 shadow2.
using TStageHook = std::function<void(std::string_view stage)>;

// Makes the map options.Side cells a side and clears all six layers, copies the current tables
// into the snapshots and seeds the random source from the snapshot's "Seed".
void InitialiseMap(TMap& map, TTables& tables, const TMapOptions& options, TRandom& rng);

// Runs New Map with the given map options. Returns false, changing nothing, if an operation
// already holds the busy state. A floating-point error aborts the run (the status returns to
// "Ready") and propagates; so does std::bad_alloc when a map of that size cannot be had.
bool GenerateMap(TMap& map, TTables& tables, const TMapOptions& options, TRandom& rng,
                 TStatus& status, const TStageHook& afterStage = {});

}  // namespace orvane
