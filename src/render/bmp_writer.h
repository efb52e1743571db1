// The picture file: an uncompressed 24-bit BMP of the render buffer's top-left width x height.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "model/map_store.h"
#include "model/save_file.h"
#include "model/status.h"

namespace orvane {

// The largest picture written: the header's sizes stay far inside their 32 bits.
inline constexpr int MaxPictureWidth = 8192;
inline constexpr int MaxPictureHeight = 4096;
static_assert(54 + std::uint64_t{MaxPictureWidth} * MaxPictureHeight * 3 < (std::uint64_t{1} << 32));

// The 54-byte header for a width x height picture.
std::array<std::uint8_t, 54> BmpHeader(int width, int height);

// "Saving render...", write the buffer's top-left width x height pixels, "Ready" (width a multiple
// of 4 within the buffer and MaxPictureWidth, height within the buffer and MaxPictureHeight; throws
// std::invalid_argument otherwise, before touching anything). The file takes the save path
// (TSaveFile), so a failed save leaves any previous picture whole. Throws TFileError, with
// the status back at "Ready".
void SaveRender(const TRenderBuffer& buffer, const std::string& path, int width, int height, TStatus& status);

}  // namespace orvane
