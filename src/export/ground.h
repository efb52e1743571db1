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

#include "model/map_store.h"

namespace orvane::exports {

enum class THeightLayer { Ground, Final };

// The bare ground's height at every cell, in the map's order (index x x side + y).
std::vector<std::uint16_t> GroundHeights(const TMap& map);

// One height a cell, column by column as the map stores them: the bare ground (made when the field
// is) or a view of Final.
class THeightField {
 public:
  THeightField(const TMap& map, THeightLayer layer);
  // Heights of a field `side` cells a side, in the map's order (index x x side + y).
  THeightField(int side, std::vector<std::uint16_t> heights);
  THeightField(const THeightField&) = delete;
  THeightField& operator=(const THeightField&) = delete;

  int Side() const { return side_; }
  int High() const { return side_ - 1; }
  // Column x: the heights [x, 0..side-1], one after another.
  const std::uint16_t* Column(int x) const {
    return heights_ + static_cast<std::size_t>(x) * static_cast<std::size_t>(side_);
  }
  std::uint16_t At(int x, int y) const { return Column(x)[y]; }

 private:
  int side_;
  std::vector<std::uint16_t> ground_;
  const std::uint16_t* heights_;
};

}  // namespace orvane::exports
