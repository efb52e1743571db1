// The sidecar of a heightmap: a small JSON file beside it that says how to read its samples, what
// they mean in metres, and everything that made the map, so that the same map can be made again.
#pragma once

#include <optional>
#include <string>

#include "export/heights.h"
#include "export/region.h"
#include "export/units.h"
#include "model/map_options.h"
#include "model/map_store.h"
#include "model/tables.h"

namespace orvane::exports {

struct THeightmapFile {
  std::string Name;  // the heightmap's file name, without its folder
  THeightmapFormat Format = THeightmapFormat::Png16;
  TRegion Region;
  std::optional<TTile> Tile;  // when the heightmap is one of several tiles
  int Tiles = 1;
};

// The sidecar's text. The settings and colours are the snapshot tables, which New Map read.
std::string SidecarJson(const TMap& map, const TTables& tables, const TMapOptions& options,
                        const TUnits& units, const THeightmapFile& file);

}  // namespace orvane::exports
