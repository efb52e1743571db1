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

// The 54-byte header for a width x height picture.
std::array<std::uint8_t, 54> BmpHeader(int width, int height);

// "Saving render...", write the picture, "Ready". The file takes the save path (TSaveFile), so a
// failed save leaves any previous picture whole. Throws TFileError, with
// the status back at "Ready".
void SaveRender(const TRenderBuffer& buffer, const std::string& path, int width, int height, TStatus& status);

}  // namespace orvane
