#include "generate/drainage.h"

#include <algorithm>
#include <array>
#include <bit>
#include <mutex>
#include <type_traits>

#include "generate/vector_clones.h"
#include "model/numeric.h"
#include "system/parallel.h"

namespace orvane {

ORVANE_VECTOR_CLONES void FloorKeys(const float* __restrict z, std::size_t count,
                                    std::uint16_t* __restrict keys) {
  for (std::size_t i = 0; i < count; ++i) {
    float h = z[i] > 0.0f ? z[i] : 0.0f;
    h = h < 65535.0f ? h : 65535.0f;
    keys[i] = static_cast<std::uint16_t>(static_cast<int>(h));
  }
}

// The same choice as SteepestColumn's, written out again: the compiler keeps either loop in vector
// code only in this plain form (a shared helper, inlined, left both scalar).
ORVANE_VECTOR_CLONES void SteepestFalls(const int* __restrict w, const int* __restrict c,
                                        const int* __restrict e,
                                        const std::uint8_t* __restrict kind, std::uint8_t falling,
                                        int count, std::uint8_t* __restrict link) {
  for (int y = 0; y < count; ++y) {
    const int at = c[y];
    // Diagonals 0, 2, 5, 7 and axes 1, 3, 4, 6, each in neighbour order (NeighbourDx/Dy).
    int diagonalDrop = 0, axisDrop = 0;
    std::uint8_t diagonalLink = 0, axisLink = 0;
    const auto diagonal = [&](int drop, std::uint8_t n) {
      diagonalLink = drop > diagonalDrop ? n : diagonalLink;
      diagonalDrop = drop > diagonalDrop ? drop : diagonalDrop;
    };
    const auto axis = [&](int drop, std::uint8_t n) {
      axisLink = drop > axisDrop ? n : axisLink;
      axisDrop = drop > axisDrop ? drop : axisDrop;
    };
    diagonal(at - w[y - 1], 0);
    axis(at - c[y - 1], 1);
    diagonal(at - e[y - 1], 2);
    axis(at - w[y], 3);
    axis(at - e[y], 4);
    diagonal(at - w[y + 1], 5);
    axis(at - c[y + 1], 6);
    diagonal(at - e[y + 1], 7);
    const std::int64_t diagonalSteepness = std::int64_t{diagonalDrop} * diagonalDrop;
    const std::int64_t axisSteepness = 2 * std::int64_t{axisDrop} * axisDrop;
    const std::uint8_t steepest = diagonalSteepness > axisSteepness ? diagonalLink : axisLink;
    const bool falls = kind[y] == falling && (axisDrop > 0 || diagonalDrop > 0);
    link[y] = falls ? steepest : link[y];
  }
}

namespace {

constexpr int kLevels = 65536;

// The neighbour that is `link` seen from the other side.
constexpr std::uint8_t Opposite(int link) { return static_cast<std::uint8_t>(7 - link); }
static_assert(NeighbourDx[0] != 0 && NeighbourDy[0] != 0 && NeighbourDx[1] == 0,
              "the flood weighs a diagonal's fall as neighbour 0's, an axis fall as neighbour 1's");
static_assert(NeighbourDx[Opposite(0)] == -NeighbourDx[0] &&
              NeighbourDy[Opposite(3)] == -NeighbourDy[3]);

// Marks the `cells` heights below `seaLevel` with 1 in `sea`, the others with 0; whether any is sea.
ORVANE_VECTOR_CLONES bool MarkSea(const std::uint16_t* __restrict heights, std::size_t cells,
                                  int seaLevel, std::uint8_t* __restrict sea) {
  if (seaLevel > 65535) {
    std::fill(sea, sea + cells, std::uint8_t{1});
    return cells > 0;
  }
  const auto level = static_cast<std::uint16_t>(std::max(seaLevel, 0));
  std::uint8_t any = 0;
  for (std::size_t i = 0; i < cells; ++i) {
    sea[i] = heights[i] < level ? 1 : 0;
    any |= sea[i];
  }
  return any != 0;
}

// Where the cells 1..side-2 of an inner column drain, from the final levels of the column (`c`)
// and its west and east neighbours (`w`, `e`): a cell that the flood reached from a neighbour
// (`link` not DrainsOut) and that stands above a neighbour drains by the steepest descent (D8, a
// diagonal step being sqrt 2 long), the first of equals; any other keeps the neighbour that reached
// it, toward the spill point. The largest drop along the axes and along the diagonals, each the
// first of equals: a diagonal's drop d beats an axis drop a where d^2 > 2 a^2 (Steepness), and the
// two are never equal unless both are 0, so this is the first steepest of all eight. Every level
// lower than a cell's is final before the flood takes the cell, and none that is not lower can be
// a descent, so this equals the steepest descent the flood would see as each cell leaves its queue.
// On the map's border every cell drains out.
// Fast form of plain::RouteFlow's steepest descent; proof: test_drainage RouteFlow.EqualsThePlainRoutingOnEveryShape.
ORVANE_VECTOR_CLONES void SteepestColumn(const std::uint16_t* __restrict w,
                                         const std::uint16_t* __restrict c,
                                         const std::uint16_t* __restrict e, int side,
                                         std::uint8_t* __restrict link) {
  for (int y = 1; y < side - 1; ++y) {
    const int at = c[y];
    // Diagonals 0, 2, 5, 7 and axes 1, 3, 4, 6, each in the flood's order (NeighbourDx/Dy).
    int diagonalDrop = 0, axisDrop = 0;
    std::uint8_t diagonalLink = 0, axisLink = 0;
    const auto diagonal = [&](int drop, std::uint8_t n) {
      diagonalLink = drop > diagonalDrop ? n : diagonalLink;
      diagonalDrop = drop > diagonalDrop ? drop : diagonalDrop;
    };
    const auto axis = [&](int drop, std::uint8_t n) {
      axisLink = drop > axisDrop ? n : axisLink;
      axisDrop = drop > axisDrop ? drop : axisDrop;
    };
    diagonal(at - w[y - 1], 0);
    axis(at - c[y - 1], 1);
    diagonal(at - e[y - 1], 2);
    axis(at - w[y], 3);
    axis(at - e[y], 4);
    diagonal(at - w[y + 1], 5);
    axis(at - c[y + 1], 6);
    diagonal(at - e[y + 1], 7);
    const std::int64_t diagonalSteepness = std::int64_t{diagonalDrop} * diagonalDrop;
    const std::int64_t axisSteepness = 2 * std::int64_t{axisDrop} * axisDrop;
    const std::uint8_t steepest = diagonalSteepness > axisSteepness ? diagonalLink : axisLink;
    const bool falls = link[y] != DrainsOut && (axisDrop > 0 || diagonalDrop > 0);
    link[y] = falls ? steepest : link[y];
  }
}

// What the flood keeps of each cell, in three planes on the map with a ring of one cell around it
// that counts as reached, so no visit looks past the edge. A visit to a neighbour reads its link
// alone, a byte: the plane of links stays in the core's cache while the flood runs all over it;
// the level and the queue are touched once a cell, when it is reached and when it leaves.
constexpr std::uint8_t kUnreached = 0xFF;
static_assert(kUnreached > DrainsOut);

// The flood's planes, kept by each thread between its floods: a New Map routes its map three times,
// and fresh planes cost a page fault for every page they touch. Every cell of a plane is written
// before it is read, so what a flood left does not matter. At most a 513 map with its ring: 2.1 MB.
struct TFloodPlanes {
  // Per cell: kUnreached; once reached, the neighbour 0..7 that reached it, or DrainsOut.
  TCellPlane<std::uint8_t> Link;
  // Per cell: its height until reached, its level from then on.
  TCellPlane<std::uint16_t> Level;
  // Per cell once reached: its follower in the queue of its level (-1 at the tail).
  TCellPlane<std::int32_t> Next;
  std::vector<std::int32_t> Head, Tail;
  std::vector<std::uint8_t> Sea;
};

// The flood: one first-in, first-out queue per level, linked through the cells. A queue only grows
// while it is the lowest open one, at its tail.
class TFlood {
 public:
  // `column(x, heights)` writes the heights of the map's column x (side of them).
  template <typename Column>
  TFlood(int side, const Column& column, int seaLevel)
      : side_(side), stride_(static_cast<std::size_t>(side) + 2), planes_(Planes()) {
    const std::size_t cells = stride_ * stride_;
    planes_.Link.resize(cells);
    planes_.Level.resize(cells);
    planes_.Next.resize(cells);
    planes_.Head.assign(kLevels, -1);
    planes_.Tail.assign(kLevels, -1);
    Seed(column, seaLevel);
  }

  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(x + 1) * stride_ + static_cast<std::size_t>(y + 1);
  }

  // Floods the land from the lowest open cell upward, telling `reached(c)` each cell in turn, and
  // leaves in each cell's Link the neighbour that reached it (DrainsOut on the edge and the sea)
  // and in its Level its final level. Which way each cell drains (the steepest descent where one
  // is lower) is SteepestColumn's, after the flood.
  template <typename Reached>
  void Run(Reached&& reached) {
    std::uint8_t* const link = planes_.Link.data();
    std::uint16_t* const levels = planes_.Level.data();
    std::int32_t* const next = planes_.Next.data();
    std::int32_t* const head = planes_.Head.data();
    std::int32_t* const tail = planes_.Tail.data();
    const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(stride_);
    std::ptrdiff_t offset[8];
    for (int n = 0; n < 8; ++n) offset[n] = NeighbourDx[n] * stride + NeighbourDy[n];
    for (int at = 0; at < kLevels; ++at)
      for (std::int32_t queued = head[at]; queued >= 0;
           queued = next[static_cast<std::size_t>(queued)]) {
        const std::size_t c = static_cast<std::size_t>(queued);
        // The next cell of the queue lies anywhere on the map: its neighbours' links and levels
        // are fetched while this one is taken.
        if (const std::int32_t following = next[c]; following >= 0) {
          const std::size_t f = static_cast<std::size_t>(following);
          for (const std::size_t column : {f - stride_ - 1, f - 1, f + stride_ - 1}) {
            __builtin_prefetch(link + column, 1);
            __builtin_prefetch(levels + column, 1);
          }
        }
        reached(c);
        // The unreached neighbours as bits 0..7, found without a branch (which of them are reached
        // is a toss-up the processor cannot foretell), then opened in the order of their links.
        unsigned open = 0;
        for (int n = 0; n < 8; ++n)
          open |= static_cast<unsigned>(link[c + static_cast<std::size_t>(offset[n])] == kUnreached)
                  << n;
        for (; open != 0; open &= open - 1) {
          const int n = std::countr_zero(open);
          const std::size_t i = c + static_cast<std::size_t>(offset[n]);
          // Reached from c: it drains to c, and a cell lower than c's level is filled up to it.
          const int level = std::max<int>(levels[i], at);
          levels[i] = static_cast<std::uint16_t>(level);
          link[i] = Opposite(n);
          next[i] = -1;
          const std::size_t l = static_cast<std::size_t>(level);
          if (tail[l] < 0)
            head[l] = static_cast<std::int32_t>(i);
          else
            next[static_cast<std::size_t>(tail[l])] = static_cast<std::int32_t>(i);
          tail[l] = static_cast<std::int32_t>(i);
        }
      }
  }

  // The links and levels of the cells from `i` on (in the flood's indices).
  const std::uint8_t* Links(std::size_t i) const { return planes_.Link.data() + i; }
  const std::uint16_t* Levels(std::size_t i) const { return planes_.Level.data() + i; }
  std::size_t Stride() const { return stride_; }

 private:
  // The sea drains out; land on the edge drains across it; land on the shore drains into its first
  // sea neighbour. The ring around the map is reached and never queued. The heights go straight
  // into the levels, column by column, and are read from there.
  template <typename Column>
  void Seed(const Column& column, int seaLevel) {
    const std::size_t side = static_cast<std::size_t>(side_);
    std::uint8_t* const link = planes_.Link.data();
    std::uint16_t* const levels = planes_.Level.data();
    const std::size_t cells = stride_ * stride_;
    std::fill(link, link + stride_, DrainsOut);
    std::fill(link + cells - stride_, link + cells, DrainsOut);
    std::fill(levels, levels + stride_, std::uint16_t{0});
    std::fill(levels + cells - stride_, levels + cells, std::uint16_t{0});
    // Which cells are sea, and which have sea among the nine cells around them (themselves
    // included): only those can lie on the shore.
    std::vector<std::uint8_t>& sea = planes_.Sea;
    sea.resize(side * side);
    std::vector<std::uint8_t> nearSea(side);
    bool anySea = false;
    for (int x = 0; x < side_; ++x) {
      for (const std::size_t ring : {Index(x, -1), Index(x, side_)}) {
        link[ring] = DrainsOut;
        levels[ring] = 0;
      }
      const std::size_t f = Index(x, 0);
      column(x, levels + f);
      anySea |=
          MarkSea(levels + f, side, seaLevel, sea.data() + static_cast<std::size_t>(x) * side);
    }
    for (int x = 0; x < side_; ++x) {
      const std::size_t f = Index(x, 0);
      const std::uint16_t* h = levels + f;
      const std::uint8_t* s = sea.data() + static_cast<std::size_t>(x) * side;
      SeedColumn(s, side_, link + f);
      // The open land of the column in the order of its cells: on the map's edge, draining out;
      // on the shore, into its first sea neighbour.
      if (x == 0 || x == side_ - 1) {
        for (std::size_t y = 0; y < side; ++y)
          if (s[y] == 0) Open(f + y, DrainsOut, h[y]);
        continue;
      }
      if (s[0] == 0) Open(f, DrainsOut, h[0]);
      if (anySea) {
        NearSea(s, side_, nearSea.data());
        for (std::size_t y = 1; y + 1 < side; ++y) {
          if (nearSea[y] == 0 || s[y] != 0) continue;
          for (std::uint8_t n = 0; n < 8; ++n)
            if (s[y + static_cast<std::size_t>(NeighbourDx[n] * side_ + NeighbourDy[n])] != 0) {
              Open(f + y, n, h[y]);
              break;
            }
        }
      }
      if (s[side - 1] == 0) Open(f + side - 1, DrainsOut, h[side - 1]);
    }
  }

  // The links of a column before the flood: a sea cell drains out (its level is its height), a
  // land cell is unreached.
  ORVANE_VECTOR_CLONES static void SeedColumn(const std::uint8_t* __restrict sea, int side,
                                              std::uint8_t* __restrict link) {
    for (int y = 0; y < side; ++y) link[y] = sea[y] != 0 ? DrainsOut : kUnreached;
  }

  // For the cells 1..side-2 of an inner column (at `sea`, in a plane of columns `side` long),
  // whether any of the nine cells around each is sea.
  ORVANE_VECTOR_CLONES static void NearSea(const std::uint8_t* __restrict sea, int side,
                                           std::uint8_t* __restrict near) {
    const std::uint8_t *w = sea - side, *e = sea + side;
    for (int y = 1; y < side - 1; ++y)
      near[y] = static_cast<std::uint8_t>(w[y - 1] | w[y] | w[y + 1] | sea[y - 1] | sea[y] |
                                          sea[y + 1] | e[y - 1] | e[y] | e[y + 1]);
  }

  void Open(std::size_t i, std::uint8_t link, int at) {
    planes_.Link[i] = link;
    planes_.Level[i] = static_cast<std::uint16_t>(at);
    planes_.Next[i] = -1;
    const std::size_t level = static_cast<std::size_t>(at);
    if (planes_.Tail[level] < 0)
      planes_.Head[level] = static_cast<std::int32_t>(i);
    else
      planes_.Next[static_cast<std::size_t>(planes_.Tail[level])] = static_cast<std::int32_t>(i);
    planes_.Tail[level] = static_cast<std::int32_t>(i);
  }

  static TFloodPlanes& Planes() {
    thread_local TFloodPlanes planes;
    return planes;
  }

  int side_;
  std::size_t stride_;
  TFloodPlanes& planes_;
};

}  // namespace

namespace {

// The blocks of the planes: those lent, and those kept for the next plane. A block is a huge block
// of `Capacity` bytes (whole huge pages).
struct TPlaneBlocks {
  struct TBlock {
    void* Start;
    std::size_t Capacity;
  };
  static constexpr std::size_t LendFrom = std::size_t{256} << 10;
  static constexpr std::size_t HugePage = std::size_t{2} << 20;
  // At most this much is kept unlent: the planes of the classic map's stages, not a large map's.
  static constexpr std::size_t KeepAtMost = std::size_t{32} << 20;
  std::mutex Lock;
  std::vector<TBlock> Lent, Kept;

  static TPlaneBlocks& Instance() {
    static TPlaneBlocks blocks;
    return blocks;
  }
};

}  // namespace

void* LendPlaneBlock(std::size_t bytes) {
  if (bytes < TPlaneBlocks::LendFrom) return nullptr;
  TPlaneBlocks& blocks = TPlaneBlocks::Instance();
  const std::lock_guard<std::mutex> lock(blocks.Lock);
  // The smallest kept block it fits in.
  auto best = blocks.Kept.end();
  for (auto b = blocks.Kept.begin(); b != blocks.Kept.end(); ++b)
    if (b->Capacity >= bytes && (best == blocks.Kept.end() || b->Capacity < best->Capacity))
      best = b;
  if (best != blocks.Kept.end()) {
    blocks.Lent.push_back(*best);
    blocks.Kept.erase(best);
    return blocks.Lent.back().Start;
  }
  // A plane below a megabyte that finds no block takes the heap, as it would without them.
  if (bytes < THugeAllocator<char>::HugeFrom) return nullptr;
  const std::size_t capacity =
      (bytes + TPlaneBlocks::HugePage - 1) / TPlaneBlocks::HugePage * TPlaneBlocks::HugePage;
  blocks.Lent.reserve(blocks.Lent.size() + 1);
  void* start = AllocateHugeBlock(capacity);
  blocks.Lent.push_back({start, capacity});
  return start;
}

bool ReturnPlaneBlock(void* block, std::size_t bytes) noexcept {
  if (bytes < TPlaneBlocks::LendFrom) return false;
  TPlaneBlocks& blocks = TPlaneBlocks::Instance();
  const std::lock_guard<std::mutex> lock(blocks.Lock);
  const auto lent = std::find_if(blocks.Lent.begin(), blocks.Lent.end(),
                                 [&](const TPlaneBlocks::TBlock& b) { return b.Start == block; });
  if (lent == blocks.Lent.end()) return false;
  const TPlaneBlocks::TBlock returned = *lent;
  blocks.Lent.erase(lent);
  std::size_t kept = returned.Capacity;
  for (const TPlaneBlocks::TBlock& b : blocks.Kept) kept += b.Capacity;
  if (kept > TPlaneBlocks::KeepAtMost) {
    FreeHugeBlock(returned.Start, returned.Capacity);
    return true;
  }
  try {
    blocks.Kept.push_back(returned);
  } catch (...) {
    FreeHugeBlock(returned.Start, returned.Capacity);
  }
  return true;
}

void ReleasePlaneBlocks() noexcept {
  TPlaneBlocks& blocks = TPlaneBlocks::Instance();
  const std::lock_guard<std::mutex> lock(blocks.Lock);
  for (const TPlaneBlocks::TBlock& b : blocks.Kept) FreeHugeBlock(b.Start, b.Capacity);
  blocks.Kept.clear();
}

namespace {

// RouteFlow over the heights that `column` writes a column at a time (TFlood).
template <typename Column>
void Route(int side, const Column& column, int seaLevel, bool keepOrder, TFlowRouting& routing,
           const std::function<void()>& afterFlood) {
  const std::size_t cells = static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
  routing.Side = side;
  routing.Order.clear();
  TFlood flood(side, column, seaLevel);
  const std::size_t stride = flood.Stride();
  if (keepOrder) {
    // The order in the map's own indices, each cell's worked out as the flood reaches it (a
    // division by the stride as a multiplication), while the flood waits on its memory.
    const TSmallDivider byStride(static_cast<std::uint32_t>(stride));
    const bool small = stride * stride <= std::size_t{1} << 24;  // TSmallDivider's numerators
    const auto length = static_cast<std::uint32_t>(side);
    routing.Order.reserve(cells);
    flood.Run([&](std::size_t c) {
      const auto f = static_cast<std::uint32_t>(c);
      const std::uint32_t x = small ? byStride.Divide(f) : f / static_cast<std::uint32_t>(stride);
      const std::uint32_t y = f - x * static_cast<std::uint32_t>(stride);
      routing.Order.push_back(static_cast<std::int32_t>((x - 1) * length + y - 1));
    });
  } else {
    flood.Run([](std::size_t) {});
  }
  if (afterFlood) afterFlood();
  routing.Link.resize(cells);
  routing.Level.resize(cells);
  // In one pass of parts of columns on the cores: the neighbour that reached each cell and its
  // level, and the steepest descent from the flood's finished levels (its ring holds each column's
  // neighbours).
  const std::size_t sideCells = static_cast<std::size_t>(side);
  ForEachPart(side, 257, [&](int first, int end) {
    for (int x = first; x < end; ++x) {
      const std::size_t f = flood.Index(x, 0);
      std::uint8_t* link = routing.Link.data() + static_cast<std::size_t>(x) * sideCells;
      std::copy_n(flood.Links(f), side, link);
      std::copy_n(flood.Levels(f), side,
                  routing.Level.data() + static_cast<std::size_t>(x) * sideCells);
      if (x > 0 && x < side - 1)
        SteepestColumn(flood.Levels(f - stride), flood.Levels(f), flood.Levels(f + stride), side,
                       link);
    }
  });
}

}  // namespace

void RouteFlow(int side, const std::uint16_t* heights, int seaLevel, bool keepOrder,
               TFlowRouting& routing, const std::function<void()>& afterFlood) {
  const std::size_t length = static_cast<std::size_t>(side);
  Route(
      side,
      [&](int x, std::uint16_t* column) {
        std::copy_n(heights + static_cast<std::size_t>(x) * length, length, column);
      },
      seaLevel, keepOrder, routing, afterFlood);
}

void RouteFlow(int side, const float* heights, int seaLevel, bool keepOrder, TFlowRouting& routing,
               const std::function<void()>& afterFlood) {
  const std::size_t length = static_cast<std::size_t>(side);
  Route(
      side,
      [&](int x, std::uint16_t* column) {
        FloorKeys(heights + static_cast<std::size_t>(x) * length, length, column);
      },
      seaLevel, keepOrder, routing, afterFlood);
}

TCellPlane<std::uint32_t> DrainageArea(const TFlowRouting& routing) {
  const std::size_t cells = routing.Link.size();
  TCellPlane<std::uint32_t> area(cells, 1);
  if (!routing.Order.empty()) {
    // Every land cell comes after its receiver in the flood's order: taken from the last to the
    // first, each cell's count is whole when it is passed on. One pass, no counting of donors.
    std::ptrdiff_t step[DrainsOut] = {};
    for (int n = 0; n < DrainsOut; ++n)
      step[n] = static_cast<std::ptrdiff_t>(NeighbourDx[n]) * routing.Side + NeighbourDy[n];
    std::uint32_t* const a = area.data();
    const std::uint8_t* const links = routing.Link.data();
    for (auto c = routing.Order.rbegin(); c != routing.Order.rend(); ++c) {
      const std::size_t i = static_cast<std::size_t>(*c);
      if (links[i] != DrainsOut) a[i + static_cast<std::size_t>(step[links[i]])] += a[i];
    }
    return area;
  }
  // Each cell's donors still to be counted; a cell whose donors are all counted passes its area on.
  constexpr std::uint8_t kDone = 0xFF;
  TCellPlane<std::uint8_t> donors(cells, 0);
  for (std::size_t i = 0; i < cells; ++i)
    if (routing.Link[i] != DrainsOut) ++donors[routing.Receiver(i)];
  for (std::size_t start = 0; start < cells; ++start) {
    if (donors[start] != 0) continue;  // waits for its donors, or was passed on already (kDone)
    std::size_t c = start;
    for (;;) {
      donors[c] = kDone;
      if (routing.Link[c] == DrainsOut) break;
      const std::size_t r = routing.Receiver(c);
      area[r] += area[c];
      if (--donors[r] != 0) break;
      c = r;
    }
  }
  return area;
}

}  // namespace orvane
