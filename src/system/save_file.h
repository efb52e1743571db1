// Saving a file as a trusted tool does. Every file the program writes goes through TSaveFile: the
// window's pictures (tmpsat.bmp, tmpaer.bmp) and every output of orvane2-cli. Its promises:
//
//  1. Whole or nothing. A regular file is written under no name at all (an unnamed file in the
//     target's folder) and is given its final name by a rename only once every byte is written
//     and synced. The final name holds either the previous file or the complete new one, also when
//     the save fails, is abandoned, or the process is killed. Where the file system has no unnamed
//     files, the data goes to a named temporary ".orvane-save-..." in the same folder instead.
//  2. Links are followed. A symbolic link (or a chain of them) stays a link; the file it points to
//     is replaced. A link to nothing creates the file it points to.
//  3. The replaced file's mode is kept, and its owner and group where the process may set them.
//     A new file gets the usual 0666 less the umask.
//  4. A file the user may not write is refused, "File access denied", and stays as it was: an
//     existing regular file whose permission bits do not let the caller's class (owner, group or
//     others, by effective user and groups) write, even for root, or one the system says no to.
//  5. Special files are written in place: a character or block device or a FIFO is opened and
//     written as it is, never replaced by a regular file (/dev/null, a FIFO with a reader). A
//     socket cannot be opened and is refused. A directory is refused, "Is a directory".
//  6. Any name the system accepts works: temporary names are short and never made from the
//     final name.
//  7. Nothing is left behind. A failed or abandoned save removes what it wrote. Killed with
//     SIGINT, SIGTERM or SIGHUP once RemoveUnfinishedSavesOnSignals is installed, a named
//     temporary is removed before the process ends by that signal. Killed with SIGKILL, an
//     unnamed file vanishes by itself; a named temporary whose process no longer exists is
//     removed by the next save into that folder.
//  8. Durable: after the rename the folder is synced, so a file reported saved survives a power cut.
//  9. Errors are reported, never fatal: every failure throws TFileError(path, reason) with the
//     reasons of FileErrorText. A file-size limit gives "File too large" rather than SIGXFSZ, a
//     pipe whose reader has gone gives "Broken pipe" rather than SIGPIPE.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace orvane {

// A file that could not be written: the file and the reason ("File access denied", "Disk full",
// or the system's own text).
class TFileError : public std::runtime_error {
 public:
  TFileError(std::string path, std::string reason)
      : std::runtime_error(path + ": " + reason),
        Path(std::move(path)),
        Reason(std::move(reason)) {}
  std::string Path;
  std::string Reason;
};

// The user-facing text for a failed file operation: "File access denied", "Disk full",
// "File too large", or the system's own text for the error number.
std::string FileErrorText(int error);

// The start of every named temporary file's name.
inline constexpr const char* SaveTemporaryPrefix = ".orvane-save-";

class TSaveFile {
 public:
  // Where the data waits until it is complete. Unnamed falls back to Named by itself where the
  // file system cannot make unnamed files; Named forces the fallback.
  enum class TTemporary { Unnamed, Named };

  // Resolves the target and opens where the data goes; throws TFileError naming `path`.
  explicit TSaveFile(std::string path, TTemporary temporary = TTemporary::Unnamed);
  ~TSaveFile();  // an uncommitted save removes what it wrote; the final name is left as it was
  TSaveFile(const TSaveFile&) = delete;
  TSaveFile& operator=(const TSaveFile&) = delete;

  // Throws TFileError on failure.
  void Write(const void* data, std::size_t size);
  // Syncs and puts the file in place under its final name; throws TFileError on failure.
  void Commit();

  const std::string& Path() const { return path_; }

 private:
  void OpenInPlace();
  void OpenTemporary(TTemporary temporary);
  bool OpenUnnamed();
  void OpenNamed();
  void KeepModeAndOwner();
  void NameTheUnnamed();
  void Discard() noexcept;
  [[noreturn]] void Fail(int error);

  std::string path_;          // as given, for messages
  std::string target_;        // the file that is written: `path_` with its links followed
  std::string name_;          // the target's last component
  int dirFd_ = -1;            // the target's folder
  bool dirSyncable_ = false;  // opened for reading, so that it can be synced
  int fd_ = -1;
  bool inPlace_ = false;    // a special file, written as it is
  bool replacing_ = false;  // a regular file exists under the target name
  unsigned replacedMode_ = 0;
  unsigned replacedUid_ = 0, replacedGid_ = 0;
  std::string tempName_;  // the named temporary in the folder, while it exists
  int pendingSlot_ = -1;  // its entry among the saves a signal cleans up
  bool committed_ = false;
};

// What identifies the file a save to `path` writes, after following links: "=DEVICE:INODE" for a
// file that exists, its folder's device and inode and its name for one that does not (so two paths
// through a bind mount are one), or "?" and the name as given where even that cannot be told (the
// save will fail). Two paths write the same file exactly when their identities are equal.
std::string SaveTargetIdentity(const std::string& path);

// True when saving to `a` and saving to `b` would write the same file (equal SaveTargetIdentity).
bool SameSaveTarget(const std::string& a, const std::string& b);

// Makes SIGINT, SIGTERM and SIGHUP remove the named temporary files of the saves in progress, then
// end the process by the same signal as before. A signal that is ignored stays ignored.
void RemoveUnfinishedSavesOnSignals();

}  // namespace orvane
