// The closing list of a run: every file the plan wrote, with its size in words a reader takes in
// at a glance.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "session/plan.h"

namespace orvane::cli {

// A size for people: "512 bytes", "1.2 kB", "7.9 MB", "4.0 GB" (decimal units, one decimal).
std::string ReadableSize(std::uintmax_t bytes);

// Writes "Wrote N files:" and one line per planned file, its size then its path, in plan order.
// A file that is not a regular file (a device, a FIFO) has no size: "-" stands for it.
void PrintWrittenFiles(const session::TPlan& plan, std::ostream& out);

}  // namespace orvane::cli
