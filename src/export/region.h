// The part of a map an image export covers: the whole map, or one of K x K tiles that share their
// edge rows and columns.
//
// Every image of this room is laid out like the satellite picture: image column = map X, image
// row = map Y, row 0 at the top (north), column 0 at the left (west).
//
//        X = 0  1  2 ...        side-1
//   Y = 0   +--+--+--------------+     row 0 (north)
//       1   |  |  |              |
//       ... |                    |
//   side-1  +--------------------+     last row (south)
//         column 0 (west)     last column (east)
#pragma once

#include <string>
#include <vector>

#include "model/map_store.h"

namespace orvane::exports {

// Cells X0..X0+Side-1 by Y0..Y0+Side-1.
struct TRegion {
  int X0 = 0;
  int Y0 = 0;
  int Side = 0;

  friend bool operator==(const TRegion&, const TRegion&) = default;
};

inline TRegion WholeMap(const TMap& map) { return TRegion{0, 0, map.Side()}; }

// The tile counts a side may be cut into.
inline constexpr int TileCounts[] = {2, 4, 8};
bool IsTileCount(int tiles);

// Tile (i, j) of `tiles` x `tiles`, i the column of tiles and j the row, both from 0 at the top left.
// Tiles are (side - 1) / tiles + 1 cells a side and neighbours share their edge row or column, so
// 4097 in 4 x 4 gives 16 tiles of 1025.
struct TTile {
  int I = 0;
  int J = 0;
  TRegion Region;
};
std::vector<TTile> Tiles(int side, int tiles);

// "dir/name_x{i}_y{j}.ext" for "dir/name.ext".
std::string TilePath(const std::string& path, int i, int j);

// `path` with its extension replaced (".mtl" for "dir/terrain.obj" gives "dir/terrain.mtl").
std::string WithExtension(const std::string& path, const std::string& extension);

}  // namespace orvane::exports
