// The map store: six layers of 513 x 513 cells and the 1025 x 513 render buffer, all addressed
// [X][Y] with X the outer index and Y the inner one.
#pragma once

#include <array>
#include <cstdint>

#include "model/colour.h"

namespace orvane {

inline constexpr int GridLow = 0;
inline constexpr int GridHigh = 512;
inline constexpr int GridSize = GridHigh - GridLow + 1;  // 513

inline constexpr int RenderWidth = 1025;   // columns 0..1024
inline constexpr int RenderHeight = 513;   // rows 0..512

struct TCell {
  std::uint16_t Height = 0;
  TRGB Colour;

  friend bool operator==(const TCell&, const TCell&) = default;
};

using TMapLayer = std::array<std::array<TCell, GridSize>, GridSize>;

// The layers by number, as the filters take them.
enum TLayer : int {
  LayerRock = 1,
  LayerFoliage = 2,
  LayerSand = 3,
  LayerSnow = 4,
  LayerWater = 5,
  LayerFinal = 6,
};
inline constexpr int LayerCount = 6;

struct TMap {
  TMapLayer Rock{};
  TMapLayer Foliage{};
  TMapLayer Sand{};
  TMapLayer Snow{};
  TMapLayer Water{};
  TMapLayer Final{};

  // Layer 1..6.
  TMapLayer& Layer(int layer) { return this->*kLayers[layer - 1]; }
  const TMapLayer& Layer(int layer) const { return this->*kLayers[layer - 1]; }

 private:
  static constexpr TMapLayer TMap::*kLayers[LayerCount] = {&TMap::Rock,  &TMap::Foliage, &TMap::Sand,
                                                            &TMap::Snow,  &TMap::Water,   &TMap::Final};
};

// Picture pixels [X][Y]: X the column 0..1024, Y the row 0..512, row 0 at the top.
using TRenderBuffer = std::array<std::array<TRGB, RenderHeight>, RenderWidth>;

}  // namespace orvane
