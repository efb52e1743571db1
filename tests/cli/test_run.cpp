// Whole runs of the tool in-process: listing, the drawn seed, and outputs that cannot be written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "cli_fixtures.h"
#include "golden_case.h"
#include "png_reader.h"

namespace orvane::cli {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A --list line: the name, then numbers separated by blanks.
struct TListed {
  std::string Name;
  std::vector<long> Numbers;
};

// A name may itself hold blanks, so the line is cut from the right: the last `numbers` words
// become numbers and the words before them are joined again with single blanks. With numbers = 3,
// "Water Level 25000 0 65535" would give the name "Water Level" and three numbers. A line with
// fewer words than that gives an empty name and no numbers, which the callers' comparisons then
// report.
TListed SplitListed(const std::string& line, int numbers) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  TListed listed;
  // Adding to i, where words.size() - numbers could be used, keeps the test right for short lines:
  // the unsigned difference would wrap round to a huge bound.
  for (std::size_t i = 0; i + numbers < words.size(); ++i)
    listed.Name += (i > 0 ? " " : "") + words[i];
  // For a short line the unsigned start wraps to a huge value, so the loop is not entered.
  // std::stol throws on a word that does not begin with a number, which fails the test.
  for (std::size_t i = words.size() - numbers; i < words.size(); ++i)
    listed.Numbers.push_back(std::stol(words[i]));
  return listed;
}

TEST(Run, ListShowsEveryRowAndColourWithTheChangesGivenAndExits) {
  const testing::TCliResult result = testing::RunTool(
      {"--list", "--set", "Water Level=25000", "--seed", "77", "--colour", "Sky=1,2,3"});
  ASSERT_EQ(result.Status, ExitDone) << result.Err;
  EXPECT_EQ(result.Err, "");

  // The expected tables are the defaults with the same three changes as the command line, so the
  // loops below also prove that every other row keeps its default.
  TTables expected = orvane::testing::DefaultTables();
  expected.CurrentSettings[RowWaterLevel].Value = 25000;
  expected.CurrentSettings[RowSeed].Value = 77;
  expected.CurrentPalette[ColourSky] = TColour{"Sky", 1, 2, 3};

  const std::vector<std::string> lines = testing::Lines(result.Out);
  ASSERT_EQ(lines.size(), 1u + SettingRows + 1u + 1u + PaletteRows) << result.Out;
  for (int row = 0; row < SettingRows; ++row) {
    const TSetting& s = expected.CurrentSettings[row];
    const TListed listed = SplitListed(lines[1 + row], 3);
    EXPECT_EQ(listed.Name, s.Name);
    EXPECT_THAT(listed.Numbers, ElementsAre(s.Value, s.Min, s.Max)) << s.Name;
  }
  EXPECT_EQ(lines[1 + SettingRows], "");
  for (int row = 0; row < PaletteRows; ++row) {
    const TColour& c = expected.CurrentPalette[row];
    const TListed listed = SplitListed(lines[3 + SettingRows + row], 3);
    EXPECT_EQ(listed.Name, c.Name);
    EXPECT_THAT(listed.Numbers, ElementsAre(c.R, c.G, c.B)) << c.Name;
  }
}

TEST(Run, HelpGoesToStandardOutputWithStatus0) {
  const testing::TCliResult result = testing::RunTool({"--help"});
  EXPECT_EQ(result.Status, ExitDone);
  EXPECT_THAT(result.Out, HasSubstr("--heightmap FILE"));
  EXPECT_EQ(result.Err, "");
}

TEST(Run, WithoutOutputsNewMapStillRunsAndTheDrawnSeedIsPrintedFirst) {
  testing::TScratchDir dir;
  const auto previous = std::filesystem::current_path();
  // The working folder belongs to the whole process. It is moved to the scratch folder so that a
  // file written under a relative name would show up in Entries(), and it is put back before the
  // first ASSERT, which could return early and leave later tests in a deleted folder.
  std::filesystem::current_path(dir.Path());
  const testing::TCliResult result = testing::RunTool({"--trace-stages", "--quiet"});
  std::filesystem::current_path(previous);

  ASSERT_EQ(result.Status, ExitDone) << result.Err;
  EXPECT_EQ(result.Err, "");
  EXPECT_THAT(dir.Entries(), ::testing::IsEmpty());

  const std::vector<std::string> lines = testing::Lines(result.Out);
  // The seed line and ten stage lines; the fixed indices below depend on this count.
  ASSERT_EQ(lines.size(), 11u) << result.Out;
  ASSERT_THAT(lines[0], ::testing::MatchesRegex("seed [0-9]+"));
  // Skips the five characters of "seed ", which the match above has proved to be there.
  const std::string seed = lines[0].substr(5);
  EXPECT_LE(std::stoi(seed), 65534);
  const char* stages[] = {"init",   "rock",    "foliage", "sand",   "snow",
                          "light1", "shadow1", "water",   "light2", "shadow2"};
  // MatchesRegex must match the whole line, so anything extra after the stage's seed fails too.
  // The array's order is the order in which the stages must be traced.
  for (int i = 0; i < 10; ++i)
    EXPECT_THAT(lines[1 + i], ::testing::MatchesRegex(std::string("stage ") + stages[i] +
                                                      " fnv [0-9a-f]{16} seed [0-9]+"));
  EXPECT_THAT(lines[1], ::testing::EndsWith(" seed " + seed))
      << "New Map seeds from the printed seed";
}

TEST(Run, AnUnwritableOutputStopsWithStatus1AndLeavesTheOthersWhole) {
  testing::TScratchDir dir;
  ::chmod(dir.Path().c_str(), 0755);
  // Both folders are open to everyone, so that files can be created in them without the rights of
  // the owner; only the one file below is closed.
  std::filesystem::create_directory(dir.Path() / "out");
  std::filesystem::create_directory(dir.Path() / "locked");
  ::chmod((dir.Path() / "out").c_str(), 0777);
  ::chmod((dir.Path() / "locked").c_str(), 0777);
  {
    std::ofstream previous(dir.File("locked/map.dump"));
    previous << "the previous dump";
  }
  // The folder takes new files; the file itself may not be written.
  ::chmod(dir.File("locked/map.dump").c_str(), 0444);

  // Declared outside the block so that the result outlives the unprivileged object, which lasts
  // for the run alone. Root is not held back by mode 0444, so a run with root's rights could write
  // the file and miss the failure.
  testing::TCliResult result;
  {
    testing::TUnprivilegedFiles unprivileged;
    result = testing::RunTool({"--quiet", "--seed", "7", "--satellite", dir.File("out/sat.png"),
                               "--heightmap", dir.File("out/heights.r16"), "--dump",
                               dir.File("locked/map.dump")});
  }

  EXPECT_EQ(result.Status, ExitFailed);
  EXPECT_EQ(result.Err,
            "orvane2-cli: cannot write " + dir.File("locked/map.dump") + ": File access denied\n");
  EXPECT_EQ(testing::ReadFileBytes(dir.File("locked/map.dump")), "the previous dump");
  // The full list also proves that the failed write leaves no extra file beside the old dump.
  EXPECT_THAT(dir.Entries(),
              ElementsAre("locked", "locked/map.dump", "out", "out/heights.r16", "out/sat.png"));

  const testing::TPngImage satellite = testing::ReadPng(dir.File("out/sat.png"));
  EXPECT_TRUE(satellite.Ok);
  EXPECT_EQ(satellite.Width, 512u);
  EXPECT_EQ(satellite.Height, 512u);
  // Two bytes for each cell of the default 513 x 513 map: 526,338 bytes.
  EXPECT_EQ(testing::ReadFileBytes(dir.File("out/heights.r16")).size(), 513u * 513u * 2u);
}

// Standard output that takes nothing, as a full disk would.
class TFullOutput : public std::streambuf {
 protected:
  // No buffer is ever set, so each single character put to the stream comes here. Returning eof
  // makes the ostream set its badbit, and errno carries the reason that the expected message words
  // as "Disk full".
  int_type overflow(int_type) override {
    errno = ENOSPC;
    return traits_type::eof();
  }
  // Strings take this path. Reporting 0 characters taken, fewer than were offered, also sets the
  // stream's badbit.
  std::streamsize xsputn(const char*, std::streamsize) override {
    errno = ENOSPC;
    return 0;
  }
};

class StandardOutputFails : public ::testing::TestWithParam<std::vector<std::string>> {};

// Each case has something to print. The last one gives no seed, so its output is the drawn seed,
// and it is the one that names a file which must not appear.
INSTANTIATE_TEST_SUITE_P(
    Results, StandardOutputFails,
    ::testing::Values(std::vector<std::string>{"--help"}, std::vector<std::string>{"--list"},
                      std::vector<std::string>{"-q", "--seed", "1", "--trace-stages"},
                      std::vector<std::string>{"-q", "--dump", "map.dump"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_P(StandardOutputFails, TheRunStopsWithStatus1AndSaysSo) {
  testing::TScratchDir dir;
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  TFullOutput full;
  std::ostream out(&full);
  std::ostringstream err;
  // RunCli is called directly because it accepts the output stream, which lets the failing one
  // stand in for standard output.
  const int status = RunCli(GetParam(), out, err, TProgressStyle::Lines);
  std::filesystem::current_path(previous);

  EXPECT_EQ(status, ExitFailed);
  EXPECT_EQ(err.str(), "orvane2-cli: cannot write standard output: Disk full\n");
  EXPECT_THAT(dir.Entries(), ::testing::IsEmpty())
      << "the drawn seed is lost: its files would be of no use";
}

// Every output follows the map's size: the heightmap and the dump of a 1025 map hold 1025 x 1025 cells.
TEST(Run, OutputsFollowTheMapSize) {
  testing::TScratchDir dir;
  // The second --heightmap makes this command line bad input; the run that follows is the same
  // without it.
  const testing::TCliResult result = testing::RunTool(
      {"--quiet", "--seed", "12", "--size", "1025", "--heightmap", dir.File("h.r16"), "--dump",
       dir.File("map.dump"), "--heightmap", dir.File("h.png")});
  EXPECT_EQ(result.Status, ExitBadInput) << "one heightmap at a time";

  const testing::TCliResult sized =
      testing::RunTool({"--quiet", "--seed", "12", "--size", "1025", "--heightmap",
                        dir.File("h.r16"), "--dump", dir.File("map.dump")});
  ASSERT_EQ(sized.Status, ExitDone) << sized.Err;
  EXPECT_EQ(testing::ReadFileBytes(dir.File("h.r16")).size(), 1025u * 1025u * 2u);
  // That is 30 bytes a cell, 31,518,750 in all. The size is asked of the file system, so the dump
  // need not be read into memory.
  EXPECT_EQ(std::filesystem::file_size(dir.File("map.dump")), 6u * 1025u * 1025u * 5u);
  const testing::TCliResult png = testing::RunTool(
      {"--quiet", "--seed", "12", "--size", "257", "--heightmap", dir.File("small.png")});
  ASSERT_EQ(png.Status, ExitDone) << png.Err;
  const testing::TPngImage image = testing::ReadPng(dir.File("small.png"));
  EXPECT_TRUE(image.Ok);
  EXPECT_EQ(image.Width, 257u);
  EXPECT_EQ(image.Height, 257u);
}

// An eroded map's masks add where the water flowed and where the sediment settled.
TEST(Run, AnErodedMapsMasksShowFlowAndSediment) {
  testing::TScratchDir dir;
  // Both runs share the seed, the size and the folder, and differ in the erosion and in the
  // prefix: "p" for the plain map, "e" for the eroded one. The absence of p-flow.png is then due
  // to the missing erosion.
  for (const bool eroded : {false, true}) {
    std::vector<std::string> args = {
        "--quiet", "--seed", "5", "--size", "257", "--masks", dir.File(eroded ? "e" : "p")};
    if (eroded) args.insert(args.end(), {"--erosion", "50"});
    const testing::TCliResult result = testing::RunTool(args);
    ASSERT_EQ(result.Status, ExitDone) << result.Err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("p-flow.png")));
  for (const char* trace : {"e-flow.png", "e-sediment.png"}) {
    const testing::TPngImage image = testing::ReadPng(dir.File(trace));
    EXPECT_TRUE(image.Ok) << trace;
    EXPECT_EQ(image.Width, 257u) << trace;
  }
}

TEST(Run, MessagesNameTheFileOnOneLine) {
  testing::TScratchDir dir;
  std::filesystem::create_directory(dir.Path() / "maps");
  // Each pair is a path and the end of its message. A path that is itself a folder is named as
  // given; with a missing parent, the message names that parent after "into". The real newline and
  // tab in the paths must come out as a backslash and a letter, or the message would spread over
  // two lines or shift.
  const std::pair<std::string, std::string> cases[] = {
      {dir.File("maps/"), dir.File("maps/") + ": Is a directory"},
      {dir.File("new\nline/map.dump"),
       "into " + dir.File("new\\nline") + ": No such file or directory"},
      {dir.File("tab\there/map.dump"),
       "into " + dir.File("tab\\there") + ": No such file or directory"},
  };
  for (const auto& [path, message] : cases) {
    const testing::TCliResult result = testing::RunTool({"-q", "--seed", "1", "--dump", path});
    EXPECT_EQ(result.Status, ExitFailed);
    EXPECT_EQ(result.Err, "orvane2-cli: cannot write " + message + "\n");
  }
}

// The program itself, main included, under limits set by the shell.
struct TLimitedRun {
  // Also the source of the test's name, so two rows must still differ once their punctuation and
  // blanks have become underscores.
  const char* Why;
  // The rows use $CLI without quotes, so the shell splits it at blanks: the program's path must
  // not contain one.
  const char* Shell;  // run in a scratch folder; $CLI is the program
  int Status;
  const char* Err;        // what standard error begins with
  bool NeedsPlainMemory;  // the sanitizers cannot start under an address-space limit
};

// ulimit -v counts in units of 1024 bytes. The file-size row relies on the dump's 30 bytes a cell:
// 30 x 513 x 513 is 7,895,070 bytes, well beyond 2000 blocks, whether the shell counts them as 512
// or 1024 bytes. Passing that limit raises SIGXFSZ, which by default ends a process, yet the row
// demands an ordinary exit with a message.
const TLimitedRun LimitedRuns[] = {
    {"help to a full disk", "$CLI --help >/dev/full", ExitFailed,
     "orvane2-cli: cannot write standard output: Disk full\n", false},
    {"list to a full disk", "$CLI --list >/dev/full", ExitFailed,
     "orvane2-cli: cannot write standard output: Disk full\n", false},
    {"file-size limit", "ulimit -f 2000; $CLI -q --seed 1 --dump map.dump", ExitFailed,
     "orvane2-cli: cannot write map.dump: File too large\n", false},
    // 16 MB: enough for the program, too little for a map.
    {"help with little memory", "ulimit -v 16000; $CLI --help >/dev/null", ExitDone, "", true},
    {"bad input with little memory", "ulimit -v 16000; $CLI --seed x", ExitBadInput,
     "orvane2-cli: --seed \"x\": \"x\" is not a whole number\n", true},
    // The map's need is weighed against the room before it is begun.
    {"a map with little memory", "ulimit -v 16000; $CLI -q --seed 1 --dump map.dump", ExitFailed,
     "orvane2-cli: the run needs about ", true},
    {"a huge map with too little memory",
     "ulimit -v 1500000; $CLI -q --seed 1 --size 8193 --heightmap h.png", ExitFailed,
     "orvane2-cli: the run needs about 2.", true},
};

// GoogleTest finds this through the argument's namespace and prints the reason in failures, where
// it would otherwise print the struct's raw bytes.
void PrintTo(const TLimitedRun& run, std::ostream* out) { *out << run.Why; }

class LimitedRun : public ::testing::TestWithParam<TLimitedRun> {};

INSTANTIATE_TEST_SUITE_P(Program, LimitedRun, ::testing::ValuesIn(LimitedRuns),
                         [](const auto& info) {
                           std::string name = info.param.Why;
                           // GoogleTest accepts only letters, digits and underscores here:
                           // "file-size limit" becomes "file_size_limit". The cast is needed
                           // because isalnum is undefined for negative char values.
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

TEST_P(LimitedRun, EndsWithAStatusAndAMessageNeverASignal) {
  const TLimitedRun& run = GetParam();
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  if (run.NeedsPlainMemory) GTEST_SKIP() << "the sanitizers need more address space than the limit";
#endif
  testing::TScratchDir dir;
  // The parentheses start a subshell, so the limits end with it, and the redirection outside them
  // also catches what the shell itself says. CLI need not be exported, since a subshell inherits
  // it.
  const std::string command = "cd '" + dir.Path().string() +
                              "' && CLI='" ORVANE_CLI_BINARY "' && (" + run.Shell + ") 2>err.txt";
  const int status = std::system(command.c_str());
  const std::string err = testing::ReadFileBytes(dir.File("err.txt"));
  // Removed before the folder is checked, so that whatever is left there comes from the program.
  std::filesystem::remove(dir.File("err.txt"));

  // This speaks of the shell that std::system started. A program killed by a signal still lets
  // that shell exit normally with 128 + N, for example 139 for signal 11, so the comparison of the
  // status below is what catches it.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), run.Status) << "128 + N is death by signal N; " << err;
  EXPECT_THAT(err, ::testing::StartsWith(run.Err));
  EXPECT_THAT(dir.Entries(), ::testing::IsEmpty());
}

// Where no thread can be started (here every stack would take 1 GB of an address space of 400 MB),
// each part of the run that would have gone to another thread is done by the one that asked: the
// map is made, eroded, painted and compressed, and every file has the same bytes.
TEST(Run, WithoutThreadsTheSameFilesAreWritten) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers need more address space than the limit";
#endif
  // The names are relative, so one command line serves both folders, and no folder's path can make
  // the files differ.
  const std::string outputs =
      " -q --seed 5 --erosion 20 --satellite s.png --aerial a.png --heightmap h.exr --masks m "
      "--normals n.png";
  testing::TScratchDir threads, none;
  // `limits` is either empty or ends in "&& ", as it is pasted in front of the program. A limit
  // that cannot be set therefore stops the command with a failure, and the test cannot pass
  // without it.
  const auto run = [&](const testing::TScratchDir& dir, const std::string& limits) {
    const std::string command = "cd '" + dir.Path().string() + "' && (" + limits +
                                "'" ORVANE_CLI_BINARY "'" + outputs + ")";
    return std::system(command.c_str());
  };
  ASSERT_EQ(run(threads, ""), 0);
  // Thread stacks take their default size from the stack limit, so each would ask for about 1 GB,
  // more than the address space allows.
  const int status = run(none, "ulimit -s 1000000 && ulimit -v 400000 && ");
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), ExitDone);
  const std::vector<std::string> files = threads.Entries();
  // The names must agree first, so that the loop compares files present in both folders and a
  // missing one cannot go unnoticed.
  ASSERT_EQ(none.Entries(), files);
  for (const std::string& file : files)
    EXPECT_EQ(testing::ReadFileBytes(none.File(file)), testing::ReadFileBytes(threads.File(file)))
        << file;
}

}  // namespace
}  // namespace orvane::cli

namespace orvane::cli {
namespace {

TEST(Run, TheExportsComeAfterTheOtherOutputsEachUnderItsStatusText) {
  testing::TScratchDir dir;
  // No --quiet here: the status texts on standard error are what shows the order. --dump comes
  // before --heightmap on the command line but is saved after it, so the order is the tool's own.
  const testing::TCliResult result = testing::RunTool(
      {"--seed", "7", "--dump", dir.File("map.dump"), "--heightmap", dir.File("h.exr"), "--sidecar",
       "--masks", dir.File("m"), "--normals", dir.File("n.png"), "--tiles", "2", "--mesh",
       dir.File("t.obj"), "--mesh-step", "8"});
  ASSERT_EQ(result.Status, ExitDone) << result.Err;
  std::vector<std::string> saving;
  for (const std::string& line : testing::Lines(result.Err))
    if (line.starts_with("Saving")) saving.push_back(line);
  EXPECT_THAT(saving, ElementsAre("Saving heightmap...", "Saving map dump...", "Saving sidecar...",
                                  "Saving masks...", "Saving normal map...", "Saving mesh..."));

  // The dump and the mesh's three files stay whole under --tiles 2. The other nine outputs are
  // written once for each of the four tiles, which makes 4 + 9 x 4 = 40 files.
  std::vector<std::string> expected = {"map.dump", "t.mtl", "t.obj", "t.png"};
  for (const char* tile : {"_x0_y0", "_x0_y1", "_x1_y0", "_x1_y1"}) {
    for (const char* name : {"h%.exr", "h%.json", "n%.png", "m-rock%.png", "m-grass%.png",
                             "m-trees%.png", "m-sand%.png", "m-snow%.png", "m-water%.png"}) {
      std::string file = name;
      // The tile's mark goes before the extension: "h%.exr" becomes "h_x1_y0.exr".
      file.replace(file.find('%'), 1, tile);
      expected.push_back(file);
    }
  }
  // Entries() is compared element by element, so the expected names must be in sorted order as
  // well.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(dir.Entries(), expected);

  EXPECT_THAT(testing::ReadFileBytes(dir.File("h_x1_y0.json")), HasSubstr("\"Seed\": 7,"));
  // The mesh's files refer to one another by bare name, without the scratch folder's path, so they
  // still fit together when moved as a set.
  EXPECT_THAT(testing::ReadFileBytes(dir.File("t.mtl")), HasSubstr("map_Kd t.png\n"));
  EXPECT_THAT(testing::ReadFileBytes(dir.File("t.obj")), HasSubstr("mtllib t.mtl\n"));
  const testing::TPngImage tile = testing::ReadPng(dir.File("m-water_x1_y1.png"));
  ASSERT_TRUE(tile.Ok);
  // Two tiles of 257 make 514 columns, one more than the map's 513, because neighbours both hold
  // the column where they meet.
  EXPECT_EQ(tile.Width, 257u);  // (513 - 1) / 2 + 1
}

TEST(Run, MeshesAreWrittenInTheFormatTheirNameAsksFor) {
  testing::TScratchDir dir;
  const testing::TCliResult result = testing::RunTool(
      {"-q", "--seed", "7", "--mesh", dir.File("t.glb"), "--mesh-step", "16", "--cell-size", "2"});
  ASSERT_EQ(result.Status, ExitDone) << result.Err;
  // A binary glTF file begins with these four characters.
  EXPECT_EQ(testing::ReadFileBytes(dir.File("t.glb")).substr(0, 4), "glTF");
  ASSERT_EQ(
      testing::RunTool({"-q", "--seed", "7", "--mesh", dir.File("t.stl"), "--mesh-step", "16"})
          .Status,
      ExitDone);
  // A step of 16 over 513 cells leaves (513 - 1) / 16 + 1 = 33 vertices a side. A binary STL has
  // an 80-byte header, a 4-byte count and 50 bytes a triangle: 2048 + 384 = 2432 triangles give
  // 121,684 bytes.
  const std::string stl = testing::ReadFileBytes(dir.File("t.stl"));
  // 33 x 33 vertices: 2 x 32 x 32 surface triangles and 12 x 32 for the walls and the base.
  EXPECT_EQ(stl.size(), 84u + 50u * (2 * 32 * 32 + 12 * 32));
}

}  // namespace
}  // namespace orvane::cli
