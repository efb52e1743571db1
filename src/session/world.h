// Everything one program works on for its whole life: the map store, the render buffer, the
// eight tables and the random source. Each front end allocates one at start, with NewWorld.
#pragma once

#include "model/map_options.h"
#include "model/map_store.h"
#include "model/random.h"
#include "model/tables.h"
#include "picture/picture.h"
#include "system/huge_memory.h"

namespace orvane {

struct TWorld {
  TMap Map{};
  TRenderBuffer Buffer{};
  TTables Tables{};
  TMapOptions Options{};  // the options the next New Map reads
  TRandom Rng{};
};

// A zeroed world on huge pages where available (see huge_memory.h).
inline THugePtr<TWorld> NewWorld() { return MakeHuge<TWorld>(); }

}  // namespace orvane
