// Heightmaps of a height field (the bare ground or Final, export/ground.h), laid out like the
// satellite picture (image column = map X, image row = map Y, row 0 at the top): 16-bit samples as
// they are stored, or 32-bit floats in metres.
#pragma once

#include <cstdint>

#include "export/ground.h"
#include "export/region.h"
#include "export/units.h"
#include "model/map_store.h"
#include "system/sink.h"

namespace orvane::exports {

enum class THeightmapFormat { Png16, Raw16, Exr, Tiff };

// Writes the region's heights in the given format (units matter to the float formats only).
void WriteHeightmap(THeightmapFormat format, const THeightField& heights, const TUnits& units,
                    const TRegion& region, const TByteSink& sink);

// The lowest and highest height within the region.
struct THeightRange {
  std::uint16_t Min = 0;
  std::uint16_t Max = 0;
};
THeightRange HeightRange(const THeightField& heights, const TRegion& region);

// 16-bit greyscale PNG, heights as they are (0..65535).
void WriteHeightPng16(const THeightField& heights, const TRegion& region, const TByteSink& sink);

// Raw 16-bit little-endian samples, rows top to bottom, no header (.r16, .raw).
void WriteHeightRaw16(const THeightField& heights, const TRegion& region, const TByteSink& sink);

// OpenEXR, one 32-bit float channel "Y" (the name readers take for a grey picture), heights in
// metres (units.Metres), PIZ compression (lossless). The file is put together in memory, then passed on.
void WriteHeightExr(const THeightField& heights, const TUnits& units, const TRegion& region,
                    const TByteSink& sink);

// TIFF, one 32-bit IEEE float sample per pixel, heights in metres, little-endian, Deflate with the
// floating-point predictor, in strips. Put together in memory, then passed on.
void WriteHeightTiff(const THeightField& heights, const TUnits& units, const TRegion& region,
                     const TByteSink& sink);

}  // namespace orvane::exports
