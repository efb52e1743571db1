/*
 * Carries one file through open, writes, sync, close and rename, with fd_ and tempPath_ recording
 * what still has to be undone. An fd_ of -1 and an empty tempPath_ mean nothing is left to close
 * or unlink, so the destructor can follow Fail without repeating its work. Call Write as often as
 * needed, then Commit once.
 */
#include "render/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "render/bmp_writer.h"

namespace orvane {

std::string FileErrorText(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
      return "File access denied";
    case ENOSPC:
    case EDQUOT:
      return "Disk full";
    default:
      return std::strerror(error);
  }
}

TAtomicFile::TAtomicFile(std::string path) : path_(std::move(path)) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath_ = path_ + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    // O_EXCL makes open fail with EEXIST when the name is taken, so a leftover file costs another
    // attempt with the next counter value instead of being overwritten.
    fd_ = ::open(tempPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) return;
    if (errno != EEXIST) break;
  }
  const int error = errno;
  tempPath_.clear();
  throw TFileError(path_, FileErrorText(error));
}

TAtomicFile::~TAtomicFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !tempPath_.empty()) ::unlink(tempPath_.c_str());
}

void TAtomicFile::Fail(int error) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
  tempPath_.clear();
  throw TFileError(path_, FileErrorText(error));
}

void TAtomicFile::Write(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(fd_, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

void TAtomicFile::Commit() {
  if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) Fail(errno);
  const int fd = fd_;
  // Cleared before close, so that neither Fail nor the destructor closes the same descriptor
  // number again.
  fd_ = -1;
  if (::close(fd) != 0) {
    fd_ = -1;
    Fail(errno);
  }
  if (::rename(tempPath_.c_str(), path_.c_str()) != 0) Fail(errno);
  committed_ = true;
}

}  // namespace orvane
