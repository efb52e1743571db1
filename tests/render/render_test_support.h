// Small fixtures for the render tests: a status display and a viewer that record what they are
// told, a scratch folder, and a way to make a folder unwritable even for root.
#pragma once

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/map_store.h"
#include "model/status.h"
#include "render/viewer.h"

namespace orvane::testing {

class TStatusLog : public TStatusDisplay {
 public:
  void ShowStatus(const std::string& text, bool busy) override { Shown.emplace_back(text, busy); }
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

// A fresh folder under the system's temporary folder, removed with everything in it.
class TScratchDir {
 public:
  TScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvane-render-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~TScratchDir() {
    ::chmod(path_.c_str(), 0700);
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  TScratchDir(const TScratchDir&) = delete;
  TScratchDir& operator=(const TScratchDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// While alive, the folder cannot be written. Root passes permission checks, so for root the
// file-system user is also dropped to "nobody", which takes that power away for file access.
class TWriteDenied {
 public:
  explicit TWriteDenied(const std::filesystem::path& dir) : dir_(dir) {
    ::chmod(dir_.c_str(), 0555);
    if (::geteuid() == 0) {
      ::setfsuid(65534);
      droppedRoot_ = true;
    }
  }
  ~TWriteDenied() {
    if (droppedRoot_) ::setfsuid(0);
    ::chmod(dir_.c_str(), 0700);
  }
  TWriteDenied(const TWriteDenied&) = delete;
  TWriteDenied& operator=(const TWriteDenied&) = delete;

 private:
  std::filesystem::path dir_;
  bool droppedRoot_ = false;
};

// The whole file's bytes; empty if it cannot be read.
inline std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The store and buffer are several megabytes: tests keep them on the heap.
inline std::unique_ptr<TMap> NewMap() { return std::make_unique<TMap>(); }
inline std::unique_ptr<TRenderBuffer> NewBuffer() { return std::make_unique<TRenderBuffer>(); }

}  // namespace orvane::testing
