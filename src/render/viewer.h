// Showing a written picture: the core asks a viewer to open the file and does not wait for it.
#pragma once

#include <string>

#include "model/status.h"

namespace orvane {

class TViewer {
 public:
  virtual ~TViewer() = default;
  // Opens an existing file with the desktop's default application; failures are ignored.
  virtual void Open(const std::string& path) = 0;
};

// A viewer that shows nothing (the command-line tool, tests).
class TNoViewer : public TViewer {
 public:
  void Open(const std::string&) override {}
};

// "Viewing render...", then the viewer opens the file if it exists, then "Ready".
void ViewRender(const std::string& path, TStatus& status, TViewer& viewer);

}  // namespace orvane
