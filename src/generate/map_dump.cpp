#include "generate/map_dump.h"

#include <array>

namespace orvane {

namespace {

using TCellBytes = std::array<unsigned char, 5>;

TCellBytes CellBytes(const TCell& cell) {
  return {static_cast<unsigned char>(cell.Height & 0xFF), static_cast<unsigned char>(cell.Height >> 8),
          cell.Colour.R, cell.Colour.G, cell.Colour.B};
}

template <typename Sink>
void ForEachCell(const TMap& map, Sink&& sink) {
  for (int layer = 1; layer <= LayerCount; ++layer)
    for (const auto& column : map.Layer(layer))
      for (const TCell& cell : column) sink(CellBytes(cell));
}

}  // namespace

std::string MapDump(const TMap& map) {
  std::string dump;
  dump.reserve(MapDumpSize);
  ForEachCell(map, [&](const TCellBytes& bytes) { dump.append(reinterpret_cast<const char*>(bytes.data()), 5); });
  return dump;
}

void WriteMapDump(const TMap& map, std::ostream& out) {
  const std::string dump = MapDump(map);
  out.write(dump.data(), static_cast<std::streamsize>(dump.size()));
}

std::uint64_t Fnv1a64(const void* data, std::size_t size, std::uint64_t hash) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ULL;
  return hash;
}

std::uint64_t MapChecksum(const TMap& map) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  ForEachCell(map, [&](const TCellBytes& bytes) { hash = Fnv1a64(bytes.data(), bytes.size(), hash); });
  return hash;
}

std::string HexDigest(std::uint64_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex(16, '0');
  for (int i = 15; i >= 0; --i, value >>= 4) hex[i] = kDigits[value & 0xF];
  return hex;
}

}  // namespace orvane
