// The map store: six layers of side x side cells and the render buffer, all addressed [X, Y] with
// X the outer index and Y the inner one. A layer keeps its heights and its colours in two planes,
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
#include "model/huge_memory.h"

namespace orvane {

// The classic map: 513 cells a side, indices 0..512.
inline constexpr int GridLow = 0;
inline constexpr int GridHigh = 512;
inline constexpr int GridSize = GridHigh - GridLow + 1;  // 513

// The classic render buffer, which a new buffer has: the classic pictures (512 x 512 and
// 1024 x 512) and one column and one row more.
inline constexpr int RenderWidth = 1025;   // columns 0..1024
inline constexpr int RenderHeight = 513;   // rows 0..512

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
  std::size_t Cells() const { return static_cast<std::size_t>(side_) * static_cast<std::size_t>(side_); }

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
    return static_cast<std::size_t>(x) * static_cast<std::size_t>(side_) + static_cast<std::size_t>(y);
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
  // traces.
  void Reset(int side);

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
  // The cells of the rivers' lines, in storage order, each with the cell it runs to.
  struct TRiverCell {
    std::int32_t Cell;         // index x x side + y
    std::int32_t Receiver;     // the next cell downstream: a river cell, a lake, the sea; -1 across the edge
    std::uint32_t Area;        // cells draining through it, itself included
    float Width;               // in cells of this map
  };
  std::vector<TRiverCell> RiverCells;

  // Bytes of memory the layers of a map of this side take.
  static std::size_t Bytes(int side);

 private:
  using TLayerOf = TMapLayer* (*)(TMap&);
  static constexpr TLayerOf kLayers[LayerCount] = {
      [](TMap& m) { return &m.Rock; },  [](TMap& m) { return &m.Foliage; }, [](TMap& m) { return &m.Sand; },
      [](TMap& m) { return &m.Snow; },  [](TMap& m) { return &m.Water; },   [](TMap& m) { return &m.Final; }};
  void Allocate(int side);
  void Release();

  int side_ = 0;
  unsigned char* block_ = nullptr;
};

// One column of a picture: its pixels from row 0 (the top) down, one after another.
template <typename Pixel>
class TPixelColumn {
 public:
  TPixelColumn() = default;
  TPixelColumn(Pixel* pixels, std::size_t rows) : pixels_(pixels), rows_(rows) {}

  Pixel& operator[](std::size_t y) const { return pixels_[y]; }
  Pixel* data() const { return pixels_; }
  std::size_t size() const { return rows_; }
  Pixel* begin() const { return pixels_; }
  Pixel* end() const { return pixels_ + rows_; }
  void fill(const TRGB& colour) const {
    for (std::size_t y = 0; y < rows_; ++y) pixels_[y] = colour;
  }

 private:
  Pixel* pixels_ = nullptr;
  std::size_t rows_ = 0;
};

// A picture of Width() x Height() pixels addressed [X][Y]: X the column, Y the row, row 0 at the
// top; the pixels of one column follow each other. A new buffer is the classic 1025 x 513, black;
// each render sizes it to what it paints (Resize), in a block of its own on huge pages where the
// system offers them. Copying a buffer copies its pixels.
class TRenderBuffer {
 public:
  TRenderBuffer() : TRenderBuffer(RenderWidth, RenderHeight) {}
  TRenderBuffer(int width, int height);
  TRenderBuffer(const TRenderBuffer& other);
  TRenderBuffer& operator=(const TRenderBuffer& other);
  TRenderBuffer(TRenderBuffer&& other) noexcept { Take(other); }
  TRenderBuffer& operator=(TRenderBuffer&& other) noexcept {
    if (this != &other) {
      Release();
      Take(other);
    }
    return *this;
  }
  ~TRenderBuffer();

  int Width() const { return width_; }
  int Height() const { return height_; }

  // Makes the buffer width x height pixels. A buffer that has that size already keeps its pixels;
  // otherwise every pixel is black. The memory of the largest size so far is kept for smaller ones.
  void Resize(int width, int height);

  TPixelColumn<TRGB> operator[](std::size_t x) { return {pixels_ + x * Rows(), Rows()}; }
  TPixelColumn<const TRGB> operator[](std::size_t x) const { return {pixels_ + x * Rows(), Rows()}; }

  // The columns from X = 0 on.
  template <typename Pixel>
  class TColumns {
   public:
    TColumns(Pixel* pixels, std::size_t rows) : column_(pixels, rows) {}
    TPixelColumn<Pixel>& operator*() { return column_; }
    TColumns& operator++() {
      column_ = TPixelColumn<Pixel>(column_.data() + column_.size(), column_.size());
      return *this;
    }
    bool operator==(const TColumns& other) const { return column_.data() == other.column_.data(); }

   private:
    TPixelColumn<Pixel> column_;
  };
  TColumns<TRGB> begin() { return {pixels_, Rows()}; }
  TColumns<TRGB> end() { return {pixels_ + Pixels(), Rows()}; }
  TColumns<const TRGB> begin() const { return {pixels_, Rows()}; }
  TColumns<const TRGB> end() const { return {pixels_ + Pixels(), Rows()}; }

  // Every pixel, column after column.
  TRGB* data() { return pixels_; }
  const TRGB* data() const { return pixels_; }

  // The same size and every pixel equal.
  bool operator==(const TRenderBuffer& other) const;

 private:
  std::size_t Rows() const { return static_cast<std::size_t>(height_); }
  std::size_t Pixels() const { return static_cast<std::size_t>(width_) * Rows(); }
  void Allocate(int width, int height);
  void Release();
  // Takes the other buffer's block, leaving it empty.
  void Take(TRenderBuffer& other) noexcept {
    width_ = other.width_;
    height_ = other.height_;
    capacity_ = other.capacity_;
    pixels_ = other.pixels_;
    other.width_ = other.height_ = 0;
    other.capacity_ = 0;
    other.pixels_ = nullptr;
  }

  int width_ = 0;
  int height_ = 0;
  std::size_t capacity_ = 0;  // pixels the block holds
  TRGB* pixels_ = nullptr;
};

inline TRenderBuffer::TRenderBuffer(int width, int height) { Allocate(width, height); }

inline TRenderBuffer::TRenderBuffer(const TRenderBuffer& other) {
  Allocate(other.width_, other.height_);
  std::memcpy(static_cast<void*>(pixels_), other.pixels_, Pixels() * sizeof(TRGB));
}

inline TRenderBuffer& TRenderBuffer::operator=(const TRenderBuffer& other) {
  if (this == &other) return *this;
  Resize(other.width_, other.height_);
  std::memcpy(static_cast<void*>(pixels_), other.pixels_, Pixels() * sizeof(TRGB));
  return *this;
}

inline TRenderBuffer::~TRenderBuffer() { Release(); }

inline void TRenderBuffer::Resize(int width, int height) {
  if (width == width_ && height == height_) return;
  if (width >= 1 && height >= 1 &&
      static_cast<std::size_t>(width) * static_cast<std::size_t>(height) <= capacity_) {
    width_ = width;
    height_ = height;
    std::memset(static_cast<void*>(pixels_), 0, Pixels() * sizeof(TRGB));
    return;
  }
  Release();
  Allocate(width, height);  // a fresh block is all zero: black
}

inline bool TRenderBuffer::operator==(const TRenderBuffer& other) const {
  return width_ == other.width_ && height_ == other.height_ &&
         std::memcmp(pixels_, other.pixels_, Pixels() * sizeof(TRGB)) == 0;
}

inline void TRenderBuffer::Allocate(int width, int height) {
  if (width < 1 || height < 1) throw std::invalid_argument("a picture has at least one pixel");
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  pixels_ = static_cast<TRGB*>(AllocateHugeBlock(pixels * sizeof(TRGB)));
  capacity_ = pixels;
  width_ = width;
  height_ = height;
}

inline void TRenderBuffer::Release() {
  if (pixels_ != nullptr) FreeHugeBlock(pixels_, capacity_ * sizeof(TRGB));
  pixels_ = nullptr;
  capacity_ = 0;
  width_ = 0;
  height_ = 0;
}

}  // namespace orvane
