// One tile built alone: a map that holds only a tile of a larger map and the cells around it that
// the tile's files read (a window, TMap::Window) writes the tile's files byte for byte as the whole
// map does. Corner, edge and inside tiles, at the map's side and at other export sizes, with and
// without the erosion's and the water's traces.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "export/export_set.h"
#include "export/units.h"
#include "export_fixtures.h"
#include "scratch_files.h"

namespace orvane::exports {
namespace {

// The land a whole map is made of: New Map's defaults, or eroded with rivers and lakes.
enum class TLand { Plain, Water };

const testing::TMadeMap& Whole(int side, TLand land) {
  static std::map<std::pair<int, TLand>, std::unique_ptr<testing::TMadeMap>> made;
  auto& map = made[{side, land}];
  if (!map) {
    const TMapOptions options =
        land == TLand::Water ? TMapOptions{side, 50, 45, 60, 60} : TMapOptions{side};
    map = std::make_unique<testing::TMadeMap>(testing::MakeMap(options, 31));
  }
  return *map;
}

struct TCase {
  int Side;
  TLand Land;
  int Tiles, I, J;
  int ExportSize;  // 0: the map's side
  THeightLayer Heights;
  TMeshFormat Mesh;  // simplified, cut into the tiles
};

std::string Name(const TCase& c) {
  return std::to_string(c.Side) + (c.Land == TLand::Water ? "_water" : "_plain") + "_" +
         std::to_string(c.Tiles) + "x" + std::to_string(c.Tiles) + "_" + std::to_string(c.I) +
         "_" + std::to_string(c.J) +
         (c.ExportSize > 0 ? "_at" + std::to_string(c.ExportSize) : std::string()) +
         (c.Heights == THeightLayer::Final ? "_final" : "") +
         (c.Mesh == TMeshFormat::Glb   ? "_glb"
          : c.Mesh == TMeshFormat::Obj ? "_obj"
                                       : "_stl");
}

void PrintTo(const TCase& c, std::ostream* out) { *out << Name(c); }

// Every file the tiles cut, for tile (I, J) only, in `dir`.
TExportRequest TileRequest(const TCase& c, const orvane::testing::TScratchDir& dir) {
  TExportRequest request;
  request.Heights = c.Heights;
  request.Heightmap = dir.File("h.png");
  request.HeightmapFormat = THeightmapFormat::Png16;
  request.MoreHeightmaps = {{dir.File("h.r16"), THeightmapFormat::Raw16},
                            {dir.File("h.exr"), THeightmapFormat::Exr},
                            {dir.File("h.tif"), THeightmapFormat::Tiff}};
  request.Sidecar = true;
  request.MasksPrefix = dir.File("m");
  request.Normals = dir.File("n.png");
  request.NormalConvention = TNormalConvention::DirectX;
  request.Albedo = dir.File("a.png");
  request.Mesh = dir.File(c.Mesh == TMeshFormat::Glb   ? "t.glb"
                          : c.Mesh == TMeshFormat::Obj ? "t.obj"
                                                       : "t.stl");
  request.MeshFormat = c.Mesh;
  request.MeshError = 0.5;
  request.Tiles = c.Tiles;
  request.OnlyTile = TExportRequest::TTileIndex{c.I, c.J};
  if (c.ExportSize > 0) request.ExportSize = c.ExportSize;
  request.Units = DefaultUnits(c.Side, 2.0);
  return request;
}

// The files written from `map` (the whole map, or a window of it), each name with its bytes.
std::vector<std::pair<std::string, std::string>> Written(const testing::TMadeMap& made,
                                                         const TMap& map, const TCase& c) {
  orvane::testing::TScratchDir dir;
  const TExportRequest request = TileRequest(c, dir);
  TExportSource source(map, made.Tables, made.Options, request, testing::Recipe(made));
  TStatus status;
  WriteExports(source, status);
  std::vector<std::pair<std::string, std::string>> files;
  for (const std::string& name : dir.Entries())
    files.emplace_back(name, orvane::testing::ReadFileBytes(dir.File(name)));
  return files;
}

class TileAlone : public ::testing::TestWithParam<TCase> {};

TEST_P(TileAlone, WritesTheWholeMapsFilesOfTheTile) {
  const TCase c = GetParam();
  const testing::TMadeMap& made = Whole(c.Side, c.Land);
  orvane::testing::TScratchDir scratch;
  const TRegion square = TileSquare(c.Side, TileRequest(c, scratch), c.I, c.J);
  const TRegion tile = TileOf(c.Side, c.Tiles, c.I, c.J).Region;
  ASSERT_TRUE(TPlaneWindow::Whole(c.Side).Holds(square));
  ASSERT_TRUE((TPlaneWindow{square.X0, square.Y0, square.Side, square.Side, c.Side}.Holds(tile)));
  const auto window = testing::WindowOf(*made.Map, square);

  const auto fromWhole = Written(made, *made.Map, c);
  const auto fromWindow = Written(made, *window, c);
  // 4 heightmaps, a sidecar, 6 masks, a normal map, an albedo and a mesh at least.
  ASSERT_GE(fromWhole.size(), 14u);
  ASSERT_EQ(fromWindow.size(), fromWhole.size());
  for (std::size_t k = 0; k < fromWhole.size(); ++k) {
    EXPECT_EQ(fromWindow[k].first, fromWhole[k].first);
    EXPECT_TRUE(fromWindow[k].second == fromWhole[k].second) << fromWhole[k].first << " differs";
  }
}

constexpr auto Ground = THeightLayer::Ground;
constexpr auto Final = THeightLayer::Final;
constexpr auto Glb = TMeshFormat::Glb;
constexpr auto Obj = TMeshFormat::Obj;
constexpr auto Stl = TMeshFormat::Stl;

INSTANTIATE_TEST_SUITE_P(
    Tiles, TileAlone,
    ::testing::Values(
        TCase{1025, TLand::Water, 2, 0, 0, 0, Ground, Glb},      // north-west corner
        TCase{1025, TLand::Water, 2, 1, 1, 1009, Final, Obj},    // south-east corner, smaller
        TCase{1025, TLand::Plain, 4, 1, 0, 0, Final, Stl},       // north edge
        TCase{1025, TLand::Water, 4, 2, 1, 0, Ground, Glb},      // inside
        TCase{1025, TLand::Water, 4, 3, 2, 513, Ground, Glb},    // east edge, half the side
        TCase{1025, TLand::Plain, 8, 0, 5, 1009, Ground, Glb},   // west edge, smaller
        TCase{1025, TLand::Water, 8, 4, 7, 0, Final, Glb},       // south edge
        TCase{1025, TLand::Water, 8, 3, 3, 1009, Ground, Stl},   // inside, smaller
        TCase{1025, TLand::Water, 16, 7, 9, 2049, Ground, Obj},  // inside, larger
        TCase{1025, TLand::Water, 32, 0, 17, 0, Ground, Glb},    // west edge
        TCase{1025, TLand::Plain, 64, 63, 63, 0, Ground, Glb},   // south-east corner
        TCase{2049, TLand::Water, 4, 1, 2, 0, Ground, Glb}),     // inside
    [](const auto& info) { return Name(info.param); });

// A tile's files read no more than TileMargin around it; a window that lacks a cell they read is
// refused rather than read past, and the files written whole are never written from a window.
TEST(TileAloneWindow, WithoutTheCellsAFileReadsIsRefused) {
  const testing::TMadeMap& made = Whole(1025, TLand::Plain);
  orvane::testing::TScratchDir dir;
  TExportRequest request;
  request.Normals = dir.File("n.png");
  request.Tiles = 4;
  request.OnlyTile = TExportRequest::TTileIndex{1, 2};
  request.Units = DefaultUnits(1025);
  const TRegion tile = TileOf(1025, 4, 1, 2).Region;
  const auto bare = testing::WindowOf(*made.Map, tile);
  TExportSource source(*bare, made.Tables, made.Options, request, testing::Recipe(made));
  TStatus status;
  EXPECT_THROW(WriteExports(source, status), std::invalid_argument);
  EXPECT_TRUE(dir.Entries().empty());

  TExportRequest trees;
  trees.Trees = dir.File("t.csv");
  TExportSource treeSource(*bare, made.Tables, made.Options, trees, testing::Recipe(made));
  const std::vector<TExportFile> files = ExportFiles(1025, {}, trees);
  EXPECT_THROW(WriteExportFile(treeSource, files, 0), std::invalid_argument);
}

TEST(TileAloneWindow, TheMarginIsWhatTheFilesRead) {
  const auto request = [](auto&& ask) {
    TExportRequest r;
    r.Heightmap = "h.png";
    r.Tiles = 8;
    ask(r);
    return r;
  };
  const auto none = [](TExportRequest&) {};
  EXPECT_EQ(TileMargin(1025, request(none)), 0);
  EXPECT_EQ(TileMargin(1025, request([](TExportRequest& r) { r.MasksPrefix = "m"; })), 0);
  EXPECT_EQ(TileMargin(1025, request([](TExportRequest& r) { r.Normals = "n.png"; })), 1);
  EXPECT_EQ(TileMargin(1025, request([](TExportRequest& r) {
              r.Mesh = "t.glb";
              r.MeshError = 1.0;
            })),
            1);
  EXPECT_EQ(TileMargin(1025, request([](TExportRequest& r) { r.Tiles = 1; })), 0);
  // At half the side a pixel covers about two cells.
  const int half = TileMargin(1025, request([](TExportRequest& r) {
    r.MasksPrefix = "m";
    r.Normals = "n.png";
    r.ExportSize = 513;
  }));
  EXPECT_GE(half, 2);
  EXPECT_LE(half, 4);
  // A tile's square holds the margin on every side inside the map, and stays a square inside the
  // map at its edges.
  const TExportRequest normals = request([](TExportRequest& r) { r.Normals = "n.png"; });
  EXPECT_EQ(TileSquare(1025, normals, 3, 4), (TRegion{383, 511, 131}));
  EXPECT_EQ(TileSquare(1025, normals, 0, 0), (TRegion{0, 0, 130}));
  EXPECT_EQ(TileSquare(1025, normals, 7, 7), (TRegion{895, 895, 130}));
  EXPECT_EQ(TileSquare(1025, normals, 0, 3), (TRegion{0, 383, 131}));
}

// With OnlyTile the files are the tile's part of the whole request's, in the same order.
TEST(TileAloneWindow, OneTilesFilesAreItsPartOfTheWholeList) {
  TExportRequest request;
  request.Heightmap = "h.exr";
  request.HeightmapFormat = THeightmapFormat::Exr;
  request.Sidecar = true;
  request.MasksPrefix = "m";
  request.Mesh = "t.obj";
  request.MeshFormat = TMeshFormat::Obj;
  request.MeshError = 1.0;
  request.Trees = "trees.csv";
  request.Tiles = 4;
  const std::vector<TTrace> traces = {TTrace::Flow, TTrace::Drainage};
  const auto all = ExportFiles(513, traces, request);
  request.OnlyTile = TExportRequest::TTileIndex{2, 1};
  const auto one = ExportFiles(513, traces, request);
  std::vector<std::string> expected, got;
  for (const TExportFile& file : all)
    if (file.Piece == 1 * 4 + 2 && file.Kind != TExportKind::Trees) expected.push_back(file.Path);
  for (const TExportFile& file : one) got.push_back(file.Path);
  EXPECT_EQ(got, expected);
  EXPECT_EQ(got.front(), "h_x2_y1.exr");
  request.OnlyTile = TExportRequest::TTileIndex{4, 0};
  EXPECT_THROW(ExportFiles(513, traces, request), std::invalid_argument);
}

}  // namespace
}  // namespace orvane::exports
