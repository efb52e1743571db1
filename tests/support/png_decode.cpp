/*
 * Reads PNG bytes held in memory in two independent ways. DecodePng lets libpng do the work, fed
 * by ReadFromMemory through a TReadState, and widens the samples to int. InflatedPngData walks the
 * chunks itself and uses zlib directly, so the checksums and the compressed stream are tested
 * without libpng.
 */
#include "png_decode.h"

#include <png.h>
#include <zlib.h>

#include <cstring>
#include <stdexcept>

namespace orvane::testing {

namespace {

struct TReadState {
  const std::vector<unsigned char>* Bytes;
  std::size_t Position = 0;
};

void ReadFromMemory(png_structp png, png_bytep data, png_size_t size) {
  auto* state = static_cast<TReadState*>(png_get_io_ptr(png));
  if (state->Position + size > state->Bytes->size()) png_error(png, "past the end");
  std::memcpy(data, state->Bytes->data() + state->Position, size);
  state->Position += size;
}

// libpng requires that an error handler does not return; this one jumps back to the setjmp in
// DecodePng, which frees the structures and throws.
[[noreturn]] void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

}  // namespace

TPicture DecodePng(const std::vector<unsigned char>& bytes) {
  TReadState state{&bytes};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<std::vector<unsigned char>> raw;
  std::vector<png_bytep> pointers;
  TPicture picture;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    throw std::runtime_error("not a readable PNG");
  }
  png_set_read_fn(png, &state, ReadFromMemory);
  png_read_info(png, info);
  picture.Width = static_cast<int>(png_get_image_width(png, info));
  picture.Height = static_cast<int>(png_get_image_height(png, info));
  picture.BitDepth = png_get_bit_depth(png, info);
  picture.Channels = png_get_channels(png, info);
  raw.assign(picture.Height, std::vector<unsigned char>(png_get_rowbytes(png, info)));
  // The rows have their final size by now, so the pointers stay valid while libpng fills them.
  for (auto& row : raw) pointers.push_back(row.data());
  png_read_image(png, pointers.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);

  // PNG stores 16-bit samples with the high byte first: bytes 1 and 2 give 1 * 256 + 2 = 258.
  const int bytesPerSample = picture.BitDepth / 8;
  for (const auto& row : raw) {
    std::vector<int> samples(static_cast<std::size_t>(picture.Width) * picture.Channels);
    for (std::size_t i = 0; i < samples.size(); ++i)
      samples[i] = bytesPerSample == 2 ? row[2 * i] << 8 | row[2 * i + 1] : row[i];
    picture.Rows.push_back(std::move(samples));
  }
  return picture;
}

std::vector<unsigned char> InflatedPngData(const std::vector<unsigned char>& bytes) {
  auto be32 = [&](std::size_t at) {
    return std::uint32_t{bytes.at(at)} << 24 | std::uint32_t{bytes.at(at + 1)} << 16 |
           std::uint32_t{bytes.at(at + 2)} << 8 | bytes.at(at + 3);
  };
  std::vector<unsigned char> stream;
  // Starts after the 8-byte signature. A chunk is length, type, data and CRC, 12 bytes plus the
  // data, so a first chunk with 13 data bytes puts the next at 8 + 12 + 13 = 33. The CRC covers
  // type and data, not the length.
  for (std::size_t at = 8; at < bytes.size();) {
    const std::uint32_t length = be32(at);
    const std::string type(bytes.begin() + at + 4, bytes.begin() + at + 8);
    const uLong crc = crc32(0, bytes.data() + at + 4, 4 + length);
    if (crc != be32(at + 8 + length)) throw std::runtime_error("bad CRC in chunk " + type);
    if (type == "IDAT")
      stream.insert(stream.end(), bytes.begin() + at + 8, bytes.begin() + at + 8 + length);
    at += 12 + length;
  }
  z_stream z{};
  inflateInit(&z);
  std::vector<unsigned char> data(1 << 16);
  z.next_in = stream.data();
  z.avail_in = static_cast<uInt>(stream.size());
  int result = Z_OK;
  while (result == Z_OK) {
    if (z.total_out == data.size()) data.resize(data.size() * 2);
    // Set anew on each pass because resize may have moved the buffer; total_out is where the
    // output continues.
    z.next_out = data.data() + z.total_out;
    z.avail_out = static_cast<uInt>(data.size() - z.total_out);
    result = inflate(&z, Z_NO_FLUSH);
  }
  data.resize(z.total_out);
  inflateEnd(&z);
  // Input left over means there are bytes after the end of the stream, which counts as a fault
  // too.
  if (result != Z_STREAM_END || z.avail_in != 0)
    throw std::runtime_error("the zlib stream is not whole and correct");
  return data;
}

}  // namespace orvane::testing
