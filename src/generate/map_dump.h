// The map dump: all six layers, Rock to Final, X outer and Y inner, each cell as its height
// (2 bytes little-endian) then R, G, B; side x side cells a layer. And its FNV-1a 64 checksum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "model/map_store.h"

namespace orvane {

inline constexpr std::size_t MapDumpCellBytes = 5;

// The dump's size for a map of `side` cells a side: 7,895,070 bytes for the classic 513.
constexpr std::size_t MapDumpSize(int side) {
  return std::size_t{LayerCount} * static_cast<std::size_t>(side) * static_cast<std::size_t>(side) *
         MapDumpCellBytes;
}

// The whole dump in memory (small maps, tests).
std::string MapDump(const TMap& map);

// The dump in pieces of a few hundred kilobytes, in order, each handed to `write`.
void ForEachDumpPiece(const TMap& map,
                      const std::function<void(const void* data, std::size_t size)>& write);

std::uint64_t Fnv1a64(const void* data, std::size_t size,
                      std::uint64_t hash = 0xcbf29ce484222325ULL);

// FNV-1a 64 of the map dump, computed without building the dump.
std::uint64_t MapChecksum(const TMap& map);

// 16 lowercase hexadecimal digits.
std::string HexDigest(std::uint64_t value);

}  // namespace orvane
