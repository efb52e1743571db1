// Simplified meshes: an adaptive triangulation of a height grid whose vertical error at every cell
// is at most a bound, by greedy insertion (Garland and Heckbert, "Fast polygonal approximation of
// terrains and height fields"): start from the corners, and over and over add the cell that lies
// farthest from the surface so far, keeping the triangulation Delaunay, until no cell lies farther
// than the bound.
//
// The region is cut into blocks along a lattice of lines every `blockCells` cells. Each lattice
// line is first simplified on its own (the same greedy insertion along the line), so its vertices
// depend only on the heights along it; each block is then refined inside its fixed border. Blocks
// are independent, so they run on all cores, and two meshes that share a lattice line (the tiles
// of one map) share its vertices exactly: they meet without cracks. The result depends only on
// the heights, the region, the bound and the lattice, never on the number of threads.
//
// All arithmetic is in whole height units and cells (exact integers), so every build gives the
// same triangles.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "export/ground.h"
#include "export/region.h"

namespace orvane::exports {

// A triangulated irregular network on a grid's cells.
struct TTin {
  struct TCell {
    std::int32_t X, Y;
    friend bool operator==(const TCell&, const TCell&) = default;
  };
  // The vertices, in row order (by Y, then X), each at most once.
  std::vector<TCell> Vertices;
  // Vertex numbers, counter-clockwise seen from above (north up), as the full grid's triangles.
  std::vector<std::array<std::uint32_t, 3>> Triangles;
};

// The lattice spacing for a map of `side` cells cut into `tiles` x `tiles` pieces: the largest
// divisor of 512 that divides a tile's cells, so every tile's edges lie on lattice lines.
int MeshBlockCells(int side, int tiles);

// The triangulation of `region` of `heights` within `maxError` height units (0 or more) at every
// cell, on a lattice of `blockCells` cells counted from the map's corner.
TTin SimplifyHeights(const THeightField& heights, const TRegion& region, double maxError,
                     int blockCells);

namespace simplify_detail {

// The search at the heart of the triangulation, open to the tests: the cell of a triangle farthest
// from its plane.
struct TScanPoint {
  int X, Y;
};
// A block's heights, column by column (`Rows` a column, the first at map column Low.X), followed by
// BlockCellsPadding more that the search may read and leaves out; it also leaves out the block's
// border, whose cells its lines keep.
inline constexpr int BlockCellsPadding = 8;
struct TBlockCells {
  const std::uint16_t* Heights;
  int Rows;
  TScanPoint Low, High;  // the block's corners, in map cells
};
// A triangle: its corners, turned so that their doubled area (Area) is more than 0, and their
// heights.
struct TScanTriangle {
  std::array<TScanPoint, 3> Corners;
  std::array<std::int64_t, 3> Heights;
  std::int64_t Area;
};
struct TFarthestCell {
  TScanPoint At{};
  std::int64_t Error = -1;  // |plane - height| x Area; -1: no cell inside
};
// The cell inside the triangle (or on its edges), not on the block's border, farthest from the
// plane through its corners; of cells as far, the first column by column.
TFarthestCell FarthestCellPlain(const TBlockCells& block, const TScanTriangle& triangle);
// The same without a division, eight rows at a time:
// fast form of FarthestCellPlain; FarthestCell.FindsWhatThePlainScanFinds proves them equal.
TFarthestCell FarthestCell(const TBlockCells& block, const TScanTriangle& triangle);

}  // namespace simplify_detail

}  // namespace orvane::exports
