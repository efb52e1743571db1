// What the 3D view draws of one map, made on the preview's thread from the finished map: the
// heights, the unlit colours, where the sun's shadows fall, the level-of-detail quadtree and the
// sky and sun. Plain C++; the view uploads it on the window's thread.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "model/colour.h"
#include "model/map_store.h"
#include "model/tables.h"
#include "ui/terrain_camera.h"
#include "ui/terrain_lod.h"

namespace orvane::ui {

// The largest map the view draws whole: a larger one is drawn from a coarser copy of this side
// (every 2nd cell of an 8193 map, every 4th of a 16385 one), which keeps the textures within
// about 213 MB.
inline constexpr int MaxTerrainSide = 4097;

struct TTerrainData {
  int Side = 0;  // of the copy drawn: the map's, at most MaxTerrainSide
  // side x side cells in the map's order (index x x side + y): uploaded as textures side texels
  // wide whose texel (s, t) is the cell (X = t, Y = s).
  std::vector<std::uint16_t> Heights;  // Final heights
  std::vector<std::uint32_t>
      Colours;  // unlit colour, R G B in the low three bytes, water share in the high one
  // The colours at half the size, a quarter... down to one texel (the texture's smaller levels, made
  // by HalveColours); level n is max(1, side >> n) texels a side.
  std::vector<std::vector<std::uint32_t>> SmallerColours;
  // The surface: the slope along X and along Y (EncodeSlope) and the sunlight (255 in the sun, 0 in
  // the map's shadows) in the low three bytes; and its smaller levels as for the colours.
  std::vector<std::uint32_t> Surface;
  std::vector<std::vector<std::uint32_t>> SmallerSurface;
  TTerrainLod Lod;
  TRGB Sky;
  TRGB Sunlight;
  int Direction = 0;  // the snapshot's "Direction" and "Elevation"
  int Elevation = 0;
  double StartGround = 0;  // the height under the aerial camera, on the map's last row

  // The world height (units as in terrain_camera.h) at world (x, z), bilinear between cells;
  // nothing off the map.
  std::optional<double> GroundAt(double x, double z, double exaggeration) const;
  double CellsPerUnit() const;
};

// The data of a finished map, from its snapshot tables; of a coarser copy when the map is larger
// than `maxSide` (a side 2^n + 1).
TTerrainData MakeTerrainData(const TMap& map, const TTables& tables, int maxSide = MaxTerrainSide);

// A texture level at half the size (each side halved, rounded down), centred as the cells are: texel i
// stands for the cell (or texel) 2i and is the mean of the 3 x 3 around it weighted 1 2 1 along each
// side (held at the edges), channel by channel. So the level l texel i is centred on the cell i 2^l,
// where a patch of level l has its vertex, and a colour that changes evenly keeps its place at every
// level.
std::vector<std::uint32_t> HalveColours(const std::vector<std::uint32_t>& colours, int side);

// A slope (height units per cell of the classic map) as a byte: 127.5 + 127.5 x atan(slope / 256) /
// (pi / 2), rounded; the shader turns it back with tan.
std::uint8_t EncodeSlope(double slope);
// The slope a byte stands for: 256 x tan((code / 127.5 - 1) x pi / 2), the code's angle kept within
// 0.995 of a right angle; as the view's shader reads it.
double DecodeSlope(std::uint8_t code);

// The direction toward the sun (a unit vector in world axes) for the snapshot's Direction and
// Elevation: sunlight travels along (dX, dY) of the direction, so the sun stands opposite.
TVec3 SunDirection(int direction, int elevation);

// Where the sun's rays, straight lines dropping with its elevation, are blocked by the land before
// they reach a cell: 0 there, 255 elsewhere (heights in the map's order).
std::vector<std::uint8_t> SunlitCells(const std::uint16_t* heights, int side, int direction,
                                      int elevation);

}  // namespace orvane::ui
