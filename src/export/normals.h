// The normal map of a height field (the bare ground or Final, export/ground.h): an 8-bit RGB picture with one pixel per cell, laid out like
// the satellite picture.
//
// Each pixel is the surface's unit normal n = (-dh/dx, s dh/dy', 1) / length in the picture's
// tangent space, x to the right (east, image column) and the second axis up the picture (north,
// toward row 0), heights and distances in metres (TUnits). Slopes are central differences inside
// the map and one-sided at its edges. A channel is round((n + 1) / 2 x 255): a flat cell is
// (128, 128, 255). OpenGL's convention (Blender, Godot, Unity) has green point up the picture;
// DirectX's (Unreal) has it point down, which flips the green channel.
#pragma once

#include "export/ground.h"
#include "export/region.h"
#include "export/units.h"
#include "model/map_store.h"
#include "system/sink.h"

namespace orvane::exports {

enum class TNormalConvention { OpenGl, DirectX };

// The cells beyond a region on each side that its normal map reads.
inline constexpr int NormalsMargin = 1;

struct TNormalPixel {
  std::uint8_t R, G, B;
  friend bool operator==(const TNormalPixel&, const TNormalPixel&) = default;
};

// The normal of the surface at cell (x, y), encoded.
TNormalPixel NormalPixel(const THeightField& heights, int x, int y, const TUnits& units,
                         TNormalConvention convention);

// The region's normal map as an 8-bit RGB PNG into the sink. Tiles take their slopes from the
// whole field, so the edges that neighbouring tiles share are equal: a pixel reads its cell's
// neighbours, so a field that holds a window must hold the region and NormalsMargin cells around
// it (inside the whole field).
void WriteNormalPng(const THeightField& heights, const TUnits& units, TNormalConvention convention,
                    const TRegion& region, const TByteSink& sink);

}  // namespace orvane::exports
