// Sidecars: plain JSON that says how to read the heightmap and holds all that made the map.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "export/sidecar.h"
#include "export_fixtures.h"
#include "settings/settings_file.h"

namespace orvane::exports {
namespace {

// Each test makes a map, wraps it in a TExportSource with a request, and compares the sidecar's
// fields with values worked out from the same map and request. SidecarJson returns text, so this
// helper parses it; text that is not valid JSON throws here and fails the test. Together the tests
// cover the whole map in four formats, the settings kept inside the sidecar, and a single tile.
nlohmann::json Sidecar(TExportSource& source, const THeightmapFile& file) {
  return nlohmann::json::parse(SidecarJson(source, file));
}

TEST(Sidecar, NamesTheSamplesTheirMetresTheRangesAndTheWaterLevel) {
  const auto made = testing::MakeMap(
      257, 4242, [](TTables& t) { t.CurrentSettings[RowWaterLevel].Value = 24000; });
  TExportRequest request;
  // Cells are 3 m apart and a height of 65535 stands 500 m high, so the water level of 24000 comes
  // to 24000 * 500 / 65535, about 183.1 m.
  request.Units = TUnits{3.0, 500.0};
  struct {
    THeightmapFormat Format;
    const char* Type;
    const char* ByteOrder;
  } cases[] = {{THeightmapFormat::Png16, "uint16", "big-endian"},
               {THeightmapFormat::Raw16, "uint16", "little-endian"},
               {THeightmapFormat::Exr, "float32", "little-endian"},
               {THeightmapFormat::Tiff, "float32", "little-endian"}};
  for (const THeightLayer layer : {THeightLayer::Ground, THeightLayer::Final}) {
    request.Heights = layer;
    // The source is made anew after request.Heights changes, so its heights, and the range taken
    // from them, belong to the layer under test.
    TExportSource source = testing::Source(made, request);
    const THeightRange range = HeightRange(source.Heights(), WholeMap(*made.Map));
    for (const auto& c : cases) {
      SCOPED_TRACE(c.Type);
      const auto j = Sidecar(source, {"h.x", c.Format, WholeMap(*made.Map), std::nullopt, 1});
      EXPECT_EQ(j["file"], "h.x");
      EXPECT_EQ(j["width"], 257);
      EXPECT_EQ(j["height"], 257);
      EXPECT_EQ(j["heights"], layer == THeightLayer::Ground ? "ground" : "final");
      EXPECT_EQ(j["samples"]["type"], c.Type);
      EXPECT_EQ(j["samples"]["byte_order"], c.ByteOrder);
      // The 16-bit formats store integers, so the sidecar must give the metres of both ends of
      // their scale.
      if (c.Format == THeightmapFormat::Png16 || c.Format == THeightmapFormat::Raw16) {
        EXPECT_EQ(j["samples"]["0"], 0.0);
        EXPECT_EQ(j["samples"]["65535"], 500.0);
      }
      EXPECT_EQ(j["height_scale_m"], 500.0);
      EXPECT_EQ(j["metres_per_map_unit"], 500.0 / 65535);
      EXPECT_EQ(j["cell_size_m"], 3.0);
      EXPECT_EQ(j["min_height"]["map_units"], range.Min);
      EXPECT_EQ(j["max_height"]["map_units"], range.Max);
      // A parsed JSON number is a double; reading it as float compares it at the precision of a
      // float height in metres.
      EXPECT_EQ(j["max_height"]["metres"].get<float>(), request.Units.Metres(range.Max));
      EXPECT_EQ(j["water_level"]["map_units"], 24000);
      EXPECT_EQ(j["water_level"]["metres"].get<float>(), request.Units.Metres(24000));
      EXPECT_FALSE(j.contains("tile"));
    }
  }
}

// What the sidecar keeps of the map is its settings file, which reads back as every row, colour
// and option New Map was given.
TEST(Sidecar, HoldsTheSettingsFileThatMadeTheMap) {
  auto made = testing::MakeMap(257, 4242, [](TTables& t) {
    t.CurrentSettings[RowWaterLevel].Value = 24000;
    t.CurrentPalette[ColourSky] = TColour{"Sky", 1, 2, 3};
  });
  // The four numbers after the side all differ, so two options swapped on the way out or back
  // would show.
  made.Options = TMapOptions{257, 40, 35, 60, 70};
  // A change after New Map is not what made it.
  made.Tables.CurrentSettings[RowWaterLevel].Value = 100;
  TExportRequest request;
  TExportSource source = testing::Source(made, request);
  const auto j = Sidecar(source, {"h.png", THeightmapFormat::Png16, WholeMap(*made.Map), {}, 1});
  // The settings sit in the sidecar as a JSON object, and ParseSettings takes text, hence the
  // dump. The current water level in these tables is 100 by now, so the 24000 expected below
  // cannot be that current value.
  const TSettingsValues values = ParseSettings(j[SidecarRecipeKey].dump(), made.Tables);
  EXPECT_EQ(values.Options, made.Options);
  EXPECT_TRUE(values.SeedGiven);
  for (int row = 0; row < SettingRows; ++row)
    EXPECT_EQ(values.Settings[row].Value, made.Tables.SnapshotSettings[row].Value) << row;
  for (int row = 0; row < PaletteRows; ++row)
    EXPECT_EQ(values.Palette[row].Rgb(), made.Tables.SnapshotPalette[row].Rgb()) << row;
  // Fixed numbers as well as the snapshot: the loops above would also pass if the snapshot itself
  // had missed the changes.
  EXPECT_EQ(values.Palette[ColourSky].Rgb(), (TRGB{1, 2, 3}));
  EXPECT_EQ(values.Settings[RowWaterLevel].Value, 24000);
}

TEST(Sidecar, OfATileGivesItsPlaceAndItsOwnRange) {
  auto made = testing::MakeMap(257, 1);
  // y / 128 is 0 for rows 0 to 127, 1 for 128 to 255 and 2 for row 256 alone. The bottom right
  // tile therefore runs from 1128 at its left edge to 2256 in its last corner, while the whole map
  // starts at 0.
  for (int x = 0; x < 257; ++x)
    for (int y = 0; y < 257; ++y) made.Map->Final.Height(x, y) = x + 1000 * (y / 128);
  TExportRequest request;
  request.Heights = THeightLayer::Final;
  TExportSource source = testing::Source(made, request);
  const auto tiles = Tiles(257, 2);
  const TTile& tile = tiles[3];  // bottom right
  const auto j = Sidecar(source, {"h_x1_y1.exr", THeightmapFormat::Exr, tile.Region, tile, 2});
  // Two tiles share column 128, so each is 256 / 2 + 1 = 129 cells wide.
  EXPECT_EQ(j["width"], 129);
  EXPECT_EQ(j["tile"]["x"], 1);
  EXPECT_EQ(j["tile"]["y"], 1);
  EXPECT_EQ(j["tile"]["tiles"], 2);
  EXPECT_EQ(j["tile"]["first_column"], 128);
  EXPECT_EQ(j["tile"]["first_row"], 128);
  EXPECT_EQ(j["min_height"]["map_units"], 128 + 1000);
  EXPECT_EQ(j["max_height"]["map_units"], 256 + 2000);
  // The engines' numbers too are the tile's, but for the side of all tiles together: a tile built
  // alone knows no other tile's heights.
  const TUnits units = source.Units();
  const TImportFacts tileFacts{257, units, units.Metres(128 + 1000), units.Metres(256 + 2000)};
  for (const auto& [what, value] : ImportNumbers(TEngine::Blender, tileFacts))
    EXPECT_EQ(j["engines"]["blender"][what], value) << what;
  EXPECT_EQ(j["engines"]["unity"]["Width"], "257");
}

}  // namespace
}  // namespace orvane::exports
