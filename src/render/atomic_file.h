// Writing an output file so that it is never seen half-written: the bytes go to a temporary file
// beside the final name, which is renamed over the final name only when everything is written.
// A failure removes the temporary file and leaves any previous file of that name whole.
#pragma once

#include <cstddef>
#include <string>

namespace orvane {

// The user-facing text for a failed file operation: "File access denied", "Disk full", or the
// system's own text for the error number.
std::string FileErrorText(int error);

class TAtomicFile {
 public:
  // Creates the temporary file; throws TFileError naming `path` if it cannot.
  explicit TAtomicFile(std::string path);
  ~TAtomicFile();  // removes the temporary file unless Commit succeeded
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;

  // Throws TFileError on failure.
  void Write(const void* data, std::size_t size);
  // Flushes, closes and renames over the final name; throws TFileError on failure.
  void Commit();

  const std::string& Path() const { return path_; }

 private:
  [[noreturn]] void Fail(int error);
  std::string path_;
  std::string tempPath_;
  int fd_ = -1;
  bool committed_ = false;
};

}  // namespace orvane
