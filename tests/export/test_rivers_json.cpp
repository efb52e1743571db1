// River lines: each river from its source to its mouth or the confluence where it joins a larger
// one, in metres and cells, with its width and discharge at every vertex.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "export/rivers_json.h"

namespace orvane::exports {
namespace {

TEST(RiversJson, RunsFromSourceToMouthAndJoinsAtConfluences) {
  // On a 9 x 9 map: a main river down column x = 4 from y = 1 to y = 7, into the sea at y = 8; a
  // smaller one from (1, 3) east along y = 3 joining it at (4, 3); a third, apart, across the edge.
  TMap map(9);
  const auto at = [](int x, int y) { return static_cast<std::int32_t>(x * 9 + y); };
  map.WaterSurface.assign(81, 0);
  for (int y = 1; y <= 7; ++y) {
    map.RiverCells.push_back(
        {at(4, y), at(4, y + 1), static_cast<std::uint32_t>(10 * y + (y >= 3 ? 3 : 0)), 1.0f});
    map.WaterSurface[static_cast<std::size_t>(at(4, y))] =
        static_cast<std::uint16_t>(1000 - 100 * y);
  }
  for (int x = 1; x <= 3; ++x)
    map.RiverCells.push_back({at(x, 3), at(x + 1, 3), static_cast<std::uint32_t>(x), 0.5f});
  map.RiverCells.push_back({at(0, 6), -1, 40, 2.0f});
  const auto j = nlohmann::json::parse(RiversJson(map, TUnits{2.0, 65535.0}));

  ASSERT_EQ(j["type"], "FeatureCollection");
  ASSERT_EQ(j["features"].size(), 3u);
  int checked = 0;
  for (const auto& f : j["features"]) {
    EXPECT_EQ(f["geometry"]["type"], "LineString");
    const auto& cells = f["properties"]["cells"];
    const auto& coordinates = f["geometry"]["coordinates"];
    ASSERT_EQ(coordinates.size(), cells.size());
    ASSERT_EQ(f["properties"]["width_m"].size(), cells.size());
    ASSERT_EQ(f["properties"]["discharge"].size(), cells.size());
    for (std::size_t v = 0; v < cells.size(); ++v) {
      EXPECT_EQ(coordinates[v][0], 2.0 * cells[v][0].get<double>());
      EXPECT_EQ(coordinates[v][1], 2.0 * cells[v][1].get<double>());
      if (v > 0) {
        EXPECT_GE(f["properties"]["discharge"][v], f["properties"]["discharge"][v - 1])
            << "grows downstream";
      }
    }
    if (cells[0] == nlohmann::json{4, 1}) {
      // The main river: every cell of its column, then the sea.
      EXPECT_EQ(cells.size(), 8u);
      EXPECT_EQ(cells.back(), (nlohmann::json{4, 8}));
      EXPECT_EQ(f["properties"]["mouth"], "sea");
      EXPECT_EQ(coordinates[1][2], 800.0)
          << "the water's surface in metres (one metre a unit here)";
      EXPECT_EQ(f["properties"]["width_m"][0], 2.0);
      EXPECT_EQ(f["properties"]["discharge"][0], 40.0) << "10 cells of 4 square metres";
      ++checked;
    } else if (cells[0] == nlohmann::json{1, 3}) {
      // The tributary ends on the main river, where it joins.
      EXPECT_EQ(cells, (nlohmann::json{{1, 3}, {2, 3}, {3, 3}, {4, 3}}));
      EXPECT_EQ(f["properties"]["mouth"], "confluence");
      ++checked;
    } else {
      EXPECT_EQ(cells, (nlohmann::json{{0, 6}}));
      EXPECT_EQ(f["properties"]["mouth"], "edge");
      ++checked;
    }
  }
  EXPECT_EQ(checked, 3);
}

}  // namespace
}  // namespace orvane::exports
