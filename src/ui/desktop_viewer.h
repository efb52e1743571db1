// Showing a written picture in the desktop's default application for its file type.
#pragma once

#include <string>

#include "render/viewer.h"

namespace orvane::ui {

// Asks the desktop to open the file with its default application and returns at once, without
// waiting for the application. Returns whether the request could be handed over.
bool ShellOpen(const std::string& path);

// The window program's viewer: every picture goes to ShellOpen; a failure is ignored.
class DesktopViewer : public TViewer {
 public:
  void Open(const std::string& path) override;
};

}  // namespace orvane::ui
