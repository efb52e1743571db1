#include "session/tile_build.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "export/region.h"
#include "session/memory_need.h"

namespace orvane::session {

int TileBuildMargin(int /*side*/) { return 2; }

int TilePiece(int tiles, TTileChoice tile) { return tile.J * tiles + tile.I; }

TCellSquare TileSquare(int side, int tiles, TTileChoice tile) {
  if (tile.I < 0 || tile.J < 0 || tile.I >= tiles || tile.J >= tiles)
    throw std::invalid_argument("tile " + std::to_string(tile.I) + "," + std::to_string(tile.J) +
                                " lies outside " + std::to_string(tiles) + " x " +
                                std::to_string(tiles) + " tiles");
  const exports::TRegion region =
      exports::Tiles(side, tiles)[static_cast<std::size_t>(TilePiece(tiles, tile))].Region;
  const int margin = TileBuildMargin(side);
  const int x0 = std::max(0, region.X0 - margin), y0 = std::max(0, region.Y0 - margin);
  const int x1 = std::min(side, region.X0 + region.Side + margin);
  const int y1 = std::min(side, region.Y0 + region.Side + margin);
  // A square: where the margin is clipped on one axis and not the other (a tile at a map's edge
  // but not its corner), the square keeps the larger extent and stays inside the map.
  const int extent = std::max(x1 - x0, y1 - y0);
  return TCellSquare{std::min(x0, side - extent), std::min(y0, side - extent), extent};
}

bool IsCutIntoTiles(const TRequest& request, const TPlan& plan, const TPlannedFile& file) {
  if (!file.Export) return false;
  using exports::TExportKind;
  switch (plan.Exports[*file.Export].Kind) {
    case TExportKind::Heightmap:
    case TExportKind::Sidecar:
    case TExportKind::Mask:
    case TExportKind::Trace:
    case TExportKind::Normals:
    case TExportKind::Albedo: return true;
    case TExportKind::MeshTexture:
    case TExportKind::MeshMaterial:
    case TExportKind::Mesh: return request.Exports.MeshError.has_value();
    case TExportKind::Splat:
    case TExportKind::Rivers:
    case TExportKind::Trees:
    case TExportKind::ImportNotes: return false;
  }
  return false;
}

TPlan TilePlan(const TRequest& request, const TPlan& whole, TTileChoice tile) {
  const int piece = TilePiece(request.Exports.Tiles, tile);
  TPlan plan;
  for (const TPlannedFile& file : whole.Files) {
    if (!IsCutIntoTiles(request, whole, file))
      throw std::invalid_argument(file.Path + " is not cut into tiles");
    const exports::TExportFile& entry = whole.Exports[*file.Export];
    if (entry.Piece != piece) continue;
    plan.Files.push_back({file.Path, file.Kind, plan.Exports.size()});
    plan.Exports.push_back(entry);
  }
  return plan;
}

std::uint64_t TileMemoryNeed(const TRequest& request) {
  const int side = TileSquare(request.NewMap->Side, request.Exports.Tiles, *request.Tile).Side;
  TRequest window = request;
  window.NewMap->Side = side;
  window.Tile.reset();
  return MemoryNeed(window, side);
}

}  // namespace orvane::session
