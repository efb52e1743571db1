// The command line: what is accepted and how, and that bad input stops the tool before any work.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli_fixtures.h"
#include "golden_case.h"
#include "model/map_options.h"
#include "session/plan.h"
#include "settings/presets.h"

namespace orvane::cli {
namespace {

using ::testing::HasSubstr;
using TArgs = std::vector<std::string>;

// Checks command lines at two levels. Some tests call the parser directly and look at the request
// or the usage error it gives, at times applying the result to a set of tables or planning its
// files; others run the tool and look at its exit status, output and files. Parsing comes first
// and applying second, since the values in the tables change only when the parsed options are
// applied. Tests that use relative file names move into a scratch folder and go back before they
// check anything.
struct TBadInput {
  // Also becomes the test's name, so two rows must still differ once their punctuation is
  // replaced.
  const char* Why;
  TArgs Args;
  // Looked for anywhere in the message, so it may be the option, the refused value or the rule
  // that was broken.
  const char* Named;  // what the message must name
};

// Each row is added after options that are good by themselves, so the row alone must cause the
// refusal. The long numbers are 2^32 plus an acceptable value: 4294967346 cut to 32 bits would be
// 50, which fits both the erosion range 0..100 and the talus range 10..80, and 4294967298 would be
// 2 tiles. They pass unnoticed if the range is tested after narrowing.
const TBadInput BadInputs[] = {
    {"unknown option", {"--colour-depth", "8"}, "--colour-depth"},
    {"stray argument", {"seed.bmp"}, "seed.bmp"},
    {"option without its value", {"--seed"}, "--seed"},
    {"output given twice",
     {"--satellite", "a.bmp", "--satellite", "b.bmp"},
     "--satellite given twice"},
    {"seed given twice", {"--seed", "5", "--seed", "6"}, "--seed given twice"},
    {"seed given under both names", {"-s", "5", "--seed", "5"}, "--seed given twice"},
    {"seed above its range", {"--seed", "65536"}, "65536"},
    {"seed below its range", {"--seed=-1"}, "-1"},
    {"seed not a number", {"-s", "12x"}, "12x"},
    {"unknown row", {"--set", "Waterlevel=5"}, "Waterlevel"},
    {"row names are exact", {"--set", "water level=5"}, "water level"},
    {"row name with blanks around it", {"--set", "Water Level =5"}, "Water Level "},
    {"fraction", {"--set", "Water Level=2.5"}, "2.5"},
    {"empty value", {"--set", "Water Level="}, "not a whole number"},
    {"value with a blank", {"--set", "Water Level= 25"}, " 25"},
    {"value above the row's range", {"--set", "Water Level=65536"}, "0..65535"},
    {"value below the row's range", {"--set", "Grow Rate=99"}, "100..20000"},
    {"value far beyond any range",
     {"--set", "Clarity=99999999999999999999"},
     "99999999999999999999"},
    {"header row other than 0", {"--set", "MAP:=1"}, "MAP:"},
    {"no '=' in a setting", {"--set", "Water Level 25000"}, "NAME=VALUE"},
    {"unknown colour", {"--colour", "Skye=1,2,3"}, "Skye"},
    {"a settings row is not a colour", {"--colour", "Seed=1,2,3"}, "Seed"},
    {"channel above 255", {"--colour", "Sky=1,2,256"}, "256"},
    {"negative channel", {"--colour", "Sky=-1,2,3"}, "-1"},
    {"channel not a number", {"--colour", "Sky=1,x,3"}, "\"x\""},
    {"two channels", {"--colour", "Sky=1,2"}, "R,G,B"},
    {"four channels", {"--colour", "Sky=1,2,3,4"}, "R,G,B"},
    {"picture type unknown", {"--satellite", "view.jpg"}, ".jpg"},
    {"picture without extension", {"--aerial", "view"}, "view"},
    {"newline in a file name", {"--aerial", "new\nline.gif"}, "\"new\\nline.gif\""},
    {"heightmap type unknown", {"--heightmap", "heights.bmp"}, ".bmp"},
    {"map size not offered", {"--size", "1000"}, "257, 513, 1025, 2049, 4097, 8193 or 16385"},
    {"map size of 2^n", {"--size", "1024"}, "\"1024\""},
    {"glb past 4 GB", {"--size", "16385", "--mesh", "w.glb"}, "passes the format's 4 GB"},
    {"map size that wraps to 513 as an int", {"--size", "4294967809"}, "\"4294967809\""},
    {"map size not a number", {"--size", "big"}, "\"big\""},
    {"map size given twice", {"--size", "513", "--size", "1025"}, "--size given twice"},
    {"edges of an unknown kind", {"--edges", "round"}, "--edges \"round\": must be open or island"},
    {"edges named in capitals", {"--edges", "Island"}, "\"Island\""},
    {"unknown preset", {"--preset", "islnd"}, "did you mean \"island\"?"},
    {"preset far from every name", {"--preset", "moon"}, "island, archipelago"},
    {"preset and settings file",
     {"--preset", "island", "--settings", "a.orvane"},
     "--settings and --preset both give"},
    {"aerial width not a multiple of 4", {"--aerial-size", "1022x512"}, "multiple of 4"},
    {"aerial picture too wide", {"--aerial-size", "8196x512"}, "8192"},
    {"aerial picture too high", {"--aerial-size", "1024x4097"}, "4096"},
    {"aerial size without its x", {"--aerial-size", "1024"}, "WxH"},
    {"aerial size signed", {"--aerial-size", "+1024x512"}, "WxH"},
    {"two outputs under one name",
     {"--satellite", "same.png", "--aerial", "./same.png"},
     "same.png"},
    {"float heightmap type unknown", {"--heightmap", "heights.hdr"}, ".hdr"},
    {"mesh type unknown", {"--mesh", "terrain.fbx"}, ".fbx"},
    {"normal map not a PNG", {"--normals", "normals.bmp"}, ".bmp"},
    {"masks without a prefix", {"--masks", ""}, "--masks"},
    {"tiles not a power of two", {"--heightmap", "h.png", "--tiles", "3"}, "2, 4, 8, 16, 32 or 64"},
    {"tiles that wrap to 2 as an int",
     {"--heightmap", "h.png", "--tiles", "4294967298"},
     "2, 4, 8, 16, 32 or 64"},
    {"tiles without a tiled output", {"--mesh", "t.glb", "--tiles", "2"}, "--tiles"},
    {"mesh step 0", {"--mesh", "t.glb", "--mesh-step", "0"}, "--mesh-step"},
    {"mesh step without a mesh", {"--mesh-step", "2"}, "--mesh"},
    {"mesh error without a mesh", {"--mesh-error", "1"}, "--mesh"},
    {"mesh error for an engine without a mesh",
     {"--engine", "unity", "t", "--mesh-error", "1"},
     "--mesh-error needs --mesh or --engine blender"},
    {"mesh error 0", {"--mesh", "t.glb", "--mesh-error", "0"}, "--mesh-error"},
    {"mesh error with a mesh step",
     {"--mesh", "t.glb", "--mesh-error", "1", "--mesh-step", "2"},
     "--mesh-step"},
    {"cell size not a number", {"--cell-size", "1m"}, "1m"},
    {"cell size 0", {"--cell-size", "0"}, "--cell-size"},
    {"negative height scale", {"--height-scale", "-5"}, "-5"},
    {"unknown normal convention",
     {"--normals", "n.png", "--normals-convention", "vulkan"},
     "vulkan"},
    {"sidecar without a heightmap", {"--sidecar"}, "--heightmap"},
    {"heights neither ground nor final", {"--heights", "rock"}, "ground or final"},
    {"unknown engine", {"--engine", "cryengine", "t"}, "unity, unreal, godot or blender"},
    {"engine without its prefix", {"--engine", "unity"}, "--engine"},
    {"engine given twice",
     {"--engine", "unity", "a", "--engine", "godot", "b"},
     "--engine given twice"},
    {"engine beside an output it writes itself",
     {"--engine", "unreal", "t", "--masks", "m"},
     "leave out --masks"},
    {"unity at a size that is not 2^n + 1",
     {"--engine", "unity", "t", "--export-size", "505"},
     "2^n + 1"},
    {"export size below 33", {"--heightmap", "h.png", "--export-size", "32"}, "33..8193"},
    {"export size without an image output", {"--export-size", "129"}, "--export-size"},
    {"albedo not a PNG", {"--albedo", "a.jpg"}, ".jpg"},
    {"tree list type unknown", {"--trees", "t.txt"}, ".csv or .json"},
    {"tree density 0", {"--trees", "t.csv", "--tree-density", "0"}, "1..100"},
    {"tree density above 100", {"--trees", "t.csv", "--tree-density", "101"}, "1..100"},
    {"tree density without a tree list", {"--tree-density", "50"}, "--trees"},
    {"albedo trees without an albedo or mesh", {"--albedo-trees"}, "--albedo or --mesh"},
    {"the albedo under another output's name",
     {"--albedo", "a.png", "--normals", "a.png"},
     "a.png"},
    {"a mask under another output's name",
     {"--masks", "out/m", "--satellite", "out/m-snow.png"},
     "m-snow.png"},
    {"the OBJ texture under another output's name",
     {"--mesh", "t.obj", "--normals", "t.png"},
     "t.png"},
    {"a tile under another output's name",
     {"--heightmap", "h.png", "--tiles", "2", "--satellite", "h_x1_y0.png"},
     "h_x1_y0.png"},
    // Values beyond 32 bits are checked before they are narrowed: 4294967809 is 2^32 + 513.
    {"seed beyond 32 bits", {"--seed", "4294967297"}, "4294967297"},
    {"setting beyond 32 bits", {"--set", "Clarity=4294967297"}, "0..65535"},
    {"channel beyond 32 bits", {"--colour", "Sky=1,4294967297,3"}, "0..255"},
    {"map size beyond 32 bits",
     {"--size", "4294967809"},
     "257, 513, 1025, 2049, 4097, 8193 or 16385"},
    {"erosion beyond 32 bits", {"--erosion", "4294967346"}, "0..100"},
    {"talus beyond 32 bits", {"--talus", "4294967346"}, "10..80"},
    {"aerial width beyond 32 bits", {"--aerial-size", "4294968320x512"}, "8192"},
    {"aerial height beyond 32 bits", {"--aerial-size", "1024x4294967808"}, "4096"},
    {"tiles beyond 32 bits", {"--heightmap", "h.png", "--tiles", "4294967298"}, "2, 4, 8, 16, 32 or 64"},
    {"mesh step beyond 32 bits", {"--mesh", "t.glb", "--mesh-step", "4294967298"}, "1..4096"},
    // A bad value after good ones still stops everything.
    {"last of several is bad",
     {"--set", "Clarity=10", "--colour", "Sky=1,2,3", "--set", "Elevation=91"},
     "91"},
};

// Lets GoogleTest print the reason for a failing row in place of its bytes.
void PrintTo(const TBadInput& bad, std::ostream* out) { *out << bad.Why; }

// Adds nothing to the base; it only ties the table's row type to the test below.
class BadInput : public ::testing::TestWithParam<TBadInput> {};

// The message is held to its full form: the tool's name in front, one line in all, and the row's
// text somewhere in it. A file name with a newline must therefore be shown escaped. Empty standard
// output and an empty folder show that the refusal came before any work.
TEST_P(BadInput, StopsWithStatus2AndAOneLineMessageNamingItAndWritesNothing) {
  const TBadInput& bad = GetParam();
  testing::TScratchDir dir;
  const auto previous = std::filesystem::current_path();
  // The rows use relative names, so a file written by mistake lands in the scratch folder, where
  // the listing finds it.
  std::filesystem::current_path(dir.Path());

  // An output that would be written if the run went ahead.
  TArgs args = {"--trace-stages", "--dump", "map.dump"};
  // The bad arguments come last, so the good ones before them have already been read when the
  // error is met.
  args.insert(args.end(), bad.Args.begin(), bad.Args.end());
  const testing::TCliResult result = testing::RunTool(args);
  // Restored before the checks, and before the scratch folder goes out of scope while the process
  // would still be inside it.
  std::filesystem::current_path(previous);

  EXPECT_EQ(result.Status, ExitBadInput);
  EXPECT_THAT(result.Err, HasSubstr(bad.Named));
  EXPECT_THAT(result.Err, ::testing::StartsWith("orvane2-cli: "));
  // The whole text is printed on failure, since the count alone would not show what the extra
  // lines were.
  EXPECT_EQ(testing::Lines(result.Err).size(), 1u) << result.Err;
  EXPECT_EQ(result.Out, "") << "no seed, no trace: New Map must not have started";
  EXPECT_THAT(dir.Entries(), ::testing::IsEmpty());
}

// Turns each character that is not a letter or digit into an underscore, as GoogleTest's naming
// rules require: "mesh step 0" becomes "mesh_step_0". The cast matters because isalnum is
// undefined for negative char values.
std::string CaseName(const ::testing::TestParamInfo<TBadInput>& info) {
  std::string name = info.param.Why;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Options, BadInput, ::testing::ValuesIn(BadInputs), CaseName);

// A name that is not known is named as before, and the closest known name is offered when one is
// close: by edit distance, ignoring case.
TEST(Options, AnUnknownNameOffersTheClosestKnownOne) {
  const TTables tables = orvane::testing::DefaultTables();
  // Messages are compared by their ending. That lets most rows give just the suggestion, and it
  // makes the last two strict: they end at "(see --list)", so a suggestion after it would fail
  // them.
  const struct {
    TArgs Args;
    const char* Message;
  } cases[] = {
      {{"--set", "Water Levle=5"},
       "--set \"Water Levle=5\": there is no settings row named \"Water Levle\" (see --list); did "
       "you mean "
       "\"Water Level\"?"},
      {{"--set", "water level=5"}, "did you mean \"Water Level\"?"},
      {{"--set", "Waterlevel=5"}, "did you mean \"Water Level\"?"},
      {{"--set", "Tree Density=50"}, "did you mean \"Tree Density (%)\"?"},
      {{"--set", "Seeed=5"}, "did you mean \"Seed\"?"},
      {{"--colour", "Skye=1,2,3"},
       "--colour \"Skye=1,2,3\": there is no palette colour named \"Skye\" (see --list); did you "
       "mean \"Sky\"?"},
      {{"--colour", "rock1=1,2,3"}, "did you mean \"Rock 1\"?"},
      {{"--colour", "Seed=1,2,3"}, "there is no palette colour named \"Seed\" (see --list)"},
      {{"--set", "Sharpness=5"}, "there is no settings row named \"Sharpness\" (see --list)"},
  };
  for (const auto& c : cases) {
    try {
      ParseOptions(c.Args, tables);
      // Reached only when nothing was thrown. The second argument is printed because it holds the
      // mistaken name.
      ADD_FAILURE() << c.Args[1] << " was taken";
    } catch (const TUsageError& error) {
      EXPECT_THAT(error.what(), ::testing::EndsWith(c.Message));
    }
  }
}

// The order is deliberately awkward: --seed 9 stands before Seed=5 and still wins, while Water
// Level and Sky are each set twice and keep the later value.
TEST(Options, ChangesApplyInCommandLineOrderWithTheSeedOptionLast) {
  TTables tables = orvane::testing::DefaultTables();
  const TOptions options = ParseOptions(
      {"--seed", "9", "--set", "Seed=5", "--set", "Water Level=1", "--set", "Water Level=2",
       "--set", "MAP:=0", "--colour", "Sky=1,2,3", "--colour", "Sky=4,5,6"},
      tables);
  // A copy from before the change, against which the default and snapshot tables are compared.
  const TTables before = tables;
  ApplyOptions(options, tables);

  EXPECT_EQ(tables.CurrentSettings[RowSeed].Value, 9);
  EXPECT_EQ(tables.CurrentSettings[RowWaterLevel].Value, 2);
  // A header row takes 0 and nothing else, so setting it is accepted and leaves it at 0.
  EXPECT_EQ(tables.CurrentSettings[RowMapHeader].Value, 0);
  EXPECT_EQ(tables.CurrentPalette[ColourSky].Rgb(), (TRGB{4, 5, 6}));
  EXPECT_EQ(tables.DefaultSettings, before.DefaultSettings) << "the defaults never change";
  EXPECT_EQ(tables.SnapshotSettings, before.SnapshotSettings) << "snapshots are New Map's to take";
}

// What counts is whether a seed was named, not its value: 0 is a seed like the others, and setting
// a different row to 0 does not count.
TEST(Options, TheSeedCountsAsGivenByEitherOption) {
  const TTables tables = orvane::testing::DefaultTables();
  EXPECT_TRUE(ParseOptions({"--seed", "0"}, tables).SeedGiven);
  EXPECT_TRUE(ParseOptions({"--set", "Seed=65535"}, tables).SeedGiven);
  EXPECT_FALSE(ParseOptions({"--set", "Clarity=0"}, tables).SeedGiven);
}

TEST(Options, TheFileTypeFollowsTheExtensionInAnyCase) {
  const TTables tables = orvane::testing::DefaultTables();
  const TOptions options = ParseOptions({"--satellite", "out/sat.BMP", "--aerial", "aer.png",
                                         "--heightmap", "h.R16", "--dump", "map"},
                                        tables);
  EXPECT_EQ(options.Request.Satellite->Format, TPictureFormat::Bmp);
  EXPECT_EQ(options.Request.Satellite->Path, "out/sat.BMP");
  EXPECT_EQ(options.Request.Aerial->Format, TPictureFormat::Png);
  EXPECT_EQ(options.Request.Exports.HeightmapFormat, THeightmapFormat::Raw16);
  // A dump has no type to choose, so a name without an extension is accepted.
  EXPECT_EQ(*options.Request.Dump, "map");
  // One format may have several extensions: .raw and .r16 mean the same, as do .tif and .tiff.
  EXPECT_EQ(ParseOptions({"--heightmap", "h.raw"}, tables).Request.Exports.HeightmapFormat,
            THeightmapFormat::Raw16);
  EXPECT_EQ(ParseOptions({"--heightmap", "h.png"}, tables).Request.Exports.HeightmapFormat,
            THeightmapFormat::Png16);
  EXPECT_EQ(ParseOptions({"--heightmap", "h.EXR"}, tables).Request.Exports.HeightmapFormat,
            THeightmapFormat::Exr);
  EXPECT_EQ(ParseOptions({"--heightmap", "h.tiff"}, tables).Request.Exports.HeightmapFormat,
            THeightmapFormat::Tiff);
  EXPECT_EQ(ParseOptions({"--heightmap", "h.tif"}, tables).Request.Exports.HeightmapFormat,
            THeightmapFormat::Tiff);
  EXPECT_EQ(ParseOptions({"--mesh", "t.GLB"}, tables).Request.Exports.MeshFormat, TMeshFormat::Glb);
  EXPECT_EQ(ParseOptions({"--mesh", "t.obj"}, tables).Request.Exports.MeshFormat, TMeshFormat::Obj);
  EXPECT_EQ(ParseOptions({"--mesh", "t.stl"}, tables).Request.Exports.MeshFormat, TMeshFormat::Stl);
}

TEST(Options, ExportSettingsAndTheFilesTheyName) {
  const TTables tables = orvane::testing::DefaultTables();
  // A mesh is asked for so that the export settings have an output to serve; everything else stays
  // at its default.
  const TOptions defaults = ParseOptions({"--mesh", "t.glb"}, tables);
  EXPECT_EQ(defaults.Request.Exports.MeshStep, 1);
  EXPECT_EQ(defaults.Request.Exports.Units.CellSize, 1.0);
  // Compared with the function that gives the default, so the test holds whatever that function
  // returns for a side of 513 and a cell size of 1.
  EXPECT_EQ(defaults.Request.Exports.Units.HeightScale, exports::DefaultHeightScale(513, 1))
      << "the default follows the map's side";
  EXPECT_EQ(defaults.Request.Exports.Tiles, 1);

  const TOptions options =
      ParseOptions({"--heightmap", "h.exr", "--sidecar", "--tiles", "2", "--masks", "m",
                    "--normals", "n.png", "--normals-convention", "directx", "--mesh", "t.obj",
                    "--mesh-step", "3", "--cell-size", "2.5", "--height-scale", "300"},
                   tables);
  // Refers into options, which must outlive it.
  const exports::TExportRequest& request = options.Request.Exports;
  EXPECT_EQ(request.NormalConvention, exports::TNormalConvention::DirectX);
  EXPECT_EQ(request.MeshStep, 3);
  // 2.5 and 300 have exact binary forms, so comparing for equality is sound here.
  EXPECT_EQ(request.Units.CellSize, 2.5);
  EXPECT_EQ(request.Units.HeightScale, 300.0);
  std::vector<std::string> files;
  // Planning names the files without making a map, so the whole list can be checked without a run.
  for (const auto& file : session::PlanFiles(options.Request, 513, {}).Files)
    files.push_back(file.Path);
  // The order counts as well as the names. Tiles go along X first, then Y; the sidecars follow all
  // the heightmap tiles, and the masks give their six layers for one tile before the next. With 2
  // x 2 tiles that is 4 heightmaps, 4 sidecars, 24 masks and 4 normal maps. The mesh has a step
  // and no error bound, so it stays whole, with its texture and material listed before it.
  EXPECT_THAT(files,
              ::testing::ElementsAre(
                  "h_x0_y0.exr", "h_x1_y0.exr", "h_x0_y1.exr", "h_x1_y1.exr",      //
                  "h_x0_y0.json", "h_x1_y0.json", "h_x0_y1.json", "h_x1_y1.json",  //
                  "m-rock_x0_y0.png", "m-grass_x0_y0.png", "m-trees_x0_y0.png", "m-sand_x0_y0.png",
                  "m-snow_x0_y0.png", "m-water_x0_y0.png", "m-rock_x1_y0.png", "m-grass_x1_y0.png",
                  "m-trees_x1_y0.png", "m-sand_x1_y0.png", "m-snow_x1_y0.png", "m-water_x1_y0.png",
                  "m-rock_x0_y1.png", "m-grass_x0_y1.png", "m-trees_x0_y1.png", "m-sand_x0_y1.png",
                  "m-snow_x0_y1.png", "m-water_x0_y1.png", "m-rock_x1_y1.png", "m-grass_x1_y1.png",
                  "m-trees_x1_y1.png", "m-sand_x1_y1.png", "m-snow_x1_y1.png", "m-water_x1_y1.png",
                  "n_x0_y0.png", "n_x1_y0.png", "n_x0_y1.png", "n_x1_y1.png",  //
                  "t.png", "t.mtl", "t.obj"));
}

TEST(Options, ASimplifiedMeshIsCutIntoTilesWithItsCompanions) {
  const TTables tables = orvane::testing::DefaultTables();
  // Tiles need an output that can be cut. A mesh without an error bound does not count as one, but
  // with --mesh-error it does, so this line is accepted with no image output at all.
  const TOptions options =
      ParseOptions({"--mesh", "t.obj", "--mesh-error", "0.25", "--tiles", "2"}, tables);
  EXPECT_EQ(options.Request.Exports.MeshError, 0.25);
  std::vector<std::string> files;
  for (const auto& file : session::PlanFiles(options.Request, 513, {}).Files)
    files.push_back(file.Path);
  // Each tile gets its own texture and material, so 2 x 2 tiles make 12 files and no two tiles
  // share one.
  EXPECT_THAT(files,
              ::testing::ElementsAre("t_x0_y0.png", "t_x0_y0.mtl", "t_x0_y0.obj", "t_x1_y0.png",
                                     "t_x1_y0.mtl", "t_x1_y0.obj", "t_x0_y1.png", "t_x0_y1.mtl",
                                     "t_x0_y1.obj", "t_x1_y1.png", "t_x1_y1.mtl", "t_x1_y1.obj"));
}

TEST(Options, BlendersMeshIsSimplifiedWithAMeshError) {
  const TTables tables = orvane::testing::DefaultTables();
  // Without one, within a 2048th of the height scale, as the units say.
  for (const auto& [extra, bound] : {std::pair<std::vector<std::string>, double>{{}, 0.5},
                                     {{"--height-scale", "2048"}, 1.0}}) {
    // With a height scale of 2048 the bound is 2048 / 2048 = 1. Without one, the expected 0.5
    // corresponds to a default scale of about 1024 for this map size.
    std::vector<std::string> args = {"--size", "4097", "--engine", "blender", "b"};
    args.insert(args.end(), extra.begin(), extra.end());
    // The bound is present although --mesh-error was not given; reading it without a check relies
    // on the engine having filled it in.
    EXPECT_NEAR(*ParseOptions(args, tables).Request.Exports.MeshError, bound, 1e-3);
  }
  const TOptions options =
      ParseOptions({"--engine", "blender", "b", "--mesh-error", "0.5", "--tiles", "2"}, tables);
  // A bound given by the user replaces the derived one.
  EXPECT_EQ(options.Request.Exports.MeshError, 0.5);
  std::vector<std::string> files;
  for (const auto& file : session::PlanFiles(options.Request, 513, {}).Files)
    files.push_back(file.Path);
  // The mesh is cut into four, but the import notes are written once for the whole set and come
  // last.
  EXPECT_THAT(files, ::testing::ElementsAre("b_x0_y0.glb", "b_x1_y0.glb", "b_x0_y1.glb",
                                            "b_x1_y1.glb", "b-import.txt"));
}

TEST(Options, OutputsAreTheSameWhenTheyWriteOneFileWhateverTheirNames) {
  testing::TScratchDir dir;
  std::filesystem::create_directories(dir.Path() / "a" / "b");
  // The target is relative to the link's own folder, so deep leads to a/b. Following it makes
  // deep/../y.png the file a/y.png; shortening the path as text would give y.png and report a
  // clash that does not exist.
  std::filesystem::create_symlink("a/b", dir.File("deep"));
  { std::ofstream(dir.File("map.dump")) << "previous"; }
  // A second name for the dump's file, with an extension that is valid for a picture, so the clash
  // is the only thing left to refuse.
  std::filesystem::create_symlink("map.dump", dir.File("view.png"));
  const TTables tables = orvane::testing::DefaultTables();

  try {
    // The clash is found while parsing, before any output is opened.
    ParseOptions({"--satellite", dir.File("view.png"), "--dump", dir.File("map.dump")}, tables);
    ADD_FAILURE() << "a link to the dump was taken for another file";
  } catch (const TUsageError& error) {
    // The option that comes second is the one reported, with its path as typed, and the message
    // then names the earlier option.
    EXPECT_THAT(error.what(),
                HasSubstr("--dump \"" + dir.File("map.dump") + "\": the same file as --satellite"));
  }
  // deep/.. is the folder a, not the scratch folder.
  EXPECT_NO_THROW(ParseOptions(
      {"--satellite", dir.File("y.png"), "--aerial", dir.File("deep/../y.png")}, tables));
}

}  // namespace
}  // namespace orvane::cli

namespace orvane::cli {
namespace {

TEST(Options, MapSizeAndAerialSizeDefaultToTheClassicMapAndAcceptEveryOfferedSize) {
  const TTables tables = orvane::testing::DefaultTables();
  // An empty command line is valid and still asks for a new map, so the side can be read directly.
  const TOptions defaults = ParseOptions({}, tables);
  EXPECT_EQ(defaults.Request.NewMap->Side, 513);
  // Goes through the shared list of sizes, so a size added there is tested here too.
  for (int side : MapSides)
    EXPECT_EQ(ParseOptions({"--size", std::to_string(side)}, tables).Request.NewMap->Side, side);
  // No size is filled in here: the request leaves it empty when the option is absent.
  EXPECT_FALSE(ParseOptions({"--aerial", "a.png"}, tables).Request.Aerial->Size.has_value());
  // Both numbers are the greatest accepted; the refused rows go just past them with 8196 and 4097.
  EXPECT_EQ(ParseOptions({"--aerial", "a.png", "--aerial-size", "8192x4096"}, tables)
                .Request.Aerial->Size,
            (TPictureSize{8192, 4096}));
  // A capital X also separates the numbers, and 4 is the smallest positive width that is a
  // multiple of 4.
  EXPECT_EQ(
      ParseOptions({"--aerial", "a.png", "--aerial-size", "4X2"}, tables).Request.Aerial->Size,
      (TPictureSize{4, 2}));
}

}  // namespace
}  // namespace orvane::cli

// Settings files on the command line: --settings is read first and the other options change what it
// gives; --save-settings writes what the run uses; a bad file stops the tool before any work.
namespace orvane::cli {
namespace {

// The stream is a temporary, closed at the end of the statement, so the text is on disk before the
// next line reads it. Binary mode keeps newlines as given.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(Options, TheSettingsFileComesFirstAndTheOtherOptionsChangeIt) {
  testing::TScratchDir dir;
  // The file names some rows and colours and leaves out others, so the checks below can tell
  // values from the file, from later options and from the defaults apart.
  WriteText(dir.File("a.orvane"),
            R"({"version": 2, "settings": {"Seed": 11, "Clarity": 5, "Elevation": 30},
                                     "colours": {"Sky": [1, 2, 3], "Sunlight": [9, 9, 9]},
                                     "map": {"size": 257, "erosion": 40, "talus": 30, "rivers": 20, "lakes": 10}})");
  TTables tables = orvane::testing::DefaultTables();
  tables.CurrentSettings[RowGrowRate].Value = 555;  // a current value the file's defaults replace
  const TOptions options = ParseOptions(
      {"--settings", dir.File("a.orvane"), "--set", "Clarity=6", "--colour", "Sky=4,5,6"}, tables);
  EXPECT_TRUE(options.SeedGiven) << "the file names the seed";
  // The fields are side, erosion, talus, rivers and lakes, in the order the file gives them.
  EXPECT_EQ(options.Request.NewMap, (TMapOptions{257, 40, 30, 20, 10}));
  ApplyOptions(options, tables);
  EXPECT_EQ(tables.CurrentSettings[RowSeed].Value, 11);
  // The file says 5 and --set says 6; the option wins. Elevation, which no option touches, keeps
  // the file's 30.
  EXPECT_EQ(tables.CurrentSettings[RowClarity].Value, 6);
  EXPECT_EQ(tables.CurrentSettings[RowElevation].Value, 30);
  // A row the file does not name goes back to its default, so the 555 set above must not survive.
  EXPECT_EQ(tables.CurrentSettings[RowGrowRate].Value, tables.DefaultSettings[RowGrowRate].Value);
  EXPECT_EQ(tables.CurrentPalette[ColourSky].Rgb(), (TRGB{4, 5, 6}));
  EXPECT_EQ(tables.CurrentPalette[ColourSunlight].Rgb(), (TRGB{9, 9, 9}));

  // The zeros matter: --erosion 0 and --lakes 0 must replace the file's 40 and 10, so 0 has to
  // count as a given value and not as an absent one.
  const TOptions overridden =
      ParseOptions({"--settings", dir.File("a.orvane"), "--seed", "12", "--size", "1025",
                    "--erosion", "0", "--talus", "60", "--rivers", "55", "--lakes", "0"},
                   tables);
  EXPECT_EQ(overridden.Request.NewMap, (TMapOptions{1025, 0, 60, 55, 0}));
  // Fresh tables, because the earlier ones already hold the first result.
  TTables again = orvane::testing::DefaultTables();
  ApplyOptions(overridden, again);
  EXPECT_EQ(again.CurrentSettings[RowSeed].Value, 12);

  // A version number alone is a valid file. It names no seed, so the run remains free to draw one.
  WriteText(dir.File("noseed.orvane"), R"({"version": 1})");
  EXPECT_FALSE(ParseOptions({"--settings", dir.File("noseed.orvane")}, tables).SeedGiven);
}

TEST(Options, ABadSettingsFileStopsTheToolNamingTheFileAndTheEntry) {
  testing::TScratchDir dir;
  WriteText(dir.File("bad.orvane"), R"({"version": 1, "settings": {"Water Level": 70000}})");
  const auto previous = std::filesystem::current_path();
  // Moving into the folder lets the tool be given short relative names, so the full messages can
  // be compared below.
  std::filesystem::current_path(dir.Path());
  const testing::TCliResult result =
      testing::RunTool({"--settings", "bad.orvane", "--dump", "map.dump"});
  // Both runs come before the folder is restored, since both use relative names.
  const testing::TCliResult missing =
      testing::RunTool({"--settings", "missing.orvane", "--dump", "map.dump"});
  std::filesystem::current_path(previous);
  EXPECT_EQ(result.Status, ExitBadInput);
  EXPECT_EQ(result.Err,
            "orvane2-cli: --settings \"bad.orvane\": settings.\"Water Level\": 70000 is outside "
            "0..65535\n");
  EXPECT_EQ(missing.Status, ExitBadInput);
  // A file that cannot be opened counts as bad input, and the message ends with the system's own
  // reason.
  EXPECT_EQ(missing.Err, "orvane2-cli: --settings \"missing.orvane\": No such file or directory\n");
  // The dump was asked for in both runs; finding only the settings file shows that neither got
  // that far.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"bad.orvane"});
}

TEST(Options, SaveSettingsWritesWhatTheRunUsesAndReadsBackToTheSameMap) {
  testing::TScratchDir dir;
  // Without a seed the drawn one is saved, so the file makes the same map again.
  const testing::TCliResult first = testing::RunTool(
      {"-q", "--size", "257", "--erosion", "20", "--rivers", "30", "--set", "Water Level=22222",
       "--colour", "Tree 1=1,2,3", "--save-settings", dir.File("run.orvane"), "--trace-stages"});
  ASSERT_EQ(first.Status, ExitDone) << first.Err;
  const TTables tables = orvane::testing::DefaultTables();
  // Read back with the library's own reader, against untouched defaults, so the values below can
  // only have come from the file.
  const TSettingsValues saved = ReadSettingsFile(dir.File("run.orvane"), tables);
  EXPECT_EQ(saved.Settings[RowWaterLevel].Value, 22222);
  EXPECT_EQ(saved.Palette[ColourTree1].Rgb(), (TRGB{1, 2, 3}));
  // Talus and lakes were not given to the first run, yet the file records the values in force for
  // them.
  EXPECT_EQ(saved.Options, (TMapOptions{257, 20, TalusDefault, 30, LakesOff}));
  const std::vector<std::string> firstLines = testing::Lines(first.Out);
  // Makes front and back below valid to call.
  ASSERT_FALSE(firstLines.empty());
  // The drawn seed is the first thing printed, and the saved file must hold the same number.
  EXPECT_EQ(firstLines.front(), "seed " + std::to_string(saved.Settings[RowSeed].Value));

  // Nothing but the file is passed on, so size, erosion, rivers, colours and seed must all come
  // from it.
  const testing::TCliResult second =
      testing::RunTool({"-q", "--settings", dir.File("run.orvane"), "--trace-stages"});
  ASSERT_EQ(second.Status, ExitDone) << second.Err;
  // Only the last line is compared. The first run's line came from a drawn seed, so the two agree
  // only if that seed was saved and read back.
  EXPECT_EQ(testing::Lines(second.Out).back(), firstLines.back()) << "the last stage's checksum";

  // The settings file is an output like the others: never the same file as another one.
  const testing::TCliResult same =
      testing::RunTool({"--dump", dir.File("x.orvane"), "--save-settings", dir.File("./x.orvane")});
  EXPECT_EQ(same.Status, ExitBadInput);
  // The two paths differ in spelling alone, x.orvane and ./x.orvane, and are still recognized as
  // one file.
  EXPECT_THAT(same.Err, HasSubstr("--dump \"" + dir.File("x.orvane") +
                                  "\": the same file as --save-settings"));
}

TEST(Options, EveryPresetReadsAndTheOtherOptionsChangeIt) {
  TTables tables = orvane::testing::DefaultTables();
  // Covers the whole list, so a preset added later is parsed here without a change to the test.
  for (const TPreset& preset : Presets()) {
    const TOptions options = ParseOptions({"--preset", std::string(preset.Name)}, tables);
    // A preset fills the same field as a settings file does.
    EXPECT_TRUE(options.SettingsFile.has_value()) << preset.Name;
    EXPECT_FALSE(options.SeedGiven) << preset.Name << ": a preset leaves the seed to the run";
  }
  // The preset gives the edges, while the options given beside it change the water level and the
  // size.
  const TOptions island =
      ParseOptions({"--preset", "island", "--set", "Water Level=1", "--size", "257"}, tables);
  EXPECT_EQ(island.Request.NewMap->Edges, TEdges::Island);
  EXPECT_EQ(island.Request.NewMap->Side, 257);
  // Only the inputs list tells a preset from a file given with --settings.
  EXPECT_TRUE(island.Request.Inputs.empty()) << "a preset is no file of the user's";
  ApplyOptions(island, tables);
  EXPECT_EQ(tables.CurrentSettings[RowWaterLevel].Value, 1);
  // A row no option touched must hold the preset's value. It is read from the preset itself, so
  // changing the preset's numbers does not break this test.
  EXPECT_EQ(tables.CurrentSettings[RowHeightMax].Value,
            ReadPreset(*FindPreset("island"), tables).Settings[RowHeightMax].Value);

  // Edges follow the same rule as the other options: the command line overrides the preset, and
  // without either they are open.
  EXPECT_EQ(ParseOptions({"--preset", "island", "--edges", "open"}, tables).Request.NewMap->Edges,
            TEdges::Open);
  EXPECT_EQ(ParseOptions({"--edges", "island"}, tables).Request.NewMap->Edges, TEdges::Island);
  EXPECT_EQ(ParseOptions({}, tables).Request.NewMap->Edges, TEdges::Open);
}

TEST(Options, HelpListsThePresetsAndTheEdges) {
  // Asking for help is not an error: parsing returns normally, with the text in the result.
  const TOptions help = ParseOptions({"--help"}, orvane::testing::DefaultTables());
  EXPECT_THAT(help.HelpText, HasSubstr("--preset NAME"));
  // The list of names is taken from the same source as the presets, so the help cannot fall behind
  // them unnoticed.
  EXPECT_THAT(help.HelpText, HasSubstr(PresetNames()));
  EXPECT_THAT(help.HelpText, HasSubstr("--edges KIND"));
}

// A sidecar alone makes its map again, bit for bit: erosion, rivers, lakes, settings and colours.
TEST(Options, ASidecarReadAsTheSettingsMakesTheSameMap) {
  testing::TScratchDir dir;
  // Every map option is given, along with one settings row and one colour, so that each kind of
  // value has to pass through the sidecar. No seed is given, so the drawn one must be recorded
  // too.
  const testing::TCliResult first = testing::RunTool({"-q",
                                                      "--size",
                                                      "257",
                                                      "--erosion",
                                                      "50",
                                                      "--talus",
                                                      "35",
                                                      "--rivers",
                                                      "40",
                                                      "--lakes",
                                                      "60",
                                                      "--set",
                                                      "Water Level=22222",
                                                      "--colour",
                                                      "Sand 1=1,2,3",
                                                      "--heightmap",
                                                      dir.File("h.exr"),
                                                      "--sidecar",
                                                      "--dump",
                                                      dir.File("first.dump")});
  ASSERT_EQ(first.Status, ExitDone) << first.Err;
  // The sidecar takes the heightmap's name with .json in place of .exr, and it is the only source
  // of values for this run.
  const testing::TCliResult second =
      testing::RunTool({"-q", "--settings", dir.File("h.json"), "--dump", dir.File("second.dump")});
  ASSERT_EQ(second.Status, ExitDone) << second.Err;
  const auto made = testing::ReadFileBytes(dir.File("first.dump"));
  // Two empty dumps would be equal and prove nothing.
  ASSERT_FALSE(made.empty());
  // Compared as a plain condition, so a mismatch does not print two whole binary dumps.
  EXPECT_TRUE(made == testing::ReadFileBytes(dir.File("second.dump")));

  // A sidecar whose settings are refused names the entry inside it.
  std::ofstream(dir.File("bad.json"))
      << R"({"file": "h.exr", "remake": {"version": 2, "settings": {"Seed": -4}}})";
  const testing::TCliResult bad = testing::RunTool({"-q", "--settings", dir.File("bad.json")});
  EXPECT_EQ(bad.Status, ExitBadInput);
  // The settings lie under "remake" in a sidecar, and the message gives the full path to the
  // entry, not just the row.
  EXPECT_THAT(bad.Err, HasSubstr("remake.settings.\"Seed\""));
}

TEST(Options, RiversJsonWritesTheRiversAndNeedsRivers) {
  testing::TScratchDir dir;
  // The seed is fixed, so the rivers looked for below are the same in every run.
  const testing::TCliResult done =
      testing::RunTool({"-q", "--size", "257", "--seed", "5", "--rivers", "60", "--rivers-json",
                        dir.File("r.json")});
  ASSERT_EQ(done.Status, ExitDone) << done.Err;
  std::ifstream in(dir.File("r.json"));
  // The extra parentheses around the first argument keep the line from being read as a function
  // declaration.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Both names belong to GeoJSON: the outer object is a feature collection, and a river's course
  // is a line string.
  EXPECT_THAT(text, HasSubstr("\"FeatureCollection\""));
  EXPECT_THAT(text, HasSubstr("\"LineString\""));

  // Without --rivers there is nothing to write, so the request is refused, not answered with an
  // empty file.
  const testing::TCliResult refused = testing::RunTool({"-q", "--rivers-json", dir.File("s.json")});
  EXPECT_EQ(refused.Status, ExitBadInput);
  EXPECT_THAT(refused.Err, HasSubstr("--rivers-json needs --rivers"));
  // 101 is a whole number but outside the range, so the message must name the option.
  const testing::TCliResult outside = testing::RunTool({"-q", "--lakes", "101"});
  EXPECT_EQ(outside.Status, ExitBadInput);
  EXPECT_THAT(outside.Err, HasSubstr("--lakes"));
}

}  // namespace
}  // namespace orvane::cli
