// One tile built alone: the square of the map it makes, the files it plans, the memory it needs,
// and the manifest that lists tiles with their checksums.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "export/region.h"
#include "scratch_files.h"
#include "session/manifest.h"
#include "session/memory_need.h"
#include "session/plan.h"
#include "session/tile_build.h"
#include "system/save_file.h"

namespace orvane::session {
namespace {

struct TSquareCase {
  int Side;
  int Tiles;
  TTileChoice Tile;
};

void PrintTo(const TSquareCase& c, std::ostream* out) {
  *out << "tile " << c.Tile.I << "," << c.Tile.J << " of " << c.Tiles << " x " << c.Tiles << " at "
       << c.Side;
}

class TileSquareOf : public ::testing::TestWithParam<TSquareCase> {};

// The square holds the tile and the margin its files read (a normal map's: one cell) on every side
// where the map goes on, lies inside the map, and is no larger than the tile with a margin on both
// sides.
TEST_P(TileSquareOf, HoldsTheTileAndItsMarginInsideTheMap) {
  const TSquareCase& c = GetParam();
  const exports::TRegion tile =
      exports::Tiles(c.Side, c.Tiles)[static_cast<std::size_t>(TilePiece(c.Tiles, c.Tile))].Region;
  exports::TExportRequest request;
  request.Normals = "n.png";
  request.Tiles = c.Tiles;
  const int margin = 1;
  const TCellSquare square = TileSquare(c.Side, request, c.Tile);
  EXPECT_GE(square.X0, 0);
  EXPECT_GE(square.Y0, 0);
  EXPECT_LE(square.X0 + square.Side, c.Side);
  EXPECT_LE(square.Y0 + square.Side, c.Side);
  EXPECT_LE(square.X0, std::max(0, tile.X0 - margin));
  EXPECT_LE(square.Y0, std::max(0, tile.Y0 - margin));
  EXPECT_GE(square.X0 + square.Side, std::min(c.Side, tile.X0 + tile.Side + margin));
  EXPECT_GE(square.Y0 + square.Side, std::min(c.Side, tile.Y0 + tile.Side + margin));
  EXPECT_LE(square.Side, tile.Side + 2 * margin);
}

INSTANTIATE_TEST_SUITE_P(CornersEdgesAndInside, TileSquareOf,
                         ::testing::Values(TSquareCase{513, 2, {0, 0}}, TSquareCase{513, 2, {1, 1}},
                                           TSquareCase{1025, 4, {0, 0}},
                                           TSquareCase{1025, 4, {3, 0}},
                                           TSquareCase{1025, 4, {1, 0}},
                                           TSquareCase{1025, 4, {0, 2}},
                                           TSquareCase{1025, 4, {2, 1}},
                                           TSquareCase{2049, 8, {7, 7}},
                                           TSquareCase{2049, 8, {7, 3}}));

TEST(TileSquareOf, RefusesATileOutsideTheSplit) {
  exports::TExportRequest request;
  request.Normals = "n.png";
  request.Tiles = 4;
  EXPECT_THROW(TileSquare(1025, request, {4, 0}), std::invalid_argument);
  EXPECT_THROW(TileSquare(1025, request, {0, -1}), std::invalid_argument);
}

TRequest TiledRequest(const orvane::testing::TScratchDir& dir, int side, int tiles) {
  TRequest request;
  request.NewMap = TMapOptions{side, 50, TalusDefault, 50};
  request.Exports.Heightmap = dir.File("h.r16");
  request.Exports.HeightmapFormat = exports::THeightmapFormat::Raw16;
  request.Exports.Sidecar = true;
  request.Exports.MasksPrefix = dir.File("m");
  request.Exports.Normals = dir.File("n.png");
  request.Exports.Mesh = dir.File("t.glb");
  request.Exports.MeshError = 0.5;
  request.Exports.Tiles = tiles;
  return request;
}

// A tile's plan is the whole plan's files of that tile, in the same order, and each file keeps
// the export entry the whole plan gives it.
TEST(TilePlanOf, IsTheWholePlansFilesOfThatTileInOrder) {
  const orvane::testing::TScratchDir dir;
  TRequest request = TiledRequest(dir, 1025, 4);
  const TPlan whole = PlanFiles(request, 1025, exports::TracesOf(*request.NewMap));
  for (const TTileChoice tile : {TTileChoice{0, 0}, TTileChoice{3, 1}, TTileChoice{2, 3}}) {
    request.Tile = tile;
    const TPlan plan = PlanFiles(request, 1025, exports::TracesOf(*request.NewMap));
    std::vector<std::string> expected;
    for (const TPlannedFile& file : whole.Files)
      if (whole.Exports[*file.Export].Piece == TilePiece(4, tile)) expected.push_back(file.Path);
    std::vector<std::string> planned;
    for (const TPlannedFile& file : plan.Files) {
      planned.push_back(file.Path);
      const exports::TExportFile& entry = plan.Exports[*file.Export];
      EXPECT_EQ(entry.Path, file.Path);
      EXPECT_EQ(entry.Piece, TilePiece(4, tile));
    }
    EXPECT_EQ(planned, expected);
    EXPECT_THAT(planned, ::testing::Contains(exports::TilePath(dir.File("h.r16"), tile.I, tile.J)));
  }
}

TEST(TilePlanOf, RefusesAFileThatIsNotCutIntoTiles) {
  const orvane::testing::TScratchDir dir;
  TRequest request = TiledRequest(dir, 513, 2);
  request.Exports.MeshError.reset();  // the full grid's mesh is one file
  request.Tile = TTileChoice{1, 0};
  EXPECT_THROW(PlanFiles(request, 513, exports::TracesOf(*request.NewMap)), std::invalid_argument);
}

// A tile of a map too large for the machine can be built: the need follows the tile's window.
TEST(TileMemory, IsTheTilesSquaresNotTheWholeMaps) {
  const orvane::testing::TScratchDir dir;
  TRequest request = TiledRequest(dir, 16385, 8);
  request.Exports.Mesh.reset();
  request.Exports.MeshError.reset();
  request.Tile = TTileChoice{3, 5};
  const std::uint64_t whole = MemoryNeed(request, 16385);
  const std::uint64_t tile = TileMemoryNeed(request);
  const int window = TileWindowSide(request);
  EXPECT_GT(window, 2049);  // the tile, and the cells its stages read around it
  EXPECT_LT(window, 2049 + 2 * 400);
  EXPECT_EQ(tile, MemoryNeed([&] {
              TRequest square = request;
              square.NewMap->Side = window;
              return square;
            }(),
                               window));
  EXPECT_LT(tile * 24, whole);  // an eighth of the side, and its stages' reach around it
  const std::uint64_t room = whole / 8;
  EXPECT_TRUE(MemoryShortfall(whole, room, 16385).has_value());
  EXPECT_FALSE(MemoryShortfall(tile, room, window).has_value());
}

TEST(ManifestChecksum, IsSha256AsSha256sumPrintsIt) {
  const orvane::testing::TScratchDir dir;
  std::ofstream(dir.File("abc")) << "abc";
  std::ofstream(dir.File("empty")).flush();
  EXPECT_EQ(FileSha256(dir.File("abc")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(FileSha256(dir.File("empty")),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_THROW(FileSha256(dir.File("none")), TFileError);
}

TManifest SmallManifest() {
  TManifest manifest;
  manifest.Seed = 4242;
  manifest.Options = TMapOptions{1025, 30, 45, 20, 10, TEdges::Island};
  manifest.Split = 2;
  manifest.Recipe = R"({"version": 3})";
  manifest.Directory = "/data/world";
  manifest.Command = {"--seed", "4242", "--heightmap", "w.r16", "--tiles", "2"};
  manifest.Outputs = {"--heightmap w.r16", "--tiles 2"};
  manifest.Tiles = {{{1, 0}, {{"w_x1_y0.r16", 12, std::string(64, 'a')}}}};
  return manifest;
}

TEST(ManifestFile, ReadsBackWhatWasWrittenAndRefusesOtherDocuments) {
  const orvane::testing::TScratchDir dir;
  const TManifest manifest = SmallManifest();
  WriteManifest(dir.File("m.json"), manifest);
  const TManifest read = ReadManifest(dir.File("m.json"));
  EXPECT_EQ(read.Seed, manifest.Seed);
  EXPECT_EQ(read.Options, manifest.Options);
  EXPECT_EQ(read.Split, manifest.Split);
  EXPECT_EQ(read.Directory, manifest.Directory);
  EXPECT_EQ(read.Command, manifest.Command);
  EXPECT_EQ(read.Outputs, manifest.Outputs);
  EXPECT_EQ(read.Tiles, manifest.Tiles);

  std::ofstream(dir.File("sidecar.json")) << R"({"remake": {}, "samples": 513})";
  std::ofstream(dir.File("broken.json")) << R"({"manifest": "orvane2 tile manifest", "vers)";
  for (const char* name : {"sidecar.json", "broken.json", "none.json"})
    EXPECT_THROW(ReadManifest(dir.File(name)), TManifestError) << name;
}

// Parts take their tiles' places in the manifest; a part of another map, or one that holds
// another tile than its name says, stops the join.
TEST(ManifestJoin, GathersThePartsBesideTheManifestAndRefusesStrangers) {
  const orvane::testing::TScratchDir dir;
  TManifest whole = SmallManifest();
  whole.Tiles = {{{0, 0}, {{"w_x0_y0.r16", 1, "old"}}}, {{1, 1}, {{"w_x1_y1.r16", 2, "b"}}}};
  WriteManifest(dir.File("m.json"), whole);
  TManifest part = SmallManifest();
  part.Tiles = {{{0, 0}, {{"w_x0_y0.r16", 3, "new"}}}};
  WriteManifest(dir.File("m_x0_y0.json"), part);
  part.Tiles = {{{1, 0}, {{"w_x1_y0.r16", 4, "c"}}}};
  part.Directory = "/elsewhere";  // another host's mount of the same folder
  part.Command.insert(part.Command.begin(), "-q");  // typed otherwise, the same files
  WriteManifest(dir.File("m_x1_y0.json"), part);

  const TJoinedManifest joined = JoinManifest(dir.File("m.json"));
  EXPECT_EQ(joined.Parts.size(), 2u);
  ASSERT_EQ(joined.Manifest.Tiles.size(), 3u);
  EXPECT_EQ(joined.Manifest.Tiles[0].Files[0].Sha256, "new");
  EXPECT_EQ(joined.Manifest.Tiles[1].Tile, (TTileChoice{1, 0}));
  EXPECT_EQ(joined.Manifest.Tiles[2].Tile, (TTileChoice{1, 1}));

  TManifest stranger = SmallManifest();
  stranger.Outputs = {"--heightmap other.r16", "--tiles 2"};
  stranger.Tiles = {{{0, 1}, {}}};
  WriteManifest(dir.File("m_x0_y1.json"), stranger);
  EXPECT_THROW(JoinManifest(dir.File("m.json")), TManifestError);
  stranger = SmallManifest();
  stranger.Seed = 1;
  stranger.Tiles = {{{0, 1}, {}}};
  WriteManifest(dir.File("m_x0_y1.json"), stranger);
  EXPECT_THROW(JoinManifest(dir.File("m.json")), TManifestError);
  stranger = SmallManifest();
  stranger.Tiles = {{{1, 1}, {}}};
  WriteManifest(dir.File("m_x0_y1.json"), stranger);
  EXPECT_THROW(JoinManifest(dir.File("m.json")), TManifestError);
}

}  // namespace
}  // namespace orvane::session
