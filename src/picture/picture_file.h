// A picture as a file: BMP (the window's tmpsat.bmp and tmpaer.bmp) or PNG, the same pixels.
#pragma once

#include "picture/picture.h"
#include "system/sink.h"

namespace orvane {

enum class TPictureFormat { Bmp, Png };

// The picture's top-left width x height pixels as an 8-bit RGB PNG, rows top to bottom: the same
// pixels as the BMP.
void WritePicturePng(const TRenderBuffer& picture, int width, int height, const TByteSink& sink);

// The picture's top-left width x height pixels in `format` (a BMP's width a multiple of 4, see
// IsBmpSize).
void WritePicture(const TRenderBuffer& picture, int width, int height, TPictureFormat format,
                  const TByteSink& sink);

}  // namespace orvane
