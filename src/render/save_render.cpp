/*
 * Checks the size before the status changes or WriteFile is called, then streams the BMP from
 * WriteBmp into WriteFile's sink; ready is there to restore the status if writing throws.
 */
#include "render/save_render.h"

#include <stdexcept>

#include "picture/bmp.h"
#include "system/write_file.h"

namespace orvane {

void SaveRender(const TRenderBuffer& buffer, const std::string& path, int width, int height,
                TStatus& status) {
  if (!IsBmpSize(buffer, width, height))
    throw std::invalid_argument("picture size outside the render buffer: " + std::to_string(width) +
                                " x " + std::to_string(height));
  TReadyOnFailure ready(status);
  status.SetStatus("Saving render...");
  WriteFile(path, [&](const TByteSink& sink) { WriteBmp(buffer, width, height, sink); });
  status.SetStatus();
}

}  // namespace orvane
