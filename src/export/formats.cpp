/*
 * Lowers a path's extension for lookup in the format tables.
 */
#include "export/formats.h"

#include <filesystem>

namespace orvane::exports {

std::string LowerExtension(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  // The unsigned char parameter keeps std::tolower defined for bytes above 127.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

}  // namespace orvane::exports
