// The cover layers laid over the rock: foliage with trees, sand, snow and water.
#pragma once

#include "model/map_store.h"
#include "model/random.h"
#include "model/tables.h"

namespace orvane {

void AddFoliage(TMap& map, const TTables& tables, TRandom& rng);
void AddSand(TMap& map, const TTables& tables, TRandom& rng);
void AddSnow(TMap& map, const TTables& tables, TRandom& rng);
void AddWater(TMap& map, const TTables& tables);

}  // namespace orvane
