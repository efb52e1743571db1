#include "generate/grid_draws.h"

#include <array>
#include <vector>

namespace orvane {

namespace {

// Cells of a column handled together, one sequence state per cell: lane i of a block holds the
// state for row y0 + i, which lies 513 x i draws after row y0's.
constexpr int kLanes = 8;
constexpr int kPaddedRows = (GridSize + kLanes - 1) / kLanes * kLanes;  // 520
using TLanes = std::array<std::uint32_t, kLanes>;

struct TColumnJumps {
  TRandomJump Next = RandomJump(1);                                  // to the next column's first cell
  TRandomJump Block = RandomJump(std::uint64_t{kLanes} * GridSize);  // to the next block of rows
  std::array<TRandomJump, kLanes> Lane{};                            // from row y0 to row y0 + i
  TColumnJumps() {
    for (int i = 0; i < kLanes; ++i) Lane[static_cast<std::size_t>(i)] = RandomJump(std::uint64_t(i) * GridSize);
  }
};

// The states read by the first block's draws of a column, given the state read by its cell [x, 0].
TLanes FirstBlock(const TColumnJumps& jumps, std::uint32_t columnState) {
  TLanes lanes;
  for (int i = 0; i < kLanes; ++i) lanes[i] = jumps.Lane[i].Apply(columnState);
  return lanes;
}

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

// All passes of one block of cells: the count of draws above each cell's limit.
__attribute__((target_clones("avx2", "default"))) TLanes CountBlock(TLanes states, const TLanes& limits,
                                                                     int passes, TRandomJump nextPass) {
  TLanes counts{};
  for (int p = 0; p < passes; ++p) {
    for (int i = 0; i < kLanes; ++i) {
      counts[i] += states[i] > limits[i] ? 1U : 0U;
      states[i] = states[i] * nextPass.Multiplier + nextPass.Increment;
    }
  }
  return counts;
}

}  // namespace

void CountDrawsAbove(TMapLayer& layer, const TMapLayer& final, int passes, int bound, TRandom& rng) {
  const std::uint32_t start = rng.RandSeed;
  rng.RandSeed = RandomJump(static_cast<std::uint64_t>(passes) * GridCells).Apply(start);
  if (passes <= 0) return;

  const std::vector<std::uint32_t> limits = DrawLimits(bound);
  const TColumnJumps jumps;
  const TRandomJump nextPass = RandomJump(GridCells);
  std::uint32_t columnState = start;
  for (int x = GridLow; x <= GridHigh; ++x) {
    columnState = jumps.Next.Apply(columnState);
    TLanes lanes = FirstBlock(jumps, columnState);
    for (int y0 = 0; y0 < kPaddedRows; y0 += kLanes) {
      TLanes cellLimits;
      for (int i = 0; i < kLanes; ++i) {
        const int y = y0 + i;
        cellLimits[i] = y <= GridHigh ? limits[final[x][y].Height] : 0xFFFFFFFFU;
      }
      const TLanes counts = CountBlock(lanes, cellLimits, passes, nextPass);
      for (int i = 0; i < kLanes && y0 + i <= GridHigh; ++i)
        layer[x][y0 + i].Height = static_cast<std::uint16_t>(layer[x][y0 + i].Height + counts[i]);
      for (int i = 0; i < kLanes; ++i) lanes[i] = jumps.Block.Apply(lanes[i]);
    }
  }
}

void DrawColours(TMapLayer& layer, const TBlendRamp& ramp, TRandom& rng) {
  const std::uint32_t start = rng.RandSeed;
  rng.RandSeed = RandomJump(GridCells).Apply(start);

  const int steps = ramp.Steps();
  const TColumnJumps jumps;
  std::uint32_t columnState = start;
  for (int x = GridLow; x <= GridHigh; ++x) {
    columnState = jumps.Next.Apply(columnState);
    TLanes lanes = FirstBlock(jumps, columnState);
    for (int y0 = 0; y0 < kPaddedRows; y0 += kLanes) {
      for (int i = 0; i < kLanes && y0 + i <= GridHigh; ++i)
        layer[x][y0 + i].Colour = ramp[RandomValue(lanes[i], steps)];
      for (int i = 0; i < kLanes; ++i) lanes[i] = jumps.Block.Apply(lanes[i]);
    }
  }
}

}  // namespace orvane
