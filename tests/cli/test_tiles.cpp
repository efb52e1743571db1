// One tile of a map from the tool: --tile writes exactly the files of that tile that the whole
// build's --tiles writes, byte for byte; --manifest lists the tiles with their checksums, and
// --check-manifest finds a missing or broken tile and tells the command that builds it again.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli_fixtures.h"
#include "session/manifest.h"

namespace orvane::cli {
namespace {

namespace fs = std::filesystem;
using testing::Lines;
using testing::ReadFileBytes;
using testing::RunTool;
using testing::TScratchDir;
using ::testing::HasSubstr;

// Every output that --tiles cuts: heightmap and sidecar, masks (and traces), normal map, albedo
// and a simplified mesh.
std::vector<std::string> TiledOutputs(const fs::path& folder, int tiles) {
  const auto in = [&](const char* name) { return (folder / name).string(); };
  // The file names start with w, n, a and t, never with "m." or "m_", since OutputFiles drops
  // those as the manifest and its parts.
  return {"--heightmap", in("w.r16"), "--sidecar",    "--masks",      in("w"),
          "--normals",   in("n.png"), "--albedo",     in("a.png"),    "--mesh",
          in("t.glb"),   "--mesh-error", "0.5",       "--tiles",      std::to_string(tiles),
          "--manifest",  in("m.json")};
}

// The first list is taken by value, so the caller's list stays as it was and can be the base of
// several command lines.
std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The files of a folder, without the manifest and its parts.
std::vector<std::string> OutputFiles(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with("m.") && !name.starts_with("m_")) names.push_back(name);
  }
  // A directory iterator gives entries in no set order, so the names are sorted to let two folders
  // be compared as lists.
  std::sort(names.begin(), names.end());
  return names;
}

// One map, its split into Tiles x Tiles, and the tiles to build alone. When Built holds fewer than
// Tiles x Tiles entries, the test expects the joined manifest to be incomplete, so the list also
// decides the exit statuses.
struct TTileCase {
  const char* Name;
  int Side;
  int Tiles;
  std::vector<std::string> Map;  // the map's options beside the seed and size
  std::vector<session::TTileChoice> Built;
};

// GoogleTest finds this through the parameter's namespace and prints the case's name in failures
// instead of the raw bytes of the struct.
void PrintTo(const TTileCase& c, std::ostream* out) { *out << c.Name; }

class TileAlone : public ::testing::TestWithParam<TTileCase> {};

// Builds the whole map once into "whole" and then each chosen tile in a run of its own into
// "tiles". The names, the bytes and finally the manifest entries of the second folder are held
// against the first.
TEST_P(TileAlone, WritesExactlyTheWholeBuildsFilesOfThatTile) {
  const TTileCase& c = GetParam();
  const TScratchDir dir;
  fs::create_directories(dir.Path() / "whole");
  fs::create_directories(dir.Path() / "tiles");
  // Both kinds of run share these arguments, so any difference in the files comes from --tile
  // alone.
  const std::vector<std::string> map =
      Joined({"-q", "--seed", "4242", "--size", std::to_string(c.Side)}, c.Map);
  const testing::TCliResult whole =
      RunTool(Joined(map, TiledOutputs(dir.Path() / "whole", c.Tiles)));
  ASSERT_EQ(whole.Status, 0) << whole.Err;

  std::vector<std::string> expected;
  for (const session::TTileChoice tile : c.Built) {
    // The closing dot ends the number, so "_x1_y1." could not also match a name with "_y10.".
    const std::string suffix = "_x" + std::to_string(tile.I) + "_y" + std::to_string(tile.J) + ".";
    // The tile runs all write into one folder, so their files and manifest parts gather there for
    // the comparison and the join below.
    const testing::TCliResult run =
        RunTool(Joined(Joined(map, TiledOutputs(dir.Path() / "tiles", c.Tiles)),
                       {"--tile", std::to_string(tile.I) + "," + std::to_string(tile.J)}));
    ASSERT_EQ(run.Status, 0) << run.Err;
    for (const std::string& name : OutputFiles(dir.Path() / "whole"))
      if (name.find(suffix) != std::string::npos) expected.push_back(name);
  }
  std::sort(expected.begin(), expected.end());
  // The expected names are those of the whole build that carry a chosen tile's suffix. Equality
  // therefore catches a file too many as well as one missing, and it must hold before the files
  // are read by name.
  ASSERT_EQ(OutputFiles(dir.Path() / "tiles"), expected);
  for (const std::string& name : expected)
    EXPECT_TRUE(ReadFileBytes((dir.Path() / "tiles" / name).string()) ==
                ReadFileBytes((dir.Path() / "whole" / name).string()))
        << name << " differs from the whole build's";

  // The parts joined list the tiles as the whole build's manifest does.
  const bool all = c.Built.size() == static_cast<std::size_t>(c.Tiles * c.Tiles);
  // Joining an incomplete set reports status 1, yet the manifest can still be read and lists the
  // tiles that were built. With 5 of 16 tiles the status is 1 and five entries are expected; with
  // 4 of 4 it is 0.
  const testing::TCliResult join =
      RunTool({"--join-manifest", (dir.Path() / "tiles" / "m.json").string()});
  EXPECT_EQ(join.Status, all ? 0 : 1) << join.Out << join.Err;
  const session::TManifest joined = session::ReadManifest((dir.Path() / "tiles" / "m.json").string());
  const session::TManifest reference =
      session::ReadManifest((dir.Path() / "whole" / "m.json").string());
  ASSERT_EQ(reference.Tiles.size(), static_cast<std::size_t>(c.Tiles * c.Tiles));
  ASSERT_EQ(joined.Tiles.size(), c.Built.size());
  // Entries are looked up by tile and not by position, so the order in which the tiles were built
  // does not matter.
  for (const session::TManifestTile& tile : joined.Tiles)
    EXPECT_EQ(tile, *reference.Find(tile.Tile)) << tile.Tile.I << "," << tile.Tile.J;
  EXPECT_EQ(RunTool({"--check-manifest", (dir.Path() / "tiles" / "m.json").string()}).Status,
            all ? 0 : 1);
}

// The 4 x 4 split takes three corners, the edge tile 0,2 and the inner tile 2,1, which has
// neighbours on all sides. Only the first case builds every tile, so it alone expects status 0
// from the join and the check. The case names become test names, which allows only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    SizesSplitsAndPlaces, TileAlone,
    ::testing::Values(
        TTileCase{"Every513TileIn2x2", 513, 2, {}, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        TTileCase{"WaterAndErosion1025CornersEdgesInside",
                  1025,
                  4,
                  {"--erosion", "50", "--rivers", "50", "--lakes", "50"},
                  {{0, 0}, {3, 0}, {0, 2}, {2, 1}, {3, 3}}},
        TTileCase{"Island1025In2x2", 1025, 2, {"--edges", "island"}, {{1, 0}}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Changes the lowest bit of the byte at offset 100, so the content always differs while the size
// stays the same. The file must be longer than 100 bytes.
void FlipByte(const std::string& path) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekg(100);
  const char c = static_cast<char>(file.get());
  // Reading moved the position on by one, so it is set back to hit the same byte. A file stream
  // also needs a seek between a read and a write.
  file.seekp(100);
  file.put(static_cast<char>(c ^ 1));
}

// The arguments of the tool in a line "  rebuild: cd DIR && orvane2-cli ARG ...", whose words
// need no quoting here.
std::vector<std::string> RebuildArguments(const std::string& line) {
  // Everything up to and including the program name is skipped, the "cd" part too, so the
  // arguments run from the test's current folder. The line must contain the program name.
  const std::string program = "orvane2-cli ";
  std::istringstream words(line.substr(line.find(program) + program.size()));
  std::vector<std::string> args;
  for (std::string word; words >> word;) args.push_back(word);
  return args;
}

// Damages three files in three ways, spread over two of the four tiles, and follows the tool's own
// advice to repair them. The two untouched tiles must not be mentioned.
TEST(CheckManifest, FindsMissingAndBrokenTilesAndTheirRebuildsMakeThemWhole) {
  const TScratchDir dir;
  const std::string manifest = dir.File("m.json");
  const testing::TCliResult whole =
      RunTool(Joined({"-q", "--seed", "99", "--size", "513"}, TiledOutputs(dir.Path(), 2)));
  ASSERT_EQ(whole.Status, 0) << whole.Err;
  const testing::TCliResult fine = RunTool({"--check-manifest", manifest});
  EXPECT_EQ(fine.Status, 0);
  EXPECT_THAT(fine.Out, HasSubstr("all 4 tiles whole"));

  FlipByte(dir.File("w_x1_y0.r16"));                     // the same size, another checksum
  fs::remove(dir.File("n_x0_y1.png"));                   // missing
  fs::resize_file(dir.File("w-rock_x0_y1.png"), 10);     // another size
  const testing::TCliResult broken = RunTool({"--check-manifest", manifest});
  EXPECT_EQ(broken.Status, 1);
  EXPECT_THAT(broken.Out, HasSubstr("tile 1,0: w_x1_y0.r16: its checksum differs"));
  EXPECT_THAT(broken.Out, HasSubstr("tile 0,1: n_x0_y1.png: missing"));
  EXPECT_THAT(broken.Out, HasSubstr("tile 0,1: w-rock_x0_y1.png: 10 bytes"));
  EXPECT_THAT(broken.Out, ::testing::Not(HasSubstr("tile 0,0")));
  EXPECT_THAT(broken.Out, ::testing::Not(HasSubstr("tile 1,1")));

  // The rebuild lines build the two tiles alone; joined, the manifest is whole again.
  int rebuilt = 0;
  for (const std::string& line : Lines(broken.Out)) {
    // The other lines describe damaged files and carry no command.
    if (line.find("rebuild: ") == std::string::npos) continue;
    const auto args = RebuildArguments(line);
    EXPECT_THAT(args, ::testing::Contains("--tile"));
    const testing::TCliResult run = RunTool(args);
    EXPECT_EQ(run.Status, 0) << line << "\n" << run.Err;
    ++rebuilt;
  }
  // Tile 0,1 has two damaged files and tile 1,0 has one, so two rebuilds show that the command is
  // given once for a tile and not once for a file.
  EXPECT_EQ(rebuilt, 2);
  EXPECT_EQ(RunTool({"--join-manifest", manifest}).Status, 0);
  const testing::TCliResult again = RunTool({"--check-manifest", manifest});
  EXPECT_EQ(again.Status, 0) << again.Out;
}

// One path holds valid JSON that is no manifest, the other does not exist. Both must end with
// status 1 and name the path in the error.
TEST(CheckManifest, SaysWhatIsWrongWithAFileThatIsNoManifest) {
  const TScratchDir dir;
  std::ofstream(dir.File("other.json")) << "{\"a\": 1}";
  for (const std::string& path : {dir.File("other.json"), dir.File("none.json")}) {
    const testing::TCliResult run = RunTool({"--check-manifest", path});
    EXPECT_EQ(run.Status, 1);
    EXPECT_THAT(run.Err, HasSubstr(path));
  }
}

// A command line that must be refused. An argument that starts with "@" stands for a file in the
// test's scratch folder, and Message is a part of the expected error text, not all of it.
struct TBadTile {
  std::vector<std::string> Args;
  const char* Message;
};

void PrintTo(const TBadTile& c, std::ostream* out) { *out << c.Message; }

class BadTileOptions : public ::testing::TestWithParam<TBadTile> {};

TEST_P(BadTileOptions, StopWithStatus2BeforeAnyWork) {
  const TScratchDir dir;
  // The parameter is constant and the scratch folder differs from test to test, so the "@" names
  // are filled in on a copy.
  std::vector<std::string> args = GetParam().Args;
  for (std::string& arg : args)
    if (arg.starts_with("@")) arg = dir.File(arg.substr(1));
  const testing::TCliResult run = RunTool(args);
  EXPECT_EQ(run.Status, 2);
  EXPECT_THAT(run.Err, HasSubstr(GetParam().Message));
  // The folder starts empty, so an empty listing shows that no output was begun before the options
  // were refused.
  EXPECT_TRUE(dir.Entries().empty());
}

const std::vector<std::string> Tile = {"--seed", "1", "--heightmap", "@h.r16", "--tiles", "4"};

// Many messages are cut off right after an opening quote because the scratch path that follows
// changes from run to run. "4,0" is well formed but out of range, while "0,-1" and "2" are refused
// as not of the form I,J, so they expect another message.
INSTANTIATE_TEST_SUITE_P(
    Table, BadTileOptions,
    ::testing::Values(
        TBadTile{{"--seed", "1", "--heightmap", "@h.r16", "--tile", "0,0"}, "--tile needs --tiles"},
        TBadTile{Joined(Tile, {"--tile", "4,0"}), "--tile \"4,0\": I and J must be 0..3"},
        TBadTile{Joined(Tile, {"--tile", "0,-1"}), "--tile \"0,-1\": expected I,J"},
        TBadTile{Joined(Tile, {"--tile", "2"}), "--tile \"2\": expected I,J"},
        TBadTile{{"--heightmap", "@h.r16", "--tiles", "4", "--tile", "1,1"},
                 "--tile needs the map's seed"},
        TBadTile{Joined(Tile, {"--tile", "1,1", "--satellite", "@s.png"}),
                 "--tile: --satellite \""},
        TBadTile{Joined(Tile, {"--tile", "1,1", "--dump", "@d.dump"}), "--tile: --dump \""},
        TBadTile{Joined(Tile, {"--tile", "1,1", "--mesh", "@t.glb", "--mesh-step", "4"}),
                 "--tile: --mesh \""},
        TBadTile{Joined(Tile, {"--tile", "1,1", "--rivers", "50", "--rivers-json", "@r.json"}),
                 "--tile: --rivers-json \""},
        TBadTile{Joined(Tile, {"--tile", "1,1", "--trees", "@t.csv"}), "--tile: --trees \""},
        TBadTile{Joined(Tile, {"--tile", "1,1", "--save-settings", "@s.orvane"}),
                 "--tile: --save-settings \""},
        TBadTile{{"--seed", "1", "--tiles", "2", "--tile", "1,1", "--engine", "unreal", "@u"},
                 "--tile: --engine writes files that are not cut into tiles"},
        TBadTile{Joined(Tile, {"--tile", "1,1", "--export-size", "513"}),
                 "--tile: --export-size resamples the whole map"},
        TBadTile{{"--seeds", "1-2", "--heightmap", "@h{seed}.r16", "--tiles", "2", "--tile", "0,0"},
                 "--tile takes the tiles of one map; it does not go with --seeds"},
        TBadTile{{"--seed", "1", "--heightmap", "@h.r16", "--manifest", "@m.json"},
                 "--manifest needs --tiles"},
        TBadTile{Joined(Tile, {"--manifest", "@m.txt"}),
                 "m.txt\": unknown file type \".txt\" (use .json)"},
        // A tile's part of the manifest would be the sidecar of that tile's heightmap.
        TBadTile{Joined(Tile, {"--manifest", "@h.json", "--sidecar"}),
                 "h_x0_y0.json\": the same file as --sidecar"},
        TBadTile{Joined(Tile, {"--manifest", "@m.json", "--aerial", "@a.png"}),
                 "--manifest: --aerial \""},
        TBadTile{{"--check-manifest", "@m.json", "--seed", "1"},
                 "--check-manifest takes no other option than --quiet; leave out --seed"},
        TBadTile{{"--join-manifest", "@m.json", "--check-manifest", "@m.json"},
                 "are runs of their own"}));

}  // namespace
}  // namespace orvane::cli
