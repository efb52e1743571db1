#include "generate/rivers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

#include "generate/drainage.h"

namespace orvane {

std::uint16_t DrainageFromArea(std::uint32_t area) {
  const double v =
      std::round(65535.0 * std::log2(static_cast<double>(std::max<std::uint32_t>(area, 1))) / 24.0);
  return static_cast<std::uint16_t>(std::min(v, 65535.0));
}

double LakeDepth(int lakes) { return 64.0 * std::exp2((100 - lakes) / 10.0); }
double RiverArea(int rivers) { return 20000.0 * std::exp2(-(rivers - 1) / 10.0); }
double RiverWidth(double area, double riverArea) {
  return std::min(12.0, 0.6 * std::sqrt(area / riverArea));
}
double RiverDepth(double width) { return 300.0 + 250.0 * width; }

namespace {

// For every cell of a depression, the last cell of its depression on its way to the spill point
// (the cells at one level joined along their receivers); -1 elsewhere.
std::vector<std::int32_t> DepressionRoots(const TFlowRouting& routing, const std::uint16_t* rock,
                                          int seaLevel) {
  const std::size_t cells = routing.Link.size();
  const auto inDepression = [&](std::size_t i) {
    return routing.Level[i] > rock[i] && rock[i] >= seaLevel && routing.Link[i] != DrainsOut;
  };
  std::vector<std::int32_t> root(cells, -1);
  std::vector<std::size_t> path;
  for (std::size_t i = 0; i < cells; ++i) {
    if (!inDepression(i) || root[i] >= 0) continue;
    path.clear();
    std::size_t c = i;
    for (;;) {
      path.push_back(c);
      const std::size_t r = routing.Receiver(c);
      if (routing.Link[c] == DrainsOut || !inDepression(r) || routing.Level[r] != routing.Level[c])
        break;
      if (root[r] >= 0) {
        c = static_cast<std::size_t>(root[r]);
        break;
      }
      c = r;
    }
    for (std::size_t p : path) root[p] = static_cast<std::int32_t>(c);
  }
  return root;
}

}  // namespace

void AddRiversAndLakes(TMap& map, const TMapOptions& options, int seaLevel) {
  if (options.Rivers <= RiversOff && options.Lakes <= LakesOff &&
      options.ErosionStrength <= ErosionOff)
    return;
  const int side = map.Side();
  const std::size_t cells = map.Rock.Cells();
  const TMapScale scale = ScaleOf(side);
  const double k =
      static_cast<double>(scale.Fine) / scale.Coarse;  // cells of this map to a classic cell
  std::uint16_t* rock = map.Rock.Heights();

  TFlowRouting routing;
  RouteFlow(side, rock, seaLevel, false, routing);
  const bool water = options.Rivers > RiversOff || options.Lakes > LakesOff;
  if (water) {
    map.WaterSurface.assign(cells, 0);
    map.River.assign(cells, 0);
    map.Lake.assign(cells, 0);
  }

  // Lakes: a depression deep enough keeps its water at its spill level; the others fill up.
  {
    const std::vector<std::int32_t> root = DepressionRoots(routing, rock, seaLevel);
    std::unordered_map<std::int32_t, int> deepest;
    for (std::size_t i = 0; i < cells; ++i)
      if (root[i] >= 0) {
        int& d = deepest[root[i]];
        d = std::max(d, routing.Level[i] - rock[i]);
      }
    const double keep = options.Lakes > LakesOff ? LakeDepth(options.Lakes)
                                                 : std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < cells; ++i) {
      if (root[i] < 0) continue;
      if (deepest[root[i]] >= keep) {
        map.WaterSurface[i] = routing.Level[i];
        map.Lake[i] = 255;
      } else {
        rock[i] = routing.Level[i];
      }
    }
  }

  const TCellPlane<std::uint32_t> area = DrainageArea(routing);
  map.Drainage.resize(cells);
  map.Flow.resize(cells);
  for (std::size_t i = 0; i < cells; ++i) {
    map.Drainage[i] = DrainageFromArea(area[i]);
    map.Flow[i] = static_cast<std::uint8_t>(map.Drainage[i] >> 8);
  }

  // Rivers: the centre line first (each cell at its own level, which never rises downstream), then
  // the banks within half the width, each at the lowest surface around it; both orders of the
  // cells give the same, as every bank takes minima.
  if (options.Rivers > RiversOff) {
    const double riverArea = RiverArea(options.Rivers);
    const double classicCellsPerCell = 1.0 / (k * k);
    const auto isRiver = [&](std::size_t i) {
      return rock[i] >= seaLevel && map.Lake[i] == 0 && area[i] * classicCellsPerCell >= riverArea;
    };
    // The line first: the banks below never take a cell of it.
    for (std::size_t i = 0; i < cells; ++i)
      if (isRiver(i)) map.River[i] = 255;
    std::vector<std::uint16_t> bed(cells, std::numeric_limits<std::uint16_t>::max());
    for (std::size_t i = 0; i < cells; ++i) {
      if (!isRiver(i)) continue;
      const double width = RiverWidth(area[i] * classicCellsPerCell, riverArea);
      const int depth = static_cast<int>(std::lround(RiverDepth(width)));
      const int surface = routing.Level[i];
      map.RiverCells.push_back(
          {static_cast<std::int32_t>(i),
           routing.Link[i] == DrainsOut ? -1 : static_cast<std::int32_t>(routing.Receiver(i)),
           area[i], static_cast<float>(width * k)});
      map.WaterSurface[i] = static_cast<std::uint16_t>(surface);
      map.River[i] = 255;
      bed[i] = static_cast<std::uint16_t>(std::max(0, surface - depth));
      const double reach = 0.5 * width * k;  // cells
      const int r = static_cast<int>(reach);
      if (r < 1) continue;
      const int x = static_cast<int>(i / static_cast<std::size_t>(side)),
                y = static_cast<int>(i % static_cast<std::size_t>(side));
      for (int bx = std::max(0, x - r); bx <= std::min(side - 1, x + r); ++bx)
        for (int by = std::max(0, y - r); by <= std::min(side - 1, y + r); ++by) {
          if ((bx - x) * (bx - x) + (by - y) * (by - y) > reach * reach) continue;
          const std::size_t j = static_cast<std::size_t>(bx) * static_cast<std::size_t>(side) +
                                static_cast<std::size_t>(by);
          if (map.River[j] == 255 || map.Lake[j] != 0 || rock[j] < seaLevel ||
              std::abs(routing.Level[j] - surface) > depth)
            continue;
          const std::uint16_t bankBed = static_cast<std::uint16_t>(
              std::max(0, std::min<int>(routing.Level[j], surface) - depth));
          bed[j] = std::min(bed[j], bankBed);
          map.WaterSurface[j] = map.River[j] == 0 ? static_cast<std::uint16_t>(surface)
                                                  : std::min(map.WaterSurface[j],
                                                             static_cast<std::uint16_t>(surface));
          // The bank's share of river: 254 beside the line, less toward the edge of the width.
          const double distance =
              std::sqrt(static_cast<double>((bx - x) * (bx - x) + (by - y) * (by - y)));
          const auto share =
              static_cast<std::uint8_t>(std::lround(1 + 253 * (1 - distance / (reach + 1))));
          map.River[j] = std::max(map.River[j], share);
        }
    }
    for (std::size_t i = 0; i < cells; ++i) rock[i] = std::min(rock[i], bed[i]);
  }

  std::uint16_t* finalHeights = map.Final.Heights();
  TRGB* finalColours = map.Final.Colours();
  for (std::size_t i = 0; i < cells; ++i) {
    finalHeights[i] = rock[i];
    if (rock[i] < 1) finalColours[i] = TRGB{};
  }
}

void ClearCoverUnderWater(TMap& map) {
  if (map.WaterSurface.empty()) return;
  const std::size_t cells = map.Rock.Cells();
  for (std::size_t i = 0; i < cells; ++i) {
    if (map.River[i] == 0 && map.Lake[i] == 0) continue;
    for (TMapLayer* cover : {&map.Foliage, &map.Sand, &map.Snow}) {
      cover->Heights()[i] = 0;
      cover->Colours()[i] = TRGB{};
    }
    map.Final.Heights()[i] = map.Rock.Heights()[i];
    map.Final.Colours()[i] = map.Rock.Heights()[i] >= 1 ? map.Rock.Colours()[i] : TRGB{};
  }
}

}  // namespace orvane
