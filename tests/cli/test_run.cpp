// Whole runs of the tool in-process: listing, the drawn seed, and outputs that cannot be written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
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

TListed SplitListed(const std::string& line, int numbers) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  TListed listed;
  for (std::size_t i = 0; i + numbers < words.size(); ++i) listed.Name += (i > 0 ? " " : "") + words[i];
  for (std::size_t i = words.size() - numbers; i < words.size(); ++i) listed.Numbers.push_back(std::stol(words[i]));
  return listed;
}

TEST(Run, ListShowsEveryRowAndColourWithTheChangesGivenAndExits) {
  const testing::TCliResult result =
      testing::RunTool({"--list", "--set", "Water Level=25000", "--seed", "77", "--colour", "Sky=1,2,3"});
  ASSERT_EQ(result.Status, ExitDone) << result.Err;
  EXPECT_EQ(result.Err, "");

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
  std::filesystem::current_path(dir.Path());
  const testing::TCliResult result = testing::RunTool({"--trace-stages", "--quiet"});
  std::filesystem::current_path(previous);

  ASSERT_EQ(result.Status, ExitDone) << result.Err;
  EXPECT_EQ(result.Err, "");
  EXPECT_THAT(dir.Entries(), ::testing::IsEmpty());

  const std::vector<std::string> lines = testing::Lines(result.Out);
  ASSERT_EQ(lines.size(), 11u) << result.Out;
  ASSERT_THAT(lines[0], ::testing::MatchesRegex("seed [0-9]+"));
  const std::string seed = lines[0].substr(5);
  EXPECT_LE(std::stoi(seed), 65534);
  const char* stages[] = {"init", "rock", "foliage", "sand", "snow", "light1", "shadow1", "water", "light2", "shadow2"};
  for (int i = 0; i < 10; ++i)
    EXPECT_THAT(lines[1 + i], ::testing::MatchesRegex(std::string("stage ") + stages[i] + " fnv [0-9a-f]{16} seed [0-9]+"));
  EXPECT_THAT(lines[1], ::testing::EndsWith(" seed " + seed)) << "New Map seeds from the printed seed";
}

TEST(Run, AnUnwritableOutputStopsWithStatus1AndLeavesTheOthersWhole) {
  testing::TScratchDir dir;
  ::chmod(dir.Path().c_str(), 0755);
  std::filesystem::create_directory(dir.Path() / "out");
  std::filesystem::create_directory(dir.Path() / "locked");
  ::chmod((dir.Path() / "out").c_str(), 0777);
  {
    std::ofstream previous(dir.File("locked/map.dump"));
    previous << "the previous dump";
  }
  ::chmod((dir.Path() / "locked").c_str(), 0555);

  testing::TCliResult result;
  {
    testing::TUnprivilegedFiles unprivileged;
    result = testing::RunTool({"--quiet", "--seed", "7", "--satellite", dir.File("out/sat.png"), "--heightmap",
                               dir.File("out/heights.r16"), "--dump", dir.File("locked/map.dump")});
  }

  EXPECT_EQ(result.Status, ExitFailed);
  EXPECT_EQ(result.Err, "orvane2-cli: cannot write " + dir.File("locked/map.dump") + ": File access denied\n");
  EXPECT_EQ(testing::ReadFileBytes(dir.File("locked/map.dump")), "the previous dump");
  EXPECT_THAT(dir.Entries(), ElementsAre("locked", "locked/map.dump", "out", "out/heights.r16", "out/sat.png"));

  const testing::TPngImage satellite = testing::ReadPng(dir.File("out/sat.png"));
  EXPECT_TRUE(satellite.Ok);
  EXPECT_EQ(satellite.Width, 512u);
  EXPECT_EQ(satellite.Height, 512u);
  EXPECT_EQ(testing::ReadFileBytes(dir.File("out/heights.r16")).size(), 513u * 513u * 2u);
}

}  // namespace
}  // namespace orvane::cli
