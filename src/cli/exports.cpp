#include "cli/exports.h"

#include <png.h>

#include <csetjmp>
#include <exception>
#include <stdexcept>

#include "model/save_file.h"

namespace orvane::cli {

namespace {

// What the encoder's callbacks hand back across libpng's C frames: an exception of the sink (a
// file error, say) is kept here and rethrown once libpng has returned, never thrown through it.
struct TPngWrite {
  const TByteSink* Sink = nullptr;
  std::exception_ptr Failure;
};

void WriteToSink(png_structp png, png_bytep data, png_size_t size) {
  auto* write = static_cast<TPngWrite*>(png_get_io_ptr(png));
  try {
    (*write->Sink)(data, size);
  } catch (...) {
    write->Failure = std::current_exception();
    png_error(png, "write failed");
  }
}

void FlushNothing(png_structp) {}

[[noreturn]] void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

// Fills one image row: `width` samples of `channels` x bitDepth / 8 bytes, 16-bit samples
// big-endian as PNG stores them.
using TRowFill = std::function<void(int row, std::uint8_t* bytes)>;

// The libpng part, free of C++ objects with destructors between setjmp and longjmp.
bool EncodeRows(TPngWrite& write, int width, int height, int bitDepth, int colourType, const TRowFill& fill,
                std::uint8_t* row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &write, WriteToSink, FlushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), bitDepth, colourType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    fill(y, row);
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

void EncodePng(int width, int height, int bitDepth, int channels, int colourType, const TRowFill& fill,
               const TByteSink& sink) {
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * channels * (bitDepth / 8));
  TPngWrite write{&sink, nullptr};
  const bool done = EncodeRows(write, width, height, bitDepth, colourType, fill, row.data());
  if (write.Failure) std::rethrow_exception(write.Failure);
  if (!done) throw std::runtime_error("The PNG picture could not be encoded");
}

}  // namespace

void EncodeRgbPng(const TRenderBuffer& buffer, int width, int height, const TByteSink& sink) {
  EncodePng(width, height, 8, 3, PNG_COLOR_TYPE_RGB, [&](int y, std::uint8_t* bytes) {
    for (int x = 0; x < width; ++x, bytes += 3) {
      const TRGB& pixel = buffer[x][y];
      bytes[0] = pixel.R;
      bytes[1] = pixel.G;
      bytes[2] = pixel.B;
    }
  }, sink);
}

void EncodeHeightPng(const TMap& map, const TByteSink& sink) {
  const int side = map.Side();
  EncodePng(side, side, 16, 1, PNG_COLOR_TYPE_GRAY, [&](int y, std::uint8_t* bytes) {
    for (int x = 0; x < side; ++x, bytes += 2) {
      const std::uint16_t height = map.Final.Height(x, y);
      bytes[0] = static_cast<std::uint8_t>(height >> 8);  // PNG stores 16 bits big-endian
      bytes[1] = static_cast<std::uint8_t>(height);
    }
  }, sink);
}

void EncodeHeightRaw(const TMap& map, const TByteSink& sink) {
  const int side = map.Side();
  std::vector<std::uint8_t> row(static_cast<std::size_t>(side) * 2);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const std::uint16_t height = map.Final.Height(x, y);
      row[2 * static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(height);
      row[2 * static_cast<std::size_t>(x) + 1] = static_cast<std::uint8_t>(height >> 8);
    }
    sink(row.data(), row.size());
  }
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

}  // namespace orvane::cli
