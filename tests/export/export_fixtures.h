// Maps made by hand or by New Map, and readers for what the exports write, for the export tests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "export/sink.h"
#include "model/map_options.h"
#include "model/map_store.h"
#include "model/tables.h"

namespace orvane::exports::testing {

// A map of `side` cells whose Final heights are height(x, y); every other cell 0 and black.
std::unique_ptr<TMap> HeightMap(int side, const std::function<int(int x, int y)>& height);

// A map made by New Map with the default settings, the given seed and changes, and its tables.
struct TMadeMap {
  std::unique_ptr<TMap> Map;
  TTables Tables;
  TMapOptions Options;
};
TMadeMap MakeMap(int side, int seed, const std::function<void(TTables&)>& change = {});

// A decoded PNG: rows top to bottom of width x channels samples (16-bit samples as numbers).
struct TPicture {
  int Width = 0;
  int Height = 0;
  int BitDepth = 0;
  int Channels = 0;
  std::vector<std::vector<int>> Rows;
  int At(int column, int row, int channel = 0) const { return Rows[row][column * Channels + channel]; }
};
// Throws if the bytes are not a PNG.
TPicture DecodePng(const std::vector<unsigned char>& bytes);

// The PNG's image data: its IDAT chunks joined and inflated by zlib, which checks the stream's
// checksum; also checks the CRC of every chunk. Throws on any fault.
std::vector<unsigned char> InflatedPngData(const std::vector<unsigned char>& bytes);

// Runs an export into memory and returns its bytes.
std::vector<unsigned char> Bytes(const std::function<void(const TByteSink&)>& write);

}  // namespace orvane::exports::testing
