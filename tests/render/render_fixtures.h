// Small fixtures for the render tests: a status display and a viewer that record what they are
// told, a scratch folder, and a way to make a folder unwritable even for root.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "layer_cells.h"
#include "model/map_store.h"
#include "model/status.h"
#include "picture/picture.h"
#include "render/viewer.h"
#include "scratch_files.h"

namespace orvane::testing {

class TStatusLog : public TStatusDisplay {
 public:
  void ShowStatus(const TStatusReport& report) override {
    Shown.emplace_back(report.Text, report.Busy);
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& [text, busy] : Shown) texts.push_back(text);
    return texts;
  }
  std::vector<std::pair<std::string, bool>> Shown;
};

class TRecordingViewer : public TViewer {
 public:
  void Open(const std::string& path) override { Opened.push_back(path); }
  std::vector<std::string> Opened;
};

// The store and buffer are several megabytes: tests keep them on the heap.
inline std::unique_ptr<TMap> NewMap() { return std::make_unique<TMap>(); }
inline std::unique_ptr<TRenderBuffer> NewBuffer() { return std::make_unique<TRenderBuffer>(); }

}  // namespace orvane::testing
