#include "generate/erosion.h"

#include <algorithm>
#include <cmath>
#include <future>

#include "generate/drainage.h"
#include "generate/vector_clones.h"
#include "system/parallel.h"

namespace orvane {

namespace {
constexpr double kPi = 3.14159265358979323846;
}  // namespace

void RouteLattice(const THeightField& field, double cellWidth, int seaLevel, double kdt,
                  TStreams& streams, const std::function<void()>& afterFlood) {
  const std::size_t cells = field.Z.size();
  // The routing reads the heights rounded down to whole units (held to 0..65535).
  TFlowRouting& routing = streams.Routing;
  RouteFlow(field.Side, field.Z.data(), seaLevel, true, routing, afterFlood);
  // The step to each neighbour in the plane's indices (routing.Receiver's), and 0 for DrainsOut.
  std::ptrdiff_t step[DrainsOut + 1] = {};
  for (int n = 0; n < DrainsOut; ++n)
    step[n] = static_cast<std::ptrdiff_t>(NeighbourDx[n]) * field.Side + NeighbourDy[n];
  // Drainage area in classic cells: each cell's own, passed down from the last reached to the
  // first. A cell's area is whole when its turn comes (its donors all come after it), so its reach
  // is laid out in the same pass: cell, receiver and F; a cell that drains out is its own
  // receiver, where the solver has no stream to cut. The cells come all over the map: the links of
  // the cells a little ahead, and the areas of the cells half as far ahead and of their receivers,
  // are fetched meanwhile.
  TFloatPlane& area = streams.Area;
  area.assign(cells, static_cast<float>(cellWidth * cellWidth));
  float* const a = area.data();
  const std::uint8_t* const links = routing.Link.data();
  const std::int32_t* const order = routing.Order.data();
  const double straight = kdt / cellWidth, diagonal = kdt / (cellWidth * std::sqrt(2.0));
  streams.Reaches.resize(routing.Order.size());
  TStreams::TReach* const reaches = streams.Reaches.data();
  constexpr std::size_t kAhead = 16;
  for (std::size_t k = routing.Order.size(); k-- > 0;) {
    if (k >= 2 * kAhead) __builtin_prefetch(links + order[k - 2 * kAhead]);
    if (k >= kAhead) {
      const std::size_t j = static_cast<std::size_t>(order[k - kAhead]);
      __builtin_prefetch(a + j);
      __builtin_prefetch(a + j + static_cast<std::size_t>(step[links[j]]), 1);
    }
    const std::int32_t c = order[k];
    const std::size_t i = static_cast<std::size_t>(c);
    const std::uint8_t link = links[i];
    if (link == DrainsOut) {
      reaches[k] = {c, c, 0.0};
      continue;
    }
    a[i + static_cast<std::size_t>(step[link])] += a[i];
    const double f = (NeighbourDx[link] != 0 && NeighbourDy[link] != 0 ? diagonal : straight) *
                     std::sqrt(static_cast<double>(a[i]));
    reaches[k] = {c, static_cast<std::int32_t>(c + step[link]), f};
  }
}

void FluvialStep(THeightField& field, const TStreams& streams) {
  float* z = field.Z.data();
  const TStreams::TReach* const reaches = streams.Reaches.data();
  const std::size_t count = streams.Reaches.size();
  // The cells come in the flood's order, all over the map: the heights of the reaches a few
  // ahead are fetched while this one is solved.
  constexpr std::size_t kAhead = 32;
  // Receivers first: each cell is solved against its receiver's new height.
  for (std::size_t k = 0; k < count; ++k) {
    if (k + kAhead < count) {
      __builtin_prefetch(z + reaches[k + kAhead].Receiver);
      __builtin_prefetch(z + reaches[k + kAhead].Cell, 1);
    }
    const TStreams::TReach& reach = reaches[k];
    const double below = z[reach.Receiver];
    const double here = z[reach.Cell];
    if (here <= below) continue;  // in a filled depression, or draining out: no stream to cut
    z[reach.Cell] = static_cast<float>((here + reach.Factor * below) / (1 + reach.Factor));
  }
}

void DiffusionStep(THeightField& field, double ddt, TFloatPlane& next) {
  const int side = field.Side;
  const std::size_t stride = static_cast<std::size_t>(side);
  const float* z = field.Z.data();
  next.resize(field.Z.size());
  const float d = static_cast<float>(ddt);
  // The edge stays: it is the base level, as the sea is. Its first and last columns are copied
  // here, the ends of the others with their interiors.
  if (side > 0) {
    std::copy_n(z, stride, next.data());
    std::copy_n(z + (stride - 1) * stride, stride, next.data() + (stride - 1) * stride);
  }
  ForEachPart(side - 2, 257, [&](int first, int end) {
    for (int x = first + 1; x < end + 1; ++x) {
      const float *c = z + static_cast<std::size_t>(x) * stride, *w = c - stride, *e = c + stride;
      float* out = next.data() + static_cast<std::size_t>(x) * stride;
      out[0] = c[0];
      out[side - 1] = c[side - 1];
      for (int y = 1; y < side - 1; ++y)
        out[y] = c[y] + d * (w[y] + e[y] + c[y - 1] + c[y + 1] - 4 * c[y]);
    }
  });
  field.Z.swap(next);
}

namespace {

// One round of rockfall, column by column. A cell gives half of its largest excess over the talus
// to its lower 4-neighbours, in proportion to their excess; its share of each unit of excess is
// worked out once per cell (ShareColumn), then every cell settles what it gives and what its higher
// neighbours give it (SettleColumn). Both read the field as it was before the round. The columns'
// interiors are plain loops over arrays that the compiler turns into vector code; every lane does
// the single-precision steps of the scalar form in the same order (no contraction), so the bits are
// the same. Fast form of plain::ThermalErosion; proof: test_erosion
// ThermalErosion.EqualsThePlainFormOnEveryShapeAndSide.

// std::max by value: the compiler keeps a choice of values in vector registers, where a choice of
// references would be a branch.
float Larger(float a, float b) { return a < b ? b : a; }
float Excess(float d) { return Larger(d, 0.0f); }

// The share of one cell from its height c and its neighbours' (a missing neighbour passes the
// cell's own height: its excess is -talus, taken as 0). A cell with no excess has a share of 0:
// its largest excess is 0 then, and the division by 0 + 1 keeps it so (added, not chosen, so the
// division is no branch and the loop stays a vector loop).
float ShareOf(float c, float w, float e, float u, float d, float talus) {
  const float h = c - talus;
  const float toW = Excess(h - w), toE = Excess(h - e), toU = Excess(h - u), toD = Excess(h - d);
  const float total = toW + toE + toU + toD;
  const float largest = Larger(Larger(Larger(toW, toE), toU), toD);
  return 0.5f * largest / (total + static_cast<float>(total <= 0));
}

// Cell c after the round, from its neighbours' heights and shares (a missing neighbour passes the
// cell's own height and share).
float Settled(float c, float w, float e, float u, float d, float share, float shareW, float shareE,
              float shareU, float shareD, float talus) {
  const float given = Excess(c - w - talus) + Excess(c - e - talus) + Excess(c - u - talus) +
                      Excess(c - d - talus);
  const float taken = shareW * Excess(w - c - talus) + shareE * Excess(e - c - talus) +
                      shareU * Excess(u - c - talus) + shareD * Excess(d - c - talus);
  return c - share * given + taken;
}

// The shares of the cells 1..side-2 of column c between columns w and e.
ORVANE_VECTOR_CLONES void ShareInterior(const float* __restrict c, const float* __restrict w,
                                        const float* __restrict e, int side, float talus,
                                        float* __restrict share) {
  for (int y = 1; y < side - 1; ++y) share[y] = ShareOf(c[y], w[y], e[y], c[y - 1], c[y + 1], talus);
}

// The cells 1..side-2 of column c after the round, into out.
ORVANE_VECTOR_CLONES void SettleInterior(const float* __restrict c, const float* __restrict w,
                                         const float* __restrict e, const float* __restrict share,
                                         const float* __restrict shareW,
                                         const float* __restrict shareE, int side, float talus,
                                         float* __restrict out) {
  for (int y = 1; y < side - 1; ++y)
    out[y] = Settled(c[y], w[y], e[y], c[y - 1], c[y + 1], share[y], shareW[y], shareE[y],
                     share[y - 1], share[y + 1], talus);
}

class TRockfallRound {
 public:
  TRockfallRound(const THeightField& field, float talus)
      : z_(field.Z.data()),
        side_(field.Side),
        stride_(static_cast<std::size_t>(field.Side)),
        talus_(talus) {}

  // Column x, or the nearest column of the map for an x beyond its edge.
  const float* Column(int x) const {
    return z_ + static_cast<std::size_t>(std::clamp(x, 0, side_ - 1)) * stride_;
  }

  // For each cell of column x, the share of its largest excess over its lower neighbours that goes
  // per unit of excess.
  void Shares(int x, float* share) const {
    const float *c = Column(x), *w = Column(x - 1), *e = Column(x + 1);
    const int last = side_ - 1;
    share[0] = ShareOf(c[0], w[0], e[0], c[0], c[std::min(1, last)], talus_);
    ShareInterior(c, w, e, side_, talus_, share);
    if (last > 0) share[last] = ShareOf(c[last], w[last], e[last], c[last - 1], c[last], talus_);
  }

  // Column x after the round into `out`, from the shares of the columns west of it, its own and
  // east of it.
  void Settle(int x, const float* west, const float* here, const float* east, float* out) const {
    const float *c = Column(x), *w = Column(x - 1), *e = Column(x + 1);
    // A missing neighbour's share is the cell's own: it meets an excess of 0 there.
    const float* shareW = x > 0 ? west : here;
    const float* shareE = x < side_ - 1 ? east : here;
    const int last = side_ - 1, below = std::min(1, last);
    out[0] = Settled(c[0], w[0], e[0], c[0], c[below], here[0], shareW[0], shareE[0], here[0],
                     here[below], talus_);
    SettleInterior(c, w, e, here, shareW, shareE, side_, talus_, out);
    if (last > 0)
      out[last] = Settled(c[last], w[last], e[last], c[last - 1], c[last], here[last], shareW[last],
                          shareE[last], here[last - 1], here[last], talus_);
  }

 private:
  const float* z_;
  int side_;
  std::size_t stride_;
  float talus_;
};

// Columns [first, end) of one round into `next`, working out the shares of three columns at a
// time, those beside its own part again.
void SettleColumns(const TRockfallRound& round, int first, int end, std::size_t stride,
                   TFloatPlane& next) {
  std::vector<float> shares(3 * stride);
  float* west = shares.data();
  float* here = west + stride;
  float* east = here + stride;
  round.Shares(first - 1, west);
  round.Shares(first, here);
  for (int x = first; x < end; ++x) {
    round.Shares(x + 1, east);
    round.Settle(x, west, here, east, next.data() + static_cast<std::size_t>(x) * stride);
    std::swap(west, here);
    std::swap(here, east);
  }
}

// ThermalErosion with `next` as its working plane.
void Rockfall(THeightField& field, float talus, int iterations, const TErosionProgress& progress,
              TFloatPlane& next) {
  const std::size_t stride = static_cast<std::size_t>(field.Side);
  next.resize(field.Z.size());
  for (int step = 0; step < iterations; ++step) {
    const TRockfallRound round(field, talus);
    ForEachPart(field.Side, 257,
                [&](int first, int end) { SettleColumns(round, first, end, stride, next); });
    field.Z.swap(next);
    if (progress) progress(static_cast<double>(step + 1) / iterations);
  }
}

}  // namespace

void ThermalErosion(THeightField& field, float talus, int iterations,
                    const TErosionProgress& progress) {
  TFloatPlane next;
  Rockfall(field, talus, iterations, progress, next);
}

void ErodeLattice(THeightField& lattice, double cellWidth, int seaLevel, int strength,
                  int talusDegrees, const TErosionRules& rules, const TErosionProgress& progress) {
  const double kdt = rules.StreamPower * strength / rules.Steps;
  const double ddt =
      std::min(0.25, rules.Diffusion * strength / rules.Steps / (cellWidth * cellWidth));
  const int parts = rules.Steps + 1;
  TStreams streams;
  // The streams' area plane is dead once the streams are laid out: the diffusion and the rockfall
  // work in it, so the stage touches one plane fewer of fresh memory for each.
  TFloatPlane& scratch = streams.Area;
  // Fresh memory costs the system's zeroing of every page at its first touch, on the thread that
  // touches it: the routing's links and levels and the streams' reaches and area, which the
  // routing fills after its flood, are made and touched on the other core while the first flood
  // runs on this one.
  const std::size_t cells = lattice.Z.size();
  std::future<void> planesMade = StartTask([&streams, cells] {
    streams.Routing.Link.resize(cells);
    streams.Routing.Level.resize(cells);
    streams.Area.assign(cells, 0.0f);
    streams.Reaches.resize(cells);
    constexpr std::size_t kPage = 4096 / sizeof(TStreams::TReach);
    for (std::size_t i = 0; i < cells; i += kPage) streams.Reaches[i] = {0, 0, 0.0};
  });
  const std::function<void()> waitForPlanes = [&planesMade] {
    if (planesMade.valid()) planesMade.get();
  };
  for (int step = 0; step < rules.Steps; ++step) {
    if (step * rules.Routings % rules.Steps < rules.Routings)
      RouteLattice(lattice, cellWidth, seaLevel, kdt, streams, waitForPlanes);
    FluvialStep(lattice, streams);
    DiffusionStep(lattice, ddt, scratch);
    if (progress) progress(static_cast<double>(step + 1) / parts);
  }
  const double talus = std::tan(talusDegrees * kPi / 180.0) * HeightUnitsPerClassicCell * cellWidth;
  Rockfall(lattice, static_cast<float>(talus), rules.RockfallRounds, {}, scratch);
  if (progress) progress(1.0);
}

namespace {

// The largest gain of the lattice over the rock before, lattice[i] - before[i], and 0 if none is
// above 0: the loop largest = std::max(largest, gain) from 0, in eight lanes that the compiler
// keeps in a vector register. A gain that is not a number never counts there, nor here, and -0
// never beats 0, so the lanes' largest is the loop's whatever the order.
// Fast form of that loop; proof: test_erosion ErodeRock.OnItsOwnLatticeEqualsThePlainLaying.
float LargestGain(const float* __restrict lattice, const std::uint16_t* __restrict before,
                  std::size_t cells) {
  constexpr std::size_t kLanes = 8;
  float lane[kLanes] = {};
  std::size_t i = 0;
  for (; i + kLanes <= cells; i += kLanes)
    for (std::size_t l = 0; l < kLanes; ++l) {
      const float gain = lattice[i + l] - static_cast<float>(before[i + l]);
      lane[l] = lane[l] < gain ? gain : lane[l];
    }
  float largest = 0;
  for (; i < cells; ++i) largest = std::max(largest, lattice[i] - before[i]);
  for (const float l : lane) largest = std::max(largest, l);
  return largest;
}

// The eroded lattice laid onto a map that is its own lattice (257 and 513: every cell a node). The
// bilinear surfaces then stand at their nodes (weights 1 and 0) and the rock's detail is 0, so each
// cell takes its node's eroded height and its gain over the rock before. Fast form of
// LayRockOnLattice there, plain::LayErodedLattice; proof: test_erosion
// ErodeRock.OnItsOwnLatticeEqualsThePlainLaying. `rockBefore` may be the map's own rock: each
// cell reads it before it writes it.
void LayOwnLattice(TMap& map, const THeightField& lattice, const std::uint16_t* rockBefore) {
  const std::size_t cells = map.Rock.Cells();
  const float largestGain = LargestGain(lattice.Z.data(), rockBefore, cells);
  map.Sediment.assign(cells, 0);
  std::uint16_t* rock = map.Rock.Heights();
  std::uint16_t* finalHeights = map.Final.Heights();
  const TRGB* colours = map.Rock.Colours();
  TRGB* finalColours = map.Final.Colours();
  const std::size_t stride = static_cast<std::size_t>(map.Side());
  ForEachPart(map.Side(), 257, [&](int first, int end) {
    for (std::size_t i = static_cast<std::size_t>(first) * stride;
         i < static_cast<std::size_t>(end) * stride; ++i) {
      const float eroded = lattice.Z[i];
      const float gain = eroded - rockBefore[i];
      rock[i] = RoundedHeight(static_cast<double>(eroded));
      finalHeights[i] = rock[i];
      finalColours[i] = rock[i] >= 1 ? colours[i] : TRGB{};
      if (gain > 0 && largestGain > 0)
        map.Sediment[i] = static_cast<std::uint8_t>(
            255.0f * std::sqrt(std::min(1.0f, gain / largestGain)) + 0.5f);
    }
  });
}

}  // namespace

namespace {

// The longest stretch of a column between two rows of lattice nodes: k + 1 cells at k = 32.
constexpr int kLongestStretch = 33;

// The values at the four nodes around a stretch ([nx, ny], [nx, ny + 1], [nx + 1, ny],
// [nx + 1, ny + 1]): the eroded lattice, the fine rock there, and the lattice's gain.
struct TStretchCorners {
  float Eroded[4], Rock[4], Gain[4];
};

float Bilinear(const float (&corner)[4], float u, float v) {
  return (1 - u) * ((1 - v) * corner[0] + v * corner[1]) +
         u * ((1 - v) * corner[2] + v * corner[3]);
}

// The `count` cells of a stretch at row weights v[0..count) and column weight u: each the eroded
// lattice bilinear between its nodes plus its rock's detail (its rock less the bilinear surface
// through the rock at the nodes), rounded into `laid`, and the lattice's gain bilinear into `gain`
// (THE BOUND in erosion.h). A plain loop that the compiler turns into vector code: every lane takes
// the single-precision steps of the scalar form in the same order (no contraction), and the sum and
// its rounding in double, so the bits are the same. Fast form of plain::LayErodedLattice; proof:
// test_erosion ErodeRock.OnAFinerMapEqualsThePlainLaying.
ORVANE_VECTOR_CLONES void LayStretch(int count, const float* __restrict v, float u,
                                     const TStretchCorners& corners,
                                     const std::uint16_t* __restrict rock,
                                     std::uint16_t* __restrict laid, float* __restrict gain) {
  for (int t = 0; t < count; ++t) {
    const float eroded = Bilinear(corners.Eroded, u, v[t]);
    const float detail = static_cast<float>(rock[t]) - Bilinear(corners.Rock, u, v[t]);
    gain[t] = Bilinear(corners.Gain, u, v[t]);
    laid[t] = RoundedHeight(static_cast<double>(eroded) + static_cast<double>(detail));
  }
}

}  // namespace

THeightField LatticeOf(const std::uint16_t* classicRock, int nodes) {
  THeightField lattice{
      nodes, TFloatPlane(static_cast<std::size_t>(nodes) * static_cast<std::size_t>(nodes))};
  for (std::size_t i = 0; i < lattice.Z.size(); ++i) lattice.Z[i] = classicRock[i];
  return lattice;
}

void LayRockOnLattice(TMap& map, const THeightField& lattice, const std::uint16_t* classicRock,
                      bool traceSediment) {
  const TMapWindow& window = map.Window();
  const int side = map.Side();
  const int step = ScaleOf(window.Side).Fine;
  const int nodes = lattice.Side;
  const std::size_t stride = static_cast<std::size_t>(side);
  std::uint16_t* rock = map.Rock.Heights();
  const auto inWindow = [&](int cell, int origin) { return cell >= origin && cell < origin + side; };
  // The fine rock's detail: its own height less the bilinear surface through its lattice nodes.
  // The lattice nodes of the fine map hold the lattice exactly.
  THeightField nodesOfRock{nodes, TFloatPlane(lattice.Z.size())};
  for (int x = 0; x < nodes; ++x) {
    if (!inWindow(x * step, window.X0)) continue;
    for (int y = 0; y < nodes; ++y)
      if (inWindow(y * step, window.Y0))
        nodesOfRock.At(x, y) = rock[static_cast<std::size_t>(x * step - window.X0) * stride +
                                    static_cast<std::size_t>(y * step - window.Y0)];
  }
  const float largestGain = LargestGain(lattice.Z.data(), classicRock, lattice.Z.size());

  // Each fine cell (the bound in erosion.h): the lattice and the rock's nodes, bilinear between the
  // four nodes around it, and its own rock. Where the lattice gained height, material settled: the
  // Sediment trace. A window's cells whose nodes lie outside it are left alone.
  if (traceSediment) map.Sediment.assign(map.Rock.Cells(), 0);
  std::uint16_t* finalHeights = map.Final.Heights();
  const TRGB* colours = map.Rock.Colours();
  TRGB* finalColours = map.Final.Colours();
  const float inverse = 1.0f / static_cast<float>(step);
  // The weight of each row of a lattice cell, t cells from its node.
  std::vector<float> weights(static_cast<std::size_t>(step) + 1);
  for (int t = 0; t <= step; ++t)
    weights[static_cast<std::size_t>(t)] = static_cast<float>(t) * inverse;
  const auto node = [&](int x, int y) {
    return classicRock[static_cast<std::size_t>(x) * static_cast<std::size_t>(nodes) +
                       static_cast<std::size_t>(y)];
  };
  ForEachPart(side, 257, [&](int first, int end) {
    std::uint16_t laid[kLongestStretch];
    float gain[kLongestStretch];
    for (int x = first; x < end; ++x) {
      const int wx = window.X0 + x;
      const int nx = std::min(wx / step, nodes - 2);
      if (!inWindow(nx * step, window.X0) || !inWindow((nx + 1) * step, window.X0)) continue;
      const float u = static_cast<float>(wx - nx * step) * inverse;
      // The column a stretch at a time: the cells between the same two rows of nodes.
      for (int y = 0; y < side;) {
        const int wy = window.Y0 + y;
        const int ny = std::min(wy / step, nodes - 2);
        const int stretchEnd = ny == nodes - 2 ? side : std::min(side, (ny + 1) * step - window.Y0);
        if (!inWindow(ny * step, window.Y0) || !inWindow((ny + 1) * step, window.Y0)) {
          y = stretchEnd;
          continue;
        }
        const std::size_t at = static_cast<std::size_t>(x) * stride + static_cast<std::size_t>(y);
        const TStretchCorners corners{
            {lattice.At(nx, ny), lattice.At(nx, ny + 1), lattice.At(nx + 1, ny),
             lattice.At(nx + 1, ny + 1)},
            {nodesOfRock.At(nx, ny), nodesOfRock.At(nx, ny + 1), nodesOfRock.At(nx + 1, ny),
             nodesOfRock.At(nx + 1, ny + 1)},
            {lattice.At(nx, ny) - node(nx, ny), lattice.At(nx, ny + 1) - node(nx, ny + 1),
             lattice.At(nx + 1, ny) - node(nx + 1, ny),
             lattice.At(nx + 1, ny + 1) - node(nx + 1, ny + 1)}};
        for (int from = 0; from < stretchEnd - y; from += kLongestStretch) {
          const int count = std::min(kLongestStretch, stretchEnd - y - from);
          LayStretch(count, weights.data() + (wy - ny * step + from), u, corners,
                     rock + at + static_cast<std::size_t>(from), laid, gain);
          for (int t = 0; t < count; ++t) {
            const std::size_t i = at + static_cast<std::size_t>(from + t);
            rock[i] = laid[t];
            finalHeights[i] = laid[t];
            finalColours[i] = laid[t] >= 1 ? colours[i] : TRGB{};
            if (traceSediment && gain[t] > 0 && largestGain > 0)
              map.Sediment[i] = static_cast<std::uint8_t>(
                  255.0f * std::sqrt(std::min(1.0f, gain[t] / largestGain)) + 0.5f);
          }
        }
        y = stretchEnd;
      }
    }
  });
}

void ErodeRock(TMap& map, const TMapOptions& options, int seaLevel,
               const std::uint16_t* classicRock, const TErosionProgress& progress) {
  if (options.ErosionStrength <= ErosionOff) return;
  const int side = map.Window().Side;
  const TMapScale scale = ScaleOf(side);
  if (scale.Coarse == 1 && scale.Fine > 1) {
    // The lattice: the classic map's cells, at [k X, k Y] of a map of scale k >= 2.
    THeightField lattice = LatticeOf(classicRock, GridSize);
    ErodeLattice(lattice, 1.0, seaLevel, options.ErosionStrength, options.TalusDegrees, {},
                 progress);
    LayRockOnLattice(map, lattice, classicRock, true);
    return;
  }
  // The classic map and the 257 map are their own lattice (a 257 map's cell is two classic cells
  // wide), and are always whole (GenerateRegion builds them whole). Laid by its nodes, each cell
  // reading its rock before the stage only before writing it, so the rock itself serves as the
  // rock before.
  const double cellWidth = scale.Coarse == 1 ? 1.0 : static_cast<double>(scale.Coarse);
  std::uint16_t* rock = map.Rock.Heights();
  THeightField lattice = LatticeOf(rock, map.Side());
  ErodeLattice(lattice, cellWidth, seaLevel, options.ErosionStrength, options.TalusDegrees, {},
               progress);
  LayOwnLattice(map, lattice, rock);
}

}  // namespace orvane
