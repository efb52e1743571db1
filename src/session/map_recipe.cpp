#include "session/map_recipe.h"

#include <nlohmann/json.hpp>

#include "export/sidecar.h"

namespace orvane::session {

TSettingsValues ReadMapRecipe(const std::string& path, const TTables& tables) {
  const std::string text = ReadSettingsText(path);
  // A sidecar is a JSON object with the recipe inside; anything else is read as a settings file.
  const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
  const bool sidecar = document.is_object() && document.contains(exports::SidecarRecipeKey) &&
                       !document.contains("version");
  try {
    if (!sidecar) return ParseSettings(text, tables);
    return ParseSettings(document[exports::SidecarRecipeKey].dump(), tables);
  } catch (const TSettingsError& error) {
    throw TSettingsError(
        path,
        (sidecar ? std::string(exports::SidecarRecipeKey) + "." : std::string()) + error.Detail);
  }
}

}  // namespace orvane::session
