// The heights the exports write. By default the bare ground: the land an engine builds its terrain
// from, with nothing standing on it. New Map lays five layers onto Final, each adding its heights
// (clamped to 65535): rock (after erosion and the rivers' carving), foliage (grass of a few units
// and trees 600..799 high), sand, snow, and water up to its surface. The bare ground is
//   min(rock + sand + snow, 65535)
// at every cell: rock with the sand and snow that lie on it, without the plants (grass and trees)
// and without the water, so that under the sea, rivers and lakes it is their bed. Final is the
// whole of it, trees and water surface included, as the satellite picture shows it.
#pragma once

#include <cstdint>
#include <vector>

#include "export/region.h"
#include "model/map_store.h"

namespace orvane::exports {

enum class THeightLayer { Ground, Final };

// The bare ground's height at every cell the map holds, in the map's order (index x x side + y).
std::vector<std::uint16_t> GroundHeights(const TMap& map);

// One height a cell, column by column as the map stores them: the bare ground (made when the field
// is) or a view of Final. A field may hold a window of a larger one (the map's, TMap::Window):
// cells are addressed in the whole field's coordinates, and Side() is the whole's.
class THeightField {
 public:
  THeightField(const TMap& map, THeightLayer layer);
  // Heights of a field `side` cells a side, in the map's order (index x x side + y).
  THeightField(int side, std::vector<std::uint16_t> heights);
  // Heights of the cells `window` holds, in its order (index x x window.Rows + y).
  THeightField(const TPlaneWindow& window, std::vector<std::uint16_t> heights);
  THeightField(const THeightField&) = delete;
  THeightField& operator=(const THeightField&) = delete;

  // Of the whole field.
  int Side() const { return window_.Side; }
  int High() const { return window_.Side - 1; }
  // The cells the field holds.
  const TPlaneWindow& Window() const { return window_; }
  // Cell [x, y] and the cells after it in its column, [x, y + 1] ... to the window's last row.
  const std::uint16_t* Cells(int x, int y) const { return heights_ + window_.Index(x, y); }
  // Column x from the window's first row: the heights [x, Y0 ...], one after another.
  const std::uint16_t* Column(int x) const { return Cells(x, window_.Y0); }
  std::uint16_t At(int x, int y) const { return *Cells(x, y); }

 private:
  TPlaneWindow window_;
  std::vector<std::uint16_t> ground_;
  const std::uint16_t* heights_;
};

}  // namespace orvane::exports
