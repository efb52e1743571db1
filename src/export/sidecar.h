// The sidecar of a heightmap: a small JSON file beside it that says how to read its samples, what
// they mean in metres (the lowest and highest ground, the water level), and everything that made
// the map, so that the same map can be made again from it alone:
//
//   {
//     "generator": "Orvane 2", "file": "island.png", "format": "PNG", "width": 513, "height": 513,
//     "heights": "ground",                   // or "final" (export/ground.h)
//     "samples": {...}, "metres_per_map_unit": ..., "height_scale_m": ..., "cell_size_m": ...,
//     "min_height": {"map_units": ..., "metres": ...}, "max_height": {...},
//     "water_level": {"map_units": ..., "metres": ...},
//     "layout": {...}, "tile": {...},        // "tile" for one of several tiles only
//     "engines": {"unity": {...}, "unreal": {...}, "godot": {...}, "blender": {...}},
//     "remake": { "version": 2, "settings": {...}, "colours": {...}, "map": {...} }
//   }
//
// "remake" is the settings file of the map (settings/settings_file.h) as it is: every settings row,
// every palette colour and every map option New Map read. Reading it back makes the same map.
#pragma once

#include <optional>
#include <string>

#include "export/export_set.h"
#include "export/heights.h"
#include "export/region.h"

namespace orvane::exports {

struct THeightmapFile {
  std::string Name;  // the heightmap's file name, without its folder
  THeightmapFormat Format = THeightmapFormat::Png16;
  TRegion Region;
  std::optional<TTile> Tile;  // when the heightmap is one of several tiles
  int Tiles = 1;
};

// The sidecar's text, the ranges taken from the source's heights.
std::string SidecarJson(TExportSource& source, const THeightmapFile& file);

// The member of a sidecar that holds its map's settings file.
inline constexpr const char* SidecarRecipeKey = "remake";

}  // namespace orvane::exports
