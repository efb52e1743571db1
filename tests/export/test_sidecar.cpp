// Sidecars: plain JSON that says how to read the heightmap and holds all that made the map.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "export/sidecar.h"
#include "export_fixtures.h"

namespace orvane::exports {
namespace {

TEST(Sidecar, NamesTheSamplesTheirMetresTheRangeAndEverythingThatMadeTheMap) {
  const auto made = testing::MakeMap(257, 4242, [](TTables& t) {
    t.CurrentSettings[RowWaterLevel].Value = 24000;
    t.CurrentPalette[ColourSky] = TColour{"Sky", 1, 2, 3};
  });
  const TUnits units{3.0, 500.0};
  const THeightRange range = HeightRange(*made.Map, WholeMap(*made.Map));

  struct {
    THeightmapFormat Format;
    const char* Type;
    const char* ByteOrder;
  } cases[] = {{THeightmapFormat::Png16, "uint16", "big-endian"},
               {THeightmapFormat::Raw16, "uint16", "little-endian"},
               {THeightmapFormat::Exr, "float32", "little-endian"},
               {THeightmapFormat::Tiff, "float32", "little-endian"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Type);
    const auto j = nlohmann::json::parse(
        SidecarJson(*made.Map, made.Tables, made.Options, units,
                    THeightmapFile{"h.x", c.Format, WholeMap(*made.Map), std::nullopt, 1}));
    EXPECT_EQ(j["file"], "h.x");
    EXPECT_EQ(j["width"], 257);
    EXPECT_EQ(j["height"], 257);
    EXPECT_EQ(j["samples"]["type"], c.Type);
    EXPECT_EQ(j["samples"]["byte_order"], c.ByteOrder);
    if (c.Format == THeightmapFormat::Png16 || c.Format == THeightmapFormat::Raw16) {
      EXPECT_EQ(j["samples"]["0"], 0.0);
      EXPECT_EQ(j["samples"]["65535"], 500.0);
    }
    EXPECT_EQ(j["height_scale_m"], 500.0);
    EXPECT_EQ(j["metres_per_map_unit"], 500.0 / 65535);
    EXPECT_EQ(j["cell_size_m"], 3.0);
    EXPECT_EQ(j["min_height"]["map_units"], range.Min);
    EXPECT_EQ(j["max_height"]["map_units"], range.Max);
    EXPECT_EQ(j["max_height"]["metres"].get<float>(), units.Metres(range.Max));
    EXPECT_FALSE(j.contains("tile"));
    EXPECT_EQ(j["map"]["side"], 257);
    EXPECT_EQ(j["map"]["options"]["side"], 257);
    EXPECT_EQ(j["map"]["options"]["edges"], "open");
    EXPECT_EQ(j["seed"], 4242);
    // Every settings row but the headings, and every colour, by name.
    EXPECT_EQ(j["settings"].size(), 13u);
    EXPECT_EQ(j["settings"]["Water Level"], 24000);
    EXPECT_EQ(j["settings"]["Seed"], 4242);
    EXPECT_FALSE(j["settings"].contains("MAP:"));
    EXPECT_EQ(j["colours"].size(), 14u);
    EXPECT_EQ(j["colours"]["Sky"], (std::vector<int>{1, 2, 3}));
  }
}

TEST(Sidecar, OfATileGivesItsPlaceAndItsOwnRange) {
  const auto map = testing::HeightMap(257, [](int x, int y) { return x + 1000 * (y / 128); });
  TTables tables;
  const auto tiles = Tiles(257, 2);
  const TTile& tile = tiles[3];  // bottom right
  const auto j = nlohmann::json::parse(
      SidecarJson(*map, tables, TMapOptions{257}, DefaultUnits(257),
                  THeightmapFile{"h_x1_y1.exr", THeightmapFormat::Exr, tile.Region, tile, 2}));
  EXPECT_EQ(j["width"], 129);
  EXPECT_EQ(j["tile"]["x"], 1);
  EXPECT_EQ(j["tile"]["y"], 1);
  EXPECT_EQ(j["tile"]["tiles"], 2);
  EXPECT_EQ(j["tile"]["first_column"], 128);
  EXPECT_EQ(j["tile"]["first_row"], 128);
  EXPECT_EQ(j["min_height"]["map_units"], 128 + 1000);
  EXPECT_EQ(j["max_height"]["map_units"], 256 + 2000);
}

}  // namespace
}  // namespace orvane::exports
