// Rivers and lakes: the water that drains over the land, on the rock before the covers are laid.
//
// The stage routes the flow over the rock (generate/drainage.h) and then:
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
// The River plane is 255 on a river's line and 1..254 on its banks, falling with the distance from
// the line (a soft mask); the Lake plane is 255 on a lake.
// Rivers and lakes are drawn as water: the Water layer's depth is measured from their surface
// (generate/water.cpp), and the covers (foliage, sand, snow) do not grow under them.
//
// The drainage area is kept on a log scale (DrainageFromArea), for the masks and the 16-bit
// drainage picture. Every distance and area is in classic cells, so each map size shows the same
// rivers. The stage is sequential and draws no random numbers.
#pragma once

#include <cstdint>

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

// With rivers or lakes on the map, the covers laid on their cells are taken away again: Foliage,
// Sand and Snow there are cleared and Final there is the rock again.
void ClearCoverUnderWater(TMap& map);

}  // namespace orvane
