// Erosion: rivers cut valleys, slopes creep and rock falls, before the cover layers are laid on.
//
// Three processes on the rock relief, heights in height units (HeightUnitsPerClassicCell to a
// classic cell's width, so a slope means the same at every map size and on the exported mesh):
// - Fluvial erosion by the stream power law, dh/dt = -K A^m S (m = 1/2, A the drainage area in
//   classic cells, S the slope toward the cell's receiver), solved implicitly along the receivers
//   (Braun and Willett 2013): cells are taken in the flood's order, each after its receiver, and
//   h' = (h + F h'_receiver) / (1 + F), F = K dt A^m / distance. The step is stable however long,
//   costs one pass over the cells, and lowers no cell below its receiver. The routing is the
//   priority-flood of generate/drainage.h over the heights rounded down to whole units, so every
//   depression drains through its spill point; a cell not above its receiver (in a filled
//   depression) is left as it is.
// - Hillslope diffusion, dh/dt = D (laplacian of h), explicit and well inside its stable step:
//   ridges round off as valleys deepen.
// - Rockfall (thermal erosion): wherever a cell stands above a neighbour by more than the talus
//   slope, half of its largest excess slides to its lower neighbours.
//
// Coarse and global, fine and local. The whole-map shaping runs on the classic lattice every size
// shares (513 x 513: the cells [k X, k Y] of a map of scale k; a 257 map is its own lattice), so
// the eroded map of every size, sampled at [k X, k Y], is the same eroded lattice. A fine cell then
// takes the eroded lattice interpolated bilinearly between the four nodes around it, plus its own
// rock's detail, which is its rock less the bilinear surface through its own rock at those nodes:
//   fine[x, y] = bilinear(eroded lattice)(x / k, y / k) + rock[x, y] - bilinear(rock at [k X, k Y])(x / k, y / k)
// The lattice is the classic map's own rock (the 513 rock from the same settings), so a fine map at
// [k X, k Y] is the eroded classic map exactly.
// THE BOUND: a fine cell [x, y] depends on its own rock, on its rock at the four lattice nodes
// around it, and on the eroded lattice at those four nodes ([floor(x / k), floor(y / k)] to
// [ceil(x / k), ceil(y / k)]); on nothing else. A tile of a huge map needs the eroded lattice over
// the tile plus one lattice cell of margin.
// (The lattice itself is global: its drainage reaches across the whole map.)
//
// The stage uses no random numbers, and every pass gives the same bits on any number of threads.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "generate/drainage.h"
#include "model/map_options.h"
#include "model/map_store.h"
#include "system/huge_memory.h"

namespace orvane {

// One float a cell, side x side.
using TFloatPlane = TCellPlane<float>;

// A height field of side x side cells, index x x side + y, heights in height units.
struct THeightField {
  int Side = 0;
  TFloatPlane Z;
  float& At(int x, int y) {
    return Z[static_cast<std::size_t>(x) * static_cast<std::size_t>(Side) +
             static_cast<std::size_t>(y)];
  }
  float At(int x, int y) const {
    return Z[static_cast<std::size_t>(x) * static_cast<std::size_t>(Side) +
             static_cast<std::size_t>(y)];
  }
};

// The physics of the erosion on the lattice, per unit of strength.
struct TErosionRules {
  int Steps = 6;     // implicit steps the whole erosion is cut into
  int Routings = 2;  // of them, the steps that route the flow afresh (the first of each
                     // equal share); the others keep the last routing, as the network
                     // of valleys changes far more slowly than the heights
  double StreamPower =
      0.012;  // K t per unit of strength (t the erosion's whole time), A in classic cells
  double Diffusion = 0.01;  // D t per unit of strength, in classic cells squared
  int RockfallRounds = 6;   // rounds of rockfall at the end
};

// How far a long step has come, 0..1, told on the thread that called it.
using TErosionProgress = std::function<void(double fraction)>;

// The streams of one routing, as the implicit solver walks them: each cell of the flood's order,
// after its receiver, with its factor F = K dt A^m / distance; a cell that drains out is its own
// receiver.
struct TStreams {
  struct TReach {
    // Left unset when made: every reach is written before it is read.
    TReach() {}
    TReach(std::int32_t cell, std::int32_t receiver, double factor)
        : Cell(cell), Receiver(receiver), Factor(factor) {}
    std::int32_t Cell, Receiver;
    double Factor;
  };
  TCellPlane<TReach> Reaches;
  // What routing the streams works with, kept for the next routing (planes of the lattice's size
  // are refilled, not made anew).
  TFlowRouting Routing;
  TFloatPlane Area;
};

// Routes the flow over the lattice `field` (cells `cellWidth` classic cells wide; cells below
// `seaLevel` and the map's edge are the base level), counts each cell's drainage area in classic
// cells, and lays out the streams for steps of `kdt` = K dt. `afterFlood`, when given, is called
// after the flood and before the routing's links and levels and the streams' area and reaches are
// touched.
void RouteLattice(const THeightField& field, double cellWidth, int seaLevel, double kdt,
                  TStreams& streams, const std::function<void()>& afterFlood = {});

// One implicit step of stream power erosion along `streams`.
void FluvialStep(THeightField& field, const TStreams& streams);

// One explicit step of hillslope diffusion with `ddt` = D dt / cellWidth^2 (at most 1/4); `scratch`
// is working space.
void DiffusionStep(THeightField& field, double ddt, TFloatPlane& scratch);

// `iterations` rounds of rockfall: in each, every cell that stands above a neighbour by more than
// `talus` (height over one cell) gives half of its largest excess to its lower neighbours, in
// proportion to their excess; every cell's change is worked out from the field as it was before
// the round.
void ThermalErosion(THeightField& field, float talus, int iterations,
                    const TErosionProgress& progress = {});

// Erodes a lattice field (the classic lattice, cells `cellWidth` classic cells wide) at `strength`
// 1..100 with the talus angle in degrees.
void ErodeLattice(THeightField& lattice, double cellWidth, int seaLevel, int strength,
                  int talusDegrees, const TErosionRules& rules = {},
                  const TErosionProgress& progress = {});

// A real height rounded (halves away from 0) and held to 0..65535: std::clamp(std::lround(h), 0L,
// 65535L), worked out from the whole part and the fraction, both exact in double, without a call.
// Fast form of that expression; proof: test_erosion RoundedHeight.EqualsLroundHeldToTheRange.
// Choices of values, no branches, so that a loop of them can be vector code.
inline std::uint16_t RoundedHeight(double h) {
  h = h > 0 ? h : 0.0;            // below 0, and NaN, round to 0
  h = h < 65535.5 ? h : 65535.5;  // above the range, to 65535 (below)
  const int whole = static_cast<int>(h);
  const int rounded = whole + (h - static_cast<double>(whole) >= 0.5 ? 1 : 0);
  return static_cast<std::uint16_t>(rounded < 65535 ? rounded : 65535);
}

// The lattice field of a map's classic rock: `nodes` x `nodes` heights (index X x nodes + Y).
THeightField LatticeOf(const std::uint16_t* classicRock, int nodes);

// Lays the map's rock on `lattice` (the classic rock `classicRock` eroded, or as it is) as the bound
// above says: each cell the lattice's bilinear surface plus its own rock's detail, so the rock at
// [k X, k Y] is the lattice rounded to whole units; Final takes the rock's new heights. With
// `traceSediment` the Sediment plane marks where the lattice gained height. A window of the map
// (TMap::Window) lays the cells whose four lattice nodes it holds, and leaves the others.
void LayRockOnLattice(TMap& map, const THeightField& lattice, const std::uint16_t* classicRock,
                      bool traceSediment);

// The stage: erodes the Rock layer as `options` ask (nothing when ErosionStrength is 0), the sea
// standing at `seaLevel`, lays the eroded rock onto Final as the rock's merge does, and keeps where
// material settled in map.Sediment. A map finer than the classic one needs `classicRock`: the
// heights of the classic map's rock from the same settings (513 x 513), its lattice; for the
// classic map and the 257 map it may be null. `progress` hears how far it has come.
void ErodeRock(TMap& map, const TMapOptions& options, int seaLevel,
               const std::uint16_t* classicRock, const TErosionProgress& progress = {});

}  // namespace orvane
