/*
 * Encodes a rendered picture as PNG, and carries the pieces of any encoder to memory or to a file.
 * On the way to a file they go through TSaveFile, whose Commit runs only after the encoder has
 * returned, so an exception from the encoder skips it.
 */
#include "export/files.h"

#include "export/png_stream.h"
#include "model/save_file.h"

namespace orvane::exports {

void WritePicturePng(const TRenderBuffer& buffer, int width, int height, const TByteSink& sink) {
  constexpr int kRgb = 2;  // PNG's colour type for RGB
  TPngStream png(sink, width, height, 8, kRgb);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* bytes = row.data();
    for (int x = 0; x < width; ++x, bytes += 3) {
      // The buffer is indexed column first, so a PNG row is gathered one pixel from each column.
      const TRGB& pixel = buffer[x][y];
      bytes[0] = pixel.R;
      bytes[1] = pixel.G;
      bytes[2] = pixel.B;
    }
    png.WriteRow(row.data());
  }
  png.Finish();
}

std::vector<std::uint8_t> Collect(const std::function<void(const TByteSink&)>& encode) {
  std::vector<std::uint8_t> bytes;
  encode([&](const void* data, std::size_t size) {
    const auto* from = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), from, from + size);
  });
  return bytes;
}

void WriteFile(const std::string& path, const std::function<void(const TByteSink&)>& encode) {
  TSaveFile file(path);
  encode([&](const void* data, std::size_t size) { file.Write(data, size); });
  file.Commit();
}

void WriteWholeFile(const std::string& path, const void* data, std::size_t size) {
  WriteFile(path, [&](const TByteSink& sink) { sink(data, size); });
}

}  // namespace orvane::exports
