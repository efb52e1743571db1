// The window's own cost: each long command chosen from the menu against the same core work run
// with a plain status line, the status line's updates on their own, and the forms' start-up.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include "generate/new_map.h"
#include "model/status.h"
#include "render/aerial.h"
#include "render/satellite.h"
#include "render/viewer.h"
#include "session/world.h"
#include "ui/forms.h"
#include "ui/main_window.h"
#include "ui/window_placement.h"

namespace {

using namespace orvane;
using namespace orvane::ui;

constexpr int Seed = 12345;

// Pictures go to a scratch folder made the working directory for the whole run, and are never
// opened.
class TScratchDirectory {
 public:
  TScratchDirectory() : previous_(QDir::currentPath()) { QDir::setCurrent(dir_.path()); }
  ~TScratchDirectory() { QDir::setCurrent(previous_); }

 private:
  QTemporaryDir dir_;
  QString previous_;
};

// Records every status text a run shows, so that it can be replayed without the work between.
class TRecordingDisplay : public TStatusDisplay {
 public:
  void ShowStatus(const TStatusReport& report) override { Calls.push_back(report); }
  std::vector<TStatusReport> Calls;
};

// The program's forms over their own world, shown as the program shows them, with a generated map.
struct TWindowProgram {
  TWindowProgram()
      : World(std::make_unique<TWorld>()),
        Forms(std::make_unique<ui::Forms>(*World, Status, Viewer)) {
    CentreOnScreen(Forms->mainWindow);
    Forms->mainWindow.show();
    QCoreApplication::processEvents();
    World->Tables.CurrentSettings[RowSeed].Value = Seed;
  }
  void Trigger(const char* action) {
    Forms->mainWindow.findChild<QAction*>(QString::fromLatin1(action))->trigger();
  }

  std::unique_ptr<TWorld> World;
  TStatus Status;
  NoPictureViewer Viewer;
  std::unique_ptr<ui::Forms> Forms;
};

// The same world without a window: default tables, the same seed.
std::unique_ptr<TWorld> CoreWorld() {
  auto world = std::make_unique<TWorld>();
  LoadDefaults(world->Tables, world->Rng, std::chrono::system_clock::time_point{});
  world->Tables.CurrentSettings[RowSeed].Value = Seed;
  return world;
}

void BM_NewMap_Core(benchmark::State& state) {
  auto world = CoreWorld();
  TStatus status;
  for (auto _ : state) GenerateMap(world->Map, world->Tables, TMapOptions{}, world->Rng, status);
}
BENCHMARK(BM_NewMap_Core)->Unit(benchmark::kMillisecond);

void BM_NewMap_Window(benchmark::State& state) {
  TWindowProgram program;
  for (auto _ : state) program.Trigger("newMapAction");
}
BENCHMARK(BM_NewMap_Window)->Unit(benchmark::kMillisecond);

// How long the window goes without answering while New Map runs on its worker: the longest gap
// between the ticks of a 5 ms timer, over every run, as the counter "longest_gap_ms" (by map side).
void BM_NewMapWindowAnswers(benchmark::State& state) {
  TWindowProgram program;
  program.Forms->mainWindow.setMapOptions(TMapOptions{static_cast<int>(state.range(0))});
  qint64 longest = 0;
  QElapsedTimer sinceTick;
  QTimer tick;
  tick.setInterval(5);
  QObject::connect(&tick, &QTimer::timeout,
                   [&] { longest = std::max(longest, sinceTick.restart()); });
  for (auto _ : state) {
    sinceTick.start();
    tick.start();
    program.Trigger("newMapAction");
    tick.stop();
  }
  state.counters["longest_gap_ms"] = static_cast<double>(longest);
}
BENCHMARK(BM_NewMapWindowAnswers)
    ->Arg(2049)
    ->Arg(4097)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_Satellite_Core(benchmark::State& state) {
  auto world = CoreWorld();
  TStatus status;
  TNoViewer viewer;
  GenerateMap(world->Map, world->Tables, TMapOptions{}, world->Rng, status);
  for (auto _ : state)
    RenderSatellite(world->Map, world->Buffer, status, viewer, MainWindow::SatellitePictureFile);
}
BENCHMARK(BM_Satellite_Core)->Unit(benchmark::kMillisecond);

void BM_Satellite_Window(benchmark::State& state) {
  TWindowProgram program;
  program.Trigger("newMapAction");
  for (auto _ : state) program.Trigger("satelliteAction");
}
BENCHMARK(BM_Satellite_Window)->Unit(benchmark::kMillisecond);

void BM_Aerial_Core(benchmark::State& state) {
  auto world = CoreWorld();
  TStatus status;
  TNoViewer viewer;
  GenerateMap(world->Map, world->Tables, TMapOptions{}, world->Rng, status);
  for (auto _ : state)
    RenderAerial(world->Map, world->Tables, world->Buffer, status, viewer,
                 MainWindow::AerialPictureFile);
}
BENCHMARK(BM_Aerial_Core)->Unit(benchmark::kMillisecond);

void BM_Aerial_Window(benchmark::State& state) {
  TWindowProgram program;
  program.Trigger("newMapAction");
  for (auto _ : state) program.Trigger("aerialAction");
}
BENCHMARK(BM_Aerial_Window)->Unit(benchmark::kMillisecond);

// The status texts of one whole command (New Map, Satellite or Aerial, with saving and viewing),
// as the core reports them.
std::vector<TStatusReport> CommandStatusReports(int command) {
  TRecordingDisplay recorder;
  auto world = CoreWorld();
  TStatus status(&recorder);
  TNoViewer viewer;
  switch (command) {
    case 0: GenerateMap(world->Map, world->Tables, TMapOptions{}, world->Rng, status); break;
    case 1:
      RenderSatellite(world->Map, world->Buffer, status, viewer, MainWindow::SatellitePictureFile);
      break;
    default:
      RenderAerial(world->Map, world->Tables, world->Buffer, status, viewer,
                   MainWindow::AerialPictureFile);
      break;
  }
  return recorder.Calls;
}

// Shows a recorded report again through `status`.
void Replay(TStatus& status, const TStatusReport& report) {
  if (report.Fraction)
    status.SetProgress(report.Stage, *report.Fraction);
  else
    status.SetStatus(report.Busy ? report.Text : std::string());
}

const char* CommandName(int command) {
  return command == 0 ? "New Map" : command == 1 ? "Satellite" : "Aerial";
}

// Those status updates replayed through the window's status line: what the window adds to a
// command however fast its core work becomes. The same replay through a status line without a
// display is the core's own share.
void BM_StatusUpdates_Window(benchmark::State& state) {
  TWindowProgram program;
  const std::vector<TStatusReport> reports = CommandStatusReports(static_cast<int>(state.range(0)));
  for (auto _ : state)
    for (const TStatusReport& report : reports) Replay(program.Status, report);
  state.counters["updates"] = static_cast<double>(reports.size());
  state.SetLabel(CommandName(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_StatusUpdates_Window)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_StatusUpdates_Core(benchmark::State& state) {
  TStatus status;
  const std::vector<TStatusReport> reports = CommandStatusReports(static_cast<int>(state.range(0)));
  for (auto _ : state)
    for (const TStatusReport& report : reports) Replay(status, report);
  state.counters["updates"] = static_cast<double>(reports.size());
  state.SetLabel(CommandName(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_StatusUpdates_Core)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The three forms built in the program's order, the main window centred and shown, and the first
// pass of the event loop; the world is allocated as the program does.
void BM_StartUp_Forms(benchmark::State& state) {
  for (auto _ : state) {
    auto world = std::make_unique<TWorld>();
    TStatus status;
    NoPictureViewer viewer;
    auto forms = std::make_unique<Forms>(*world, status, viewer);
    CentreOnScreen(forms->mainWindow);
    forms->mainWindow.show();
    QCoreApplication::processEvents();
    state.PauseTiming();  // tearing down is not part of the start
    forms.reset();
    world.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartUp_Forms)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  const TScratchDirectory scratch;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
