/*
 * Describes one heightmap file as JSON, in the order the members are set here. The height range
 * and the engines' import numbers are taken over the file's own region, while the water level and
 * the recipe are the map's and so the same for each of its tiles.
 */
#include "export/sidecar.h"

#include <nlohmann/json.hpp>

namespace orvane::exports {

std::string SidecarJson(TExportSource& source, const THeightmapFile& file) {
  using json = nlohmann::ordered_json;
  const TUnits units = source.Units();
  const bool floats = file.Format == THeightmapFormat::Exr || file.Format == THeightmapFormat::Tiff;
  const THeightRange range = source.Range(source.SizedHeights(), file.Region);
  auto height = [&](int h) {
    return json{{"map_units", h}, {"metres", static_cast<double>(units.Metres(h))}};
  };

  json j;
  j["generator"] = "Orvane 2";
  j["file"] = file.Name;
  // Indexed by the value of THeightmapFormat, so the names must stay in the enum's order.
  static constexpr const char* formats[] = {"PNG", "raw", "OpenEXR", "TIFF"};
  j["format"] = formats[static_cast<int>(file.Format)];
  j["width"] = file.Region.Side;
  j["height"] = file.Region.Side;
  j["heights"] = source.Request().Heights == THeightLayer::Ground ? "ground" : "final";
  json samples;
  samples["type"] = floats ? "float32" : "uint16";
  // PNG stores 16-bit samples with the high byte first.
  samples["byte_order"] = file.Format == THeightmapFormat::Png16 ? "big-endian" : "little-endian";
  if (file.Format == THeightmapFormat::Exr) samples["channel"] = "Y";
  if (floats) {
    samples["meaning"] = "height in metres";
  } else {
    samples["meaning"] = "map height units, 0..65535";
    // The two ends fix a linear scale: at a height scale of 1000 m, sample 13107 is 200 m.
    samples["0"] = 0.0;
    samples["65535"] = units.HeightScale;
  }
  j["samples"] = samples;
  j["metres_per_map_unit"] = units.MetresPerUnit();
  j["height_scale_m"] = units.HeightScale;
  j["cell_size_m"] = units.CellSize;
  j["min_height"] = height(range.Min);
  j["max_height"] = height(range.Max);
  j["water_level"] = height(source.Tables().SnapshotSettings[RowWaterLevel].Value);
  j["layout"] = {{"column", "map X, west to east"}, {"row", "map Y, row 0 at the top (north)"}};
  if (file.Tile)
    j["tile"] = {{"x", file.Tile->I},
                 {"y", file.Tile->J},
                 {"tiles", file.Tiles},
                 {"first_column", file.Region.X0},
                 {"first_row", file.Region.Y0}};
  json engines;
  // The heights of the file itself: a tile's sidecar reads its tile alone.
  const TImportFacts facts = source.ImportFacts(file.Region);
  for (const TEngine engine : Engines) {
    // Starts as an object, so an engine without numbers is written as {} and not null.
    json numbers = json::object();
    for (const auto& [what, value] : ImportNumbers(engine, facts)) numbers[what] = value;
    engines[EngineName(engine)] = numbers;
  }
  j["engines"] = engines;
  // Parsed first, so the recipe is nested as an object and not as one quoted string; text that is
  // not valid JSON throws here.
  j[SidecarRecipeKey] = json::parse(source.Recipe());
  return j.dump(2) + "\n";
}

}  // namespace orvane::exports
