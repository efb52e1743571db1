#include "generate/grid_draws.h"

#include <array>
#include <cstring>
#include <vector>

#include "generate/vector_clones.h"
#include "system/parallel.h"

namespace orvane {

namespace {

// Cells of a column handled together, one sequence state per cell: lane i of a block holds the
// state for row y0 + i, which lies side x i draws after row y0's.
constexpr int kLanes = 8;
using TLanes = std::array<std::uint32_t, kLanes>;

struct TColumnJumps {
  explicit TColumnJumps(int side)
      : Next(RandomJump(1)),
        Block(RandomJump(std::uint64_t{kLanes} * static_cast<std::uint64_t>(side))) {
    for (int i = 0; i < kLanes; ++i)
      Lane[static_cast<std::size_t>(i)] =
          RandomJump(std::uint64_t(i) * static_cast<std::uint64_t>(side));
  }
  TRandomJump Next;                        // to the next column's first cell
  TRandomJump Block;                       // to the next block of rows
  std::array<TRandomJump, kLanes> Lane{};  // from row y0 to row y0 + i
};

// The states read by the first block's draws of a column, given the state read by its cell [x, 0].
TLanes FirstBlock(const TColumnJumps& jumps, std::uint32_t columnState) {
  TLanes lanes;
  for (int i = 0; i < kLanes; ++i) lanes[i] = jumps.Lane[i].Apply(columnState);
  return lanes;
}

// Eight lanes of states; four vectors, 32 rows, go through the passes together so that the
// multiplications of one vector overlap those of the others.
using TVector = std::uint32_t __attribute__((vector_size(32)));
constexpr int kVectorsTogether = 4;
constexpr int kRowsTogether = kVectorsTogether * kLanes;

// Rows of a column rounded up to whole groups of kRowsTogether.
int CountRows(int side) { return (side + kRowsTogether - 1) / kRowsTogether * kRowsTogether; }

// All passes over one column: for each row y, the number of passes whose state for [x, y]
// exceeds limits[y]. columnState is the state the first pass's draw at [x, 0] reads.
ORVANE_VECTOR_CLONES void CountColumn(const TColumnJumps& jumps, std::uint32_t columnState,
                                      const std::uint32_t* limits, int rows, int passes,
                                      TRandomJump nextPass, std::uint32_t* counts) {
  TVector laneMultiplier, laneIncrement;
  for (int i = 0; i < kLanes; ++i) {
    laneMultiplier[i] = jumps.Lane[static_cast<std::size_t>(i)].Multiplier;
    laneIncrement[i] = jumps.Lane[static_cast<std::size_t>(i)].Increment;
  }
  TVector lanes = columnState * laneMultiplier + laneIncrement;  // rows 0..7
  for (int y0 = 0; y0 < rows; y0 += kRowsTogether) {
    TVector states[kVectorsTogether], cellLimits[kVectorsTogether], sums[kVectorsTogether];
    for (int v = 0; v < kVectorsTogether; ++v) {
      states[v] = lanes;
      lanes = lanes * jumps.Block.Multiplier + jumps.Block.Increment;
      std::memcpy(&cellLimits[v], limits + y0 + v * kLanes, sizeof(TVector));
      sums[v] = TVector{};
    }
    for (int p = 0; p < passes; ++p) {
      for (int v = 0; v < kVectorsTogether; ++v) {
        sums[v] -=
            reinterpret_cast<TVector>(states[v] > cellLimits[v]);  // a true lane is all ones, -1
        states[v] = states[v] * nextPass.Multiplier + nextPass.Increment;
      }
    }
    for (int v = 0; v < kVectorsTogether; ++v)
      std::memcpy(counts + y0 + v * kLanes, &sums[v], sizeof(TVector));
  }
}

// Columns are independent once each knows the state its first cell reads, so large grids split
// their columns over the cores; the classic grid is done on one.
constexpr int kColumnsWorthSplitting = GridSize + 1;

std::uint64_t CellsOf(int side) {
  return static_cast<std::uint64_t>(side) * static_cast<std::uint64_t>(side);
}

}  // namespace

// Random(bound) > h exactly when state x bound >= (h + 1) x 2^32, that is when the state exceeds
// ceil((h + 1) x 2^32 / bound) - 1. That limit, for every height; heights of bound - 1 and more
// can never be exceeded and get a limit no state exceeds. The quotients are built up by adding
// 2^32 / bound per height and carrying the remainder, without a division per height.
std::vector<std::uint32_t> DrawLimits(int bound) {
  std::vector<std::uint32_t> limits(65536, 0xFFFFFFFFU);
  if (bound <= 1) return limits;
  const std::uint64_t whole = (std::uint64_t{1} << 32) / static_cast<std::uint64_t>(bound);
  const std::uint64_t part = (std::uint64_t{1} << 32) % static_cast<std::uint64_t>(bound);
  std::uint64_t quotient = 0, remainder = 0;  // of (h + 1) x 2^32 / bound
  for (int h = 0; h + 1 < bound && h <= 65535; ++h) {
    quotient += whole;
    remainder += part;
    if (remainder >= static_cast<std::uint64_t>(bound)) {
      remainder -= static_cast<std::uint64_t>(bound);
      ++quotient;
    }
    const std::uint64_t ceiling = quotient + (remainder != 0 ? 1 : 0);
    limits[static_cast<std::size_t>(h)] = static_cast<std::uint32_t>(ceiling - 1);
  }
  return limits;
}

namespace {

// Draws before the one at the window's cell [x, 0] in a pass over the whole map, less one.
std::uint64_t DrawsBeforeColumn(const TMapWindow& window, int x) {
  return static_cast<std::uint64_t>(window.Y0) * static_cast<std::uint64_t>(window.Side) +
         static_cast<std::uint64_t>(window.X0) + static_cast<std::uint64_t>(x);
}

}  // namespace

void CountDrawsAbove(TMapLayer& layer, const TMapLayer& final, int passes, int bound,
                     TRandom& rng, const TMapWindow& windowAsked) {
  const int side = layer.Side();
  const TMapWindow window = WindowOf(windowAsked, side);
  const std::uint32_t start = rng.RandSeed;
  rng.RandSeed =
      RandomJump(static_cast<std::uint64_t>(passes) * CellsOf(window.Side)).Apply(start);
  if (passes <= 0) return;

  const std::vector<std::uint32_t> limits = DrawLimits(bound);
  const TColumnJumps jumps(window.Side);
  const TRandomJump nextPass = RandomJump(CellsOf(window.Side));
  const int rows = CountRows(side);
  ForEachPart(side, kColumnsWorthSplitting, [&](int firstColumn, int endColumn) {
    std::vector<std::uint32_t> cellLimits(static_cast<std::size_t>(rows), 0xFFFFFFFFU),
        counts(cellLimits.size());
    // The state the draw at [x, 0] reads: x + 1 draws after the start.
    std::uint32_t columnState = RandomJump(DrawsBeforeColumn(window, firstColumn)).Apply(start);
    for (int x = firstColumn; x < endColumn; ++x) {
      columnState = jumps.Next.Apply(columnState);
      const std::uint16_t* finalHeights = final.HeightColumn(x);
      for (int y = 0; y < side; ++y)
        cellLimits[static_cast<std::size_t>(y)] = limits[finalHeights[y]];
      CountColumn(jumps, columnState, cellLimits.data(), rows, passes, nextPass, counts.data());
      std::uint16_t* heights = layer.HeightColumn(x);
      for (int y = 0; y < side; ++y)
        heights[y] = static_cast<std::uint16_t>(heights[y] + counts[static_cast<std::size_t>(y)]);
    }
  });
}

void DrawColours(TMapLayer& layer, const TBlendRamp& ramp, TRandom& rng,
                 const TMapWindow& windowAsked) {
  const int side = layer.Side();
  const TMapWindow window = WindowOf(windowAsked, side);
  const std::uint32_t start = rng.RandSeed;
  rng.RandSeed = RandomJump(CellsOf(window.Side)).Apply(start);

  const int steps = ramp.Steps();
  const TColumnJumps jumps(window.Side);
  ForEachPart(side, kColumnsWorthSplitting, [&](int firstColumn, int endColumn) {
    std::uint32_t columnState = RandomJump(DrawsBeforeColumn(window, firstColumn)).Apply(start);
    for (int x = firstColumn; x < endColumn; ++x) {
      columnState = jumps.Next.Apply(columnState);
      TLanes lanes = FirstBlock(jumps, columnState);
      TRGB* colours = layer.ColourColumn(x);
      for (int y0 = 0; y0 < side; y0 += kLanes) {
        for (int i = 0; i < kLanes && y0 + i < side; ++i)
          colours[y0 + i] = ramp[RandomValue(lanes[i], steps)];
        for (int i = 0; i < kLanes; ++i) lanes[i] = jumps.Block.Apply(lanes[i]);
      }
    }
  });
}

}  // namespace orvane
