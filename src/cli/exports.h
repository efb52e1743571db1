// The tool's own output files beside the window's BMP pictures: PNG pictures, the heightmap as a
// 16-bit PNG or raw samples, and the map dump. Every file takes the save path (TSaveFile), so a
// failure never leaves a partial file under that name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/map_store.h"

namespace orvane::cli {

// The render buffer's top-left width x height pixels as an 8-bit RGB PNG, rows top to bottom:
// the same pixels as the BMP the window writes.
std::vector<std::uint8_t> EncodeRgbPng(const TRenderBuffer& buffer, int width, int height);

// The Final heights as a 513 x 513 16-bit greyscale PNG, unscaled: image column = map X,
// image row = map Y.
std::vector<std::uint8_t> EncodeHeightPng(const TMap& map);

// The Final heights as 513 x 513 samples of 2 bytes little-endian, Y outer and X inner.
std::vector<std::uint8_t> EncodeHeightRaw(const TMap& map);

// Writes the bytes as the whole file `path`. Throws TFileError naming the file and the reason.
void WriteWholeFile(const std::string& path, const void* data, std::size_t size);

}  // namespace orvane::cli
