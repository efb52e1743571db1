/*
 * Asks with an error_code whether path is a regular file, so a failed lookup skips Open instead of
 * throwing.
 */
#include "render/viewer.h"

#include <filesystem>
#include <system_error>

namespace orvane {

void ViewRender(const std::string& path, TStatus& status, TViewer& viewer) {
  TReadyOnFailure ready(status);
  status.SetStatus("Viewing render...");
  std::error_code error;
  if (std::filesystem::is_regular_file(path, error)) viewer.Open(path);
  status.SetStatus();
}

}  // namespace orvane
