// Meshes of a height field (the bare ground or Final, export/ground.h) for 3D programs and game engines: glTF binary (.glb), Wavefront OBJ
// with its material and texture, and binary STL as a closed solid.
//
// A mesh samples every `step`-th cell along both axes, and always the last row and column, so a
// map of side S gives n = ceil((S - 1) / step) + 1 vertices a side and 2 (n - 1)^2 triangles.
// Positions are in metres (TUnits): cell (X, Y) of height h is at
//   glTF, OBJ (Y up):  x = X cell,  y = h in metres,  z = Y cell
//   STL (Z up):        x = X cell,  y = (side - 1 - Y) cell,  z = h in metres
// so east is +x, north (image row 0) is -z in glTF and OBJ and +y in STL, and seen from above (as
// Blender shows any of the three after import) the mesh looks like the satellite picture, not its
// mirror image. Front faces turn counter-clockwise seen from above (outward on the STL solid).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "export/ground.h"
#include "export/region.h"
#include "export/simplify.h"
#include "export/units.h"
#include "model/map_store.h"
#include "system/sink.h"

namespace orvane::exports {

// The cells a mesh samples along one axis of a map of `side` cells: 0, step, 2 step, ..., side - 1.
std::vector<int> MeshLines(int side, int step);

struct TMeshSize {
  std::uint64_t Vertices = 0;
  std::uint64_t Triangles = 0;
};
// The surface of a map at the given step (as in the .glb and the .obj).
TMeshSize SurfaceSize(int side, int step);
// The closed solid of the .stl: the surface, four side walls and the base.
TMeshSize SolidSize(int side, int step);
// Whether a .glb of a map of `side` cells at `step` stays within the format's 4 GB: 32 bytes a
// vertex (position, normal, texture place) and 12 a triangle, before its texture. A 16385 map at
// step 1 does not; an 8193 map does.
bool GlbFits(int side, int step);

// A simplified mesh of a region (export/simplify.h): the heights within the bound, and the water's
// surface within the same bound of its level where the map has water in the region. The water's
// level is the sea's, or a lake's or river's surface where that stands higher
// (TMap::WaterSurface); it lies under the land away from the water.
struct TSimplifiedMesh {
  TRegion Region;
  TTin Ground;
  TTin Water;                                 // no triangles: no water in the region
  std::unique_ptr<THeightField> WaterLevels;  // the cells the map holds; none without water
};
// The cells beyond its region on each side that a simplified mesh's file reads: the normals of its
// vertices are the full grid's, central differences.
inline constexpr int SimplifiedMeshMargin = 1;
// The simplified mesh of `region` of `heights` (the map's, as every mesh reads them) within
// `metres` (more than 0), on the lattice of MeshBlockCells(side, tiles) of the whole map's side:
// tiles of one map simplified this way meet without cracks. Its triangles depend on the region's
// cells alone; a map that holds a window (TMap::Window) must hold SimplifiedMeshMargin cells
// around the region too.
TSimplifiedMesh SimplifyMesh(const TMap& map, const THeightField& heights, int seaLevel,
                             const TUnits& units, double metres, const TRegion& region, int tiles);
// Its ground alone, which reads nothing of the map but `heights` and the map's window: it may be
// made before New Map has laid the water.
TTin SimplifyGround(const TMap& map, const THeightField& heights, const TUnits& units,
                    double metres, const TRegion& region, int tiles);
// SimplifyMesh with its ground made already by SimplifyGround of the same arguments: the water's
// surface laid beside it.
TSimplifiedMesh SimplifyMesh(TTin ground, const TMap& map, int seaLevel, const TUnits& units,
                             double metres, const TRegion& region, int tiles);

// glTF 2.0 binary: one mesh with positions, normals, texture coordinates and 32-bit indices, and
// `texture` (a PNG, one pixel a cell: the albedo, export/unlit.h) embedded. Texture coordinates put
// each vertex at the centre of its cell's pixel.
void WriteGlb(const THeightField& heights, std::span<const unsigned char> texture,
              const TUnits& units, int step, const TByteSink& sink);
// The same for a simplified mesh of `heights`, with the water's surface as a second node and mesh
// ("Water", plain blue, no texture); `texture` is the region's.
void WriteGlb(const THeightField& heights, std::span<const unsigned char> texture,
              const TUnits& units, const TSimplifiedMesh& mesh, const TByteSink& sink);

// Wavefront OBJ with v, vt, vn and f lines that names its material library `mtlFile` and material
// "terrain" (file names relative to the .obj).
void WriteObj(const THeightField& heights, const TUnits& units, int step,
              const std::string& mtlFile, const TByteSink& sink);
// The same for a simplified mesh's ground.
void WriteObj(const THeightField& heights, const TUnits& units, const TSimplifiedMesh& mesh,
              const std::string& mtlFile, const TByteSink& sink);
// The material library: material "terrain", lit diffuse white under the texture `textureFile`.
void WriteMtl(const std::string& textureFile, const TByteSink& sink);

// Binary STL: a closed solid (every edge shared by exactly two triangles) of the surface, four
// side walls and a flat base one cell size below the lowest surface point. The numbers are metres;
// programs that take STL as millimetres (slicers) see the model at 1:1000.
void WriteStl(const THeightField& heights, const TUnits& units, int step, const TByteSink& sink);
// The same for a simplified mesh's ground, its walls standing on the region's edge.
void WriteStl(const THeightField& heights, const TUnits& units, const TSimplifiedMesh& mesh,
              const TByteSink& sink);

}  // namespace orvane::exports
