// The map store: six layers of side x side cells, addressed [X, Y] with X the outer index and Y the
// inner one. A layer keeps its heights and its colours in two planes,
// column by column (the cells of one X follow each other), so that the whole-grid passes read and
// write long runs of one kind of value.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "model/colour.h"
#include "system/huge_memory.h"

namespace orvane {

// The classic map: 513 cells a side, indices 0..512.
inline constexpr int GridLow = 0;
inline constexpr int GridHigh = 512;
inline constexpr int GridSize = GridHigh - GridLow + 1;  // 513

struct TCell {
  std::uint16_t Height = 0;
  TRGB Colour;

  friend bool operator==(const TCell&, const TCell&) = default;
};

// One layer of a map: a view of its two planes, which the map owns.
class TMapLayer {
 public:
  TMapLayer() = default;
  TMapLayer(const TMapLayer&) = delete;  // a layer lives in its map; copy the map instead
  TMapLayer& operator=(const TMapLayer&) = delete;

  int Side() const { return side_; }
  int High() const { return side_ - 1; }  // the last index
  std::size_t Cells() const {
    return static_cast<std::size_t>(side_) * static_cast<std::size_t>(side_);
  }

  std::uint16_t& Height(int x, int y) { return heights_[Index(x, y)]; }
  std::uint16_t Height(int x, int y) const { return heights_[Index(x, y)]; }
  TRGB& Colour(int x, int y) { return colours_[Index(x, y)]; }
  const TRGB& Colour(int x, int y) const { return colours_[Index(x, y)]; }
  TCell Cell(int x, int y) const { return TCell{Height(x, y), Colour(x, y)}; }
  void SetCell(int x, int y, const TCell& cell) {
    Height(x, y) = cell.Height;
    Colour(x, y) = cell.Colour;
  }

  // Column x: the cells [x, 0..side-1], one after another.
  std::uint16_t* HeightColumn(int x) { return heights_ + Index(x, 0); }
  const std::uint16_t* HeightColumn(int x) const { return heights_ + Index(x, 0); }
  TRGB* ColourColumn(int x) { return colours_ + Index(x, 0); }
  const TRGB* ColourColumn(int x) const { return colours_ + Index(x, 0); }

  // The whole planes, in storage order.
  std::uint16_t* Heights() { return heights_; }
  const std::uint16_t* Heights() const { return heights_; }
  TRGB* Colours() { return colours_; }
  const TRGB* Colours() const { return colours_; }

  // Height 0 and black everywhere.
  void Clear();
  // Every cell's height and colour equal.
  bool operator==(const TMapLayer& other) const;

 private:
  friend class TMap;
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(x) * static_cast<std::size_t>(side_) +
           static_cast<std::size_t>(y);
  }

  int side_ = 0;
  std::uint16_t* heights_ = nullptr;
  TRGB* colours_ = nullptr;
};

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

// The part of a larger map that a map holds: its cell [x, y] is the larger map's [X0 + x, Y0 + y],
// the larger map being Side cells a side. A whole map is its own window, {0, 0, its side}. Stages
// and exports read the window for what depends on a cell's place in the whole map: its draws, the
// map's edges, its scale, its metres.
struct TMapWindow {
  int X0 = 0;
  int Y0 = 0;
  int Side = 0;  // of the whole map

  friend bool operator==(const TMapWindow&, const TMapWindow&) = default;
};

// The six layers of one map, in one block of memory (on huge pages where the system offers them),
// all cells height 0 and black when made. Copying a map copies its cells.
class TMap {
 public:
  explicit TMap(int side = GridSize);
  TMap(const TMap& other);
  TMap& operator=(const TMap& other);
  ~TMap();

  int Side() const { return side_; }
  int High() const { return side_ - 1; }

  TMapLayer Rock;
  TMapLayer Foliage;
  TMapLayer Sand;
  TMapLayer Snow;
  TMapLayer Water;
  TMapLayer Final;

  // Layer 1..6.
  TMapLayer& Layer(int layer) { return *kLayers[layer - 1](*this); }
  const TMapLayer& Layer(int layer) const { return *kLayers[layer - 1](const_cast<TMap&>(*this)); }

  // Makes the map `side` cells a side, all cells height 0 and black, and forgets the erosion's
  // traces; the map is a whole map whose Final colours are made.
  void Reset(int side);
  // The same for a map of `side` cells that holds `window` of a larger map.
  void Reset(int side, const TMapWindow& window);

  // Exchanges everything two maps hold, cells, planes and windows, without copying a cell.
  void Swap(TMap& other) noexcept;

  // The part of the whole map this map holds; {0, 0, Side()} for a whole map.
  const TMapWindow& Window() const { return window_; }
  bool IsWhole() const { return window_.X0 == 0 && window_.Y0 == 0 && window_.Side == side_; }

  // Where the erosion's water flowed and where its sediment settled, 0..255 a cell (index
  // x x side + y); empty when the map was not eroded. Flow is the drainage area on a log scale,
  // the top byte of Drainage.
  std::vector<std::uint8_t> Flow;
  std::vector<std::uint8_t> Sediment;
  // The water of rivers and lakes, per cell (index x x side + y), empty on a map without them:
  // the drainage area on a log scale (DrainageFromArea), the height of the water's surface on
  // rivers and lakes (0 elsewhere), and where rivers and lakes lie (255, or 0).
  std::vector<std::uint16_t> Drainage;
  std::vector<std::uint16_t> WaterSurface;
  std::vector<std::uint8_t> River;
  std::vector<std::uint8_t> Lake;
  // Whether the Final layer's colours are made: the covers blended as New Map lays them, lit and
  // shadowed. A map built only for exports does not make them, and they then mean nothing
  // (TFinalColours, generate/new_map.h): only the views and the map dump read them.
  bool FinalColours = true;
  // The cells of the rivers' lines, in storage order, each with the cell it runs to.
  struct TRiverCell {
    std::int32_t Cell;  // index x x side + y
    std::int32_t
        Receiver;  // the next cell downstream: a river cell, a lake, the sea; -1 across the edge
    std::uint32_t Area;  // cells draining through it, itself included
    float Width;         // in cells of this map
  };
  std::vector<TRiverCell> RiverCells;

  // Bytes of memory the layers of a map of this side take.
  static std::size_t Bytes(int side);

 private:
  using TLayerOf = TMapLayer* (*)(TMap&);
  static constexpr TLayerOf kLayers[LayerCount] = {
      [](TMap& m) { return &m.Rock; },  [](TMap& m) { return &m.Foliage; },
      [](TMap& m) { return &m.Sand; },  [](TMap& m) { return &m.Snow; },
      [](TMap& m) { return &m.Water; }, [](TMap& m) { return &m.Final; }};
  void Allocate(int side);
  void Release();

  int side_ = 0;
  TMapWindow window_;
  unsigned char* block_ = nullptr;
};

}  // namespace orvane
