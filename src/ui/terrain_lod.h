// The 3D view's level of detail (a quadtree over the height field, each node's own screen-space
// error and vertex morphing), plain C++ without OpenGL.
//
// The ground is drawn as patches of PatchQuads x PatchQuads quads. A patch of level l spaces its
// vertices 2^l cells apart and covers PatchQuads x 2^l cells; a quadtree node of level l covers 2 x 2
// such patches, and a patch of level l + 1 covers the same square as a node of level l. Each node
// knows the height difference between the land and the patch of level l + 1 over it that all but
// ErrorShareAllowed of its cells keep within (the true error of the vertices that level skips,
// without the odd spike). The selection draws a square as one patch where that error, seen from the
// eye at the square's nearest point, is at most the tolerance in pixels, and as its four quarters
// otherwise: the detail goes where the land needs it, not to a ring around the eye. For the
// selection each error is raised to at least MorphRatio times its quarters' (SplitError), so that a
// square always joins before its parent does.
//
// Morphing: a patch's odd vertices sink onto the mesh of its parent square (the patch one level
// coarser) as that square's error nears the tolerance, all of them by the patch's Morph: 0 while the
// parent's error is at least MorphRatio times the tolerance, 1 when it is down to the tolerance,
// where the parent is drawn in place of the four and looks as they did (no popping). The vertices
// on an edge shared with a patch of the same level take the larger of the two patches' morphs, and
// where a patch meets a coarser one its edge vertices lie on the coarser patch's edge as that one
// draws it (DrawnHeight): no cracks, whatever the levels. The land is measured without its trees: a
// tree is one cell wide, detail that only level 0 draws.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "ui/terrain_camera.h"

namespace orvane::ui {

inline constexpr int PatchQuads = 16;       // quads along a patch's side
inline constexpr int NodePatches = 2;       // patches along a node's side
inline constexpr double MorphRatio = 1.5;   // a patch morphs while its parent's error is 1 to this
                                            // many times the tolerance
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
  // NodeError raised where needed to at least MorphRatio times the SplitError of each of the node's
  // quarters (the nodes of the level below): what the selection compares with the tolerance.
  std::vector<std::vector<float>> SplitError;
};

// The quadtree of `heights`, side x side cells in the map's order (index x x side + y). The side is
// 2^n + 1 with 2^n at least PatchQuads x NodePatches. The errors are measured on `shape` (the land
// without what stands on single cells, such as trees) when given, on the heights otherwise. On up to
// WorkerCount() threads; the same result on any number.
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

// One patch to draw: its first cell and its level.
struct TLodPatch {
  int X = 0;
  int Y = 0;
  int Level = 0;
  // The level of the patch beyond each edge (before X, after X, before Y, after Y) where it is
  // coarser than this one; this patch's level otherwise (finer, the same, or none drawn).
  std::array<int, 4> Beyond{};
  // How far the odd vertices sink onto the parent square's mesh (0 not at all, 1 onto it): inside
  // the patch, and on each edge (the larger of this patch's and a neighbour's of the same level;
  // beside a coarser patch, that patch's own, as it draws the shared edge).
  float Morph = 0;
  std::array<float, 4> EdgeMorph{};
  friend bool operator==(const TLodPatch&, const TLodPatch&) = default;
};

// The view's frustum as six planes (a, b, c, d): a point p is inside when a x + b y + c z + d >= 0
// for all of them; from a projection x view matrix.
using TFrustum = std::array<std::array<double, 4>, 6>;
TFrustum FrustumOf(const TMat4& viewProjection);

// The patches to draw from `eye` (world units) within the frustum at view.Tolerance, each with the
// levels beyond its edges and its morphs.
std::vector<TLodPatch> SelectPatches(const TTerrainLod& lod, const TLodView& view, TVec3 eye,
                                     const TFrustum& frustum);

// Whether a ray from `eye` within the frustum (beyond the eye, whatever the near plane) may meet
// the ground from below, so that the undersides of its triangles would show. From above the map
// none can (with the eye above the ground there): a ray that reaches the ground from below passed
// down through it first, and the ground there hides what is behind. From beside the map a ray may
// pass under the land's edge: true when the side of the land that faces the eye, from its highest
// point down to the lowest of the land and the eye, is in the frustum.
bool UndersideInView(const TTerrainLod& lod, const TLodView& view, TVec3 eye,
                     const TFrustum& frustum);

inline constexpr int TrianglesPerPatch = PatchQuads * PatchQuads * 2;

// The least tolerance, view.Tolerance or more, at which SelectPatches draws at most `triangles`
// triangles (it refines the squares whose error shows most first, until the next would pass the
// budget).
double ToleranceForBudget(const TTerrainLod& lod, const TLodView& view, TVec3 eye,
                          const TFrustum& frustum, int triangles);

// The screen-space error of what the patches draw, in pixels: the largest over the patches of the
// error of their mesh (NodeError, and the parent square's as far as the patch morphs onto it) seen
// from the eye at the nearest point of its box. (An edge drawn as a neighbour's counts as that
// neighbour's.)
double LodErrorPixels(const TTerrainLod& lod, const TLodView& view,
                      const std::vector<TLodPatch>& patches, TVec3 eye);

// The height (map units) the vertex (i, j) of `patch` is drawn at, as the vertex shader places it:
// an odd vertex morphed toward the coarser mesh, and on an edge beside a coarser patch, on that
// patch's edge as drawn. `height` gives a cell's height (clamped to the map). The plain form of
// terrain.vert's height, for the tests of what is drawn.
using TCellHeight = double (*)(const void* land, int x, int y);
double DrawnHeight(const TLodPatch& patch, int i, int j, TCellHeight height, const void* land);

}  // namespace orvane::ui
