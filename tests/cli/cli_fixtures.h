// Fixtures for the tool's tests: a scratch folder, a way to make a folder unwritable even for
// root, reading files back, and running the tool in-process.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "cli/run.h"
#include "scratch_files.h"

namespace orvane::cli::testing {

using orvane::testing::ReadFileBytes;
using orvane::testing::TScratchDir;
using orvane::testing::TUnprivilegedFiles;

struct TCliResult {
  int Status = -1;
  std::string Out;
  std::string Err;
};

// Runs the tool in-process, as if stderr were not a terminal.
inline TCliResult RunTool(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  TCliResult result;
  result.Status = RunCli(args, out, err, TProgressStyle::Lines);
  result.Out = out.str();
  result.Err = err.str();
  return result;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace orvane::cli::testing
