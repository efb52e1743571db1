// A run's files are the same bytes on one and three threads, begin and are told in plan order, and
// a hook that stops the run begins no file after it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "export/engines.h"
#include "scratch_files.h"
#include "session/plan.h"
#include "session/run_request.h"
#include "session/world.h"
#include "system/parallel.h"

namespace orvane::session {
namespace {

// An engine's whole set beside a satellite picture and the dump, on a map with traces.
TRequest EngineRun(const orvane::testing::TScratchDir& dir, exports::TEngine engine) {
  TRequest request;
  request.NewMap = TMapOptions{257, 30, TalusDefault};
  request.Satellite = TView{dir.File("sat.png"), TPictureFormat::Png, {}};
  request.Dump = dir.File("map.dump");
  request.Exports.Units = exports::DefaultUnits(257);
  request.Exports.Trees = dir.File("trees.csv");
  if (engine == exports::TEngine::Unreal) request.Exports.Tiles = 2;
  exports::ApplyEngine(engine, dir.File("e"), 257, request.Exports);
  return request;
}

struct TWorkers {
  explicit TWorkers(int count) { SetWorkerCount(count); }
  ~TWorkers() { SetWorkerCount(0); }
};

// The files of a run on `threads` threads, each as its name and bytes, and the files told.
struct TRun {
  std::vector<std::string> Files;
  std::vector<std::size_t> Told;
};
TRun RunOn(int threads, exports::TEngine engine) {
  const TWorkers workers(threads);
  orvane::testing::TScratchDir dir;
  const TRequest request = EngineRun(dir, engine);
  auto world = NewWorld();
  LoadDefaults(world->Tables, world->Rng);
  world->Tables.CurrentSettings[RowSeed].Value = 11;
  const TPlan plan = PlanFiles(request, world->Map);
  TRun run;
  TRunHooks hooks;
  hooks.BeforeFile = [&](std::size_t file, std::size_t, const TPlannedFile&) {
    run.Told.push_back(file);
  };
  TStatus status;
  RunRequest(*world, request, plan, status, hooks);
  EXPECT_EQ(status.Text(), "Ready");
  for (const std::string& name : dir.Entries())
    run.Files.push_back(name + ":" + orvane::testing::ReadFileBytes(dir.File(name)));
  return run;
}

TEST(RunTogether, EveryEnginesRunIsTheSameOnOneAndThreeThreadsAndToldInPlanOrder) {
  for (const exports::TEngine engine : exports::Engines) {
    SCOPED_TRACE(exports::EngineName(engine));
    const TRun one = RunOn(1, engine), three = RunOn(3, engine);
    ASSERT_GE(one.Files.size(), 5u);
    EXPECT_TRUE(three.Files == one.Files) << "the same files, byte for byte";
    EXPECT_EQ(three.Told, one.Told);
    EXPECT_TRUE(std::is_sorted(three.Told.begin(), three.Told.end()));
  }
}

// A hook that stops the run at a file (the window's Cancel) leaves every file begun before it whole
// and begins none after it, however many threads write.
TEST(RunTogether, AHookThatStopsTheRunBeginsNoLaterFile) {
  struct TStop {};
  for (const int threads : {1, 3}) {
    SCOPED_TRACE(threads);
    const TWorkers workers(threads);
    orvane::testing::TScratchDir dir;
    const TRequest request = EngineRun(dir, exports::TEngine::Godot);
    auto world = NewWorld();
    LoadDefaults(world->Tables, world->Rng);
    const TPlan plan = PlanFiles(request, world->Map);
    const std::size_t stopAt = plan.Files.size() - 3;
    std::vector<std::size_t> told;
    TRunHooks hooks;
    hooks.BeforeFile = [&](std::size_t file, std::size_t, const TPlannedFile&) {
      told.push_back(file);
      if (file == stopAt) throw TStop{};
    };
    TStatus status;
    EXPECT_THROW(RunRequest(*world, request, plan, status, hooks), TStop);
    EXPECT_EQ(told.back(), stopAt);
    EXPECT_EQ(status.Text(), "Ready");
    for (std::size_t i = 0; i < plan.Files.size(); ++i)
      EXPECT_EQ(std::filesystem::exists(plan.Files[i].Path), i < stopAt) << plan.Files[i].Path;
  }
}

// A run whose map the front end does not show leaves Final's colours unmade unless a view or the
// dump reads them, and writes the same files either way.
TEST(RunTogether, AMapNobodyShowsLeavesFinalsColoursUnmadeWithTheSameFiles) {
  struct TResult {
    std::vector<std::string> Files;
    std::vector<TRGB> Colours;  // of the map's Final layer
  };
  const auto run = [](exports::TEngine engine, bool shown, bool satellite) {
    orvane::testing::TScratchDir dir;
    TRequest request = EngineRun(dir, engine);
    request.Dump.reset();
    if (!satellite) request.Satellite.reset();
    request.ShowsMapAfter = shown;
    auto world = NewWorld();
    LoadDefaults(world->Tables, world->Rng);
    world->Tables.CurrentSettings[RowSeed].Value = 11;
    TStatus status;
    RunRequest(*world, request, PlanFiles(request, world->Map), status);
    TResult result;
    for (const std::string& name : dir.Entries())
      result.Files.push_back(name + ":" + orvane::testing::ReadFileBytes(dir.File(name)));
    const TMapLayer& final = world->Map.Final;
    result.Colours.assign(final.Colours(), final.Colours() + final.Cells());
    return result;
  };
  for (const exports::TEngine engine : exports::Engines) {
    SCOPED_TRACE(exports::EngineName(engine));
    const TResult shown = run(engine, true, false), unshown = run(engine, false, false);
    ASSERT_GE(shown.Files.size(), 2u);
    EXPECT_TRUE(unshown.Files == shown.Files) << "the same files, byte for byte";
    EXPECT_FALSE(unshown.Colours == shown.Colours) << "left unmade";
  }
  const TResult viewed = run(exports::TEngine::Godot, false, true);
  EXPECT_TRUE(viewed.Colours == run(exports::TEngine::Godot, true, true).Colours)
      << "made for the satellite picture";
}

}  // namespace
}  // namespace orvane::session
