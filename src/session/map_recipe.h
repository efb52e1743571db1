// What makes a map again: a settings file, or the sidecar of a heightmap, which holds its map's
// settings file as its "remake" member (export/sidecar.h). The tool's --settings reads either.
#pragma once

#include <string>

#include "model/tables.h"
#include "settings/settings_file.h"

namespace orvane::session {

// Reads the settings file, or the settings file inside a sidecar, against the tables' defaults, as
// ReadSettingsFile does. Throws TSettingsError naming the file (and "remake." before the entry of a
// sidecar's settings).
TSettingsValues ReadMapRecipe(const std::string& path, const TTables& tables);

}  // namespace orvane::session
