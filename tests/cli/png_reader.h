// Reading a PNG back with libpng as it stands in the file: no expansion or conversion, 16-bit
// samples left big-endian.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::cli::testing {

struct TPngImage {
  bool Ok = false;
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  int BitDepth = 0;
  int ColourType = 0;
  std::vector<std::vector<std::uint8_t>> Rows;  // top to bottom
};

TPngImage ReadPng(const std::string& path);

}  // namespace orvane::cli::testing
