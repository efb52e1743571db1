// The memory a run is expected to need against what the program really takes at its peak.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli_fixtures.h"
#include "golden_case.h"
#include "session/memory_need.h"

namespace orvane::cli {
namespace {

// Compares an estimate of memory with a measurement for one command line at a time. The arguments
// are parsed in this process to get the estimate, then the same arguments are given to a child
// process whose peak is read when it ends. The estimate must lie between that peak and one and a
// half times it.
struct TNeedCase {
  const char* Name;
  std::vector<std::string> Args;
};

// GoogleTest finds this by argument type and prints the name in place of raw bytes.
void PrintTo(const TNeedCase& c, std::ostream* out) { *out << c.Name; }

// Runs the program in `folder` and returns its peak resident memory in bytes.
std::uint64_t PeakOfRun(const std::string& folder, const std::vector<std::string>& args) {
  std::vector<std::string> all = {ORVANE_CLI_BINARY};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers reach into the strings of the vector, which must not change or go away before
  // execv.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.c_str()) == 0) execv(argv[0], argv.data());
    // Reached only when chdir or execv fails. _exit skips the exit handlers and buffers copied
    // from the test process, and 127 then fails the status check.
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  // wait4 reports the usage of this one child, so earlier runs cannot raise the figure.
  EXPECT_EQ(wait4(child, &status, 0, &usage), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  // Linux gives ru_maxrss in units of 1024 bytes.
  return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
}

class MemoryNeedOfRuns : public ::testing::TestWithParam<TNeedCase> {};

// The need is never below the peak, and not far above it: the refusal must not turn away runs the
// machine could hold.
TEST_P(MemoryNeedOfRuns, CoversThePeakWithoutOverstatingIt) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' own memory is no part of the program's";
#endif
  std::vector<std::string> args = {"-q", "--seed", "7"};
  args.insert(args.end(), GetParam().Args.begin(), GetParam().Args.end());
  // The estimate comes from the very arguments the child gets; a difference would make the
  // comparison meaningless.
  const TOptions options = ParseOptions(std::vector<std::string>(args.begin(), args.end()),
                                        orvane::testing::DefaultTables());
  const std::uint64_t need = session::MemoryNeed(options.Request, options.Request.NewMap->Side);
  testing::TScratchDir dir;
  const std::uint64_t peak = PeakOfRun(dir.Path().string(), args);
  EXPECT_GE(need, peak);
  // A peak of 1000 MiB allows a need of 1000 to 1500 MiB.
  EXPECT_LE(need, peak + peak / 2);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, MemoryNeedOfRuns,
    ::testing::Values(
        TNeedCase{"plain", {"--size", "2049", "--heightmap", "h.png"}},
        TNeedCase{"eroded", {"--size", "2049", "--erosion", "50", "--heightmap", "h.png"}},
        TNeedCase{"water",
                  {"--size", "2049", "--erosion", "50", "--rivers", "50", "--lakes", "50",
                   "--heightmap", "h.png"}},
        TNeedCase{"views", {"--size", "2049", "--satellite", "s.png", "--aerial", "a.png"}},
        TNeedCase{"everything",
                  {"--size",      "2049",        "--erosion", "50",        "--rivers",    "50",
                   "--satellite", "s.png",       "--aerial",  "a.png",     "--heightmap", "h.exr",
                   "--sidecar",   "--masks",     "m",         "--normals", "n.png",       "--mesh",
                   "x.glb",       "--mesh-step", "4",         "--dump",    "d.dump"}},
        TNeedCase{"tiff", {"--size", "2049", "--heightmap", "h.tif"}},
        TNeedCase{"unity", {"--size", "2049", "--engine", "unity", "u"}},
        TNeedCase{"unreal", {"--size", "2049", "--engine", "unreal", "r"}},
        TNeedCase{"godot", {"--size", "2049", "--engine", "godot", "g"}},
        TNeedCase{"blender", {"--size", "2049", "--engine", "blender", "b"}},
        TNeedCase{"simplified", {"--size", "2049", "--mesh", "x.glb", "--mesh-error", "0.5"}}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace orvane::cli
