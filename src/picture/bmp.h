// The window's picture file: an uncompressed 24-bit BMP of a picture's top-left width x height.
#pragma once

#include <array>
#include <cstdint>

#include "picture/picture.h"
#include "system/sink.h"

namespace orvane {

// The largest picture written: the header's sizes stay far inside their 32 bits.
inline constexpr int MaxPictureWidth = 8192;
inline constexpr int MaxPictureHeight = 4096;
static_assert(54 + std::uint64_t{MaxPictureWidth} * MaxPictureHeight * 3 <
              (std::uint64_t{1} << 32));

// True when the picture's top-left width x height can be written as a BMP: within the picture and
// the largest size, and a width whose rows fill whole 4-byte words (rows carry no padding).
bool IsBmpSize(const TRenderBuffer& picture, int width, int height);

// The 54-byte header for a width x height picture.
std::array<std::uint8_t, 54> BmpHeader(int width, int height);

// The picture's top-left width x height pixels as a BMP, bottom row first, into `sink`. Throws
// std::invalid_argument, before writing anything, unless IsBmpSize.
void WriteBmp(const TRenderBuffer& picture, int width, int height, const TByteSink& sink);

}  // namespace orvane
