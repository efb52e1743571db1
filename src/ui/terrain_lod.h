// The 3D view's level of detail (CDLOD: a quadtree over the height field, distance ranges per level
// and vertex morphing), plain C++ without OpenGL.
//
// The ground is drawn as patches of PatchQuads x PatchQuads quads. A patch of level l spaces its
// vertices 2^l cells apart and covers PatchQuads x 2^l cells; a quadtree node of level l covers 2 x 2
// such patches. Level 0 draws every cell. Level l is used out to the distance Ranges[l]; in the last
// MorphShare of its span its odd vertices sink onto the edges of the level above, so that at the
// range its patches are the next level's exactly (no cracks where levels meet, no popping when a
// node changes level). The ranges follow the screen-space error: Errors[l] is the height difference
// between the land and the mesh of level l (in map height units) that all but ErrorShareAllowed of
// the cells keep within, and level l is used no farther than where the error of level l + 1 would
// show as TLodView::Tolerance pixels (ErrorPixels unless the triangle budget raises it). The land is
// measured without its trees: a tree is one cell wide, detail that only level 0 draws.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/terrain_camera.h"

namespace orvane::ui {

inline constexpr int PatchQuads = 16;       // quads along a patch's side
inline constexpr int NodePatches = 2;       // patches along a node's side
inline constexpr double MorphShare = 0.35;  // the part of each level's span in which it morphs
inline constexpr double ErrorPixels = 2.0;  // the screen-space error allowed, in pixels,
inline constexpr double ErrorShareAllowed = 0.01;  // for all but this share of the cells

// The quadtree of one map's heights: its levels, each node's lowest and highest height, and each
// level's largest error.
struct TTerrainLod {
  int Side = 0;    // map cells a side, 2^n + 1
  int Levels = 0;  // levels 0..Levels - 1; one node of the last level covers the whole map
  std::vector<int> NodesAcross;  // per level
  std::vector<std::vector<std::uint16_t>>
      MinHeight;  // per level, node (i, j) at j x NodesAcross + i
  std::vector<std::vector<std::uint16_t>> MaxHeight;
  std::vector<double>
      Errors;  // per level and one more (what the last level morphs into); Errors[0] = 0
};

// The quadtree of `heights`, side x side cells in the map's order (index x x side + y). The side is
// 2^n + 1 with 2^n at least PatchQuads x NodePatches. The errors are measured on `shape` (the land
// without what stands on single cells, such as trees) when given, on the heights otherwise.
TTerrainLod BuildTerrainLod(const std::uint16_t* heights, int side,
                            const std::uint16_t* shape = nullptr);

// How the view sees the map: cells per world unit (the map's scale k), the height exaggeration and
// the focal length in pixels.
struct TLodView {
  double CellsPerUnit = 1;
  double Exaggeration = 1;
  double FocalPixels = 1024;
  double Tolerance = ErrorPixels;  // pixels; raised when the triangle budget asks for it
};

// Each level's range in world units (the last one without end).
std::vector<double> LodRanges(const TTerrainLod& lod, const TLodView& view);

// One patch to draw: its first cell and its level.
struct TLodPatch {
  int X = 0;
  int Y = 0;
  int Level = 0;
  friend bool operator==(const TLodPatch&, const TLodPatch&) = default;
};

// The view's frustum as six planes (a, b, c, d): a point p is inside when a x + b y + c z + d >= 0
// for all of them; from a projection x view matrix.
using TFrustum = std::array<std::array<double, 4>, 6>;
TFrustum FrustumOf(const TMat4& viewProjection);

// The patches to draw from `eye` (world units) within the frustum, coarse to fine.
std::vector<TLodPatch> SelectPatches(const TTerrainLod& lod, const TLodView& view,
                                     const std::vector<double>& ranges, TVec3 eye,
                                     const TFrustum& frustum);

inline constexpr int TrianglesPerPatch = PatchQuads * PatchQuads * 2;

}  // namespace orvane::ui
