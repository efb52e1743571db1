// Erosion: rain and rockfall shape the rock relief before the cover layers are laid on it.
//
// Two methods, both well tried:
// - Hydraulic erosion by droplets: each drop of rain runs downhill over the bilinear surface with
//   a little inertia, picks up sediment where it runs steep and fast (up to a capacity that grows
//   with slope, speed and water) and drops it where it slows or climbs, carving valleys and laying
//   fans. Droplets follow the land's own shape at every scale and need no fixed time step, which a
//   grid of water pipes does; they are cheap where little happens.
// - Thermal erosion (rockfall): wherever a cell stands above a neighbour by more than the talus
//   slope, part of the excess slides down, until no slope is steeper than the talus angle.
//
// The stage works on heights as real numbers (in units of one cell's width, so that a slope is a
// plain ratio at every map size) and stores them back into the 16-bit field once, rounded and held
// to 0..65535. It uses its own random stream seeded from the map's seed, so the draws of the later
// stages are the same sequence as without erosion. The map is cut into tiles whose droplets cannot
// reach each other's tiles of the same colour in a 2 x 2 colouring, so the tiles of one colour run
// side by side and the result never depends on the number of threads.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "system/huge_memory.h"
#include "model/map_options.h"
#include "model/map_store.h"

namespace orvane {

// The physics of one droplet. Distances are in cells of the map being eroded.
struct TDropletRules {
  float Inertia = 0.05f;        // how much of its direction a droplet keeps at each step
  float Capacity = 2.0f;        // sediment a droplet can hold per unit of drop, speed and water
  float MinCapacity = 0.01f;    // what it can hold on level ground
  float Erode = 0.3f;           // share of the missing capacity taken per step
  float Deposit = 0.3f;         // share of the surplus dropped per step
  float Evaporate = 0.01f;      // share of the water lost per step
  float Gravity = 4.0f;
  int Lifetime = 30;            // steps of one cell
  int Radius = 2;               // reach of the erosion brush
};

// What the hydraulic erosion moved, in height units of the surface (cell widths).
struct TErosionTotals {
  double Removed = 0;    // taken up by droplets
  double Deposited = 0;  // laid down again
  double LeftMap = 0;    // carried across the map's border
};

// One float a cell, side x side: the stage's scratch planes, in huge pages when large, since the
// droplets touch them all over.
using TFloatPlane = std::vector<float, THugeAllocator<float>>;

// A height field of side x side cells, index x x side + y, heights in cell widths.
struct THeightField {
  int Side = 0;
  TFloatPlane Z;
  float& At(int x, int y) { return Z[static_cast<std::size_t>(x) * static_cast<std::size_t>(Side) + static_cast<std::size_t>(y)]; }
  float At(int x, int y) const { return Z[static_cast<std::size_t>(x) * static_cast<std::size_t>(Side) + static_cast<std::size_t>(y)]; }
};

// Where the droplets went: per cell (index x x side + y), the visits and the sediment laid down.
struct TErosionTraces {
  TFloatPlane Flow;
  TFloatPlane Deposit;
};

// Runs one droplet from (x, y) (0 <= x, y < side - 1) with the given rules; adds what it moved to
// `totals` and, if `traces` is given, each cell it crosses and each deposit to them.
void RunDroplet(THeightField& field, float x, float y, const TDropletRules& rules, TErosionTraces* traces,
                TErosionTotals& totals);

// How far a long step has come, 0..1, told on the thread that called it.
using TErosionProgress = std::function<void(double fraction)>;

// Rains `dropletsPerCell` droplets per cell on the field, tile by tile, from a random stream that
// starts at `seed`; `traces` (side x side planes) record where they went.
TErosionTotals HydraulicErosion(THeightField& field, const TDropletRules& rules, double dropletsPerCell,
                                std::uint32_t seed, TErosionTraces& traces, const TErosionProgress& progress = {});

// `iterations` rounds of rockfall: in each, every cell that stands above a neighbour by more than
// `talus` (a slope: height over one cell) gives half of its largest excess to its lower
// neighbours, in proportion to their excess; every cell's change is worked out from the field as
// it was before the round.
void ThermalErosion(THeightField& field, float talus, int iterations, const TErosionProgress& progress = {});

// One pass of 2 x 2 averaging, as the rock's own smoothing does it: each interior cell becomes the
// mean of itself and the three cells after it in X and Y.
void SmoothField(THeightField& field);

// Raises every interior cell lower than all eight of its neighbours to the lowest of them, as
// sediment fills a hollow; no other cell changes.
void FillPits(THeightField& field);

// The stage: erodes the Rock layer as `options` ask (nothing when ErosionStrength is 0) with the
// map's seed, lays the eroded rock onto Final as the rock's merge does, and keeps the traces in
// map.Flow and map.Sediment. Returns what the hydraulic erosion moved. `progress` hears how far it
// has come, often enough for a window to stay answering on a large map.
TErosionTotals ErodeRock(TMap& map, const TMapOptions& options, std::uint32_t seed,
                         const TErosionProgress& progress = {});

}  // namespace orvane
