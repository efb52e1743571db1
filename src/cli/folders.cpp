#include "cli/folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>

#include "system/save_file.h"

namespace orvane::cli {

namespace {

// The folder the save path writes `path` into: that of the file a link points to, else its own.
std::filesystem::path FolderOf(const std::string& path) {
  // Links are followed one by one, as the system does, to the file they name, which may not exist
  // yet; a loop stops at the system's own limit of links.
  std::filesystem::path target = path;
  std::error_code error;
  for (int links = 0; links < 40 && std::filesystem::is_symlink(target, error); ++links) {
    const std::filesystem::path next = std::filesystem::read_symlink(target, error);
    if (error) break;
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  std::filesystem::path folder = target.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

// True for a device or a FIFO, which the save path writes in place.
bool WrittenInPlace(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 &&
         (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode) || S_ISFIFO(status.st_mode));
}

}  // namespace

std::optional<TUnwritableFolder> FindUnwritableFolder(const session::TPlan& plan) {
  std::set<std::filesystem::path> checked;
  for (const session::TPlannedFile& file : plan.Files) {
    if (WrittenInPlace(file.Path)) continue;
    const std::filesystem::path folder = FolderOf(file.Path);
    if (!checked.insert(folder).second) continue;
    struct stat status {};
    int error = 0;
    if (::stat(folder.c_str(), &status) != 0) {
      error = errno;
    } else if (!S_ISDIR(status.st_mode)) {
      error = ENOTDIR;
    } else if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
      // The effective rights, as the save path will have them (root's included).
      error = errno;
    }
    if (error != 0) return TUnwritableFolder{folder.string(), FileErrorText(error)};
  }
  return std::nullopt;
}

}  // namespace orvane::cli
