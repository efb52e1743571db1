// Drainage: where the rain that falls on each cell runs, over the whole map.
//
// Every land cell drains: to the sea (a cell below Water Level), across the map's edge, or through
// a depression that water fills up to its spill level and leaves by its lowest rim. The routing is
// a priority-flood (Barnes, Lehman and Mulla 2014): starting from the cells at the map's edge and on
// the sea's shore, the land is reached from the lowest open cell upward; a cell is reached from the
// neighbour that reached it, which is its receiver, and a cell lower than that neighbour lies in a
// depression and is raised to its level (its spill level). The queue is a bucket of cells for every
// 16-bit height, each taken first in, first out, so the flood is linear in the cells and water on a
// flat or in a filled depression runs the shortest way to the spill point. Nothing ends in a pit:
// following the receivers from any land cell reaches the sea or the edge, and the level never rises
// on the way.
//
// The rivers and lakes stage routes a whole map this way only up to the classic size; a finer map
// routes its classic lattice and refines each lattice cell locally (generate/rivers.h has the bound).
//
// Drainage area is counted in whole cells, each cell adding itself to every cell below it on its
// path, in integers, so the counts never depend on the order of the additions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "system/huge_memory.h"

namespace orvane {

// The eight neighbours of a cell, in the order the flood looks at them; Link values 0..7 name them.
inline constexpr int NeighbourDx[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
inline constexpr int NeighbourDy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
// How steep a fall of `drop` (> 0) units to the neighbour `link` is, as a whole number ordered as
// drop / step length (a diagonal step is sqrt 2 long): the squared slope, doubled. No two falls of
// different slope tie, as no whole numbers a, b > 0 have a = b sqrt 2.
constexpr std::int64_t Steepness(int drop, int link) {
  const std::int64_t d = drop;
  return NeighbourDx[link] != 0 && NeighbourDy[link] != 0 ? d * d : 2 * d * d;
}
// A cell that drains off the map (across the edge, or a sea cell).
inline constexpr std::uint8_t DrainsOut = 8;

// Memory for the planes of the water and erosion stages. A New Map's stages make and drop a dozen
// planes of the classic map's size one after another, and a fresh plane costs a page fault for each
// page it touches (and the system's zeroing of it). So the huge blocks of planes that are dropped are
// kept, a few megabytes in all, and lent again to the next plane of 256 KB or more that fits in one;
// ReleasePlaneBlocks gives them back to the system. A plane's contents never depend on whose block
// it had: a std::vector writes every element it holds.
// A block kept for `bytes`, or nullptr (then the caller takes memory of its own).
void* LendPlaneBlock(std::size_t bytes);
// Takes back a block of `bytes` that LendPlaneBlock lent; false if it did not lend `block`.
bool ReturnPlaneBlock(void* block, std::size_t bytes) noexcept;
// Gives the kept blocks that no plane holds back to the system (blocks still lent stay lent).
void ReleasePlaneBlocks() noexcept;

template <typename T>
struct TPlaneAllocator {
  using value_type = T;
  TPlaneAllocator() = default;
  template <class U>
  TPlaneAllocator(const TPlaneAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (void* block = LendPlaneBlock(n * sizeof(T))) return static_cast<T*>(block);
    return THugeAllocator<T>().allocate(n);
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (!ReturnPlaneBlock(p, n * sizeof(T))) THugeAllocator<T>().deallocate(p, n);
  }
  template <class U>
  friend bool operator==(const TPlaneAllocator&, const TPlaneAllocator<U>&) noexcept {
    return true;
  }
};

// A plane of one value a cell, in huge pages when large (the flood visits the map in the order of
// its heights, all over it), in blocks that the stages pass on to each other.
template <typename T>
using TCellPlane = std::vector<T, TPlaneAllocator<T>>;

// Flow routing of a side x side height field, index x x side + y.
struct TFlowRouting {
  int Side = 0;
  // Per cell: its receiver, the neighbour 0..7 it drains to, or DrainsOut.
  TCellPlane<std::uint8_t> Link;
  // Per cell: the level water stands at there when every depression is full: the cell's own height,
  // or the spill level of the depression it lies in (never lower than its receiver's level).
  TCellPlane<std::uint16_t> Level;
  // The land cells in the order the flood reached them: each after its receiver (empty unless
  // asked for).
  TCellPlane<std::int32_t> Order;

  std::size_t Receiver(std::size_t cell) const {
    const std::uint8_t link = Link[cell];
    return cell + static_cast<std::ptrdiff_t>(NeighbourDx[link]) * Side + NeighbourDy[link];
  }
};

// Routes the flow over `heights` (side x side). Cells below `seaLevel` are sea and drain out, as
// every cell on the map's edge does. With `keepOrder` the routing keeps the flood's order.
// `afterFlood`, when given, is called once the flood is done, before the routing's Link and Level
// are touched (another thread may be making them meanwhile).
void RouteFlow(int side, const std::uint16_t* heights, int seaLevel, bool keepOrder,
               TFlowRouting& routing, const std::function<void()>& afterFlood = {});
// The same over real heights, each rounded down to whole units and held to 0..65535 (FloorKeys)
// as the flood reads it: no plane of the whole numbers is made.
void RouteFlow(int side, const float* heights, int seaLevel, bool keepOrder, TFlowRouting& routing,
               const std::function<void()>& afterFlood = {});

// The heights z[0..count) rounded down to whole units and held to 0..65535 into `keys`:
// std::clamp(std::floor(z), 0.0f, 65535.0f) for every height that is a number. Below 0 the floor and
// the truncation both hold to 0, and from 0 up they are equal, so the loop truncates, in vector
// code. Fast form of that expression; proof: test_erosion FloorKeys.EqualsTheFloorHeldToTheRange.
void FloorKeys(const float* z, std::size_t count, std::uint16_t* keys);

// Where the cells c[0..count) of a column drain, from their levels and those of the columns to
// their west and east (`w`, `e`; all three readable from [-1] to [count]): each cell whose `kind`
// is `falling` and that stands above a neighbour takes into `link` the first in neighbour order of
// its steepest falls (Steepness); every other keeps its link. Levels are 0..65535, or INT_MAX for a
// wall that nothing falls to; a falling cell is never a wall. The largest drop along the axes and
// along the diagonals, each the first of equals, decide, as the two kinds of fall tie only when
// both are 0. Fast form of the eight neighbours' loop keeping the first steepest; proof:
// test_drainage SteepestFalls.EqualThePlainLoopOnEveryColumn.
void SteepestFalls(const int* w, const int* c, const int* e, const std::uint8_t* kind,
                   std::uint8_t falling, int count, std::uint8_t* link);

// The cells draining through each cell, itself included (sea cells count what reaches them). From
// the flood's order when the routing kept it (one pass), else from the donors of each cell; whole
// numbers, so both give the same counts (test_drainage: RouteFlow.EveryLandCellDrainsToTheSeaOrTheEdge
// and RouteFlow.EveryLandCellOfRealMapsDrains compare them).
TCellPlane<std::uint32_t> DrainageArea(const TFlowRouting& routing);

}  // namespace orvane
