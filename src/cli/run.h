// One run of orvane2-cli: start like the window, apply the command line, New Map, then the
// pictures and exports in the window's order.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cli/progress.h"

namespace orvane::cli {

inline constexpr int ExitDone = 0;
inline constexpr int ExitFailed = 1;    // an output could not be written, or the run failed
inline constexpr int ExitBadInput = 2;  // nothing was generated or written

// Runs the tool with the given arguments (without the program name). Results (the drawn seed,
// stage traces, --list, --help) go to `out`; progress and messages to `err`, progress drawn in
// `progress` style (a bar when `err` is a terminal). Returns the exit status.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           TProgressStyle progress);

}  // namespace orvane::cli
