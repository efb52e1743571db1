// Settings files: what is written, what is read back, what a short file means, and every kind of
// bad file refused with a message naming its entry.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "golden_case.h"
#include "scratch_files.h"
#include "settings/settings_file.h"
#include "system/save_file.h"

namespace orvane {
namespace {

using ::testing::HasSubstr;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before the caller reads it. The string is written by its length, so NUL bytes inside it reach
// the file too.
void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Tables whose current rows all differ from the defaults, and options other than the default.
struct TChanged {
  TTables Tables = testing::DefaultTables();
  TMapOptions Options{2049, 35, 20, 70, 15, TEdges::Island};
  TChanged() {
    for (int row = 0; row < SettingRows; ++row) {
      TSetting& s = Tables.CurrentSettings[row];
      // Backing off from Max by 0, 1 or 2 gives neighbouring rows different offsets: row 3 gets
      // Max, row 4 gets Max - 1. Header rows hold no value and stay as the defaults left them.
      if (!IsHeaderRow(s)) s.Value = s.Max - (row % 3);
    }
    for (int row = 0; row < PaletteRows; ++row) {
      TColour& c = Tables.CurrentPalette[row];
      // Each channel follows its own formula, so mixed-up channels or shifted rows would show.
      // From row 16 on the blue product passes 255 and the cast keeps its low byte, 272 becoming
      // 16.
      c.R = static_cast<std::uint8_t>(row);
      c.G = static_cast<std::uint8_t>(255 - row);
      c.B = static_cast<std::uint8_t>(17 * row);
    }
  }
};

// Values that differ from the defaults make a dropped entry visible, since it would come back as
// its default. The text is checked as well, because a wrong name used by both writer and reader
// would survive the round trip.
TEST(SettingsFile, EveryRowColourAndOptionComesBackAsItWasWritten) {
  const TChanged changed;
  const std::string text = FormatSettings(changed.Tables.CurrentSettings,
                                          changed.Tables.CurrentPalette, changed.Options);
  const TSettingsValues values = ParseSettings(text, changed.Tables);
  EXPECT_EQ(values.Settings, changed.Tables.CurrentSettings);
  EXPECT_EQ(values.Palette, changed.Tables.CurrentPalette);
  EXPECT_EQ(values.Options, changed.Options);
  // The text holds a Seed row, so the flag is true; the next test reads a file without one and
  // expects false.
  EXPECT_TRUE(values.SeedGiven);

  // Header rows carry no value and are not written; every other row and colour is, by name.
  EXPECT_THAT(text, ::testing::Not(HasSubstr("MAP:")));
  EXPECT_THAT(text, HasSubstr("\"Tree Density (%)\": 99"));
  // Row 13 of the formulas in TChanged: red 13, green 255 - 13 = 242, blue 17 * 13 = 221.
  EXPECT_THAT(text, HasSubstr("\"Water 2\": [13, 242, 221]"));
  EXPECT_THAT(
      text, HasSubstr("\"map\": {\n    \"size\": 2049,\n    \"erosion\": 35,\n    \"talus\": 20,\n"
                      "    \"rivers\": 70,\n    \"lakes\": 15,\n    \"edges\": \"island\"\n  }"));
  EXPECT_THAT(text, ::testing::StartsWith("{\n  \"version\": 3,\n"));
}

TEST(SettingsFile, WhatAFileLeavesOutTakesItsDefault) {
  const TChanged changed;  // the current rows must not leak into what is read
  const TSettingsValues values = ParseSettings(
      R"({"version": 1, "settings": {"Water Level": 25000}, "colours": {"Sky": [1, 2, 3]}})",
      changed.Tables);
  TSettingsTable settings = changed.Tables.DefaultSettings;
  settings[RowWaterLevel].Value = 25000;
  TPaletteTable palette = changed.Tables.DefaultPalette;
  palette[ColourSky].R = 1;
  palette[ColourSky].G = 2;
  palette[ColourSky].B = 3;
  EXPECT_EQ(values.Settings, settings);
  EXPECT_EQ(values.Palette, palette);
  EXPECT_EQ(values.Options, TMapOptions{});
  EXPECT_FALSE(values.SeedGiven);

  const TSettingsValues bare = ParseSettings(R"({"version": 1})", changed.Tables);
  EXPECT_EQ(bare.Settings, changed.Tables.DefaultSettings);
  EXPECT_EQ(bare.Palette, changed.Tables.DefaultPalette);
}

TEST(SettingsFile, ApplyMakesTheValuesCurrentAndTouchesNothingElse) {
  TChanged changed;
  const TTables before = changed.Tables;
  const TSettingsValues values =
      ParseSettings(R"({"version": 1, "map": {"size": 257, "talus": 33}})", changed.Tables);
  ApplySettings(values, changed.Tables, changed.Options);
  // What the braces leave out takes TMapOptions's own defaults, so the rivers, lakes and edges are
  // compared too. The extra parentheses keep the macro from splitting the braces at their commas.
  EXPECT_EQ(changed.Options, (TMapOptions{257, ErosionOff, 33}))
      << "erosion left out: off; a file before edges: open";
  // The file has no settings or colours, so applying it resets both current tables to the defaults
  // instead of keeping the changed rows.
  EXPECT_EQ(changed.Tables.CurrentSettings, before.DefaultSettings);
  EXPECT_EQ(changed.Tables.CurrentPalette, before.DefaultPalette);
  EXPECT_EQ(changed.Options.Side, 257);
  EXPECT_EQ(changed.Tables.DefaultSettings, before.DefaultSettings);
  EXPECT_EQ(changed.Tables.EditSettings, before.EditSettings);
  EXPECT_EQ(changed.Tables.SnapshotPalette, before.SnapshotPalette);
}

// Why names the test and is printed on failure, and Text is the whole file. Named is just a
// fragment of the message, so the rest of the wording can change without breaking the test.
struct TBadFile {
  const char* Why;
  // A std::string because some texts contain NUL bytes. Those rows also pass a length, since the
  // constructor would otherwise stop at the first NUL: two 14-byte documents with a NUL between
  // them make 29.
  std::string Text;
  const char* Named;  // what the message must name
};

// Lists or objects nested `depth` deep around a value.
std::string Nested(int depth, const std::string& open, const std::string& value,
                   const std::string& close) {
  // Nested(2, "[", "1", "]") gives [[1]]. The levels around it count towards the depth limit too:
  // the case that is just too deep puts 7 lists inside the settings object inside the outer
  // object, 9 levels against a limit of 8.
  std::string text;
  for (int i = 0; i < depth; ++i) text += open;
  text += value;
  for (int i = 0; i < depth; ++i) text += close;
  return text;
}

const TBadFile BadFiles[] = {
    {"empty", "", "not valid JSON at line 1"},
    {"not JSON", "Seed = 5\n", "not valid JSON at line 1, column 1"},
    {"broken on a later line", "{\n  \"version\": 1,\n  \"settings\": {\"Seed\" 5}\n}",
     "line 3, column 23"},
    {"trailing comma", R"({"version": 1,})", "not valid JSON"},
    {"a list, not an object", "[1, 2, 3]", "expected a JSON object, found a list"},
    {"no version", R"({"settings": {"Seed": 5}})", "\"version\" is missing"},
    {"version as text", R"({"version": "1"})",
     "version: expected a whole number, found the text \"1\""},
    {"newer version", R"({"version": 4, "settings": {"Seed": 5}})",
     "version: 4 is newer than this program reads (3)"},
    {"version far newer", R"({"version": 18446744073709551615})", "is newer"},
    {"version 0", R"({"version": 0})", "version: 0 is not a version"},
    {"unknown section", R"({"version": 1, "setings": {}})", "no entry named \"setings\""},
    {"settings not an object", R"({"version": 1, "settings": [5]})",
     "settings: expected an object, found a list"},
    {"unknown row", R"({"version": 1, "settings": {"Waterlevel": 5}})",
     "no settings row named \"Waterlevel\""},
    {"names are exact", R"({"version": 1, "settings": {"water level": 5}})", "\"water level\""},
    {"header row", R"({"version": 1, "settings": {"MAP:": 0}})", "no settings row named \"MAP:\""},
    {"value above range", R"({"version": 1, "settings": {"Water Level": 65536}})",
     "settings.\"Water Level\": 65536 is outside 0..65535"},
    {"value below range", R"({"version": 1, "settings": {"Grow Rate": 99}})",
     "settings.\"Grow Rate\": 99 is outside 100..20000"},
    {"value far beyond range", R"({"version": 1, "settings": {"Clarity": 99999999999999999999}})",
     "settings.\"Clarity\""},
    {"fraction", R"({"version": 1, "settings": {"Seed": 2.5}})",
     "settings.\"Seed\": expected a whole number, found 2.5"},
    {"whole number written as a fraction", R"({"version": 1, "settings": {"Seed": 2.0}})",
     "found 2.0"},
    {"value as text", R"({"version": 1, "settings": {"Seed": "12"}})", "found the text \"12\""},
    {"value true", R"({"version": 1, "settings": {"Seed": true}})", "found true"},
    {"value null", R"({"version": 1, "settings": {"Seed": null}})", "found null"},
    {"row given twice", R"({"version": 1, "settings": {"Seed": 1, "Seed": 2}})",
     "settings.\"Seed\" is given twice"},
    {"section given twice", R"({"version": 1, "map": {}, "map": {}})", "\"map\" is given twice"},
    {"unknown colour", R"({"version": 1, "colours": {"Skye": [1, 2, 3]}})",
     "no palette colour named \"Skye\""},
    {"a settings row is not a colour", R"({"version": 1, "colours": {"Seed": [1, 2, 3]}})",
     "\"Seed\""},
    {"colour of two channels", R"({"version": 1, "colours": {"Sky": [1, 2]}})",
     "colours.\"Sky\": expected [R, G, B]"},
    {"colour as text", R"({"version": 1, "colours": {"Sky": "#102030"}})", "expected [R, G, B]"},
    {"channel above 255", R"({"version": 1, "colours": {"Sky": [1, 256, 3]}})",
     "colours.\"Sky\" green: 256 is outside 0..255"},
    {"negative channel", R"({"version": 1, "colours": {"Sky": [-1, 2, 3]}})",
     "colours.\"Sky\" red: -1 is outside"},
    {"map size not offered", R"({"version": 1, "map": {"size": 1000}})",
     "map.\"size\": 1000 is not a map size"},
    {"map size out of range", R"({"version": 1, "map": {"size": 32769}})",
     "map.\"size\": 32769 is outside 257..16385"},
    {"unknown map option", R"({"version": 1, "map": {"side": 513}})",
     "no map option named \"side\""},
    {"erosion above 100", R"({"version": 1, "map": {"erosion": 101}})",
     "map.\"erosion\": 101 is outside 0..100"},
    {"talus below 10", R"({"version": 1, "map": {"talus": 9}})",
     "map.\"talus\": 9 is outside 10..80"},
    {"edges of an unknown kind", R"({"version": 3, "map": {"edges": "round"}})",
     "map.\"edges\": expected \"open\" or \"island\", found the text \"round\""},
    {"edges as a number", R"({"version": 3, "map": {"edges": 1}})",
     "map.\"edges\": expected \"open\" or \"island\", found 1"},
    {"erosion as text", R"({"version": 1, "map": {"erosion": "strong"}})",
     "map.\"erosion\": expected a whole number"},
    // Numbers no value can hold, wherever they stand.
    {"number beyond every range", R"({"version": 1, "settings": {"Seed": 1e400}})",
     "settings.\"Seed\": 1e400 is out of range"},
    {"negative number beyond every range", R"({"version": 1, "settings": {"Seed": -1e400}})",
     "settings.\"Seed\": -1e400 is out of range"},
    {"channel beyond every range", R"({"version": 1, "colours": {"Sky": [1, 1e400, 3]}})",
     "colours.\"Sky\": 1e400 is out of range"},
    {"version beyond every range", R"({"version": 1e400})", "version: 1e400 is out of range"},
    {"a lone number beyond every range", "1e400",
     "not a settings file: the number 1e400 is out of range"},
    // Nesting the format never needs is refused as soon as it goes deeper than a few levels.
    {"nested lists far too deep",
     R"({"version": 1, "settings": )" + Nested(40000, "[", "", "]") + "}",
     "nested more than 8 deep"},
    {"nested objects far too deep", Nested(40000, R"({"a": )", "1", "}"),
     "nested more than 8 deep"},
    {"nested just too deep",
     R"({"version": 1, "settings": {"Seed": )" + Nested(7, "[", "1", "]") + "}}",
     "nested more than 8 deep"},
    {"entry given twice deep down",
     R"({"version": 1, "settings": {"Seed": {"a": [{"b": 1, "b": 2}]}}})",
     "settings.\"Seed\".\"a\".\"b\" is given twice"},
    // Nothing may follow the document, a NUL byte included.
    {"bytes after a NUL", std::string("{\"version\": 1}\0{\"version\": 2}", 29),
     "a NUL byte at line 1, column 15"},
    {"a NUL at the end", std::string("{\"version\": 1}\n\0", 16), "a NUL byte at line 2, column 1"},
    {"a second document", "{\"version\": 1}\n{}", "not valid JSON at line 2, column 1"},
    // One bad entry among good ones still refuses the whole file.
    {"last of several is bad",
     R"({"version": 1, "settings": {"Seed": 1, "Clarity": 2, "Elevation": 91}})",
     "\"Elevation\": 91"},
};

void PrintTo(const TBadFile& bad, std::ostream* out) { *out << bad.Why; }

class BadSettingsFile : public ::testing::TestWithParam<TBadFile> {};

// Each text goes through a real file, so the path in the error is checked along with the detail.
// The tables start from TChanged, not the defaults, so that a load which reset them before failing
// would be noticed.
TEST_P(BadSettingsFile, IsRefusedNamingTheEntryAndChangesNothing) {
  const TBadFile& bad = GetParam();
  testing::TScratchDir dir;
  const std::string path = dir.File("bad.orvane");
  WriteAll(path, bad.Text);
  TChanged changed;
  const TTables before = changed.Tables;
  try {
    // ReadSettingsFile runs first, as the argument, and throws before ApplySettings is entered;
    // that order keeps a refused file from changing the tables or options.
    ApplySettings(ReadSettingsFile(path, changed.Tables), changed.Tables, changed.Options);
    ADD_FAILURE() << "accepted";
  } catch (const TSettingsError& error) {
    EXPECT_THAT(error.Detail, HasSubstr(bad.Named));
    EXPECT_EQ(error.Path, path);
    EXPECT_EQ(std::string(error.what()), path + ": " + error.Detail);
    EXPECT_EQ(error.Detail.find('\n'), std::string::npos) << "one line";
  }
  EXPECT_EQ(changed.Tables.CurrentSettings, before.CurrentSettings);
  EXPECT_EQ(changed.Tables.CurrentPalette, before.CurrentPalette);
  // The copy taken above holds just the tables, so the options are compared with the values
  // TChanged starts from; the two lists must be kept the same.
  EXPECT_EQ(changed.Options, (TMapOptions{2049, 35, 20, 70, 15, TEdges::Island}));
}

// GoogleTest needs parameter names that are unique and made of letters, digits and underscores, so
// "version 0" becomes version_0. Two reasons that differ only in punctuation would collide. The
// cast is there because isalnum is undefined for negative char values.
std::string CaseName(const ::testing::TestParamInfo<TBadFile>& info) {
  std::string name = info.param.Why;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(SettingsFile, BadSettingsFile, ::testing::ValuesIn(BadFiles), CaseName);

TEST(SettingsFile, FilesThatCannotBeReadAreRefusedWithTheReason) {
  testing::TScratchDir dir;
  const TTables tables = testing::DefaultTables();
  // Returns the detail of the refusal, or "accepted" if nothing was thrown, so a file wrongly read
  // shows up as a plain mismatch. That last string is built explicitly because both returns of the
  // lambda must have the same type.
  const auto reason = [&](const std::string& path) {
    try {
      ReadSettingsFile(path, tables);
    } catch (const TSettingsError& error) {
      EXPECT_EQ(error.Path, path);
      return error.Detail;
    }
    return std::string("accepted");
  };
  EXPECT_EQ(reason(dir.File("missing.orvane")), "No such file or directory");
  EXPECT_EQ(reason(dir.Path().string()), "Is a directory");
  // Spaces after the document are legal JSON, so size alone is the reason to refuse this file: the
  // 14 bytes of the object come on top of the full limit.
  WriteAll(dir.File("large.orvane"), "{\"version\": 1}" + std::string(SettingsFileLimit, ' '));
  EXPECT_THAT(reason(dir.File("large.orvane")), HasSubstr("larger than 1024 KB"));
  // Opening a pipe for reading normally waits for a writer, and none comes here, so a reader that
  // did not notice the file type in time would hang the test.
  ASSERT_EQ(::mkfifo(dir.File("pipe.orvane").c_str(), 0600), 0);
  EXPECT_THAT(reason(dir.File("pipe.orvane")), HasSubstr("not a regular file"));
}

TEST(SettingsFile, IsSavedWholeThroughTheSavePath) {
  testing::TScratchDir dir;
  const TChanged changed;
  const std::string path = dir.File("mine.orvane");
  WriteSettingsFile(path, changed.Tables.CurrentSettings, changed.Tables.CurrentPalette,
                    changed.Options);
  EXPECT_EQ(ReadAll(path), FormatSettings(changed.Tables.CurrentSettings,
                                          changed.Tables.CurrentPalette, changed.Options));
  EXPECT_EQ(ReadSettingsFile(path, changed.Tables).Settings, changed.Tables.CurrentSettings);

  // A save that fails leaves the previous file as it was, and nothing beside it.
  const std::string previous = ReadAll(path);
  {
    // A read-only folder forbids creating or renaming entries, yet lets an ordinary owner rewrite
    // an existing file, so the expected failure depends on the save needing a new entry in the
    // folder. The inner scope restores access before the folder is removed.
    testing::TWriteDenied denied(dir.Path());
    // Saves the defaults, which differ from what the file holds, so even a partial overwrite would
    // show in the comparison after the block.
    EXPECT_THROW(WriteSettingsFile(path, changed.Tables.DefaultSettings,
                                   changed.Tables.DefaultPalette, TMapOptions{}),
                 TFileError);
  }
  EXPECT_EQ(ReadAll(path), previous);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"mine.orvane"});
}

}  // namespace
}  // namespace orvane
