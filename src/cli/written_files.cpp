/*
 * Prints the list of a plan's files, asking the file system for each size at that moment, so the
 * files must be complete on disk before the call.
 */
#include "cli/written_files.h"

#include <sys/stat.h>

#include <cstdio>
#include <iomanip>

namespace orvane::cli {

std::string ReadableSize(std::uintmax_t bytes) {
  if (bytes == 1) return "1 byte";
  if (bytes < 1000) return std::to_string(bytes) + " bytes";
  static constexpr const char* units[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
  // Whole tenths, rounded half up, in the unit that keeps the number below 1000.0.
  std::uintmax_t scale = 1000;
  int unit = 0;
  // Tests the rounded value, not the raw one: 999949 bytes stay 999.9 kB, but 999950 would read
  // 1000.0 kB and so become 1.0 MB.
  while (unit + 1 < 6 && (bytes + scale / 20) / scale >= 1000) {
    scale *= 1000;
    ++unit;
  }
  const std::uintmax_t tenths = bytes / (scale / 10) + (bytes % (scale / 10) >= scale / 20 ? 1 : 0);
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " " + units[unit];
}

void PrintWrittenFiles(const session::TPlan& plan, std::ostream& out) {
  const std::size_t count = plan.Files.size();
  out << "Wrote " << count << (count == 1 ? " file:" : " files:") << '\n';
  for (const session::TPlannedFile& file : plan.Files) {
    struct stat status {};
    // A path that stat cannot look up gets "-" too, and a symbolic link is measured by its target.
    const bool regular = ::stat(file.Path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
    const std::string size =
        regular ? ReadableSize(static_cast<std::uintmax_t>(status.st_size)) : "-";
    out << "  " << std::right << std::setw(10) << size << "  " << file.Path << '\n';
  }
  out << std::flush;
}

}  // namespace orvane::cli
