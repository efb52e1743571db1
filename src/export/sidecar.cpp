#include "export/sidecar.h"

#include <nlohmann/json.hpp>

namespace orvane::exports {

std::string SidecarJson(const TMap& map, const TTables& tables, const TMapOptions& options,
                        const TUnits& units, const THeightmapFile& file) {
  using json = nlohmann::ordered_json;
  const bool floats = file.Format == THeightmapFormat::Exr || file.Format == THeightmapFormat::Tiff;
  const THeightRange range = HeightRange(map, file.Region);
  auto height = [&](int h) {
    return json{{"map_units", h}, {"metres", static_cast<double>(units.Metres(h))}};
  };

  json j;
  j["generator"] = "Orvane 2";
  j["file"] = file.Name;
  static constexpr const char* formats[] = {"PNG", "raw", "OpenEXR", "TIFF"};
  j["format"] = formats[static_cast<int>(file.Format)];
  j["width"] = file.Region.Side;
  j["height"] = file.Region.Side;
  json samples;
  samples["type"] = floats ? "float32" : "uint16";
  samples["byte_order"] = file.Format == THeightmapFormat::Png16 ? "big-endian" : "little-endian";
  if (file.Format == THeightmapFormat::Exr) samples["channel"] = "Y";
  if (floats) {
    samples["meaning"] = "height in metres";
  } else {
    samples["meaning"] = "map height units, 0..65535";
    samples["0"] = 0.0;
    samples["65535"] = units.HeightScale;
  }
  j["samples"] = samples;
  j["metres_per_map_unit"] = units.MetresPerUnit();
  j["height_scale_m"] = units.HeightScale;
  j["cell_size_m"] = units.CellSize;
  j["min_height"] = height(range.Min);
  j["max_height"] = height(range.Max);
  j["layout"] = {{"column", "map X, west to east"}, {"row", "map Y, row 0 at the top (north)"}};
  if (file.Tile)
    j["tile"] = {{"x", file.Tile->I},
                 {"y", file.Tile->J},
                 {"tiles", file.Tiles},
                 {"first_column", file.Region.X0},
                 {"first_row", file.Region.Y0}};
  j["map"] = {{"side", map.Side()},
              {"options",
               {{"side", options.Side},
                {"erosion", options.ErosionStrength},
                {"talus", options.TalusDegrees},
                {"rivers", options.Rivers},
                {"lakes", options.Lakes},
                {"edges", std::string(EdgesName(options.Edges))}}}};
  j["seed"] = tables.SnapshotSettings[RowSeed].Value;
  json settings = json::object();
  for (int row = 0; row < SettingRows; ++row) {
    const TSetting& s = tables.SnapshotSettings[row];
    if (!IsHeaderRow(s)) settings[s.Name] = s.Value;
  }
  j["settings"] = settings;
  json colours = json::object();
  for (int row = 0; row < PaletteRows; ++row) {
    const TColour& c = tables.SnapshotPalette[row];
    colours[c.Name] = {c.R, c.G, c.B};
  }
  j["colours"] = colours;
  return j.dump(2) + "\n";
}

}  // namespace orvane::exports
