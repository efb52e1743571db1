// What New Map reads that the user edits: the settings, the palette and the map options.
#pragma once

#include "model/map_options.h"
#include "model/tables.h"

namespace orvane::ui {

struct MapSource {
  TSettingsTable settings{};
  TPaletteTable palette{};
  TMapOptions options{};

  friend bool operator==(const MapSource&, const MapSource&) = default;
};

}  // namespace orvane::ui
