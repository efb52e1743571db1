#include "picture/bmp.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvane {

namespace {

void PutU16(std::array<std::uint8_t, 54>& header, int offset, std::uint32_t value) {
  header[offset] = static_cast<std::uint8_t>(value);
  header[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void PutU32(std::array<std::uint8_t, 54>& header, int offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) header[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

bool IsBmpSize(const TRenderBuffer& picture, int width, int height) {
  // Rows carry no padding, so only widths whose rows fill whole 4-byte words make a valid file; the
  // header's 32-bit sizes hold every picture up to 8192 x 4096 and far beyond.
  return width >= 1 && width <= picture.Width() && height >= 1 && height <= picture.Height() &&
         width % 4 == 0 && width <= MaxPictureWidth && height <= MaxPictureHeight;
}

std::array<std::uint8_t, 54> BmpHeader(int width, int height) {
  std::array<std::uint8_t, 54> header{};
  header[0] = 'B';
  header[1] = 'M';
  PutU32(header, 10, 54);  // pixel data follows the two headers directly
  PutU32(header, 14, 40);  // BITMAPINFOHEADER
  PutU16(header, 26, 1);   // planes
  PutU16(header, 28, 24);  // bits per pixel; compression, resolutions and colour counts stay 0

  const std::uint32_t imageSize =
      static_cast<std::uint32_t>(height) * static_cast<std::uint32_t>(width) * 3;
  PutU32(header, 18, static_cast<std::uint32_t>(width));
  PutU32(header, 22, static_cast<std::uint32_t>(height));  // positive: rows bottom-up
  PutU32(header, 34, imageSize);
  PutU32(header, 2, 54 + imageSize);
  return header;
}

void WriteBmp(const TRenderBuffer& picture, int width, int height, const TByteSink& sink) {
  if (!IsBmpSize(picture, width, height))
    throw std::invalid_argument("picture size outside the render buffer: " + std::to_string(width) +
                                " x " + std::to_string(height));

  // The file holds rows, bottom row first, and the picture holds columns, so the pixels are moved
  // in bands of rows, in the file's order: each column's stretch of a band is read in one piece
  // while the band's rows stay in the cache, and the band is written as one piece. A small band
  // buffer, reused, keeps the whole picture from being copied at once.
  const std::array<std::uint8_t, 54> header = BmpHeader(width, height);
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  constexpr int kBand = 16;
  std::vector<std::uint8_t> band(rowBytes * kBand);

  sink(header.data(), header.size());
  for (int bandBottom = height - 1; bandBottom >= 0; bandBottom -= kBand) {
    const int bandTop = std::max(bandBottom - kBand + 1, 0);
    for (int x = 0; x < width; ++x) {
      const auto column = picture[static_cast<std::size_t>(x)];
      std::uint8_t* out = band.data() + static_cast<std::size_t>(x) * 3;
      for (int y = bandTop; y <= bandBottom; ++y) {
        const TRGB& pixel = column[static_cast<std::size_t>(y)];
        std::uint8_t* at = out + static_cast<std::size_t>(bandBottom - y) * rowBytes;
        at[0] = pixel.B;
        at[1] = pixel.G;
        at[2] = pixel.R;
      }
    }
    sink(band.data(), rowBytes * static_cast<std::size_t>(bandBottom - bandTop + 1));
  }
}

}  // namespace orvane
