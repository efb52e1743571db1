/*
 * Reads the system's small text files, turns their numbers into bytes and keeps the smallest. A
 * figure that cannot be had is an empty optional, distinct from 0, which means no room is left.
 * The parsers take text and open no file; MemoryRoom and its helpers read the files anew at each
 * call and pass the text on.
 */
#include "system/memory_room.h"

#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace orvane {

namespace {

// A file that cannot be opened gives empty text, which the parsers turn into no figure. The stream
// is read to its end because files in /proc report a size of 0.
std::string FileText(const char* path) {
  std::ifstream in(path);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\n");
  return text.substr(first, last - first + 1);
}

// The number must fill the trimmed text: "4096\n" gives 4096, while "max", "12x" and a value
// beyond 64 bits give none.
std::optional<std::uint64_t> WholeNumber(std::string_view text) {
  text = Trimmed(text);
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return {};
  return value;
}

// The kilobytes on the line "NAME:   N kB" of a /proc text.
std::optional<std::uint64_t> KilobytesOf(std::string_view text, std::string_view name) {
  for (std::size_t at = 0; at < text.size();) {
    // A last line without a newline ends at the text's end, and the next start then lies past it,
    // which stops the loop.
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (line.size() <= name.size() || line.substr(0, name.size()) != name ||
        line[name.size()] != ':')
      continue;
    std::string_view value = Trimmed(line.substr(name.size() + 1));
    // "VmSize:   2048 kB" leaves "2048 kB" here and returns 2097152.
    if (value.size() < 3 || value.substr(value.size() - 3) != " kB") return {};
    const auto kilobytes = WholeNumber(value.substr(0, value.size() - 3));
    if (!kilobytes) return {};
    return *kilobytes * 1024;
  }
  return {};
}

// An empty optional compares less than any value, so a plain minimum would let one unknown figure
// hide the known ones.
std::optional<std::uint64_t> Least(std::optional<std::uint64_t> a, std::optional<std::uint64_t> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

std::optional<std::uint64_t> AddressSpaceRoom() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return {};
  const auto used = VmSizeOf(FileText("/proc/self/status"));
  if (!used) return {};
  // The values are unsigned, so the comparison keeps the difference from wrapping round to a huge
  // room.
  return limit.rlim_cur > *used ? limit.rlim_cur - *used : 0;
}

std::optional<std::uint64_t> GroupRoom() {
  // cgroup v2 at the process's own group, which a container sees at the root of its mount.
  const auto v2 =
      GroupRoomOf(FileText("/sys/fs/cgroup/memory.max"), FileText("/sys/fs/cgroup/memory.current"));
  if (v2) return v2;
  // Also reached when v2 has no limit. Version 1 writes "no limit" as a huge number, so its room
  // is huge and Least passes over it.
  return GroupRoomOf(FileText("/sys/fs/cgroup/memory/memory.limit_in_bytes"),
                     FileText("/sys/fs/cgroup/memory/memory.usage_in_bytes"));
}

}  // namespace

std::optional<std::uint64_t> MemAvailableOf(std::string_view meminfo) {
  return KilobytesOf(meminfo, "MemAvailable");
}

std::optional<std::uint64_t> VmSizeOf(std::string_view status) {
  return KilobytesOf(status, "VmSize");
}

std::optional<std::uint64_t> GroupRoomOf(std::string_view limit, std::string_view usage) {
  const auto most = WholeNumber(limit);
  const auto used = WholeNumber(usage);
  if (!most || !used) return {};
  return *most > *used ? *most - *used : 0;
}

std::optional<std::uint64_t> MemoryRoom() {
  return Least(Least(MemAvailableOf(FileText("/proc/meminfo")), GroupRoom()), AddressSpaceRoom());
}

std::string BytesText(std::uint64_t bytes) {
  static constexpr const char* kUnits[] = {"bytes", "KB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes);
  int unit = 0;
  // 1500000 is divided twice and becomes "1.5 MB"; the bound on unit keeps the index within
  // kUnits, so larger values stay in TB.
  while (value >= 1000 && unit < 4) {
    value /= 1000;
    ++unit;
  }
  char text[32];
  if (unit == 0 || value >= 100)
    std::snprintf(text, sizeof text, "%.0f %s", value, kUnits[unit]);
  else
    std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  return text;
}

}  // namespace orvane
