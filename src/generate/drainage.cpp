#include "generate/drainage.h"

#include <algorithm>
#include <array>

namespace orvane {

namespace {

constexpr std::uint8_t kUnreached = 0xFF;
constexpr int kLevels = 65536;
constexpr double kDiagonalStep = 0.70710678118654752440;  // 1 / sqrt 2

// The neighbour that is `link` seen from the other side.
constexpr std::uint8_t Opposite(int link) { return static_cast<std::uint8_t>(7 - link); }
static_assert(NeighbourDx[Opposite(0)] == -NeighbourDx[0] &&
              NeighbourDy[Opposite(3)] == -NeighbourDy[3]);

}  // namespace

void RouteFlow(int side, const std::uint16_t* heights, int seaLevel, bool keepOrder,
               TFlowRouting& routing) {
  const std::size_t cells = static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
  routing.Side = side;
  routing.Order.clear();
  if (keepOrder) routing.Order.reserve(cells);
  const auto isSea = [&](std::size_t i) { return static_cast<int>(heights[i]) < seaLevel; };

  // What the flood keeps of a cell, side by side so that a visit to a neighbour reads one place:
  // its receiver, its level, and its follower in the queue of its level. One first-in, first-out
  // queue per height is linked through the cells; a queue only grows while it is the lowest open
  // one, at its tail.
  struct TFloodCell {
    std::int32_t Next;
    std::uint16_t Level;
    std::uint8_t Link;
  };
  TCellPlane<TFloodCell> flood(cells);
  TFloodCell* cell = flood.data();
  for (std::size_t i = 0; i < cells; ++i) cell[i].Link = kUnreached;
  std::vector<std::int32_t> head(kLevels, -1), tail(kLevels, -1);
  const auto open = [&](std::size_t i, std::uint8_t to, int at) {
    cell[i] = {-1, static_cast<std::uint16_t>(at), to};
    const std::size_t level = static_cast<std::size_t>(at);
    if (tail[level] < 0)
      head[level] = static_cast<std::int32_t>(i);
    else
      cell[static_cast<std::size_t>(tail[level])].Next = static_cast<std::int32_t>(i);
    tail[level] = static_cast<std::int32_t>(i);
  };
  // The sea drains out; land on the edge drains across it; land on the shore drains into its first
  // sea neighbour.
  for (int x = 0; x < side; ++x)
    for (int y = 0; y < side; ++y) {
      const std::size_t i = static_cast<std::size_t>(x) * static_cast<std::size_t>(side) +
                            static_cast<std::size_t>(y);
      if (isSea(i)) {
        cell[i] = {-1, heights[i], DrainsOut};
        continue;
      }
      if (x == 0 || y == 0 || x == side - 1 || y == side - 1) {
        open(i, DrainsOut, heights[i]);
        continue;
      }
      for (std::uint8_t n = 0; n < 8; ++n)
        if (isSea(i + static_cast<std::ptrdiff_t>(NeighbourDx[n]) * side + NeighbourDy[n])) {
          open(i, n, heights[i]);
          break;
        }
    }
  std::ptrdiff_t offset[8];
  for (int n = 0; n < 8; ++n)
    offset[n] = static_cast<std::ptrdiff_t>(NeighbourDx[n]) * side + NeighbourDy[n];
  for (int at = 0; at < kLevels; ++at) {
    for (std::int32_t queued = head[static_cast<std::size_t>(at)]; queued >= 0;
         queued = cell[static_cast<std::size_t>(queued)].Next) {
      const std::size_t c = static_cast<std::size_t>(queued);
      if (keepOrder) routing.Order.push_back(queued);
      // Only the edge's own cells, which drain out, have neighbours off the map.
      const bool inside = cell[c].Link != DrainsOut;
      const int cx = inside ? 0 : static_cast<int>(c / static_cast<std::size_t>(side));
      const int cy = inside ? 0 : static_cast<int>(c % static_cast<std::size_t>(side));
      // Where c's level stands above a neighbour's, c drains by the steepest descent (D8, a
      // diagonal step being sqrt 2 long); every such neighbour was reached before c.
      double steepest = 0;
      for (int n = 0; n < 8; ++n) {
        if (!inside) {
          const int nx = cx + NeighbourDx[n], ny = cy + NeighbourDy[n];
          if (nx < 0 || ny < 0 || nx >= side || ny >= side) continue;
        }
        const std::size_t i = c + offset[n];
        if (cell[i].Link == kUnreached) {
          // Reached from c: it drains to c, and a cell lower than c's level is filled up to it.
          open(i, Opposite(n), std::max<int>(heights[i], at));
        } else if (inside && cell[i].Level < at) {
          const double slope = (at - cell[i].Level) *
                               (NeighbourDx[n] != 0 && NeighbourDy[n] != 0 ? kDiagonalStep : 1.0);
          if (slope > steepest) {
            steepest = slope;
            cell[c].Link = static_cast<std::uint8_t>(n);
          }
        }
      }
    }
  }
  routing.Link.resize(cells);
  routing.Level.resize(cells);
  for (std::size_t i = 0; i < cells; ++i) {
    routing.Link[i] = cell[i].Link;
    routing.Level[i] = cell[i].Level;
  }
}

TCellPlane<std::uint32_t> DrainageArea(const TFlowRouting& routing) {
  const std::size_t cells = routing.Link.size();
  TCellPlane<std::uint32_t> area(cells, 1);
  // Each cell's donors still to be counted; a cell whose donors are all counted passes its area on.
  constexpr std::uint8_t kDone = 0xFF;
  TCellPlane<std::uint8_t> donors(cells, 0);
  for (std::size_t i = 0; i < cells; ++i)
    if (routing.Link[i] != DrainsOut) ++donors[routing.Receiver(i)];
  for (std::size_t start = 0; start < cells; ++start) {
    if (donors[start] != 0) continue;  // waits for its donors, or was passed on already (kDone)
    std::size_t c = start;
    for (;;) {
      donors[c] = kDone;
      if (routing.Link[c] == DrainsOut) break;
      const std::size_t r = routing.Receiver(c);
      area[r] += area[c];
      if (--donors[r] != 0) break;
      c = r;
    }
  }
  return area;
}

}  // namespace orvane
