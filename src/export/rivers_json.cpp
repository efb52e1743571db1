/*
 * Writes the map's rivers as a single GeoJSON text. A first pass finds, for each river cell, the
 * largest river running into it; a second starts at each cell that no river feeds and follows the
 * receivers downstream. A line passes a junction only when it arrives by that largest branch, and
 * otherwise ends there, so the first pass must be complete before any line is walked.
 */
#include "export/rivers_json.h"

#include <nlohmann/json.hpp>

#include <unordered_map>
#include <vector>

namespace orvane::exports {

std::string RiversJson(const TMap& map, const TUnits& units) {
  using json = nlohmann::json;
  const std::vector<TMap::TRiverCell>& cells = map.RiverCells;
  const std::size_t side = static_cast<std::size_t>(map.Side());
  // Receivers are cell numbers of the map, not places in `cells`. One that is not found here is no
  // river cell: the map's edge, a lake or the sea.
  std::unordered_map<std::int32_t, std::size_t> at;  // cell -> its place in `cells`
  at.reserve(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) at.emplace(cells[i].Cell, i);
  // The largest river running into each river cell: the branch that carries on through it.
  std::vector<std::int64_t> mainDonor(cells.size(), -1);
  std::vector<bool> fed(cells.size(), false);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const auto next = at.find(cells[i].Receiver);
    if (next == at.end()) continue;
    fed[next->second] = true;
    std::int64_t& main = mainDonor[next->second];
    // Of equal areas the earlier entry stays, so the choice is the same on each run: donors at
    // places 2, 5 and 9 with areas 40, 70 and 70 leave 5.
    if (main < 0 || cells[i].Area > cells[static_cast<std::size_t>(main)].Area ||
        (cells[i].Area == cells[static_cast<std::size_t>(main)].Area &&
         static_cast<std::int64_t>(i) < main))
      main = static_cast<std::int64_t>(i);
  }
  const double cellArea = units.CellSize * units.CellSize;
  json features = json::array();
  for (std::size_t source = 0; source < cells.size(); ++source) {
    if (fed[source]) continue;
    json coordinates = json::array(), vertexCells = json::array(), widths = json::array(),
         discharges = json::array();
    std::string mouth;
    // Width and area are passed in, as the end vertex in a lake or the sea has no river entry to
    // take them from. Each call adds to all four arrays, which keeps them in step.
    const auto vertex = [&](std::size_t cell, double width, double area) {
      // With a side of 513, cell 1030 is x 2, y 4.
      const std::size_t x = cell / side, y = cell % side;
      const double surface =
          map.WaterSurface.empty() ? map.Final.Heights()[cell] : map.WaterSurface[cell];
      coordinates.push_back({static_cast<double>(x) * units.CellSize,
                             static_cast<double>(y) * units.CellSize,
                             surface * units.MetresPerUnit()});
      vertexCells.push_back({x, y});
      widths.push_back(width * units.CellSize);
      discharges.push_back(area * cellArea);
    };
    std::size_t c = source;
    for (;;) {
      vertex(static_cast<std::size_t>(cells[c].Cell), cells[c].Width, cells[c].Area);
      const std::int32_t receiver = cells[c].Receiver;
      // Must come before the lookups below, which use the receiver as an index.
      if (receiver < 0) {
        mouth = "edge";
        break;
      }
      const auto next = at.find(receiver);
      if (next == at.end()) {
        // Into a lake or the sea: the mouth is the last vertex.
        const auto r = static_cast<std::size_t>(receiver);
        mouth = !map.Lake.empty() && map.Lake[r] != 0 ? "lake" : "sea";
        // The mouth repeats the last river cell's width and area.
        vertex(r, cells[c].Width, cells[c].Area);
        break;
      }
      if (mainDonor[next->second] != static_cast<std::int64_t>(c)) {
        // Joins a larger river: the confluence is the last vertex of this line and lies on that one.
        mouth = "confluence";
        // The last vertex takes the larger river's width and area, so both lines agree at the cell
        // they share.
        vertex(static_cast<std::size_t>(cells[next->second].Cell), cells[next->second].Width,
               cells[next->second].Area);
        break;
      }
      c = next->second;
    }
    features.push_back({{"type", "Feature"},
                        {"geometry", {{"type", "LineString"}, {"coordinates", coordinates}}},
                        {"properties",
                         {{"cells", vertexCells},
                          {"width_m", widths},
                          {"discharge", discharges},
                          {"mouth", mouth}}}});
  }
  json document = {{"type", "FeatureCollection"},
                   {"properties",
                    {{"cell_size_m", units.CellSize},
                     {"height_scale_m", units.HeightScale},
                     {"coordinates",
                      "metres: x east (map X), y the picture's row (map Y), the water's surface"}}},
                   {"features", features}};
  return document.dump() + "\n";
}

}  // namespace orvane::exports
