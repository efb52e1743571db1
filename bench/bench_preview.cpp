// The preview: how long from a move of the value editor's scroll bar to the new picture on the screen,
// beside the core's own New Map and render of the same size; how a dragged bar is kept up with; and
// how promptly the window answers while a large preview is made.
//
//   BM_Core/SIDE/VIEW               New Map and the view's paint in one world, no window
//   BM_ScrollToPicture/SIDE/VIEW    the real forms with the editor open: set the bar, wait for the
//                                   picture of that value painted in the preview window
//   BM_DragToPicture/VIEW           a bar dragged one step every 8 ms for 20 steps: from the last step
//                                   to its picture
//   BM_LargeMapResponse/SIDE        a preview of a large map: the longest the window's event loop went
//                                   unanswered while it was made, and when the quick and full pictures came
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>

#include "generate/new_map.h"
#include "model/status.h"
#include "render/aerial.h"
#include "render/satellite.h"
#include "render/viewer.h"
#include "session/world.h"
#include "ui/forms.h"
#include "ui/preview_window.h"
#include "ui/window_placement.h"

namespace {

using namespace orvane;
using namespace orvane::ui;
using Clock = std::chrono::steady_clock;

constexpr int Seed = 12345;

PreviewView ViewOf(std::int64_t arg) {
  return arg == 0 ? PreviewView::Satellite : PreviewView::Aerial;
}
const char* NameOf(PreviewView view) {
  return view == PreviewView::Satellite ? "satellite" : "aerial";
}

void BM_Core(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  const PreviewView view = ViewOf(state.range(1));
  auto world = std::make_unique<TWorld>();
  LoadDefaults(world->Tables, world->Rng, std::chrono::system_clock::time_point{});
  world->Tables.CurrentSettings[RowSeed].Value = Seed;
  TStatus status;
  int water = 20000;
  for (auto _ : state) {
    world->Tables.CurrentSettings[RowWaterLevel].Value = ++water;  // as the bar moves
    GenerateMap(world->Map, world->Tables, TMapOptions{side}, world->Rng, status);
    if (view == PreviewView::Satellite)
      PaintSatellite(world->Map, world->Buffer, status);
    else
      PaintAerial(world->Map, world->Tables, world->Buffer, status);
  }
  state.SetLabel(NameOf(view));
}
BENCHMARK(BM_Core)->Args({513, 0})->Args({513, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Core)->Args({2049, 0})->Args({4097, 0})->Iterations(2)->Unit(benchmark::kMillisecond);

// The program's forms over their own world, the preview shown on `view` at `side`, the value editor
// open on "Water Level"; `work` runs inside the open editor, which is then closed.
struct TStudio {
  TStudio(int side, PreviewView view)
      : World(std::make_unique<TWorld>()),
        Forms(std::make_unique<ui::Forms>(*World, Status, Viewer)) {
    CentreOnScreen(Forms->mainWindow);
    Forms->mainWindow.show();
    World->Tables.CurrentSettings[RowSeed].Value = Seed;
    Forms->mainWindow.setMapOptions(TMapOptions{side});
    Preview().setView(view);
    Forms->mainWindow.findChild<QAction*>(QStringLiteral("previewAction"))->trigger();
    WaitForLatest();
  }
  PreviewWindow& Preview() { return Forms->previewWindow; }

  // Waits in the event loop until the latest request's full picture has been painted.
  void WaitForLatest() {
    PreviewWindow& preview = Preview();
    const auto done = [&] {
      return preview.shownRequest(preview.view()) == preview.latestRequest() &&
             preview.shownFinal(preview.view());
    };
    if (done()) return;
    QEventLoop loop;
    QObject::connect(&preview, &PreviewWindow::pictureShown, &loop, [&] {
      if (done()) loop.quit();
    });
    loop.exec();
  }

  void InEditor(const std::function<void(QScrollBar&)>& work) {
    auto* list = Forms->mainWindow.findChild<QTreeWidget*>(QStringLiteral("settingsList"));
    list->clearSelection();
    list->topLevelItem(RowWaterLevel)->setSelected(true);
    QTimer::singleShot(0, [&] {
      work(*Forms->valueEditor.findChild<QScrollBar*>(QStringLiteral("valueBar")));
      Forms->valueEditor.reject();
    });
    Forms->mainWindow.editSelectedSetting();
  }

  std::unique_ptr<TWorld> World;
  TStatus Status;
  NoPictureViewer Viewer;
  std::unique_ptr<ui::Forms> Forms;
};

void BM_ScrollToPicture(benchmark::State& state) {
  TStudio studio(static_cast<int>(state.range(0)), ViewOf(state.range(1)));
  studio.InEditor([&](QScrollBar& bar) {
    int value = 20000;
    for (auto _ : state) {
      const auto start = Clock::now();
      bar.setValue(++value);
      studio.WaitForLatest();
      state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
  });
  state.SetLabel(NameOf(ViewOf(state.range(1))));
}
BENCHMARK(BM_ScrollToPicture)
    ->Args({513, 0})
    ->Args({513, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_DragToPicture(benchmark::State& state) {
  TStudio studio(GridSize, ViewOf(state.range(0)));
  int generations = 0;
  studio.InEditor([&](QScrollBar& bar) {
    int value = 20000;
    for (auto _ : state) {
      const int started = studio.Preview().worker().generationsStarted();
      for (int step = 0; step < 20; ++step) {
        bar.setValue(value += 50);
        QElapsedTimer pause;
        pause.start();
        while (pause.elapsed() < 8) QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
      }
      const auto start = Clock::now();
      studio.WaitForLatest();
      state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
      generations += studio.Preview().worker().generationsStarted() - started;
    }
  });
  state.counters["maps_begun_per_drag"] =
      benchmark::Counter(generations / static_cast<double>(state.iterations()));
  state.SetLabel(NameOf(ViewOf(state.range(0))));
}
BENCHMARK(BM_DragToPicture)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

void BM_LargeMapResponse(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  TStudio studio(GridSize, PreviewView::Satellite);
  double worstGapMs = 0, quickMs = 0, fullMs = 0;
  int water = 20000;
  for (auto _ : state) {
    PreviewWindow& preview = studio.Preview();
    QElapsedTimer since;
    QElapsedTimer gap;
    double worst = 0;
    // A timer due every millisecond: how late it fires is how long input would wait. (A timer due at
    // every pass would keep the window's thread busy and take a core from the preview.)
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      worst = std::max(worst, gap.nsecsElapsed() / 1e6 - 1);
      gap.start();
    });
    bool measuring = true;
    QObject::connect(&preview, &PreviewWindow::pictureShown, &tick,
                     [&](PreviewView, std::uint64_t request, bool final) {
                       if (!measuring || request != preview.latestRequest()) return;
                       (final ? fullMs : quickMs) = since.nsecsElapsed() / 1e6;
                     });
    studio.World->Tables.CurrentSettings[RowWaterLevel].Value = ++water;
    since.start();
    gap.start();
    tick.start();
    studio.Forms->mainWindow.setMapOptions(TMapOptions{side});
    studio.WaitForLatest();
    tick.stop();
    measuring = false;
    worstGapMs = std::max(worstGapMs, worst);
    state.SetIterationTime(since.nsecsElapsed() / 1e9);
    studio.Forms->mainWindow.setMapOptions(
        TMapOptions{GridSize});  // back, so the next one starts afresh
    studio.WaitForLatest();
  }
  state.counters["worst_event_gap_ms"] = worstGapMs;
  state.counters["quick_picture_ms"] = quickMs;
  state.counters["full_picture_ms"] = fullMs;
}
BENCHMARK(BM_LargeMapResponse)
    ->Arg(2049)
    ->Arg(4097)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The preview's place is remembered in the configuration: keep the user's own out of it.
  if (std::getenv("XDG_CONFIG_HOME") == nullptr)
    setenv("XDG_CONFIG_HOME", "/tmp/orvane-bench-config", 1);
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
