// Files for tests: a scratch folder, reading a file back, and file access without root's power
// to ignore permissions.
#pragma once

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace orvane::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TScratchDir {
 public:
  TScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvane-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~TScratchDir() {
    std::error_code error;
    ::chmod(path_.c_str(), 0700);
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
// directory permissions apply: dropping the file-system user id from 0 takes away root's override
// of file permissions. Folders the code must still write to need mode 0777.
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

// While alive, the folder cannot be written. Root passes permission checks, so for root the
// file-system user is also dropped to "nobody", which takes that power away for file access.
class TWriteDenied {
 public:
  explicit TWriteDenied(const std::filesystem::path& dir) : dir_(dir) {
    ::chmod(dir_.c_str(), 0555);
  }
  ~TWriteDenied() { ::chmod(dir_.c_str(), 0700); }
  TWriteDenied(const TWriteDenied&) = delete;
  TWriteDenied& operator=(const TWriteDenied&) = delete;

 private:
  std::filesystem::path dir_;
  TUnprivilegedFiles unprivileged_;
};

// The whole file's bytes; empty if it cannot be read.
inline std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace orvane::testing
