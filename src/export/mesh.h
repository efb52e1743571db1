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
#include <span>
#include <string>
#include <vector>

#include "export/ground.h"
#include "export/region.h"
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

// glTF 2.0 binary: one mesh with positions, normals, texture coordinates and 32-bit indices, and
// `texture` (a PNG, one pixel a cell: the albedo, export/unlit.h) embedded. Texture coordinates put
// each vertex at the centre of its cell's pixel.
void WriteGlb(const THeightField& heights, std::span<const unsigned char> texture,
              const TUnits& units, int step, const TByteSink& sink);

// Wavefront OBJ with v, vt, vn and f lines that names its material library `mtlFile` and material
// "terrain" (file names relative to the .obj).
void WriteObj(const THeightField& heights, const TUnits& units, int step,
              const std::string& mtlFile, const TByteSink& sink);
// The material library: material "terrain", lit diffuse white under the texture `textureFile`.
void WriteMtl(const std::string& textureFile, const TByteSink& sink);

// Binary STL: a closed solid (every edge shared by exactly two triangles) of the surface, four
// side walls and a flat base one cell size below the lowest surface point. The numbers are metres;
// programs that take STL as millimetres (slicers) see the model at 1:1000.
void WriteStl(const THeightField& heights, const TUnits& units, int step, const TByteSink& sink);

}  // namespace orvane::exports
