/*
 * Keeps all height and colour planes of a map in one zeroed block and points each layer at its
 * share. Allocate and Release manage that block for construction, assignment and Reset, while Swap
 * trades blocks outright. Layers only view the memory, so the block, the side and the layers'
 * pointers have to change together.
 */
#include "model/map_store.h"

#include <cstring>
#include <new>
#include <utility>

namespace orvane {

void TMapLayer::Clear() {
  std::memset(heights_, 0, Cells() * sizeof(std::uint16_t));
  std::memset(static_cast<void*>(colours_), 0, Cells() * sizeof(TRGB));
}

bool TMapLayer::operator==(const TMapLayer& other) const {
  return side_ == other.side_ &&
         std::memcmp(heights_, other.heights_, Cells() * sizeof(std::uint16_t)) == 0 &&
         std::memcmp(colours_, other.colours_, Cells() * sizeof(TRGB)) == 0;
}

// Bytes, the plane offsets and the raw copies and comparisons rely on this: padding would make
// memcmp see bytes that are no colour, and alignment 1 lets a colour plane start at any byte.
static_assert(sizeof(TRGB) == 3 && alignof(TRGB) == 1, "a colour plane is three bytes a cell");

// Five bytes a cell in six layers: 7895070 for side 513. Side 16385 needs about 8 billion, hence
// size_t before the multiplication.
std::size_t TMap::Bytes(int side) {
  const std::size_t cells = static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
  return LayerCount * cells * (sizeof(std::uint16_t) + sizeof(TRGB));
}

TMap::TMap(int side) { Allocate(side); }

TMap::TMap(const TMap& other)
    : Flow(other.Flow),
      Sediment(other.Sediment),
      Drainage(other.Drainage),
      WaterSurface(other.WaterSurface),
      River(other.River),
      Lake(other.Lake),
      FinalColours(other.FinalColours),
      RiverCells(other.RiverCells) {
  Allocate(other.side_);
  // Has to follow Allocate, which sets the window to the whole map.
  window_ = other.window_;
  std::memcpy(block_, other.block_, Bytes(side_));
}

TMap& TMap::operator=(const TMap& other) {
  if (this == &other) return *this;
  // With equal sides the existing block is reused and the layers' pointers stay valid.
  if (side_ != other.side_) {
    Release();
    Allocate(other.side_);
  }
  std::memcpy(block_, other.block_, Bytes(side_));
  window_ = other.window_;
  Flow = other.Flow;
  Sediment = other.Sediment;
  Drainage = other.Drainage;
  WaterSurface = other.WaterSurface;
  River = other.River;
  Lake = other.Lake;
  FinalColours = other.FinalColours;
  RiverCells = other.RiverCells;
  return *this;
}

TMap::~TMap() { Release(); }

void TMap::Swap(TMap& other) noexcept {
  // The layers stay members of their own maps and cannot be copied, so their views are exchanged
  // field by field, to follow the blocks swapped below.
  for (int layer = 1; layer <= LayerCount; ++layer) {
    TMapLayer& mine = Layer(layer);
    TMapLayer& theirs = other.Layer(layer);
    std::swap(mine.side_, theirs.side_);
    std::swap(mine.heights_, theirs.heights_);
    std::swap(mine.colours_, theirs.colours_);
  }
  std::swap(side_, other.side_);
  std::swap(window_, other.window_);
  std::swap(block_, other.block_);
  Flow.swap(other.Flow);
  Sediment.swap(other.Sediment);
  Drainage.swap(other.Drainage);
  WaterSurface.swap(other.WaterSurface);
  River.swap(other.River);
  Lake.swap(other.Lake);
  std::swap(FinalColours, other.FinalColours);
  RiverCells.swap(other.RiverCells);
}

void TMap::Reset(int side) { Reset(side, TMapWindow{0, 0, side}); }

void TMap::Reset(int side, const TMapWindow& window) {
  // Checked before anything changes, so a rejected window leaves the map as it was. The first test
  // keeps Side - side from going negative; a 513 map in a 1025 one may start at 0 to 512.
  if (window.Side < side || window.X0 < 0 || window.Y0 < 0 || window.X0 > window.Side - side ||
      window.Y0 > window.Side - side)
    throw std::invalid_argument("a map's window must lie inside the whole map");
  Flow.clear();
  Flow.shrink_to_fit();
  Sediment.clear();
  Sediment.shrink_to_fit();
  // Swapping with an empty temporary gives the memory back, where clear alone would keep the
  // capacity.
  std::vector<std::uint16_t>().swap(Drainage);
  std::vector<std::uint16_t>().swap(WaterSurface);
  std::vector<std::uint8_t>().swap(River);
  std::vector<std::uint8_t>().swap(Lake);
  std::vector<TRiverCell>().swap(RiverCells);
  FinalColours = true;
  if (side != side_) {
    Release();
    Allocate(side);  // a fresh block is all zero
    window_ = window;
    return;
  }
  window_ = window;
  // A large map gives its pages back instead: they read as zero again and take no memory until a
  // stage first writes them, so that a stage's scratch space and the layers not yet reached never
  // weigh together. The classic map is small enough to clear in place, which is quicker.
  if (side > GridSize)
    ReleaseHugeBlockPages(block_, Bytes(side_));
  else
    std::memset(block_, 0, Bytes(side_));
}

// The six height planes first, then the six colour planes: every plane starts on a 2-byte boundary.
void TMap::Allocate(int side) {
  // Overwrites block_ without freeing it, so a map that already holds a block must be released
  // first.
  block_ = static_cast<unsigned char*>(AllocateHugeBlock(Bytes(side)));
  side_ = side;
  window_ = TMapWindow{0, 0, side};
  const std::size_t cells = static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
  auto* heights = reinterpret_cast<std::uint16_t*>(block_);
  auto* colours = reinterpret_cast<TRGB*>(block_ + LayerCount * cells * sizeof(std::uint16_t));
  for (int layer = 1; layer <= LayerCount; ++layer) {
    TMapLayer& l = Layer(layer);
    l.side_ = side;
    l.heights_ = heights + static_cast<std::size_t>(layer - 1) * cells;
    l.colours_ = colours + static_cast<std::size_t>(layer - 1) * cells;
  }
}

void TMap::Release() {
  // The size comes from side_, so the block is freed before side_ is zeroed. A null block is
  // skipped, which makes a second call harmless.
  if (block_ != nullptr) FreeHugeBlock(block_, Bytes(side_));
  block_ = nullptr;
  side_ = 0;
}

}  // namespace orvane
