/*
 * Narrows a request for a whole map to one of its tiles, working out the cells, files and memory
 * without building anything. The piece number picks the tile's entries out of the whole plan. The
 * tile's square decides the window side, and the memory is reckoned from that side.
 */
#include "session/tile_build.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "export/export_set.h"
#include "export/region.h"
#include "session/memory_need.h"

namespace orvane::session {

// In a split of 4 x 4, tile I = 1, J = 2 is piece 2 * 4 + 1 = 9.
int TilePiece(int tiles, TTileChoice tile) { return tile.J * tiles + tile.I; }

TCellSquare TileSquare(int side, const exports::TExportRequest& exports, TTileChoice tile) {
  const int tiles = exports.Tiles;
  if (tile.I < 0 || tile.J < 0 || tile.I >= tiles || tile.J >= tiles)
    throw std::invalid_argument("tile " + std::to_string(tile.I) + "," + std::to_string(tile.J) +
                                " lies outside " + std::to_string(tiles) + " x " +
                                std::to_string(tiles) + " tiles");
  const exports::TRegion square = exports::TileSquare(side, exports, tile.I, tile.J);
  return TCellSquare{square.X0, square.Y0, square.Side};
}

bool IsCutIntoTiles(const TRequest& request, const TPlan& plan, const TPlannedFile& file) {
  return file.Export && exports::IsTiled(request.Exports, plan.Exports[*file.Export].Kind);
}

TPlan TilePlan(const TRequest& request, const TPlan& whole, TTileChoice tile) {
  const int piece = TilePiece(request.Exports.Tiles, tile);
  TPlan plan;
  for (const TPlannedFile& file : whole.Files) {
    if (!IsCutIntoTiles(request, whole, file))
      throw std::invalid_argument(file.Path + " is not cut into tiles");
    const exports::TExportFile& entry = whole.Exports[*file.Export];
    if (entry.Piece != piece) continue;
    // Exports.size() is read before the entry is pushed, so it is that entry's new index: entries
    // 2 and 6 of the whole plan become 0 and 1.
    plan.Files.push_back({file.Path, file.Kind, plan.Exports.size()});
    plan.Exports.push_back(entry);
  }
  return plan;
}

// The request must have both NewMap and Tile set.
int TileWindowSide(const TRequest& request) {
  return RegionWindowSide(*request.NewMap,
                          TileSquare(request.NewMap->Side, request.Exports, *request.Tile));
}

std::uint64_t TileMemoryNeed(const TRequest& request) {
  const int side = TileWindowSide(request);
  TRequest window = request;
  window.NewMap->Side = side;
  // Without its tile, the copy asks for the window as a whole map.
  window.Tile.reset();
  return MemoryNeed(window, side);
}

}  // namespace orvane::session
