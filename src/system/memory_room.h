// How much memory a new piece of work may take on this machine, asked before a large map is begun
// so that a machine without room for it is told so at once instead of running out half way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// The least of what the system offers: MemAvailable of /proc/meminfo, the room the process's
// memory group leaves (cgroup v2 memory.max less memory.current, or v1's limit less usage), and
// the address space the process may still map (RLIMIT_AS less its VmSize). None when the system
// tells none of them.
std::optional<std::uint64_t> MemoryRoom();

// The parts, from the text of the files they come from.
// MemAvailable of a /proc/meminfo text, in bytes.
std::optional<std::uint64_t> MemAvailableOf(std::string_view meminfo);
// VmSize of a /proc/self/status text, in bytes.
std::optional<std::uint64_t> VmSizeOf(std::string_view status);
// A memory group's room: its limit less its usage, none for "max" (no limit) or an unreadable
// number; 0 when the usage has reached the limit.
std::optional<std::uint64_t> GroupRoomOf(std::string_view limit, std::string_view usage);

// Bytes as people read them: "10.7 GB", "512 MB", "900 KB" (powers of 1000, one decimal below
// 100 of a unit).
std::string BytesText(std::uint64_t bytes);

}  // namespace orvane
