// What a run tells its user on standard error: one line per step in a log, the files written with
// their sizes at the end, and a folder that cannot take its files before any work is done.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/written_files.h"
#include "cli_fixtures.h"

namespace orvane::cli {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The satellite, aerial, heightmap and sidecar outputs end the error text with five lines: a
// heading and one line for each file. The test splits the text there and checks both halves in
// full, so a new step, a dropped one or a changed order fails it.
TEST(RunReport, ALogGetsOneLinePerStepThenTheFilesWrittenWithTheirSizes) {
  testing::TScratchDir dir;
  const testing::TCliResult result = testing::RunTool(
      {"--seed", "3", "--size", "257", "--erosion", "10", "--satellite", dir.File("s.png"),
       "--aerial", dir.File("a.bmp"), "--heightmap", dir.File("h.r16"), "--sidecar"});
  // This has to stop the test on failure, because the iterator arithmetic below needs at least
  // five lines of output.
  ASSERT_EQ(result.Status, ExitDone) << result.Err;
  const std::vector<std::string> lines = testing::Lines(result.Err);
  EXPECT_THAT(result.Err, ::testing::Not(HasSubstr("%"))) << "percentages are for a terminal's bar";
  const std::vector<std::string> steps(lines.begin(), lines.end() - 5);
  // The match is exact in order and count. Lighting and shadowing stand twice because they run
  // once before the water is added and once after it.
  EXPECT_THAT(steps,
              ElementsAre("Initialising new map...", "Adding rock...", "Eroding...",
                          "Finding rivers and lakes...", "Adding foliage...", "Adding sand...",
                          "Adding snow...", "Lighting...", "Shadowing...", "Adding water...",
                          "Lighting...", "Shadowing...", "Rendering Satellite view...",
                          "Saving render...", "Rendering Aerial view...", "Saving render...",
                          "Saving heightmap...", "Saving sidecar..."));

  std::vector<std::string> listed = {"Wrote 4 files:"};
  // The files are expected in this order. The sidecar was given no path of its own: it takes the
  // heightmap's name, so h.r16 leads to h.json.
  for (const char* name : {"s.png", "a.bmp", "h.r16", "h.json"}) {
    std::string size = ReadableSize(std::filesystem::file_size(dir.File(name)));
    // Sizes are right-aligned in ten columns after an indent of two. "393.3 kB" has eight
    // characters, so it gets two more spaces and stands four from the margin. A size text longer
    // than ten characters would make the unsigned subtraction wrap.
    listed.push_back("  " + std::string(10 - size.size(), ' ') + size + "  " + dir.File(name));
  }
  EXPECT_EQ(std::vector<std::string>(lines.end() - 5, lines.end()), listed);
  EXPECT_EQ(listed[2], "    393.3 kB  " + dir.File("a.bmp")) << "54 + 512 x 256 x 3 bytes";
  EXPECT_EQ(listed[3], "    132.1 kB  " + dir.File("h.r16")) << "257 x 257 x 2 bytes";

  // Quiet runs and runs that write nothing list nothing.
  const testing::TCliResult quiet =
      testing::RunTool({"-q", "--seed", "3", "--size", "257", "--dump", dir.File("d")});
  ASSERT_EQ(quiet.Status, ExitDone);
  EXPECT_EQ(quiet.Err, "");
  // This run is not quiet but names no output, so even the "Wrote" heading must be absent.
  const testing::TCliResult none = testing::RunTool({"--seed", "3", "--size", "257"});
  EXPECT_THAT(none.Err, ::testing::Not(HasSubstr("Wrote")));
}

TEST(RunReport, SizesReadAtAGlance) {
  // Units go up in steps of 1000 with one decimal, and the pairs sit on either side of each
  // rounding edge: 1049 stays 1.0 kB while 1050 becomes 1.1 kB. 999'950 would round to 1000.0 kB,
  // so it must move on to 1.0 MB.
  const std::pair<std::uintmax_t, const char*> cases[] = {
      {0, "0 bytes"},
      {1, "1 byte"},
      {999, "999 bytes"},
      {1000, "1.0 kB"},
      {1049, "1.0 kB"},
      {1050, "1.1 kB"},
      {999'949, "999.9 kB"},
      {999'950, "1.0 MB"},
      {7'895'070, "7.9 MB"},
      {4'000'000'000, "4.0 GB"},
      {1'234'567'890'123, "1.2 TB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(ReadableSize(bytes), text) << bytes;
}

struct TFolderCase {
  const char* Why;
  const char* Output;  // under the scratch folder
  // This is not always the parent of Output: for the link it is the folder that the link points
  // into.
  const char* Folder;  // named in the message, under the scratch folder
  const char* Reason;
};

TEST(RunReport, AFolderThatCannotTakeItsFilesStopsTheRunAtOnceAndNothingIsMade) {
  const TFolderCase cases[] = {
      {"missing folder", "maps/2024/s.png", "maps/2024", "No such file or directory"},
      {"a file where the folder should be", "plain/s.png", "plain", "Not a directory"},
      {"a folder that may not be written", "locked/s.png", "locked", "File access denied"},
      {"a link into a missing folder", "link.png", "gone", "No such file or directory"},
  };
  for (const TFolderCase& c : cases) {
    // Each case gets a fresh folder, so leftovers of one cannot change the listing of the next.
    testing::TScratchDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    std::filesystem::create_directory(dir.Path() / "ok");
    ::chmod((dir.Path() / "ok").c_str(), 0777);
    // Mode 0555 lets the folder be listed and entered but not take new files. It is set by chmod
    // after creation, so the process's umask has no say in it.
    std::filesystem::create_directory(dir.Path() / "locked");
    ::chmod((dir.Path() / "locked").c_str(), 0555);
    { std::ofstream(dir.File("plain")) << "a file"; }
    // A relative link target is resolved from the folder that holds the link, so the message has
    // to name "gone" under the scratch folder.
    std::filesystem::create_symlink("gone/target.png", dir.File("link.png"));
    const std::vector<std::string> before = dir.Entries();

    testing::TCliResult result;
    {
      // The guard is held in a block of its own, so it ends before the checks below and before the
      // next case sets up its folders.
      testing::TUnprivilegedFiles unprivileged;
      // The good output comes first: it must not be written either.
      result = testing::RunTool(
          {"--size", "4097", "--dump", dir.File("ok/map.dump"), "--satellite", dir.File(c.Output)});
    }
    EXPECT_EQ(result.Status, ExitFailed) << c.Why;
    // Comparing the whole text also shows that no step line came before the refusal.
    EXPECT_EQ(result.Err,
              "orvane2-cli: cannot write into " + dir.File(c.Folder) + ": " + c.Reason + "\n")
        << c.Why;
    EXPECT_EQ(result.Out, "") << c.Why << ": no seed is drawn for a run that does not start";
    EXPECT_EQ(dir.Entries(), before) << c.Why;
  }
  // A device is written in place: its folder need not take new files.
  testing::TCliResult device;
  {
    testing::TUnprivilegedFiles unprivileged;
    device = testing::RunTool({"-q", "--seed", "1", "--size", "257", "--dump", "/dev/null"});
  }
  EXPECT_EQ(device.Status, ExitDone) << device.Err;
}

}  // namespace
}  // namespace orvane::cli
