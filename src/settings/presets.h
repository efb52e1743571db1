// The starting points shipped with the program: settings files (.orvane) kept in the source tree
// under presets/ and built into the program, so the window and the tool find them wherever they
// are installed.
#pragma once

#include <span>
#include <string_view>

#include "settings/settings_file.h"

namespace orvane {

struct TPreset {
  std::string_view Name;  // "island", as --preset and the Presets menu name it
  std::string_view Text;  // the settings file
};

// Every preset, in the order the menu lists them.
std::span<const TPreset> Presets();

// The preset of that name, or nullptr.
const TPreset* FindPreset(std::string_view name);

// The names of the presets, "island, alpine, ...", for messages and help.
std::string PresetNames();

// The preset read against the tables' defaults, as a settings file is.
TSettingsValues ReadPreset(const TPreset& preset, const TTables& tables);

}  // namespace orvane
