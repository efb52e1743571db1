// The map dump: all six layers, Rock to Final, X outer and Y inner, each cell as its height
// (2 bytes little-endian) then R, G, B. And its FNV-1a 64 checksum.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "model/map_store.h"

namespace orvane {

inline constexpr std::size_t MapDumpSize = std::size_t{LayerCount} * GridSize * GridSize * 5;  // 7,895,070

std::string MapDump(const TMap& map);
void WriteMapDump(const TMap& map, std::ostream& out);

std::uint64_t Fnv1a64(const void* data, std::size_t size, std::uint64_t hash = 0xcbf29ce484222325ULL);

// FNV-1a 64 of the map dump, computed without building the dump.
std::uint64_t MapChecksum(const TMap& map);

// 16 lowercase hexadecimal digits.
std::string HexDigest(std::uint64_t value);

}  // namespace orvane
