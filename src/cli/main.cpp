// orvane2-cli: the terrain generator without a window.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "cli/run.h"
#include "system/save_file.h"

int main(int argc, char** argv) {
  // A file-size limit makes a write fail with "File too large" instead of ending the process;
  // an interrupted or terminated run removes its unfinished files first.
  std::signal(SIGXFSZ, SIG_IGN);
  orvane::RemoveUnfinishedSavesOnSignals();
  try {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return orvane::cli::RunCli(args, std::cout, std::cerr,
                               ::isatty(STDERR_FILENO) == 1 ? orvane::cli::TProgressStyle::Bar
                                                            : orvane::cli::TProgressStyle::Lines);
  } catch (const std::bad_alloc&) {
    std::fputs("orvane2-cli: not enough memory\n", stderr);
    return orvane::cli::ExitFailed;
  }
}
