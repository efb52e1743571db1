// Every reference run through the built tool: the stage traces and both pictures must match the
// reference checksums, so the tool gives the window's results bit for bit.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cli_fixtures.h"
#include "golden_case.h"
#include "sha256.h"

namespace orvane::cli {
namespace {

// Runs the tool through the shell for each recorded case and compares its stage lines and the
// SHA-256 of two pictures with the recorded values. The command is built from quoted pieces,
// changes into a scratch folder first, and sends both output streams to files there for reading
// afterwards.
std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  // A quote closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

class GoldenRuns : public ::testing::TestWithParam<orvane::testing::TGoldenCase> {};

TEST_P(GoldenRuns, TracesAndPicturesMatchTheReference) {
  const orvane::testing::TGoldenCase& golden = GetParam();
  testing::TScratchDir dir;

  // The folder changes in the shell only, so the test process keeps its own.
  std::string command = "cd ";
  command.append(ShellQuoted(dir.Path().string()))
      .append(" && ")
      .append(ShellQuoted(ORVANE_CLI_BINARY));
  for (const std::string& arg : golden.Args) command.append(" ").append(ShellQuoted(arg));
  // Left unquoted because the shell itself must act on the redirections.
  command += " --trace-stages --satellite sat.bmp --aerial aer.bmp >out.txt 2>err.txt";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << testing::ReadFileBytes(dir.File("err.txt"));

  std::vector<std::string> expected;
  // Stages and seeds are paired by index, so they must be in the same order.
  for (std::size_t i = 0; i < golden.Stages.size(); ++i) {
    std::string line = "stage ";
    line.append(golden.Stages[i].first).append(" fnv ").append(golden.Stages[i].second);
    line.append(" seed ").append(std::to_string(golden.Seeds[i].second));
    expected.push_back(line);
  }
  EXPECT_EQ(testing::Lines(testing::ReadFileBytes(dir.File("out.txt"))), expected);
  EXPECT_EQ(orvane::testing::Sha256Hex(testing::ReadFileBytes(dir.File("sat.bmp"))),
            golden.SatelliteSha256);
  EXPECT_EQ(orvane::testing::Sha256Hex(testing::ReadFileBytes(dir.File("aer.bmp"))),
            golden.AerialSha256);
}

std::string CaseName(const ::testing::TestParamInfo<orvane::testing::TGoldenCase>& info) {
  return orvane::testing::GoldenTestName(info.param);
}

INSTANTIATE_TEST_SUITE_P(ReferenceRuns, GoldenRuns,
                         ::testing::ValuesIn(orvane::testing::LoadGoldenCases()), CaseName);

}  // namespace
}  // namespace orvane::cli
