// Every output's folder, checked before any work: a missing or locked folder is found in a moment
// rather than after a New Map that may take seconds.
#pragma once

#include <optional>
#include <string>

#include "session/plan.h"

namespace orvane::cli {

// A folder a planned file cannot be written into, and why ("No such file or directory", "Not a
// directory", "File access denied", "Read-only file system").
struct TUnwritableFolder {
  std::string Folder;
  std::string Reason;
};

// The first planned file's folder that does not exist, is not a folder, or may not be written
// (with the process's own rights); none when every folder takes its files. A link counts by the
// folder of the file it points to; a device or a FIFO is written in place and needs no folder.
std::optional<TUnwritableFolder> FindUnwritableFolder(const session::TPlan& plan);

}  // namespace orvane::cli
