/*
 * Encodes a map's layers as one byte stream, piece by piece, which is either gathered into a
 * string or folded into a running hash, so a change to the cell encoding alters dump and checksum
 * alike.
 */
#include "generate/map_dump.h"

#include <algorithm>
#include <vector>

namespace orvane {

void ForEachDumpPiece(const TMap& map,
                      const std::function<void(const void* data, std::size_t size)>& write) {
  std::vector<unsigned char> piece;
  constexpr std::size_t kPieceCells = 64 * 1024;
  piece.reserve(kPieceCells * MapDumpCellBytes);
  for (int layer = 1; layer <= LayerCount; ++layer) {
    const TMapLayer& l = map.Layer(layer);
    const std::uint16_t* heights = l.Heights();
    const TRGB* colours = l.Colours();
    const std::size_t cells = l.Cells();
    // Pieces never span layers: a 513 x 513 layer goes out as four of 65,536 cells and one of
    // 1,025.
    for (std::size_t first = 0; first < cells; first += kPieceCells) {
      const std::size_t end = std::min(cells, first + kPieceCells);
      // The buffer is reused, so `write` must use or copy the bytes before it returns.
      piece.clear();
      for (std::size_t i = first; i < end; ++i) {
        const std::uint16_t h = heights[i];
        const TRGB c = colours[i];
        piece.insert(piece.end(), {static_cast<unsigned char>(h & 0xFF),
                                   static_cast<unsigned char>(h >> 8), c.R, c.G, c.B});
      }
      write(piece.data(), piece.size());
    }
  }
}

std::string MapDump(const TMap& map) {
  std::string dump;
  dump.reserve(MapDumpSize(map.Side()));
  ForEachDumpPiece(map, [&](const void* data, std::size_t size) {
    dump.append(static_cast<const char*>(data), size);
  });
  return dump;
}

std::uint64_t Fnv1a64(const void* data, std::size_t size, std::uint64_t hash) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ULL;
  return hash;
}

std::uint64_t MapChecksum(const TMap& map) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  // Each piece continues from the hash the last one left, so where the pieces are cut does not
  // affect the result.
  ForEachDumpPiece(map,
                   [&](const void* data, std::size_t size) { hash = Fnv1a64(data, size, hash); });
  return hash;
}

std::string HexDigest(std::uint64_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex(16, '0');
  // Digits fill from the right, so 0x1f keeps fourteen leading zeros.
  for (int i = 15; i >= 0; --i, value >>= 4) hex[i] = kDigits[value & 0xF];
  return hex;
}

}  // namespace orvane
