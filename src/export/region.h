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

#include <cstddef>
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

// The whole map, in its own coordinates: for a map that holds a window of a larger map
// (TMap::Window), the larger map.
inline TRegion WholeMap(const TMap& map) { return TRegion{0, 0, map.Window().Side}; }

// Where the cells of a plane lie in the whole they are part of (the whole map, or the whole picture
// at the export size): a plane of Columns x Rows cells, stored column by column (index
// x x Rows + y), whose cell [x, y] is the whole's [X0 + x, Y0 + y], the whole being Side cells a
// side. Every export takes its regions in the whole's coordinates and finds their cells through
// the window, so a map that holds a window (TMap::Window) gives a tile's files the same bytes as
// the whole map.
struct TPlaneWindow {
  int X0 = 0;
  int Y0 = 0;
  int Columns = 0;
  int Rows = 0;
  int Side = 0;  // of the whole

  // The whole, a plane of side x side cells.
  static TPlaneWindow Whole(int side) { return TPlaneWindow{0, 0, side, side, side}; }
  bool IsWhole() const { return X0 == 0 && Y0 == 0 && Columns == Side && Rows == Side; }
  // Whether it holds the cells [x0, x0 + columns) x [y0, y0 + rows) of the whole.
  bool Holds(int x0, int y0, int columns, int rows) const {
    return x0 >= X0 && y0 >= Y0 && x0 + columns <= X0 + Columns && y0 + rows <= Y0 + Rows;
  }
  bool Holds(const TRegion& region) const {
    return Holds(region.X0, region.Y0, region.Side, region.Side);
  }
  // The plane's index of the whole's cell [x, y], which the plane holds.
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(x - X0) * static_cast<std::size_t>(Rows) +
           static_cast<std::size_t>(y - Y0);
  }
  std::size_t Cells() const {
    return static_cast<std::size_t>(Columns) * static_cast<std::size_t>(Rows);
  }

  friend bool operator==(const TPlaneWindow&, const TPlaneWindow&) = default;
};

// The window of the map's cells and of its planes (Flow, Drainage, ...).
inline TPlaneWindow WindowOf(const TMap& map) {
  const TMapWindow& w = map.Window();
  return TPlaneWindow{w.X0, w.Y0, map.Side(), map.Side(), w.Side};
}

// Throws std::invalid_argument unless the window holds the cells [x0, x0 + columns) x
// [y0, y0 + rows): `what` reads cells outside the part of the map at hand.
void CheckHolds(const TPlaneWindow& window, int x0, int y0, int columns, int rows,
                const char* what);
void CheckHolds(const TPlaneWindow& window, const TRegion& region, const char* what);

// Cells [X0, X0 + Columns) x [Y0, Y0 + Rows).
struct TCellBox {
  int X0 = 0;
  int Y0 = 0;
  int Columns = 0;
  int Rows = 0;
};
// The region grown by `margin` cells on every side, cut to a whole of `side` cells.
TCellBox Grown(const TRegion& region, int margin, int side);

// The tile counts a side may be cut into: every power of two from 2 to 64, as long as a tile keeps
// at least TileSideMin cells a side.
inline constexpr int TileCounts[] = {2, 4, 8, 16, 32, 64};
inline constexpr int TileSideMin = 9;
bool IsTileCount(int tiles);
// Whether a picture of `side` cells a side may be cut into `tiles` x `tiles`.
bool IsTileCount(int side, int tiles);

// Tile (i, j) of `tiles` x `tiles`, i the column of tiles and j the row, both from 0 at the top left.
// Tiles are (side - 1) / tiles + 1 cells a side and neighbours share their edge row or column, so
// 4097 in 4 x 4 gives 16 tiles of 1025.
struct TTile {
  int I = 0;
  int J = 0;
  TRegion Region;
};
std::vector<TTile> Tiles(int side, int tiles);
// Tile (i, j) alone.
TTile TileOf(int side, int tiles, int i, int j);

// "dir/name_x{i}_y{j}.ext" for "dir/name.ext".
std::string TilePath(const std::string& path, int i, int j);

// `path` with its extension replaced (".mtl" for "dir/terrain.obj" gives "dir/terrain.mtl").
std::string WithExtension(const std::string& path, const std::string& extension);

}  // namespace orvane::exports
