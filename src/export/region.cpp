/*
 * Bounds checks, tile layout and file names for exports that cover part of a map. Both ways of
 * getting tiles pass through CheckTiles, which throws before any division, so a tile's step is
 * always a whole number of cells. The functions keep no state between calls.
 */
#include "export/region.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace orvane::exports {

void CheckHolds(const TPlaneWindow& window, int x0, int y0, int columns, int rows,
                const char* what) {
  // The message gives inclusive ranges: x0 = 10 with 5 columns reads "10..14".
  if (!window.Holds(x0, y0, columns, rows))
    throw std::invalid_argument(std::string(what) + " reads cells " + std::to_string(x0) + ".." +
                                std::to_string(x0 + columns - 1) + " x " + std::to_string(y0) +
                                ".." + std::to_string(y0 + rows - 1) +
                                ", outside the part of the map at hand");
}

void CheckHolds(const TPlaneWindow& window, const TRegion& region, const char* what) {
  CheckHolds(window, region.X0, region.Y0, region.Side, region.Side, what);
}

TCellBox Grown(const TRegion& region, int margin, int side) {
  const int x0 = std::max(region.X0 - margin, 0), y0 = std::max(region.Y0 - margin, 0);
  // Last cells, inclusive, hence the + 1 below: X0 = 0, Side = 1025, margin 1 in a whole of 4097
  // gives 0..1025, 1026 columns.
  const int x1 = std::min(region.X0 + region.Side - 1 + margin, side - 1),
            y1 = std::min(region.Y0 + region.Side - 1 + margin, side - 1);
  return TCellBox{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

bool IsTileCount(int tiles) {
  for (int t : TileCounts)
    if (t == tiles) return true;
  return false;
}

bool IsTileCount(int side, int tiles) {
  // The list test comes first, so a count of 0 never reaches the division. Side 257 passes with 32
  // tiles (9 cells each) but not with 64 (5 cells).
  return IsTileCount(tiles) && (side - 1) % tiles == 0 && (side - 1) / tiles + 1 >= TileSideMin;
}

namespace {

void CheckTiles(int side, int tiles) {
  if (!IsTileCount(side, tiles))
    throw std::invalid_argument("a map of side " + std::to_string(side) + " cannot be cut into " +
                                std::to_string(tiles) + " x " + std::to_string(tiles) + " tiles");
}

}  // namespace

TTile TileOf(int side, int tiles, int i, int j) {
  CheckTiles(side, tiles);
  if (i < 0 || j < 0 || i >= tiles || j >= tiles)
    throw std::invalid_argument("tile " + std::to_string(i) + "," + std::to_string(j) +
                                " is not one of " + std::to_string(tiles) + " x " +
                                std::to_string(tiles));
  // One less than a tile's side, so neighbours overlap by one line: for 4097 in 4, tile 0 ends at
  // 1024, where tile 1 starts.
  const int step = (side - 1) / tiles;
  return TTile{i, j, TRegion{i * step, j * step, step + 1}};
}

std::vector<TTile> Tiles(int side, int tiles) {
  CheckTiles(side, tiles);
  std::vector<TTile> result;
  // Row by row: tile (i, j) lands at index j x tiles + i.
  for (int j = 0; j < tiles; ++j)
    for (int i = 0; i < tiles; ++i) result.push_back(TileOf(side, tiles, i, j));
  return result;
}

std::string TilePath(const std::string& path, int i, int j) {
  const std::filesystem::path p(path);
  std::filesystem::path tile = p;
  // Only the last extension is split off: "a.b.png" becomes "a.b_x0_y1.png".
  tile.replace_filename(p.stem().string() + "_x" + std::to_string(i) + "_y" + std::to_string(j) +
                        p.extension().string());
  return tile.string();
}

std::string WithExtension(const std::string& path, const std::string& extension) {
  std::filesystem::path p(path);
  p.replace_extension(extension);
  return p.string();
}

}  // namespace orvane::exports
