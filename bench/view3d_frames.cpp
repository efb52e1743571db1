// The 3D view's frame log: for each map size asked for, New Map with the default settings, the
// view's data made as the preview's thread makes them, then on the screen at 1280 x 720 (or the size
// given): the time from the data being ready to the first frame shown, and the time of each frame
// while the camera orbits the middle of the map (medians printed), with the triangles drawn and the
// screen-space error of what was drawn (TerrainView::errorPixels) from the start view and orbiting.
// Run it on the display to measure (software OpenGL: xvfb-run -s "-screen 0 1920x1080x24" view3d_frames 1025 4097).
//
//   view3d_frames [--size WxH] [--frames N] [--budget TRIANGLES] [--shots DIR] [--plain] [--sweep]
//                 SIDE...
//
// With --budget, the view draws at most that many triangles a frame (TerrainView::TriangleBudget by
// default).
//
// With --plain, the view draws the plain way (TerrainView::setPlainDrawing): every triangle facing
// either way in the level of detail's order and the sky's shading over half the sky, for comparison.
//
// With --shots, the start view and a low view across the land are saved as DIR/view3d-SIDE-start.png
// and DIR/view3d-SIDE-low.png.
//
// With --sweep, the low view (see --shots) is drawn with the triangle budget rising from 15 000 a
// twentieth a frame: the camera stays, squares split as the tolerance falls, and each frame is
// compared with the one before. A square whose colours change as it splits shows as pixels changing
// by more than 16 levels; printed: the most such pixels in a frame and their sum over the sweep.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include <time.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QOpenGLContext>
#include <QTimer>
#include <QWidget>
#include <QSurfaceFormat>

#include "generate/new_map.h"
#include "model/status.h"
#include "session/world.h"
#include "ui/terrain_mesh.h"
#include "ui/terrain_view.h"

using namespace orvane;
using namespace orvane::ui;

namespace {

// Asks for one frame as the view asks for its own (requestFrame) and waits until it is drawn and on
// the screen; the milliseconds from the request. The wait sleeps in the event loop as the window's
// does: a loop that polls for events takes a core from the software renderer's threads. (Timing
// the paint alone timed nothing: a window's frame is drawn from the event loop.) A frame is drawn
// only once the window is on the screen: until then it waits.
double Frame(TerrainView& view) {
  const std::uint64_t before = view.framesDrawn();
  QEventLoop loop;
  const QMetaObject::Connection presented =
      QObject::connect(&view, &QOpenGLWindow::frameSwapped, &loop, [&] {
        if (view.framesDrawn() > before) loop.quit();
      });
  // No presentation reported (a platform without it): the frame drawn and finished will do.
  QElapsedTimer waited;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (view.framesDrawn() > before && waited.elapsed() > 2000) loop.quit();
  });
  QElapsedTimer clock;
  clock.start();
  waited.start();
  check.start(100);
  view.requestFrame();
  loop.exec();
  QObject::disconnect(presented);
  view.makeCurrent();
  view.context()->functions()->glFinish();
  view.doneCurrent();
  return clock.nsecsElapsed() / 1e6;
}

// The process's CPU time in milliseconds, all its threads (llvmpipe's too): on a busy machine a
// frame's CPU time tells more than its wall-clock time.
double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QSize size(1280, 720);
  int frames = 120;
  QString shots;
  bool plain = false;
  bool sweep = false;
  int budget = TerrainView::TriangleBudget;
  std::vector<int> sides;
  const QStringList args = app.arguments();
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--size") && i + 1 < args.size()) {
      const QStringList wh = args[++i].split(QLatin1Char('x'));
      size = QSize(wh.value(0).toInt(), wh.value(1).toInt());
    } else if (args[i] == QLatin1String("--frames") && i + 1 < args.size()) {
      frames = args[++i].toInt();
    } else if (args[i] == QLatin1String("--budget") && i + 1 < args.size()) {
      budget = args[++i].toInt();
    } else if (args[i] == QLatin1String("--plain")) {
      plain = true;
    } else if (args[i] == QLatin1String("--sweep")) {
      sweep = true;
    } else if (args[i] == QLatin1String("--shots") && i + 1 < args.size()) {
      shots = args[++i];
    } else {
      sides.push_back(args[i].toInt());
    }
  }
  if (sides.empty()) sides = {1025};
  QString reason;
  if (!CanDrawTerrain(&reason)) {
    std::fprintf(stderr, "no 3D view: %s\n", qPrintable(reason));
    return 1;
  }
  // The view in a window container, as the 3D tab holds it.
  auto* viewWindow = new TerrainView;
  TerrainView& view = *viewWindow;
  const std::unique_ptr<QWidget> host(QWidget::createWindowContainer(viewWindow));
  view.setPlainDrawing(plain);
  view.setTriangleBudget(budget);
  host->resize(size);
  host->show();
  QElapsedTimer wait;
  wait.start();
  while (wait.elapsed() < 500) app.processEvents();
  std::printf("%s, %d x %d\n",
              reinterpret_cast<const char*>(view.context()->functions()->glGetString(GL_RENDERER)),
              size.width(), size.height());
  // The bare window's frame, for scale: the machine may be busy with other work.
  {
    std::vector<double> times;
    const double cpu = CpuMs();
    for (int f = 0; f < 30; ++f) times.push_back(Frame(view));
    std::printf("empty view (clear only): median %.1f ms (%.1f fps), CPU %.1f ms a frame\n",
                Median(times), 1000 / Median(times), (CpuMs() - cpu) / 30);
  }
  for (int side : sides) {
    auto world = NewWorld();
    LoadDefaults(world->Tables, world->Rng, std::chrono::system_clock::time_point{});
    world->Tables.CurrentSettings[RowSeed].Value = 12345;
    TStatus status;
    GenerateMap(world->Map, world->Tables, TMapOptions{side}, world->Rng, status);
    QElapsedTimer clock;
    clock.start();
    auto data = std::make_shared<const TTerrainData>(MakeTerrainData(world->Map, world->Tables));
    const double prepare = clock.nsecsElapsed() / 1e6;
    // From the data being ready to the first frame that shows it whole (its textures are filled a
    // part a frame), and the longest of those frames: how long the window was held at once.
    clock.restart();
    view.setTerrain(data);
    view.goHome();
    double longest = 0;
    while (view.landPending()) longest = std::max(longest, Frame(view));
    const double first = clock.nsecsElapsed() / 1e6;
    Frame(view);  // the start view, drawn whole
    const double startError = view.errorPixels();
    const int startTriangles = view.trianglesDrawn();
    if (!shots.isEmpty()) {
      view.grabFrame().save(
          QDir(shots).filePath(QStringLiteral("view3d-%1-start.png").arg(side)));
    }
    // Orbit the middle of the map, one step a frame.
    const TVec3 pivot{256, *data->GroundAt(256, 256, 1.0), 256};
    std::vector<double> times;
    std::vector<double> triangles;
    std::vector<double> errors;
    std::vector<double> culledTimes, wholeTimes;
    const double cpu = CpuMs();
    for (int f = 0; f < frames; ++f) {
      TTerrainCamera camera = view.camera();
      Orbit(camera, pivot, 2 * 3.14159265358979 / frames, 0);
      view.setCamera(camera);
      times.push_back(Frame(view));
      (view.facesAwayLeftOut() ? culledTimes : wholeTimes).push_back(times.back());
      triangles.push_back(view.trianglesDrawn());
      errors.push_back(view.errorPixels());
      app.processEvents();
    }
    const double cpuPerFrame = (CpuMs() - cpu) / std::max(frames, 1);
    const double median = Median(times);
    std::printf(
        "%5d: data %.0f ms on the preview's thread; shown whole %.0f ms after it (longest frame "
        "%.0f ms); start view %d triangles, error %.1f px; orbit median %.1f ms (%.1f fps, slowest "
        "%.1f ms), CPU %.1f ms a frame, triangles median %.0f (most %.0f), error median %.1f px (most %.1f)\n",
        side, prepare, first, longest, startTriangles, startError, median, 1000 / median,
        *std::max_element(times.begin(), times.end()), cpuPerFrame, Median(triangles), *std::max_element(triangles.begin(), triangles.end()),
        Median(errors), *std::max_element(errors.begin(), errors.end()));
    std::printf(
        "       faces turned away left out in %zu frames (median %.1f ms), drawn in %zu "
        "(median %.1f ms)\n",
        culledTimes.size(), Median(culledTimes), wholeTimes.size(), Median(wholeTimes));
    if (!shots.isEmpty()) {
      // Low over the land, looking across it from the side.
      const double ground = *data->GroundAt(80, 300, 1.0);
      view.setCamera(TTerrainCamera{{80, ground + 20, 300}, 1.2, -0.12});
      Frame(view);
      view.grabFrame().save(
          QDir(shots).filePath(QStringLiteral("view3d-%1-low.png").arg(side)));
    }
    if (sweep) {
      const double ground = *data->GroundAt(80, 300, 1.0);
      view.setCamera(TTerrainCamera{{80, ground + 20, 300}, 1.2, -0.12});
      view.setTriangleBudget(15'000);
      for (int f = 0; f < 5; ++f) Frame(view);
      QImage before = view.grabFrame();
      long long most = 0, sum = 0;
      int steps = 0;
      for (double b = 15'000; b < budget; b *= 1.05, ++steps) {
        view.setTriangleBudget(static_cast<int>(b));
        const QImage now = view.grabFrame();
        long long changed = 0;
        for (int y = 0; y < now.height(); ++y)
          for (int x = 0; x < now.width(); ++x) {
            const QRgb a = before.pixel(x, y), c = now.pixel(x, y);
            if (std::max({std::abs(qRed(a) - qRed(c)), std::abs(qGreen(a) - qGreen(c)),
                          std::abs(qBlue(a) - qBlue(c))}) > 16)
              ++changed;
          }
        most = std::max(most, changed);
        sum += changed;
        before = now;
      }
      std::printf(
          "       sweep of the budget from 15 000 in %d frames (to %d triangles): most "
          "pixels changed by more than 16 levels in a frame %lld, in all %lld\n",
          steps, view.trianglesDrawn(), most, sum);
      view.setTriangleBudget(budget);
    }
    std::fflush(stdout);
  }
  return 0;
}
