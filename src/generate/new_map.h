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

// The stage after which the bare ground (the Rock, Sand and Snow layers) is final: the stages after
// it write only the Water and Final layers.
inline constexpr std::string_view GroundFinalStage = "snow";

// Whether New Map makes the colours of the Final layer: the covers blended in as they are laid,
// then lit and shadowed. Only the views (the satellite and aerial pictures) and the map dump read those
// colours; every other layer, Final's heights and the map's other planes are the same bits either
// way. A run that neither shows nor writes them may leave them unmade (TMap::FinalColours is false
// and they mean nothing): New Map then blends no colour into Final and skips its four lighting and
// shadowing stages, a quarter of a large map's time; the stage hook hears init rock ... snow water.
enum class TFinalColours { Made, Unmade };

// Runs New Map with the given map options. Returns false, changing nothing, if an operation
// already holds the busy state. A floating-point error aborts the run (the status returns to
// "Ready") and propagates; so does std::bad_alloc when a map of that size cannot be had.
bool GenerateMap(TMap& map, TTables& tables, const TMapOptions& options, TRandom& rng,
                 TStatus& status, const TStageHook& afterStage = {},
                 TFinalColours colours = TFinalColours::Made);

// A square of cells of a map: [X0, X0 + Side) x [Y0, Y0 + Side).
struct TCellSquare {
  int X0 = 0;
  int Y0 = 0;
  int Side = 0;

  friend bool operator==(const TCellSquare&, const TCellSquare&) = default;
};

// Builds only `square` of the map GenerateMap makes from the same tables and options (a map of
// options.Side cells) into `map`, which becomes a window of that map (TMap::Window) holding the
// square and the cells around it its stages needed. On the square's cells every layer and plane of
// `map` equals the whole map's, but for Final's colours, which it does not make (TFinalColours): a
// region is built for exports, which never read them. The river lines (TMap::RiverCells) are those
// of the square's cells, numbered as in the whole map. The work and memory are those of the square
// and its apron, beside work every region shares (the classic map's rock, erosion and water).
// Returns false, changing nothing, if an operation already holds the busy state;
// std::invalid_argument when the square does not lie inside the map.
bool GenerateRegion(TMap& map, TTables& tables, const TMapOptions& options, TRandom& rng,
                    TStatus& status, const TCellSquare& square,
                    const TStageHook& afterStage = {});

// The side of the window GenerateRegion builds `square` in (options.Side for maps of the classic
// size and smaller, which are built whole), for reckoning its memory before work.
int RegionWindowSide(const TMapOptions& options, const TCellSquare& square);

}  // namespace orvane
