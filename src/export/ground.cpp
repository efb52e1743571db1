/*
 * Adds up rock, sand and snow into bare-ground heights, and sets up height fields that read that
 * sum, heights handed in, or the map's Final in place.
 */
#include "export/ground.h"

#include <algorithm>

#include "system/parallel.h"

namespace orvane::exports {

std::vector<std::uint16_t> GroundHeights(const TMap& map) {
  std::vector<std::uint16_t> ground(map.Final.Cells());
  const std::uint16_t *rock = map.Rock.Heights(), *sand = map.Sand.Heights(),
                      *snow = map.Snow.Heights();
  const int side = map.Side();
  ForEachPart(side, 256, [&](int first, int end) {
    const std::size_t from = static_cast<std::size_t>(first) * side,
                      to = static_cast<std::size_t>(end) * side;
    // The sum is an int, so it is clamped before narrowing: 40000 + 20000 + 10000 stores 65535,
    // not the wrapped 4464.
    for (std::size_t i = from; i < to; ++i)
      ground[i] = static_cast<std::uint16_t>(std::min(rock[i] + sand[i] + snow[i], 65535));
  });
  return ground;
}

// ground_ is declared before heights_, so it is filled before its address is taken. For Final it
// stays empty and the map must outlive the field.
THeightField::THeightField(const TMap& map, THeightLayer layer)
    : window_(WindowOf(map)),
      ground_(layer == THeightLayer::Ground ? GroundHeights(map) : std::vector<std::uint16_t>()),
      heights_(layer == THeightLayer::Ground ? ground_.data() : map.Final.Heights()) {}

THeightField::THeightField(int side, std::vector<std::uint16_t> heights)
    : THeightField(TPlaneWindow::Whole(side), std::move(heights)) {}

THeightField::THeightField(const TPlaneWindow& window, std::vector<std::uint16_t> heights)
    : window_(window), ground_(std::move(heights)), heights_(ground_.data()) {}

}  // namespace orvane::exports
