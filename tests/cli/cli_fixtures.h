// Fixtures for the tool's tests: a scratch folder, a way to make a folder unwritable even for
// root, reading files back, and running the tool in-process.
#pragma once

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli/run.h"

namespace orvane::cli::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TScratchDir {
 public:
  TScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvane-cli-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~TScratchDir() {
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, error))
      if (entry.is_directory()) ::chmod(entry.path().c_str(), 0700);
    std::filesystem::remove_all(path_, error);
  }
  TScratchDir(const TScratchDir&) = delete;
  TScratchDir& operator=(const TScratchDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

  // The names of everything in the folder, sorted.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_))
      names.push_back(std::filesystem::relative(entry.path(), path_).string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path path_;
};

// While alive, file access runs as an unprivileged user when the test runs as root, so that
// directory permissions apply. Folders the code must still write to need mode 0777.
class TUnprivilegedFiles {
 public:
  TUnprivilegedFiles() : switched_(::geteuid() == 0) {
    if (switched_) ::setfsuid(65534);
  }
  ~TUnprivilegedFiles() {
    if (switched_) ::setfsuid(0);
  }
  TUnprivilegedFiles(const TUnprivilegedFiles&) = delete;
  TUnprivilegedFiles& operator=(const TUnprivilegedFiles&) = delete;

 private:
  bool switched_;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct TCliResult {
  int Status = -1;
  std::string Out;
  std::string Err;
};

// Runs the tool in-process, as if stderr were not a terminal.
inline TCliResult RunTool(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  TCliResult result;
  result.Status = RunCli(args, out, err, false);
  result.Out = out.str();
  result.Err = err.str();
  return result;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace orvane::cli::testing
