// The 3D view's level of detail (CDLOD: a quadtree over the height field, distance ranges and
// vertex morphing), plain C++ without OpenGL.
//
// The ground is drawn as patches of PatchQuads x PatchQuads quads. A patch of level l spaces its
// vertices 2^l cells apart and covers PatchQuads x 2^l cells; a quadtree node of level l covers 2 x 2
// such patches. Level 0 draws every cell. Level l is needed within a range of the eye, and the range
// follows the land: each node of level l knows the height difference between the land and the mesh
// of level l + 1 that all but ErrorShareAllowed of its cells keep within (the true error of the
// vertices that level skips, without the odd spike), and level l is needed as far as that error
// would show as TLodView::Tolerance pixels. A flat node needs
// no detail; a rough one a lot. The ranges are kept at the corners of each level's nodes and
// blended between them, so that the range at a point does not depend on which patch asks
// (TLodRanges), and each level's range reaches past the finer one's by enough that a patch has not
// begun to morph where the finer level takes over. The selection splits a
// node where its box comes within its corners' largest range, and the vertex shader morphs a
// patch's odd vertices onto the coarser mesh as the distance nears the range at the vertex (the
// last MorphShare of it): when a node splits, its finer patches start as its own mesh (no popping).
// Where a patch meets a coarser one, its edge vertices lie on the coarser patch's edge as that one
// draws it (DrawnHeight): no cracks, whatever the levels. The land is measured without its trees:
// a tree is one cell wide, detail that only level 0 draws.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/terrain_camera.h"

namespace orvane::ui {

inline constexpr int PatchQuads = 16;       // quads along a patch's side
inline constexpr int NodePatches = 2;       // patches along a node's side
inline constexpr double MorphShare = 0.35;  // the last part of a range in which a patch morphs
inline constexpr double MorphEnd = 0.98;    // of the range: fully morphed from here on
inline constexpr double ErrorPixels = 2.0;  // the screen-space error allowed, in pixels,
inline constexpr double ErrorShareAllowed = 0.01;  // for all but this share of a node's cells

// The quadtree of one map's heights: its levels, each node's lowest and highest height, and each
// node's error.
struct TTerrainLod {
  int Side = 0;    // map cells a side, 2^n + 1
  int Levels = 0;  // levels 0..Levels - 1; one node of the last level covers the whole map
  std::vector<int> NodesAcross;  // per level
  std::vector<std::vector<std::uint16_t>>
      MinHeight;  // per level, node (i, j) at j x NodesAcross + i
  std::vector<std::vector<std::uint16_t>> MaxHeight;
  // Per level below the last, per node: the height difference between the land and the mesh of the
  // next level that all but ErrorShareAllowed of the node's cells keep within (what drawing the node
  // one level coarser misses).
  std::vector<std::vector<float>> NodeError;
};

// The quadtree of `heights`, side x side cells in the map's order (index x x side + y). The side is
// 2^n + 1 with 2^n at least PatchQuads x NodePatches. The errors are measured on `shape` (the land
// without what stands on single cells, such as trees) when given, on the heights otherwise. Deterministic
// and single-threaded.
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

// Where each level is needed, in world units: per level below the last, a range at each corner of
// its nodes ((NodesAcross + 1)^2 corners, corner (i, j) at j x (NodesAcross + 1) + i), blended
// bilinearly between them. The last level has no end.
struct TLodRanges {
  std::vector<std::vector<float>> Corners;
  // The range of `level` at cell (x, y), as the vertex shader blends it.
  double At(const TTerrainLod& lod, int level, double x, double y) const;
  // The largest range at the corners of node (i, j) of `level`.
  double Largest(const TTerrainLod& lod, int level, int i, int j) const;
};
TLodRanges LodRanges(const TTerrainLod& lod, const TLodView& view);

// One patch to draw: its first cell and its level.
struct TLodPatch {
  int X = 0;
  int Y = 0;
  int Level = 0;
  // The level of the patch beyond each edge (before X, after X, before Y, after Y) where it is
  // coarser than this one; this patch's level otherwise (finer, the same, or none drawn).
  std::array<int, 4> Beyond{};
  friend bool operator==(const TLodPatch&, const TLodPatch&) = default;
};

// The view's frustum as six planes (a, b, c, d): a point p is inside when a x + b y + c z + d >= 0
// for all of them; from a projection x view matrix.
using TFrustum = std::array<std::array<double, 4>, 6>;
TFrustum FrustumOf(const TMat4& viewProjection);

// The patches to draw from `eye` (world units) within the frustum, coarse to fine, each with the
// levels beyond its edges.
std::vector<TLodPatch> SelectPatches(const TTerrainLod& lod, const TLodView& view,
                                     const TLodRanges& ranges, TVec3 eye,
                                     const TFrustum& frustum);

inline constexpr int TrianglesPerPatch = PatchQuads * PatchQuads * 2;

// The height (map units) the vertex (i, j) of `patch` is drawn at, as the vertex shader places it:
// morphed toward the coarser mesh as its distance nears its level's range, and on an edge beside
// a coarser patch, on that patch's edge as drawn. `height` gives a cell's height (clamped to the
// map). The plain form of terrain.vert's height, for the tests of what is drawn.
using TCellHeight = double (*)(const void* land, int x, int y);
double DrawnHeight(const TTerrainLod& lod, const TLodRanges& ranges, const TLodView& view,
                   const TLodPatch& patch, int i, int j, TVec3 eye, TCellHeight height,
                   const void* land);

}  // namespace orvane::ui
