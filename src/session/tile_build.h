// One tile of a map built alone: the square of the map its build makes, the files it writes and
// the memory it needs. A tile built this way writes the same bytes as the same tile of a build of
// the whole map cut by --tiles, so the tiles of a large map can be built apart, one per machine.
#pragma once

#include <cstdint>

#include "generate/new_map.h"
#include "session/plan.h"
#include "session/request.h"

namespace orvane::session {

// The place of `tile` among the export room's pieces of a `tiles` x `tiles` split (row by row).
int TilePiece(int tiles, TTileChoice tile);

// The square whose cells a build of `tile` of a map of `side` cells, cut as `exports` asks, must
// make right: the tile and the cells its files read around it (exports::TileSquare); New Map
// builds it in a larger window (GenerateRegion). Throws std::invalid_argument when the map cannot
// be cut so or the tile lies outside the split.
TCellSquare TileSquare(int side, const exports::TExportRequest& exports, TTileChoice tile);

// True when `file` of `plan` is a piece of an output that --tiles cuts: a heightmap, a sidecar,
// a mask or trace, a normal map, an albedo, or a simplified mesh and its companions.
bool IsCutIntoTiles(const TRequest& request, const TPlan& plan, const TPlannedFile& file);

// The files of `tile` in `whole` (the plan of the request without a tile), in its order, with
// their own export entries. Throws std::invalid_argument when `whole` holds a file that is not cut
// into tiles.
TPlan TilePlan(const TRequest& request, const TPlan& whole, TTileChoice tile);

// The side of the window a run of `request` (which builds request.Tile of a new map) makes the
// map in (RegionWindowSide).
int TileWindowSide(const TRequest& request);

// The bytes a run of `request` (which builds request.Tile of a new map) needs at its peak: the
// tile's window, with its stages' scratch and its files' buffers, in place of the whole map.
std::uint64_t TileMemoryNeed(const TRequest& request);

}  // namespace orvane::session
