#include "generate/grid_draws.h"

#include <array>
#include <cstring>
#include <vector>

#include "generate/vector_clones.h"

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


// Eight lanes of states; four vectors, 32 rows, go through the passes together so that the
// multiplications of one vector overlap those of the others.
using TVector = std::uint32_t __attribute__((vector_size(32)));
constexpr int kVectorsTogether = 4;
constexpr int kRowsTogether = kVectorsTogether * kLanes;
constexpr int kCountRows = (GridSize + kRowsTogether - 1) / kRowsTogether * kRowsTogether;  // 544

// All passes over one column: for each row y, the number of passes whose state for [x, y]
// exceeds limits[y]. columnState is the state the first pass's draw at [x, 0] reads.
ORVANE_VECTOR_CLONES void CountColumn(const TColumnJumps& jumps, std::uint32_t columnState,
                                      const std::uint32_t* limits, int passes, TRandomJump nextPass,
                                      std::uint32_t* counts) {
  TVector laneMultiplier, laneIncrement;
  for (int i = 0; i < kLanes; ++i) {
    laneMultiplier[i] = jumps.Lane[static_cast<std::size_t>(i)].Multiplier;
    laneIncrement[i] = jumps.Lane[static_cast<std::size_t>(i)].Increment;
  }
  TVector lanes = columnState * laneMultiplier + laneIncrement;  // rows 0..7
  for (int y0 = 0; y0 < kCountRows; y0 += kRowsTogether) {
    TVector states[kVectorsTogether], cellLimits[kVectorsTogether], sums[kVectorsTogether];
    for (int v = 0; v < kVectorsTogether; ++v) {
      states[v] = lanes;
      lanes = lanes * jumps.Block.Multiplier + jumps.Block.Increment;
      std::memcpy(&cellLimits[v], limits + y0 + v * kLanes, sizeof(TVector));
      sums[v] = TVector{};
    }
    for (int p = 0; p < passes; ++p) {
      for (int v = 0; v < kVectorsTogether; ++v) {
        sums[v] -= reinterpret_cast<TVector>(states[v] > cellLimits[v]);  // a true lane is all ones, -1
        states[v] = states[v] * nextPass.Multiplier + nextPass.Increment;
      }
    }
    for (int v = 0; v < kVectorsTogether; ++v) std::memcpy(counts + y0 + v * kLanes, &sums[v], sizeof(TVector));
  }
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

void CountDrawsAbove(TMapLayer& layer, const TMapLayer& final, int passes, int bound, TRandom& rng) {
  const std::uint32_t start = rng.RandSeed;
  rng.RandSeed = RandomJump(static_cast<std::uint64_t>(passes) * GridCells).Apply(start);
  if (passes <= 0) return;

  const std::vector<std::uint32_t> limits = DrawLimits(bound);
  const TColumnJumps jumps;
  const TRandomJump nextPass = RandomJump(GridCells);
  std::array<std::uint32_t, kCountRows> cellLimits, counts;
  cellLimits.fill(0xFFFFFFFFU);  // the rows past the grid are never counted
  std::uint32_t columnState = start;
  for (int x = GridLow; x <= GridHigh; ++x) {
    columnState = jumps.Next.Apply(columnState);
    for (int y = GridLow; y <= GridHigh; ++y) cellLimits[static_cast<std::size_t>(y)] = limits[final[x][y].Height];
    CountColumn(jumps, columnState, cellLimits.data(), passes, nextPass, counts.data());
    for (int y = GridLow; y <= GridHigh; ++y)
      layer[x][y].Height = static_cast<std::uint16_t>(layer[x][y].Height + counts[static_cast<std::size_t>(y)]);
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
