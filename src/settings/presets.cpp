/*
 * Looks up the built-in presets by name, lists their names and parses their text through the same
 * reader as settings files.
 */
#include "settings/presets.h"

#include <algorithm>
#include <string>

namespace orvane {

namespace presets {
std::span<const TPreset> Shipped();  // presets_data.cpp, made from presets/*.orvane by the build
}  // namespace presets

std::span<const TPreset> Presets() { return presets::Shipped(); }

// The match is exact, case included, and the pointer is to the shipped entry itself, not a copy.
const TPreset* FindPreset(std::string_view name) {
  const std::span<const TPreset> all = Presets();
  const auto found = std::find_if(all.begin(), all.end(),
                                  [&](const TPreset& preset) { return preset.Name == name; });
  return found == all.end() ? nullptr : &*found;
}

std::string PresetNames() {
  std::string names;
  for (const TPreset& preset : Presets()) {
    if (!names.empty()) names += ", ";
    names += preset.Name;
  }
  return names;
}

TSettingsValues ReadPreset(const TPreset& preset, const TTables& tables) {
  try {
    return ParseSettings(preset.Text, tables);
  } catch (const TSettingsError& error) {
    // The preset's name stands where a file's path would, giving "preset island: " before the
    // detail.
    throw TSettingsError("preset " + std::string(preset.Name), error.Detail);
  }
}

}  // namespace orvane
