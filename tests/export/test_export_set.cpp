// A request for several exports at once: the files it names are the files it writes,
// with progress told file by file; a request that cannot be met writes nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "export/export_set.h"
#include "export/units.h"
#include "export_fixtures.h"
#include "scratch_files.h"
#include "system/parallel.h"
#include "system/save_file.h"

namespace orvane::exports {
namespace {

using ::testing::ElementsAreArray;
using testing::MakeMap;

struct TCase {
  const char* Name;
  int Tiles;
  int Erosion;
  TMeshFormat Mesh;
};

class ExportSet : public ::testing::TestWithParam<TCase> {};

TEST_P(ExportSet, WritesTheFilesItNamesAndTellsEachOne) {
  const TCase c = GetParam();
  const testing::TMadeMap made = MakeMap(257, 5, {});
  if (c.Erosion > 0) {
    // The traces come from an eroded map: fake them on the made one.
    made.Map->Flow.assign(made.Map->Rock.Cells(), 7);
    made.Map->Sediment.assign(made.Map->Rock.Cells(), 9);
  }
  orvane::testing::TScratchDir dir;
  TExportRequest request;
  request.Heightmap = dir.File("h.tif");
  request.HeightmapFormat = THeightmapFormat::Tiff;
  request.Sidecar = true;
  request.MasksPrefix = dir.File("m");
  request.Normals = dir.File("n.png");
  request.Mesh = dir.File(c.Mesh == TMeshFormat::Obj   ? "t.obj"
                          : c.Mesh == TMeshFormat::Stl ? "t.stl"
                                                       : "t.glb");
  request.MeshFormat = c.Mesh;
  request.MeshStep = 4;
  request.Tiles = c.Tiles;
  request.Units = DefaultUnits(257);

  const std::vector<TExportFile> files = ExportFiles(*made.Map, request);
  std::vector<std::size_t> told;
  TStatus status;
  TExportSource source = testing::Source(made, request);
  WriteExports(source, status, [&](std::size_t file, std::size_t count) {
    EXPECT_EQ(count, files.size());
    told.push_back(file);
  });

  const int pieces = c.Tiles * c.Tiles;
  const int masks = 6 + (c.Erosion > 0 ? 2 : 0);
  const int meshFiles = c.Mesh == TMeshFormat::Obj ? 3 : 1;
  EXPECT_EQ(files.size(), static_cast<std::size_t>(pieces * (3 + masks) + meshFiles)) << c.Name;
  std::vector<std::string> names;
  for (const TExportFile& file : files)
    names.push_back(file.Path.substr(dir.Path().string().size() + 1));
  std::sort(names.begin(), names.end());
  EXPECT_THAT(dir.Entries(), ElementsAreArray(names))
      << "every file named is written, and no other";
  EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.front(), 0u);
  EXPECT_EQ(told.back(), files.size()) << "the end is told too";
  EXPECT_EQ(status.Text(), "Ready");
}

INSTANTIATE_TEST_SUITE_P(Requests, ExportSet,
                         ::testing::Values(TCase{"whole_glb", 1, 0, TMeshFormat::Glb},
                                           TCase{"tiles_obj", 2, 0, TMeshFormat::Obj},
                                           TCase{"eroded_tiles_stl", 4, 50, TMeshFormat::Stl}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Every engine's files, resampled or not, are the same bytes on one, two and three threads (a 513
// map: the passes over whole rows and columns split from 512 of them).
TEST(ExportSetRequest, TheEnginesFilesAreTheSameOnAnyNumberOfThreads) {
  const testing::TMadeMap made = MakeMap(TMapOptions{513, 40, 45, 50, 50}, 6);
  // Each engine's set with the trees, Unreal's in tiles; and Unreal's whole set alone, whose
  // heightmap and sidecar are written beside its weightmaps from heights resampled first.
  struct TSet {
    TEngine Engine;
    bool Whole = false;
  };
  const auto filesOn = [&](int threads, TSet set) {
    SetWorkerCount(threads);
    orvane::testing::TScratchDir dir;
    TExportRequest request;
    request.Units = DefaultUnits(513);
    if (!set.Whole) request.Trees = dir.File("t.csv");
    if (set.Engine == TEngine::Unreal && !set.Whole) request.Tiles = 2;
    ApplyEngine(set.Engine, dir.File("e"), 513, request);
    TExportSource source = testing::Source(made, request);
    TStatus status;
    WriteExports(source, status);
    std::vector<std::string> bytes;
    for (const std::string& name : dir.Entries())
      bytes.push_back(name + ":" + orvane::testing::ReadFileBytes(dir.File(name)));
    SetWorkerCount(0);
    return bytes;
  };
  std::vector<TSet> sets;
  for (const TEngine engine : Engines) sets.push_back({engine});
  sets.push_back({TEngine::Unreal, true});
  for (const TSet set : sets) {
    SCOPED_TRACE(std::string(EngineName(set.Engine)) + (set.Whole ? ", whole" : ""));
    const auto one = filesOn(1, set);
    EXPECT_GE(one.size(), 3u);
    EXPECT_TRUE(filesOn(2, set) == one);
    EXPECT_TRUE(filesOn(3, set) == one);
  }
}

// The files written on a thread beside the masks' pictures fail as any file does: the error names
// the file, the pictures beside it are still written whole, and no partial file is left; the same
// when the pictures fail beside them.
TEST(ExportSetRequest, AFileThatFailsBesideTheMasksNamesItself) {
  const testing::TMadeMap made = MakeMap(257, 5, {});
  struct TFailing {
    const char* What;
    bool AlbedoFails;
  };
  for (const TFailing failing : {TFailing{"the albedo", true}, TFailing{"the splat maps", false}}) {
    SCOPED_TRACE(failing.What);
    orvane::testing::TScratchDir dir;
    TExportRequest request;
    request.Units = DefaultUnits(257);
    ApplyEngine(TEngine::Unity, dir.File("e"), 257, request);
    const std::string missing = dir.File("no-such-folder/x");
    if (failing.AlbedoFails)
      request.Albedo = missing + "-albedo.png";
    else
      request.SplatPrefix = missing;
    TExportSource source = testing::Source(made, request);
    TStatus status;
    try {
      WriteExports(source, status);
      ADD_FAILURE() << "no error";
    } catch (const TFileError& error) {
      EXPECT_EQ(error.Path.rfind(missing, 0), 0u) << error.Path;
    }
    const std::vector<std::string> written = dir.Entries();
    EXPECT_THAT(written,
                ::testing::Contains(failing.AlbedoFails ? "e-splat0.png" : "e-albedo.png"));
    for (const std::string& name : written)
      EXPECT_EQ(name.rfind(SaveTemporaryPrefix, 0), std::string::npos) << name;
    EXPECT_EQ(status.Text(), "Ready");
  }
}

TEST(ExportSetRequest, ARequestThatCannotBeMetWritesNothing) {
  const testing::TMadeMap made = MakeMap(257, 5, {});
  orvane::testing::TScratchDir dir;
  TExportRequest sidecarAlone;
  sidecarAlone.Sidecar = true;
  sidecarAlone.Normals = dir.File("n.png");
  TExportRequest threeTiles;
  threeTiles.Normals = dir.File("n.png");
  threeTiles.Tiles = 3;
  for (const TExportRequest& request : {sidecarAlone, threeTiles}) {
    TStatus status;
    TExportSource source = testing::Source(made, request);
    EXPECT_THROW(WriteExports(source, status), std::invalid_argument);
    EXPECT_TRUE(dir.Entries().empty());
    EXPECT_EQ(status.Text(), "Ready");
  }
  EXPECT_TRUE(TExportRequest{}.Empty());
}

}  // namespace
}  // namespace orvane::exports
