/*
 * Encodes pixels and map heights as PNG or raw bytes held in memory, and writes finished bytes out
 * as one file. The public encoders lay the samples out row by row; the PNG ones hand them to
 * EncodePng, which points libpng at the rows and collects its output in a TPngSink. A failed
 * encoding ends in a runtime_error.
 */
#include "cli/exports.h"

#include <png.h>

#include <csetjmp>
#include <stdexcept>

#include "render/save_file.h"

namespace orvane::cli {

namespace {

// libpng writes into memory; the file is written afterwards in one piece, so that a file error
// never has to cross libpng's C frames.
struct TPngSink {
  std::vector<std::uint8_t> Bytes;
  bool OutOfMemory = false;
};

// A C++ exception must not pass through libpng's C frames, so a failed allocation is only noted
// here. Later pieces are dropped, and EncodePng turns the flag into an exception.
void AppendToSink(png_structp png, png_bytep data, png_size_t size) {
  auto* sink = static_cast<TPngSink*>(png_get_io_ptr(png));
  if (sink->OutOfMemory) return;
  try {
    sink->Bytes.insert(sink->Bytes.end(), data, data + size);
  } catch (...) {
    sink->OutOfMemory = true;
  }
}

void FlushNothing(png_structp) {}

// libpng requires that its error handler does not return; this one jumps to the setjmp in
// EncodeInto.
[[noreturn]] void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

// `rows`: height rows of width x channels samples, each sample bitDepth / 8 bytes, 16-bit
// samples big-endian as PNG stores them.
bool EncodeInto(TPngSink& sink, int width, int height, int bitDepth, int colourType, png_bytep* rowPointers) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // A libpng error comes back here with a nonzero value. The jump runs no destructors, so this
  // function holds plain pointers and the vectors belong to EncodePng.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &sink, AppendToSink, FlushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), bitDepth, colourType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rowPointers);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

std::vector<std::uint8_t> EncodePng(int width, int height, int bitDepth, int colourType,
                                    std::vector<std::uint8_t>& samples) {
  // Bytes per row: 513 x 513 samples of 16 bits are 526338 bytes, so 1026 a row. The height must
  // not be zero.
  const std::size_t stride = samples.size() / static_cast<std::size_t>(height);
  std::vector<png_bytep> rowPointers(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) rowPointers[y] = samples.data() + stride * static_cast<std::size_t>(y);
  TPngSink sink;
  if (!EncodeInto(sink, width, height, bitDepth, colourType, rowPointers.data()) || sink.OutOfMemory)
    throw std::runtime_error("The PNG picture could not be encoded");
  return std::move(sink.Bytes);
}

}  // namespace

std::vector<std::uint8_t> EncodeRgbPng(const TRenderBuffer& buffer, int width, int height) {
  std::vector<std::uint8_t> samples;
  samples.reserve(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The buffer is indexed column first, while PNG takes whole rows, so y is the outer loop.
      const TRGB& pixel = buffer[x][y];
      samples.insert(samples.end(), {pixel.R, pixel.G, pixel.B});
    }
  return EncodePng(width, height, 8, PNG_COLOR_TYPE_RGB, samples);
}

namespace {

enum class TByteOrder { BigEndian, LittleEndian };

// The Final heights as 2-byte samples, image row = map Y (top first), image column = map X.
std::vector<std::uint8_t> HeightSamples(const TMap& map, TByteOrder order) {
  std::vector<std::uint8_t> samples;
  samples.reserve(std::size_t{GridSize} * GridSize * 2);
  for (int y = 0; y < GridSize; ++y)
    for (int x = 0; x < GridSize; ++x) {
      const std::uint16_t height = map.Final.Height(x, y);
      // Height 4660 is 0x1234: high is 0x12 and low, cut to 8 bits, is 0x34.
      const auto high = static_cast<std::uint8_t>(height >> 8), low = static_cast<std::uint8_t>(height);
      if (order == TByteOrder::BigEndian)
        samples.insert(samples.end(), {high, low});
      else
        samples.insert(samples.end(), {low, high});
    }
  return samples;
}

}  // namespace

std::vector<std::uint8_t> EncodeHeightPng(const TMap& map) {
  std::vector<std::uint8_t> samples = HeightSamples(map, TByteOrder::BigEndian);  // as PNG stores 16 bits
  return EncodePng(GridSize, GridSize, 16, PNG_COLOR_TYPE_GRAY, samples);
}

std::vector<std::uint8_t> EncodeHeightRaw(const TMap& map) { return HeightSamples(map, TByteOrder::LittleEndian); }

void WriteWholeFile(const std::string& path, const void* data, std::size_t size) {
  TSaveFile file(path);
  file.Write(data, size);
  // An exception from Write skips the commit.
  file.Commit();
}

}  // namespace orvane::cli
