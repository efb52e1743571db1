// The trees as data, for engines that plant their own trees by instancing: one entry per tree with
// its place, the ground it stands on, its height and its colour. A tree is a cell whose foliage is
// TreeHeightMin (600) or more, as in the trees mask.
//
// CSV, a header line then one line a tree:
//   x,y,east_m,south_m,ground_m,height_m,r,g,b
// JSON: {"generator": "Orvane 2", "cell_size_m": C, "trees": N, "columns": [the same names],
//        "rows": [[x, y, east_m, south_m, ground_m, height_m, r, g, b], ...]}
// x and y are the cell (image column and row, row 0 at the top, as the heightmaps lie); east_m and
// south_m its place in metres from the north-west corner (x and y times the cell size); ground_m the
// bare ground's height there (export/ground.h) and height_m the tree's own height above it, both in
// metres; r, g, b its colour. Trees are listed row by row, west to east.
//
// Density thins the list for engines that need fewer instances: at density D (1..100) a tree is kept
// when a fixed hash of its cell (the same on every run, machine and thread count) falls below D of
// 100, so about D % of the trees stay, spread evenly, and a lower density keeps a subset of a
// higher one.
#pragma once

#include <cstdint>

#include "export/ground.h"
#include "export/units.h"
#include "model/map_store.h"
#include "system/sink.h"

namespace orvane::exports {

enum class TTreeListFormat { Csv, Json };

inline constexpr int TreeDensityAll = 100;

// Whether the tree at cell (x, y) stays at the density (1..100).
bool KeepsTree(int x, int y, int density);

// Writes the map's trees kept at `density`, their ground taken from `ground`.
void WriteTreeList(TTreeListFormat format, const TMap& map, const THeightField& ground,
                   const TUnits& units, int density, const TByteSink& sink);

}  // namespace orvane::exports
