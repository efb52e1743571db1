#include "system/save_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <vector>

namespace orvane {

namespace {

constexpr int kMaxLinks = 40;  // as the kernel allows in one path

// ---- The saves a terminating signal cleans up: each named temporary file while it exists.
// The handler only reads these slots and calls unlinkat, both safe in a signal handler.

struct TPendingSave {
  std::atomic<int> DirFd{-1};  // the folder; -1 for a free slot, -2 while the slot is filled in
  char Name[64] = {};
};
static_assert(std::atomic<int>::is_always_lock_free);

constexpr int kPendingSlots = 16;
TPendingSave pendingSaves[kPendingSlots];

// Returns the slot, or -1 when every slot is taken (a later save still removes the file).
int RegisterPending(int dirFd, const std::string& name) {
  if (name.size() >= sizeof(TPendingSave::Name)) return -1;
  for (int slot = 0; slot < kPendingSlots; ++slot) {
    int free = -1;
    if (pendingSaves[slot].DirFd.compare_exchange_strong(free, -2)) {
      std::memcpy(pendingSaves[slot].Name, name.c_str(), name.size() + 1);
      pendingSaves[slot].DirFd.store(dirFd);
      return slot;
    }
  }
  return -1;
}

void UnregisterPending(int slot) {
  if (slot >= 0) pendingSaves[slot].DirFd.store(-1);
}

void OnTerminatingSignal(int signal) {
  const int savedErrno = errno;
  for (TPendingSave& save : pendingSaves) {
    const int dirFd = save.DirFd.load();
    if (dirFd >= 0) ::unlinkat(dirFd, save.Name, 0);
  }
  errno = savedErrno;
  // The action is back to the default (SA_RESETHAND) and the signal is held until the handler
  // returns, so the process then ends by it as it would have without the handler.
  ::raise(signal);
}

// ---- Signals a write may raise. While alive, SIGXFSZ and SIGPIPE raised by this thread's writes
// are held and then dropped, so that the write fails with EFBIG or EPIPE and the process lives.

class THeldWriteSignals {
 public:
  THeldWriteSignals() {
    sigemptyset(&held_);
    sigaddset(&held_, SIGXFSZ);
    sigaddset(&held_, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &held_, &previous_);
    ::sigpending(&pendingBefore_);
  }
  ~THeldWriteSignals() {
    const int savedErrno = errno;
    sigset_t pending;
    ::sigpending(&pending);
    for (const int signal : {SIGXFSZ, SIGPIPE}) {
      if (!sigismember(&pending, signal) || sigismember(&pendingBefore_, signal)) continue;
      sigset_t one;
      sigemptyset(&one);
      sigaddset(&one, signal);
      const timespec noWait{0, 0};
      while (::sigtimedwait(&one, nullptr, &noWait) < 0 && errno == EINTR) {
      }
    }
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    errno = savedErrno;
  }
  THeldWriteSignals(const THeldWriteSignals&) = delete;
  THeldWriteSignals& operator=(const THeldWriteSignals&) = delete;

 private:
  sigset_t held_, previous_, pendingBefore_;
};

// ---- Temporary names: ".orvane-save-HOST-PID-N". HOST tells this machine's files from those of
// another machine sharing the folder, whose processes cannot be asked whether they still run.

const std::string& TemporaryStem() {
  static const std::string stem = [] {
    char host[256] = {};
    ::gethostname(host, sizeof(host) - 1);
    std::uint32_t hash = 2166136261u;
    for (const char* c = host; *c != '\0'; ++c)
      hash = (hash ^ static_cast<unsigned char>(*c)) * 16777619u;
    static constexpr char digits[] = "0123456789abcdef";
    std::string tag(8, '0');
    for (int i = 7; i >= 0; --i, hash >>= 4) tag[i] = digits[hash & 15];
    return std::string(SaveTemporaryPrefix) + tag + "-";
  }();
  return stem;
}

std::string TemporaryName() {
  static std::atomic<unsigned> counter{0};
  return TemporaryStem() + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

// Removes the temporary files that processes of this machine left in the folder and that no
// running process owns.
void RemoveLeftovers(int dirFd) {
  const int fd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return;
  }
  const std::string& stem = TemporaryStem();
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (!name.starts_with(stem)) continue;
    long pid = 0;
    std::size_t at = stem.size();
    for (; at < name.size() && name[at] >= '0' && name[at] <= '9' && pid < INT_MAX / 10; ++at)
      pid = pid * 10 + (name[at] - '0');
    if (at == stem.size() || at == name.size() || name[at] != '-' || pid <= 0) continue;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) stale.emplace_back(name);
  }
  ::closedir(dir);
  for (const std::string& name : stale) {
    struct stat st;
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      ::unlinkat(dirFd, name.c_str(), 0);
  }
}

// ---- Where a save goes

// `path` with symbolic links followed as far as they lead: the name that is written, existing or
// not. Returns 0 or an error number; a name that can only be a directory is EISDIR.
int FollowLinks(const std::string& path, std::string& target) {
  target = path;
  for (int links = 0;; ++links) {
    if (target.empty()) return ENOENT;
    const std::size_t slash = target.rfind('/');
    const std::string_view name = slash == std::string::npos
                                      ? std::string_view(target)
                                      : std::string_view(target).substr(slash + 1);
    struct stat st;
    if (name.empty() || name == "." || name == "..")
      return ::stat(target.c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : ENOTDIR;
    if (::lstat(target.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISLNK(st.st_mode)) return 0;
    if (links == kMaxLinks) return ELOOP;

    std::string link(st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : PATH_MAX, '\0');
    for (;;) {
      const ssize_t length = ::readlink(target.c_str(), link.data(), link.size());
      if (length < 0) return errno;
      if (static_cast<std::size_t>(length) < link.size()) {
        link.resize(static_cast<std::size_t>(length));
        break;
      }
      link.resize(link.size() * 2);
    }
    if (link.empty()) return ENOENT;
    target = link.front() == '/' || slash == std::string::npos ? link
                                                               : target.substr(0, slash + 1) + link;
  }
}

std::string FolderOf(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : target.substr(0, slash);
}

std::string NameOf(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  return slash == std::string::npos ? target : target.substr(slash + 1);
}

// Whether the permission bits let the caller's class write: owner, else group, else others.
bool BitsLetCallerWrite(const struct stat& st) {
  if (st.st_uid == ::geteuid()) return (st.st_mode & S_IWUSR) != 0;
  bool inGroup = st.st_gid == ::getegid();
  if (!inGroup) {
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(count > 0 ? static_cast<std::size_t>(count) : 0);
    const int got = count > 0 ? ::getgroups(count, groups.data()) : 0;
    for (int i = 0; i < got && !inGroup; ++i)
      inGroup = groups[static_cast<std::size_t>(i)] == st.st_gid;
  }
  return (st.st_mode & (inGroup ? S_IWGRP : S_IWOTH)) != 0;
}

bool SyncFailed(int fd) { return ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS; }

// Tries fresh temporary names in the folder until `claim(name)` makes a file of one, each name
// registered for the signals' clean-up while it may exist. Returns 0 with the name and its slot, or
// the error that stopped it (a name already taken only makes it try the next).
template <typename Claim>
int ClaimTemporaryName(int dirFd, std::string& claimed, int& claimedSlot, Claim&& claim) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = TemporaryName();
    const int slot = RegisterPending(dirFd, name);
    if (claim(name)) {
      claimed = std::move(name);
      claimedSlot = slot;
      return 0;
    }
    const int error = errno;
    UnregisterPending(slot);
    if (error != EEXIST) return error;
  }
  return EEXIST;
}

}  // namespace

std::string FileErrorText(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS: return "File access denied";
    case ENOSPC:
    case EDQUOT: return "Disk full";
    case EFBIG: return "File too large";
    default: return std::strerror(error);
  }
}

TSaveFile::TSaveFile(std::string path, TTemporary temporary) : path_(std::move(path)) {
  if (const int error = FollowLinks(path_, target_)) Fail(error);
  name_ = NameOf(target_);

  const std::string folder = FolderOf(target_);
  dirFd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  dirSyncable_ = dirFd_ >= 0;
  if (dirFd_ < 0 && errno == EACCES)
    dirFd_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dirFd_ < 0) Fail(errno);

  struct stat st;
  if (::fstatat(dirFd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(st.st_mode)) Fail(EISDIR);
    if (!S_ISREG(st.st_mode)) {
      OpenInPlace();
      return;
    }
    // Root may write anything, but a file nobody of the caller's class may write is not the
    // caller's to replace. Below root the system has the last word (a read-only file system, or a
    // narrower file-system user).
    if (!BitsLetCallerWrite(st)) Fail(EACCES);
    if (::faccessat(dirFd_, name_.c_str(), W_OK, AT_EACCESS) != 0 &&
        (errno == EACCES || errno == EPERM || errno == EROFS))
      Fail(errno);
    replacing_ = true;
    replacedMode_ = st.st_mode & 07777;
    replacedUid_ = st.st_uid;
    replacedGid_ = st.st_gid;
  } else if (errno != ENOENT) {
    Fail(errno);
  }
  OpenTemporary(temporary);
}

TSaveFile::~TSaveFile() { Discard(); }

void TSaveFile::OpenInPlace() {
  inPlace_ = true;
  fd_ = ::openat(dirFd_, name_.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
  if (fd_ < 0) Fail(errno);
}

void TSaveFile::OpenTemporary(TTemporary temporary) {
  RemoveLeftovers(dirFd_);
  if (temporary != TTemporary::Unnamed || !OpenUnnamed()) OpenNamed();
  KeepModeAndOwner();
}

// A file in the folder without a name, so that nothing is seen until it is complete; false where
// the file system cannot make one, or it could not be named later through /proc.
bool TSaveFile::OpenUnnamed() {
  // A replacement starts private and takes the old file's mode before any data is written.
  fd_ = ::openat(dirFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, replacing_ ? 0600 : 0666);
  if (fd_ < 0) {
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return false;
    Fail(errno);
  }
  struct stat st;
  if (::stat(("/proc/self/fd/" + std::to_string(fd_)).c_str(), &st) != 0) {
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  return true;
}

void TSaveFile::OpenNamed() {
  const int error =
      ClaimTemporaryName(dirFd_, tempName_, pendingSlot_, [&](const std::string& name) {
        fd_ = ::openat(dirFd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       replacing_ ? 0600 : 0666);
        return fd_ >= 0;
      });
  if (error != 0) Fail(error);
}

void TSaveFile::KeepModeAndOwner() {
  if (!replacing_) return;
  // The owner first: a change of owner clears the set-user-ID and set-group-ID bits. Who may not
  // give a file away may still keep its group when a member of it.
  const auto uid = static_cast<uid_t>(replacedUid_);
  const auto gid = static_cast<gid_t>(replacedGid_);
  if (::fchown(fd_, uid, gid) != 0) (void)::fchown(fd_, static_cast<uid_t>(-1), gid);
  if (::fchmod(fd_, static_cast<mode_t>(replacedMode_)) != 0) Fail(errno);
}

void TSaveFile::Write(const void* data, std::size_t size) {
  if (fd_ < 0) Fail(EBADF);
  const auto* bytes = static_cast<const char*>(data);
  THeldWriteSignals held;
  while (size > 0) {
    const ssize_t written = ::write(fd_, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
    }
    if (written == 0) Fail(EIO);
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

// Gives the unnamed file a short temporary name in its folder; the rename then puts it in place.
void TSaveFile::NameTheUnnamed() {
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  const int error =
      ClaimTemporaryName(dirFd_, tempName_, pendingSlot_, [&](const std::string& name) {
        return ::linkat(AT_FDCWD, self.c_str(), dirFd_, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
      });
  if (error != 0) Fail(error);
}

void TSaveFile::Commit() {
  if (fd_ < 0 || committed_) Fail(EBADF);
  if (inPlace_) {
    if (SyncFailed(fd_)) Fail(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) Fail(errno);
    committed_ = true;
    Discard();
    return;
  }

  if (SyncFailed(fd_)) Fail(errno);
  if (tempName_.empty()) NameTheUnnamed();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) Fail(errno);
  if (::renameat(dirFd_, tempName_.c_str(), dirFd_, name_.c_str()) != 0) Fail(errno);
  tempName_.clear();
  UnregisterPending(pendingSlot_);
  pendingSlot_ = -1;
  committed_ = true;
  // The rename itself is only durable once the folder is.
  if (dirSyncable_ && SyncFailed(dirFd_)) Fail(errno);
  Discard();
}

void TSaveFile::Discard() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!tempName_.empty()) ::unlinkat(dirFd_, tempName_.c_str(), 0);
  tempName_.clear();
  UnregisterPending(pendingSlot_);
  pendingSlot_ = -1;
  if (dirFd_ >= 0) ::close(dirFd_);
  dirFd_ = -1;
}

void TSaveFile::Fail(int error) {
  Discard();
  throw TFileError(path_, FileErrorText(error));
}

std::string SaveTargetIdentity(const std::string& path) {
  std::string target;
  struct stat st;
  if (FollowLinks(path, target) != 0) return "?" + path;
  if (::stat(target.c_str(), &st) == 0)
    return "=" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  // A file yet to be made: its folder by device and inode (the same through a bind mount), then
  // its name.
  if (::stat(FolderOf(target).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + "/" + NameOf(target);
  return "?" + path;
}

bool SameSaveTarget(const std::string& a, const std::string& b) {
  return SaveTargetIdentity(a) == SaveTargetIdentity(b);
}

void RemoveUnfinishedSavesOnSignals() {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnTerminatingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    ::sigaction(signal, &action, nullptr);
  }
}

}  // namespace orvane
