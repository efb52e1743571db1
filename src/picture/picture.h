// The picture the views paint: width x height pixels of 8-bit RGB, addressed [X][Y], kept column by
// column. The writers beside it (bmp.h, picture_file.h) turn it into files.
#pragma once

#include <cstddef>
#include <cstring>
#include <stdexcept>

#include "model/colour.h"
#include "system/huge_memory.h"

namespace orvane {

// The classic render buffer, which a new buffer has: the classic pictures (512 x 512 and
// 1024 x 512) and one column and one row more.
inline constexpr int RenderWidth = 1025;  // columns 0..1024
inline constexpr int RenderHeight = 513;  // rows 0..512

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
  TPixelColumn<const TRGB> operator[](std::size_t x) const {
    return {pixels_ + x * Rows(), Rows()};
  }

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
