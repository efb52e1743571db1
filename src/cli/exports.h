// The tool's own output files beside the window's BMP pictures: PNG pictures, the heightmap as a
// 16-bit PNG or raw samples, and the map dump, for maps of every size. Each is produced in pieces
// into a sink, so that even a 4097 map's outputs never need a second copy of the map in memory;
// the Write* functions send the pieces through the save path (TSaveFile), so a failure never
// leaves a partial file under the final name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/map_store.h"

namespace orvane::cli {

// Where encoded bytes go, piece after piece.
using TByteSink = std::function<void(const void* data, std::size_t size)>;

// The render buffer's top-left width x height pixels as an 8-bit RGB PNG, rows top to bottom:
// the same pixels as the BMP the window writes.
void EncodeRgbPng(const TRenderBuffer& buffer, int width, int height, const TByteSink& sink);

// The Final heights as a side x side 16-bit greyscale PNG, unscaled: image column = map X,
// image row = map Y.
void EncodeHeightPng(const TMap& map, const TByteSink& sink);

// The Final heights as side x side samples of 2 bytes little-endian, Y outer and X inner.
void EncodeHeightRaw(const TMap& map, const TByteSink& sink);

// The whole of an encoding in memory (small pictures, tests).
std::vector<std::uint8_t> Collect(const std::function<void(const TByteSink&)>& encode);

// Writes what `encode` produces as the whole file `path`. Throws TFileError naming the file and
// the reason.
void WriteFile(const std::string& path, const std::function<void(const TByteSink&)>& encode);

// Writes the bytes as the whole file `path`. Throws TFileError naming the file and the reason.
void WriteWholeFile(const std::string& path, const void* data, std::size_t size);

}  // namespace orvane::cli
