// Saving a painted view: "Saving render...", the picture written as a BMP through the save path,
// "Ready".
#pragma once

#include <string>

#include "model/status.h"
#include "picture/picture.h"

namespace orvane {

// "Saving render...", write the buffer's top-left width x height pixels as a BMP, "Ready" (see
// IsBmpSize; throws std::invalid_argument otherwise, before touching anything). The file takes the
// save path (TSaveFile), so a failed save leaves any previous picture whole. Throws TFileError,
// with the status back at "Ready".
void SaveRender(const TRenderBuffer& buffer, const std::string& path, int width, int height,
                TStatus& status);

}  // namespace orvane
