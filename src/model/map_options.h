// The options of a map that are not settings rows: its size, its erosion, its rivers and lakes, its
// edges. New Map reads them beside the tables; the settings table, its slots and its random draws
// are untouched by them.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "model/map_store.h"

namespace orvane {

// The sides a map may have: 512 x k + 1 cells for k = 1/2, 1, 2, 4, 8, 16, 32. Each is the same land
// as the classic 513 map, in coarser or finer detail.
inline constexpr std::array<int, 7> MapSides = {257, 513, 1025, 2049, 4097, 8193, 16385};

// The sides as a sentence's list: "257, 513, 1025, 2049, 4097, 8193 or 16385".
inline constexpr const char* MapSidesText = "257, 513, 1025, 2049, 4097, 8193 or 16385";

// Every cell's index x x side + y fits in 32 bits, as the river lines keep it.
static_assert(static_cast<long long>(MapSides.back()) * MapSides.back() < (1LL << 31));

inline constexpr bool IsMapSide(int side) {
  for (int s : MapSides)
    if (s == side) return true;
  return false;
}

// The one physical scale of the map: a classic cell (one cell of the 513 map) is this many height
// units wide, so one height unit is 1/512 of a classic cell and a map of scale k has 512 / k units
// to a cell. The aerial view draws the land in this proportion; erosion, the talus angle, the
// slopes of the water stages and the exports' default metres all use it (the classic stages keep
// their own arithmetic).
inline constexpr int HeightUnitsPerClassicCell = 512;

// Erosion strength 0..100 (0: off) and the talus angle in whole degrees.
inline constexpr int ErosionOff = 0;
inline constexpr int ErosionMax = 100;
inline constexpr int ErosionDefault = 50;  // the strength when erosion is turned on without one
inline constexpr int TalusMin = 10;
inline constexpr int TalusMax = 80;
inline constexpr int TalusDefault = 50;

// Rivers and lakes 0..100 (0: none). Rivers: the more, the smaller the streams that are drawn;
// lakes: the more, the shallower the depressions that keep their water.
inline constexpr int RiversOff = 0;
inline constexpr int RiversMax = 100;
inline constexpr int RiversDefault = 50;  // when rivers are turned on without an amount
inline constexpr int LakesOff = 0;
inline constexpr int LakesMax = 100;
inline constexpr int LakesDefault = 50;

// What happens toward the map's edges: the land runs on past them (open, the classic map), or it
// falls smoothly to the sea so that the map is an island.
enum class TEdges { Open, Island };

// The edges' names in files and on the command line: "open", "island".
constexpr std::string_view EdgesName(TEdges edges) {
  return edges == TEdges::Island ? "island" : "open";
}
constexpr std::optional<TEdges> EdgesNamed(std::string_view name) {
  if (name == EdgesName(TEdges::Open)) return TEdges::Open;
  if (name == EdgesName(TEdges::Island)) return TEdges::Island;
  return std::nullopt;
}

struct TMapOptions {
  int Side = GridSize;
  int ErosionStrength = ErosionOff;
  int TalusDegrees = TalusDefault;
  int Rivers = RiversOff;
  int Lakes = LakesOff;
  TEdges Edges = TEdges::Open;

  friend bool operator==(const TMapOptions&, const TMapOptions&) = default;
};

// How a map of `side` cells compares with the classic map: k = (side - 1) / 512 = Fine / Coarse,
// one of 1/2, 1, 2, 4, 8, 16, 32. A distance of d classic cells is d x Fine / Coarse cells of this map.
struct TMapScale {
  int Fine = 1;
  int Coarse = 1;

  // Cells of this map for `classicCells` cells of the classic map (a whole number for every
  // distance the stages use).
  constexpr int Cells(int classicCells) const { return classicCells * Fine / Coarse; }
  constexpr bool IsClassic() const { return Fine == 1 && Coarse == 1; }
};

constexpr TMapScale ScaleOf(int side) {
  const int k2 = (side - 1) / 256;  // 2k: 1, 2, 4, ..., 64
  return k2 == 1 ? TMapScale{1, 2} : TMapScale{k2 / 2, 1};
}

}  // namespace orvane
