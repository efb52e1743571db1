// Maps made by hand or by New Map, and readers for what the exports write, for the export tests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "export/export_set.h"
#include "export/ground.h"
#include "export/region.h"
#include "model/map_options.h"
#include "model/map_store.h"
#include "model/tables.h"
#include "png_decode.h"
#include "system/sink.h"

namespace orvane::exports::testing {

// A map of `side` cells whose Final heights are height(x, y); every other cell 0 and black.
std::unique_ptr<TMap> HeightMap(int side, const std::function<int(int x, int y)>& height);

// The map's Final heights as the exports read them.
inline THeightField Final(const TMap& map) { return THeightField(map, THeightLayer::Final); }

// A map made by New Map with the default settings, the given seed and changes, and its tables.
struct TMadeMap {
  std::unique_ptr<TMap> Map;
  TTables Tables;
  TMapOptions Options;
};
TMadeMap MakeMap(int side, int seed, const std::function<void(TTables&)>& change = {});
TMadeMap MakeMap(const TMapOptions& options, int seed,
                 const std::function<void(TTables&)>& change = {});

// The cells of `square` of a whole map, as a map built for them alone holds them: a window
// (TMap::Window) with every layer and plane of those cells, and the river lines of its cells
// (numbered as in the whole map).
std::unique_ptr<TMap> WindowOf(const TMap& whole, const TRegion& square);

// The settings document that makes the map again.
std::string Recipe(const TMadeMap& made);

// The exports' view of a made map for the request (which must outlive it).
inline TExportSource Source(const TMadeMap& made, const TExportRequest& request) {
  return TExportSource(*made.Map, made.Tables, made.Options, request, Recipe(made));
}

using orvane::testing::DecodePng;
using orvane::testing::InflatedPngData;
using orvane::testing::TPicture;

// Runs an export into memory and returns its bytes.
std::vector<unsigned char> Bytes(const std::function<void(const TByteSink&)>& write);

}  // namespace orvane::exports::testing
