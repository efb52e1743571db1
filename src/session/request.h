// What a front end asks of the core in one go: maybe a new map, the views as pictures, the map
// dump, the settings file, and the exports for other programs. The tool fills one from its command
// line, the window from its export dialog; session/run_request.h makes it into one plan of files
// and writes them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "export/export_set.h"
#include "model/map_options.h"
#include "picture/picture_file.h"
#include "render/picture_size.h"

namespace orvane::session {

// One tile of the exports' K x K split (TExportRequest::Tiles): I the column of tiles and J the
// row, both from 0 at the top left, as export/region.h numbers them.
struct TTileChoice {
  int I = 0;
  int J = 0;

  friend bool operator==(const TTileChoice&, const TTileChoice&) = default;
};

// A view written as a picture.
struct TView {
  std::string Path;
  TPictureFormat Format = TPictureFormat::Bmp;
  std::optional<TPictureSize> Size;  // the aerial picture's size; none: the map's own
};

struct TRequest {
  std::optional<TMapOptions> NewMap;  // make a new map with these options; none: the map as it is
  std::optional<std::string> SaveSettings;  // the settings the run uses, saved before New Map
  std::optional<TView> Satellite;
  std::optional<TView> Aerial;
  std::optional<std::string> Dump;  // all six layers, written after the heightmap
  exports::TExportRequest Exports;
  std::vector<std::string> Inputs;  // files the run reads: no output may write over them
  // Build only this tile of a new map (session/tile_build.h) and write only its files; every
  // output must be one that is cut into tiles.
  std::optional<TTileChoice> Tile;
  // Whether the front end shows or paints the new map after the run, as the window does. When it
  // does not and no file of the run is a view or the dump, New Map does not make the colours of the
  // map's Final layer (TFinalColours, generate/new_map.h): no other file reads them.
  bool ShowsMapAfter = true;

  // True when the request writes no file.
  bool Empty() const { return !SaveSettings && !Satellite && !Aerial && !Dump && Exports.Empty(); }
};

}  // namespace orvane::session
