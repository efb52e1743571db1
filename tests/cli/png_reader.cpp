/*
 * Reads a whole PNG through libpng into a TPngImage. ReadPng owns the file handle and ReadInto the
 * libpng structures; a failure in either leaves Ok false.
 */
#include "png_reader.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace orvane::cli::testing {

namespace {

bool ReadInto(std::FILE* file, TPngImage& image) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  // libpng reports an error by jumping back to this point, so a damaged file met in a call below
  // ends in this branch. Both pointers are set before it and unchanged after it, so they are still
  // valid to destroy.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  image.Width = png_get_image_width(png, info);
  image.Height = png_get_image_height(png, info);
  image.BitDepth = png_get_bit_depth(png, info);
  image.ColourType = png_get_color_type(png, info);
  const std::size_t stride = png_get_rowbytes(png, info);
  png_bytepp rows = png_get_rows(png, info);
  image.Rows.resize(image.Height);
  // The rows belong to libpng's structures, so they are copied before those are destroyed.
  for (std::uint32_t y = 0; y < image.Height; ++y) image.Rows[y].assign(rows[y], rows[y] + stride);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

TPngImage ReadPng(const std::string& path) {
  TPngImage image;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return image;
  image.Ok = ReadInto(file, image);
  std::fclose(file);
  return image;
}

}  // namespace orvane::cli::testing
