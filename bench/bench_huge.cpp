// The huge sizes: New Map at 4097 and 8193 side by side, and one whole run of an 8193 map with
// every picture and export the tool writes for it, as `orvane2-cli --size 8193 ...` would, with
// its peak memory in bytes a cell. Not part of the tests: the whole run takes 2 GB and a minute
// or more on two cores.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "generate/new_map.h"
#include "session/plan.h"
#include "session/run_request.h"
#include "session/world.h"

namespace {

using namespace orvane;

THugePtr<TWorld> SeededWorld() {
  auto world = NewWorld();
  LoadDefaults(world->Tables, world->Rng, std::chrono::system_clock::time_point{});
  world->Tables.CurrentSettings[RowSeed].Value = 7;
  return world;
}

void BM_NewMapHuge(benchmark::State& state) {
  auto world = SeededWorld();
  TMapOptions options;
  options.Side = static_cast<int>(state.range(0));
  TStatus status;
  for (auto _ : state) GenerateMap(world->Map, world->Tables, options, world->Rng, status);
  state.counters["cells"] = static_cast<double>(world->Map.Rock.Cells());
}
BENCHMARK(BM_NewMapHuge)
    ->Arg(4097)
    ->Arg(8193)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// A scratch folder for the run's files, removed with them.
struct TScratch {
  std::filesystem::path Path =
      std::filesystem::temp_directory_path() / ("orvane-bench-huge-" + std::to_string(getpid()));
  TScratch() { std::filesystem::create_directories(Path); }
  ~TScratch() { std::filesystem::remove_all(Path); }
  std::string File(const char* name) const { return (Path / name).string(); }
};

void BM_WholeRun8193(benchmark::State& state) {
  const TScratch scratch;
  session::TRequest request;
  TMapOptions options;
  options.Side = 8193;
  options.ErosionStrength = static_cast<int>(state.range(0));
  request.NewMap = options;
  request.Satellite = session::TView{scratch.File("s.png"), TPictureFormat::Png, {}};
  request.Aerial = session::TView{scratch.File("a.png"), TPictureFormat::Png, {}};
  request.Exports.Heightmap = scratch.File("h.exr");
  request.Exports.HeightmapFormat = exports::THeightmapFormat::Exr;
  request.Exports.Sidecar = true;
  request.Exports.MasksPrefix = scratch.File("m");
  request.Exports.Normals = scratch.File("n.png");
  auto world = SeededWorld();
  TStatus status;
  for (auto _ : state) {
    const session::TPlan plan = session::PlanFiles(request, world->Map);
    session::RunRequest(*world, request, plan, status);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak bytes a cell"] =
      static_cast<double>(usage.ru_maxrss) * 1024 / static_cast<double>(world->Map.Rock.Cells());
}
BENCHMARK(BM_WholeRun8193)
    ->Arg(0)
    ->Arg(50)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
