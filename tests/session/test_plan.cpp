// A request becomes one plan of files: the plan names exactly the files a run writes, in the order
// it writes them, and tells each one; two planned files that are one file are found however they
// are named.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scratch_files.h"
#include "session/plan.h"
#include "session/run_request.h"
#include "session/world.h"

namespace orvane::session {
namespace {

using ::testing::ElementsAreArray;

// Erosion above 0 adds three trace files to each piece. Tiles counts along one side, so the map is
// cut into Tiles * Tiles pieces. Name ends up in the test's name, so it may hold only letters,
// digits and underscores.
struct TCase {
  const char* Name;
  int Erosion;
  int Tiles;
  exports::TMeshFormat Mesh;
  TPictureFormat Pictures;
};

class Plan : public ::testing::TestWithParam<TCase> {};

// Asks for each kind of output that the count in the test adds up, all directly inside `dir`, so
// that a listing of that directory can be compared with the plan.
TRequest EveryKind(const orvane::testing::TScratchDir& dir, const TCase& c) {
  TRequest request;
  request.NewMap = TMapOptions{257, c.Erosion, TalusDefault};
  request.SaveSettings = dir.File("s.orvane");
  // Taken from the format's own table row, so that the path's extension and the requested format
  // cannot disagree.
  const char* extension = exports::RowOf(exports::PictureFormats, c.Pictures).Extension;
  request.Satellite = TView{dir.File(std::string("sat") + extension), c.Pictures, {}};
  request.Aerial =
      TView{dir.File(std::string("aer") + extension), c.Pictures, TPictureSize{64, 32}};
  request.Dump = dir.File("d.dump");
  exports::TExportRequest& e = request.Exports;
  e.Heightmap = dir.File("h.png");
  e.Sidecar = true;
  e.MasksPrefix = dir.File("m");
  e.Normals = dir.File("n.png");
  e.MeshFormat = c.Mesh;
  e.Mesh = dir.File(std::string("t") + exports::RowOf(exports::MeshFormats, c.Mesh).Extension);
  e.MeshStep = 8;
  e.Tiles = c.Tiles;
  e.Units = exports::TUnits{1, exports::DefaultHeightScale(257, 1)};
  return request;
}

TEST_P(Plan, NamesTheFilesTheRunWritesInTheOrderItWritesThem) {
  const TCase c = GetParam();
  orvane::testing::TScratchDir dir;
  const TRequest request = EveryKind(dir, c);
  auto world = NewWorld();
  LoadDefaults(world->Tables, world->Rng);
  // Planned before RunRequest makes the 257 map, so an eroded case's traces have to be foreseen
  // from the request.
  const TPlan plan = PlanFiles(request, world->Map);

  std::vector<std::string> told;
  TRunHooks hooks;
  // The scratch directory starts out new, so a path that already exists here would mean its file
  // was written before it was told.
  hooks.BeforeFile = [&](std::size_t file, std::size_t files, const TPlannedFile& planned) {
    EXPECT_EQ(files, plan.Files.size());
    EXPECT_EQ(planned.Path, plan.Files[file].Path);
    EXPECT_FALSE(std::filesystem::exists(planned.Path)) << "told before it is written";
    told.push_back(planned.Path);
  };
  TStatus status;
  RunRequest(*world, request, plan, status, hooks);

  // Every planned file is written, and no other; the plan is the same for the finished map.
  std::vector<std::string> planned;
  for (const TPlannedFile& file : plan.Files)
    planned.push_back(file.Path.substr(dir.Path().string().size() + 1));
  // The mesh is not cut, so it is added once, outside the product. The three cases give 4 + 1 * 9
  // + 1 = 14, 4 + 4 * 12 + 3 = 55 and 4 + 16 * 9 + 1 = 149 files.
  const std::size_t pieces = static_cast<std::size_t>(c.Tiles * c.Tiles);
  // The settings, two pictures and the dump; per piece a heightmap, its sidecar, the masks (and
  // traces: an eroded map's flow, sediment and drainage) and a normal map; the mesh and its
  // companions.
  EXPECT_EQ(planned.size(), 4 + pieces * (3 + 6 + (c.Erosion > 0 ? 3 : 0)) +
                                (c.Mesh == exports::TMeshFormat::Obj ? 3 : 1));
  // ElementsAreArray compares position by position, so the names are put in order before they meet
  // the directory listing.
  std::vector<std::string> sorted = planned;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_THAT(dir.Entries(), ElementsAreArray(sorted));
  std::vector<std::string> again;
  // Without NewMap, this second plan can learn of traces only from the finished map, so equal
  // counts show that the forecast was right.
  TRequest exportsOnly;
  exportsOnly.Exports = request.Exports;
  for (const TPlannedFile& file : PlanFiles(exportsOnly, world->Map).Files)
    again.push_back(file.Path);
  EXPECT_EQ(again.size(), plan.Exports.size())
      << "the map made keeps the traces the plan counted on";

  // Each file is told as it begins, in plan order (the masks of a piece begin together).
  EXPECT_TRUE(
      std::is_sorted(told.begin(), told.end(), [&](const std::string& a, const std::string& b) {
        // Orders paths by their place in the plan, not by their letters. A path the plan lacks
        // would give end() and so sort last.
        const auto at = [&](const std::string& path) {
          return std::find_if(plan.Files.begin(), plan.Files.end(),
                              [&](const TPlannedFile& f) { return f.Path == path; });
        };
        return at(a) < at(b);
      }));
  EXPECT_EQ(told.front(), request.SaveSettings);
  EXPECT_EQ(status.Text(), "Ready");
}

// Between them the cases take each of three mesh formats, both picture formats, splits of 1, 2 and
// 4 a side, and maps with and without erosion.
INSTANTIATE_TEST_SUITE_P(
    Requests, Plan,
    ::testing::Values(TCase{"whole_glb_png", 0, 1, exports::TMeshFormat::Glb, TPictureFormat::Png},
                      TCase{"eroded_tiles_obj_bmp", 30, 2, exports::TMeshFormat::Obj,
                            TPictureFormat::Bmp},
                      TCase{"tiles_stl", 0, 4, exports::TMeshFormat::Stl, TPictureFormat::Png}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(PlanSameFile, FindsOneFileUnderTwoNamesAndAnInputWrittenOver) {
  orvane::testing::TScratchDir dir;
  std::filesystem::create_directories(dir.Path() / "a" / "b");
  // The target is relative to the scratch directory, so "deep/.." leads to "a" and not back to the
  // scratch directory. That is why "deep/../y.png" equals "a/y.png" but differs from "y.png";
  // merely shortening the text would get both wrong.
  std::filesystem::create_symlink("a/b", dir.File("deep"));
  { std::ofstream(dir.File("old.png")) << "x"; }
  std::filesystem::create_hard_link(dir.File("old.png"), dir.File("hard.png"));
  // new.png is never created, so the link dangles: the match has to come from following the link,
  // not from comparing two existing files.
  std::filesystem::create_symlink("new.png", dir.File("soft.png"));
  // The satellite picture is file 0 and the aerial file 1, so a clash between the two always
  // reports Later as 1.
  const auto plan = [&](const std::string& satellite, const std::string& aerial) {
    TRequest request;
    request.Satellite = TView{dir.File(satellite), TPictureFormat::Png, {}};
    request.Aerial = TView{dir.File(aerial), TPictureFormat::Png, {}};
    return PlanFiles(request, 513, {});
  };
  struct TPair {
    const char* Satellite;
    const char* Aerial;
    bool Same;
  } pairs[] = {
      {"x.png", "x.png", true},           {"x.png", "./x.png", true},
      {"old.png", "hard.png", true},      {"soft.png", "new.png", true},
      {"y.png", "deep/../y.png", false},  {"y.png", "a/y.png", false},
      {"a/y.png", "deep/../y.png", true},
  };
  for (const TPair& pair : pairs) {
    const auto same = FindSameFile(plan(pair.Satellite, pair.Aerial), {});
    EXPECT_EQ(same.has_value(), pair.Same) << pair.Satellite << " " << pair.Aerial;
    if (same) {
      EXPECT_EQ(same->Later, 1u);
    }
  }
  // The aerial's hard.png is the same file as the input old.png, though neither path leads to the
  // other.
  const auto input = FindSameFile(plan("x.png", "hard.png"), {dir.File("old.png")});
  ASSERT_TRUE(input.has_value());
  EXPECT_TRUE(input->EarlierIsInput);
  EXPECT_EQ(input->Later, 1u);
  // x.png is planned but was never made, so only the hard link is listed.
  EXPECT_EQ(ExistingFiles(plan("x.png", "hard.png")),
            std::vector<std::string>{dir.File("hard.png")});
}

}  // namespace
}  // namespace orvane::session
