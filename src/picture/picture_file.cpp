/*
 * Writes the top-left part of a render buffer to a byte sink, either through WriteBmp or by
 * feeding TPngStream one row at a time.
 */
#include "picture/picture_file.h"

#include <cstdint>
#include <vector>

#include "picture/bmp.h"
#include "picture/png_stream.h"

namespace orvane {

void WritePicturePng(const TRenderBuffer& picture, int width, int height, const TByteSink& sink) {
  constexpr int kRgb = 2;  // PNG's colour type for RGB
  TPngStream png(sink, width, height, 8, kRgb);
  // WriteRow copies the bytes into its band before it returns, so one buffer serves every row.
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* bytes = row.data();
    for (int x = 0; x < width; ++x, bytes += 3) {
      // The buffer is indexed column first, so a row is gathered across the columns.
      const TRGB& pixel = picture[x][y];
      bytes[0] = pixel.R;
      bytes[1] = pixel.G;
      bytes[2] = pixel.B;
    }
    png.WriteRow(row.data());
  }
  png.Finish();
}

void WritePicture(const TRenderBuffer& picture, int width, int height, TPictureFormat format,
                  const TByteSink& sink) {
  if (format == TPictureFormat::Bmp)
    WriteBmp(picture, width, height, sink);
  else
    WritePicturePng(picture, width, height, sink);
}

}  // namespace orvane
