// Readers for the PNG files the program writes, for the tests.
#pragma once

#include <vector>

namespace orvane::testing {

// A decoded PNG: rows top to bottom of width x channels samples (16-bit samples as numbers).
struct TPicture {
  int Width = 0;
  int Height = 0;
  int BitDepth = 0;
  int Channels = 0;
  std::vector<std::vector<int>> Rows;
  int At(int column, int row, int channel = 0) const {
    return Rows[row][column * Channels + channel];
  }
};
// Throws if the bytes are not a PNG.
TPicture DecodePng(const std::vector<unsigned char>& bytes);

// The PNG's image data: its IDAT chunks joined and inflated by zlib, which checks the stream's
// checksum; also checks the CRC of every chunk. Throws on any fault.
std::vector<unsigned char> InflatedPngData(const std::vector<unsigned char>& bytes);

}  // namespace orvane::testing
