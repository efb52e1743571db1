// Rivers and lakes: the water that drains over the land, on the rock before the covers are laid.
//
// On the classic map (513, and the coarser 257) the stage routes the flow over the whole rock
// (generate/drainage.h) and then:
// - Lakes. Each depression (the cells whose spill level stands above them, joined along their
//   receivers to the last such cell before the spill point) keeps its water when its deepest cell
//   lies at least LakeDepth(lakes) below the spill level; its water stands level at the spill
//   level. A depression that does not keep its water is filled with sediment up to it (a flat that
//   drains to its spill point), so nothing ends in a pit.
// - Rivers. A cell whose drainage area reaches RiverArea(rivers) classic cells carries a river.
//   Its width grows with the square root of its discharge (rain falls evenly, so the discharge is
//   the drainage area): RiverWidth classic cells. Its surface is the cell's spill level, which never
//   rises downstream; its bed is cut RiverDepth below the surface. The cells within half the width
//   of a river cell, not higher than its surface by more than its depth (a gorge narrows the
//   river), are its banks under water: their surface is the lowest of the rivers around them and
//   their bed is cut as deep.
//
// A finer map (k = 2, 4, 8 cells to a classic cell) takes its water from the classic lattice, the
// cells [k X, k Y] every size shares, and refines it locally:
// - The lattice (the map's rock at its nodes, which is the classic map's rock) is routed, and its
//   lakes kept or filled, exactly as the classic map is. So every size shows the classic map's
//   rivers and lakes.
// - Each node drains along a way of fine cells to its lattice receiver, one lattice step away
//   (straight or diagonal): the lowest of the ways that make progress at every step. Along a lattice
//   line the way steps one cell along the line each time and at most one across it, so it keeps
//   within the two lattice cells beside the line; across a lattice cell it steps along either axis
//   or both, inside that lattice cell. A step costs its length (70 straight, 99 diagonal) times the
//   fine relief of the cell it reaches (its rock above the nodes' rock laid bilinearly, as the
//   erosion lays the lattice) plus a toll (HeightUnitsPerClassicCell / 4k units), so the way keeps
//   to the low ground of the fine rock and takes no detour for less; it is found by dynamic
//   programming in a fixed order, so the same rock gives the same way. The ways of a
//   lattice cell never share a cell: each cell inside it belongs to the nearest of the straight lines
//   its nodes drain along, if no farther than k / 2, and a way takes only its own cells and its own
//   line. Where two diagonals cross in the middle of a lattice cell, both keep their straight
//   lines: the one whose water stands lower there keeps the crossing and the other joins it. Along
//   a way the water stands, from its end upward, at the higher of the rock and the level below,
//   never above the node it leaves: it never rises downstream; rock above it is breached, rock
//   below it filled.
// - Every other cell drains by a priority-flood inside its lattice cell (the (k + 1) x (k + 1)
//   cells between four nodes, its own column and row of nodes included), seeded from the nodes,
//   the ways' cells in it, the sea and the map's edge in that square, each at its level: it takes the
//   steepest way to a lower neighbour there, else the neighbour that reached it; its level is the
//   flood's, and a pit fills to it. Water reached from a lake below the lake's level is that lake.
//   A cell of the lattice cell's far column or row belongs to the next lattice cell, so a path
//   only ever leaves a lattice cell eastward or northward, onto a seed, and ends at the sea, the
//   edge or a lake: nothing ends in a pit.
// - Drainage area: on a node and its way, the node's lattice area (k^2 cells a classic cell);
//   elsewhere the cells of its lattice cell that drain through it.
// - Rivers follow the lattice's river nodes along their ways, with the classic widths and depths,
//   and paint their banks as on the classic map.
// THE BOUND: a fine cell's water depends on the lattice's water and on the fine rock within
// WaterApron(side) = 8k cells of it. A node's way reads the rock within one lattice step (k cells)
// of the node. A cell's own water reads the ways of its lattice cell's four nodes, so the rock of its
// lattice cell and the ones around it (2k); its river banks read the ways that pass within a river's
// reach of it (6k at the widest), each with the rock around its node (2k more). So a region of the
// map (RegionWater) needs the lattice's water, which every region shares, and the rock of the region
// and that apron around it; it gives exactly what the whole map gives for its cells.
//
// The River plane is 255 on a river's line and 1..254 on its banks, falling with the distance from
// the line (a soft mask); the Lake plane is 255 on a lake.
// Rivers and lakes are drawn as water: the Water layer's depth is measured from their surface
// (generate/water.cpp), and the covers (foliage, sand, snow) do not grow under them.
//
// The drainage area is kept on a log scale (DrainageFromArea), for the masks and the 16-bit
// drainage picture. Every distance and area is in classic cells, so each map size shows the same
// rivers. The stage draws no random numbers and gives the same bits on any number of threads.
#pragma once

#include <cstdint>
#include <vector>

#include "generate/drainage.h"
#include "model/map_options.h"
#include "model/map_store.h"

namespace orvane {

// The drainage area A (cells of the map, at least 1) on a 16-bit log scale:
// round(65535 x log2(A) / 24), so A = 2^(24 v / 65535); 2^24 cells (a 4097 map) is 65535.
std::uint16_t DrainageFromArea(std::uint32_t area);

// The depth (height units) a depression must reach to keep its water, for lakes 1..100:
// 64 x 2^((100 - lakes) / 10), 64 at 100 and about 31000 at 1.
double LakeDepth(int lakes);
// The drainage area (classic cells) that makes a river, for rivers 1..100:
// 20000 x 2^(-(rivers - 1) / 10), 20000 at 1 (a twelfth of the classic map), about 21 at 100.
double RiverArea(int rivers);
// A river's width and depth for its drainage area (both in classic cells of area / width):
// width = 0.6 x sqrt(area / RiverArea), at most 12 classic cells; depth = 300 + 250 x width units.
double RiverWidth(double area, double riverArea);
double RiverDepth(double width);

// The stage: with rivers, lakes or erosion on, routes the flow over the rock, fills or keeps each
// depression, cuts the rivers' beds, and keeps the map's Drainage, Flow, WaterSurface, River and Lake
// planes; Final takes the rock's new heights. Nothing when all three are off.
void AddRiversAndLakes(TMap& map, const TMapOptions& options, int seaLevel);

// The water of the classic lattice of a map finer than the classic one, which every region of it
// shares.
struct TLatticeWater {
  int Side = 0;   // of the fine map
  int Scale = 1;  // k: the fine map's cells to a classic cell
  int SeaLevel = 0;
  double RiverArea = 0;            // classic cells; infinite without rivers
  TFlowRouting Routing;            // over the GridSize x GridSize lattice
  TCellPlane<std::uint32_t> Area;  // classic cells
  std::vector<std::uint8_t> Lake;  // 255 on a node of a kept lake
};

// Routes the lattice of a map of `side` cells: `latticeRock` is its rock at the nodes [k X, k Y]
// (GridSize x GridSize, index X x GridSize + Y).
TLatticeWater RouteLatticeWater(int side, const std::uint16_t* latticeRock,
                                const TMapOptions& options, int seaLevel);

// A rectangle of cells of the fine map.
struct TWaterRegion {
  int X = 0, Y = 0, Width = 0, Height = 0;
  bool Contains(int x, int y) const { return x >= X && y >= Y && x < X + Width && y < Y + Height; }
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(x - X) * static_cast<std::size_t>(Height) +
           static_cast<std::size_t>(y - Y);
  }
};

// The cells of the fine map's rock around a region whose heights its water reads (THE BOUND).
int WaterApron(int side);

// Heights over a region of the fine map, index (x - X) x Height + (y - Y).
struct TRockWindow {
  TWaterRegion Region;
  const std::uint16_t* Heights = nullptr;
};

// The water of a region, each plane over the region's cells (TWaterRegion::Index): the rock after
// the stage, the drainage area on the log scale, the water's level (the rock, or the water standing
// over it: a lake's, a river's, a filled pit's), the water's surface on rivers and lakes (0
// elsewhere), the River and Lake planes, and each cell's receiver (0..7, or DrainsOut for the sea
// and the map's edge). RiverCells index the whole map, in its storage order.
struct TRegionWater {
  TWaterRegion Region;
  std::vector<std::uint16_t> Rock, Drainage, Level, WaterSurface;
  std::vector<std::uint8_t> River, Lake, Link;
  std::vector<TMap::TRiverCell> RiverCells;
};

// The water of `region` of a fine map from the lattice's water and the rock before the stage,
// which `rock` must hold over the region and WaterApron(side) cells around it (as far as the map
// goes; std::invalid_argument otherwise). Equal, cell for cell, to the whole map's.
TRegionWater RegionWater(const TLatticeWater& lattice, const TRockWindow& rock,
                         const TWaterRegion& region);
// RegionWater with every lattice cell flooded: its plain form. RegionWater leaves out the flood of a
// lattice cell where every cell to flood stands above a neighbour, as the flood would then leave
// each at its rock and falling the steepest way. Fast form of this; proof: test_rivers
// RegionWater.EqualsItsPlainFormThatFloodsEveryLatticeCell.
TRegionWater RegionWaterFloodingEveryCell(const TLatticeWater& lattice, const TRockWindow& rock,
                                          const TWaterRegion& region);

// The stage on a window (TMap::Window) of a map finer than the classic one: the lattice routed from
// `latticeNodes` (the rock at [k X, k Y] after erosion, GridSize x GridSize, index X x GridSize + Y;
// the whole map reads them from its own rock) and the water of `region` (cells of the whole map),
// which the window must hold with WaterApron cells around it as far as the map goes, its rock there
// being the whole map's. The window's planes hold the region's water and 0 elsewhere.
void AddRiversAndLakesInWindow(TMap& map, const TMapOptions& options, int seaLevel,
                               const std::uint16_t* latticeNodes, const TWaterRegion& region);

// With rivers or lakes on the map, the covers laid on their cells are taken away again: Foliage,
// Sand and Snow there are cleared and Final there is the rock again.
void ClearCoverUnderWater(TMap& map);

}  // namespace orvane
