// The preview's 3D tab, drawn by Mesa's software OpenGL under Xvfb: it shows land; its first view
// frames what the aerial picture frames; an orbit changes it and Home brings it back; the view's
// window takes the keys and gives Tab and the window's accelerators back; a flight into
// a hill stays above the ground; the quick frame (faces turned away left out, nearest first, the sky
// shaded only about the sun) shows what the plain one shows; patches of different levels show the
// same colours on the line where they meet; Save 3D View writes a whole PNG of the size asked for; a
// new map while flying changes the land, not the camera.
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "generate/new_map.h"
#include "model/random.h"
#include "render/aerial.h"
#include "ui/preview_window.h"
#include "ui/terrain_tab.h"
#include "ui/terrain_view.h"
#include "ui_fixtures.h"

using namespace orvane;
using namespace orvane::ui;
using namespace orvane::ui::test;

namespace {

constexpr int WaitMs = 120000;

// The program with its preview window shown on the 3D tab, with the given map.
struct TView3DProgram : TTestProgram {
  explicit TView3DProgram(int direction = -1) {
    // One map every run: the default seed is drawn at start, and the framing is checked on a map.
    Tables().CurrentSettings[RowSeed].Value = 4242;
    if (direction >= 0) Tables().CurrentSettings[RowDirection].Value = direction;
    Window().findChild<QAction*>(QStringLiteral("previewAction"))->trigger();
    if (!QTest::qWaitForWindowExposed(&Preview())) qFatal("the preview window did not appear");
    Preview().resize(720, 600);
    Preview().setSource(Tables().CurrentSettings, Tables().CurrentPalette, World->Options);
    Preview().setView(PreviewView::Terrain);
  }
  PreviewWindow& Preview() { return Forms->previewWindow; }
  TerrainView& View() { return *Preview().terrainTab().view(); }
  bool WaitForLand() {
    return QTest::qWaitFor(
        [&] {
          return Preview().shownRequest(PreviewView::Terrain) == Preview().latestRequest() &&
                 Preview().shownFinal(PreviewView::Terrain) && View().framesDrawn() > 0 &&
                 !View().landPending();
        },
        WaitMs);
  }
  QImage Frame() { return View().grabFrame(); }
  // Gives the view the keyboard as a click in it would: through the tab's window container.
  // (Xvfb has no window manager to make the preview window active: it is asked here.)
  void FocusView() {
    Preview().activateWindow();
    if (!QTest::qWaitForWindowActive(&Preview())) qFatal("the preview window is not active");
    Preview().terrainTab().viewWidget()->setFocus();
  }
};

qint64 DifferentPixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  qint64 n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) ++n;
  return n;
}

// The first row of each column that is not the sky's colour (the picture's height when none).
std::vector<int> Silhouette(const QImage& image, TRGB sky) {
  std::vector<int> rows;
  for (int x = 0; x < image.width(); ++x) {
    int y = 0;
    for (; y < image.height(); ++y) {
      const QRgb p = image.pixel(x, y);
      if (std::abs(qRed(p) - sky.R) + std::abs(qGreen(p) - sky.G) + std::abs(qBlue(p) - sky.B) > 40)
        break;
    }
    rows.push_back(y);
  }
  return rows;
}

int Median(std::vector<int> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A 513 map flat at one height whose colours and slopes change evenly across it (as a colour does
// across a smooth hillside, at the rate the texture levels drop) or at random from cell to cell; its
// level of detail made from the heights (every patch as coarse as can be) or from a rough shape on the
// half of the map before X = 256, the middle (patches down to the finest there, beside coarse ones).
// The ground drawn is the same flat plane either way.
TTerrainData FlatPatchwork(bool roughHalf, bool randomColours) {
  constexpr int side = 513;
  TTerrainData land;
  land.Side = side;
  const std::size_t cells = static_cast<std::size_t>(side) * side;
  land.Heights.assign(cells, 12000);
  land.Colours.resize(cells);
  land.Surface.resize(cells);
  std::minstd_rand random(7);
  for (int x = 0; x < side; ++x)
    for (int y = 0; y < side; ++y) {
      const auto i = static_cast<std::size_t>(x) * side + y;
      if (randomColours) {
        land.Colours[i] = static_cast<std::uint32_t>(random()) & 0xFFFFFFu;
        land.Surface[i] = ((static_cast<std::uint32_t>(random()) & 0x3F3Fu) + 0x6060u) | 255u << 16;
        continue;
      }
      land.Colours[i] = static_cast<std::uint32_t>(std::min(255, x / 2)) |
                        static_cast<std::uint32_t>(std::min(255, y / 2)) << 8 |
                        static_cast<std::uint32_t>((x + y) / 4) << 16;
      land.Surface[i] = static_cast<std::uint32_t>(96 + x / 8) |
                        static_cast<std::uint32_t>(160 - y / 8) << 8 | 255u << 16;
    }
  for (int n = side; n > 1; n /= 2) {
    land.SmallerColours.push_back(
        HalveColours(land.SmallerColours.empty() ? land.Colours : land.SmallerColours.back(), n));
    land.SmallerSurface.push_back(
        HalveColours(land.SmallerSurface.empty() ? land.Surface : land.SmallerSurface.back(), n));
  }
  std::vector<std::uint16_t> shape(land.Heights);
  if (roughHalf)
    for (std::size_t i = 0; i < static_cast<std::size_t>(256) * side; ++i)
      shape[i] = static_cast<std::uint16_t>(12000 + random() % 3000);
  land.Lod = BuildTerrainLod(land.Heights.data(), side, shape.data());
  land.Sky = {158, 227, 248};
  land.Sunlight = {255, 244, 214};
  land.Direction = 4;
  land.Elevation = 35;
  land.StartGround = 12000;
  return land;
}

}  // namespace

class TestView3D : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QString reason;
    QVERIFY2(CanDrawTerrain(&reason),
             qPrintable(reason));  // these tests need OpenGL: run them under Xvfb
  }

  void showsLandInMoreThanOneColour() {
    TView3DProgram program;
    QVERIFY(program.WaitForLand());
    QVERIFY(program.Preview().saveViewAction()->isEnabled());
    const QImage frame = program.Frame();
    QVERIFY(!frame.isNull());
    QCOMPARE(frame.size(), program.View().size() * program.View().devicePixelRatio());
    std::set<QRgb> colours;
    for (int y = 0; y < frame.height(); y += 3)
      for (int x = 0; x < frame.width(); x += 3) colours.insert(frame.pixel(x, y));
    QVERIFY2(colours.size() > 500, qPrintable(QString::number(colours.size())));
    QVERIFY(program.View().trianglesDrawn() > 0);
    QVERIFY(program.View().trianglesDrawn() <= TerrainView::TriangleBudget);
  }

  // The sun behind the camera, so the sky is one colour in both pictures.
  void startViewFramesWhatTheAerialPictureShows() {
    TView3DProgram program(4);
    QVERIFY(program.WaitForLand());
    const QImage view = program.View().renderImage(QSize(1024, 512));
    QCOMPARE(view.size(), QSize(1024, 512));
    // The aerial picture of the same map.
    TMap map;
    auto tables = std::make_unique<TTables>(program.Tables());
    TRandom rng;
    TStatus status;
    QVERIFY(GenerateMap(map, *tables, program.World->Options, rng, status));
    auto buffer = std::make_unique<TRenderBuffer>();
    const TPictureSize size = PaintAerial(map, *tables, *buffer, status);
    QImage aerial(size.Width, size.Height, QImage::Format_RGB32);
    for (int y = 0; y < size.Height; ++y)
      for (int x = 0; x < size.Width; ++x) {
        const TRGB p = (*buffer)[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)];
        aerial.setPixel(x, y, qRgb(p.R, p.G, p.B));
      }
    const TRGB sky = tables->SnapshotPalette[ColourSky].Rgb();
    const std::vector<int> a = Silhouette(aerial, sky), b = Silhouette(view, sky);
    const int height = 512;
    // The horizon (where the land rises out of the haze, most columns) and the highest peak.
    QVERIFY2(std::abs(Median(a) - Median(b)) <= 0.04 * height,
             qPrintable(QStringLiteral("horizon: aerial %1, 3D %2").arg(Median(a)).arg(Median(b))));
    const int peakA = *std::min_element(a.begin(), a.end()),
              peakB = *std::min_element(b.begin(), b.end());
    qInfo("horizon: aerial row %d, 3D row %d; highest peak: aerial row %d, 3D row %d", Median(a),
          Median(b), peakA, peakB);
    QVERIFY2(std::abs(peakA - peakB) <= 0.04 * height,
             qPrintable(QStringLiteral("peak: aerial %1, 3D %2").arg(peakA).arg(peakB)));
  }

  void orbitChangesTheViewAndHomeBringsItBack() {
    TView3DProgram program;
    QVERIFY(program.WaitForLand());
    TerrainView& view = program.View();
    const TTerrainCamera home = view.camera();
    QCOMPARE(home, view.homeCamera());
    const QImage before = program.Frame();
    const QPoint from = QRect(QPoint(), view.size()).center();
    QTest::mousePress(&view, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 10; ++step)
      QTest::mouseMove(&view, from + QPoint(12 * step, 4 * step));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, from + QPoint(120, 40));
    QVERIFY(!(view.camera() == home));
    const QImage orbited = program.Frame();
    QVERIFY(DifferentPixels(before, orbited) > before.width() * before.height() / 4);
    // A pan and a wheel notch, then Home.
    QTest::mousePress(&view, Qt::RightButton, {}, from);
    QTest::mouseMove(&view, from + QPoint(-30, 10));
    QTest::mouseRelease(&view, Qt::RightButton, {}, from + QPoint(-30, 10));
    QWheelEvent wheel(QPointF(from), view.mapToGlobal(QPointF(from)), {}, QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &wheel);
    program.FocusView();
    QTest::keyClick(&view, Qt::Key_Home);
    QCOMPARE(view.camera(), home);
    QCOMPARE(DifferentPixels(before, program.Frame()), 0);
  }

  // The view is a window of its own inside the tab: focusing the tab's view hands it the keyboard,
  // the keys typed there move the camera, Tab leaves it for the next control and the preview
  // window's tab accelerators still work.
  void theViewTakesTheKeysAndLeavesTheWindowItsAccelerators() {
    TView3DProgram program;
    QVERIFY(program.WaitForLand());
    TerrainView& view = program.View();
    TTerrainCamera camera = view.camera();
    Fly(camera, 40, 0, 0);
    view.setCamera(camera);
    program.FocusView();
    QVERIFY(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == &view; }, 5000));
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Home);
    QCOMPARE(view.camera(), view.homeCamera());
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Tab);
    QVERIFY(QTest::qWaitFor([&] { return QApplication::focusWidget() != nullptr; }, 5000));
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("exaggeration"));
    program.FocusView();
    QVERIFY(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == &view; }, 5000));
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_S, Qt::AltModifier);
    QCOMPARE(program.Preview().view(), PreviewView::Satellite);
  }

  // Straight at the highest peak, low, with W held: the camera climbs over it, never below the ground.
  void flightIntoAHillStaysAboveTheGround() {
    TView3DProgram program;
    QVERIFY(program.WaitForLand());
    TerrainView& view = program.View();
    const TTerrainData& land = *view.terrain();
    std::size_t highest = 0;
    for (std::size_t i = 0; i < land.Heights.size(); ++i)
      if (land.Heights[i] > land.Heights[highest]) highest = i;
    const double k = land.CellsPerUnit();
    const TVec3 peak{static_cast<double>(highest / land.Side) / k, land.Heights[highest] / 512.0,
                     static_cast<double>(highest % land.Side) / k};
    TTerrainCamera camera;
    camera.Position = {peak.X, 0, peak.Z + 12};
    camera.Position.Y = *land.GroundAt(camera.Position.X, camera.Position.Z, 1.0) + 1;
    camera.Yaw = 0;  // toward -z: the peak
    camera.Pitch = 0;
    view.setCamera(camera);
    double lowest = 1e9;
    QObject::connect(&view, &TerrainView::cameraMoved, &view,
                     [&] { lowest = std::min(lowest, view.clearance().value_or(1e9)); });
    program.FocusView();
    QTest::keyPress(&view, Qt::Key_W);
    QTest::qWait(3000);
    QTest::keyRelease(&view, Qt::Key_W);
    QVERIFY2(lowest >= CameraClearance - 1e-6, qPrintable(QString::number(lowest)));
    QVERIFY2(view.camera().Position.Z < peak.Z,
             "the flight did not pass the peak");  // it flew over
  }

  // From the start, from low over the land looking across it toward the sun and away from it,
  // straight down, and from beside the map below its edge where the ground's underside shows: the
  // same picture drawn the quick way and the plain way, but for a few pixels on an outline, where a
  // face turned away covered a pixel's centre that the face in front leaves to what is behind.
  void quickFrameDrawsWhatThePlainOneDraws() {
    TView3DProgram program;
    QVERIFY(program.WaitForLand());
    TerrainView& view = program.View();
    const TTerrainData& land = *view.terrain();
    const TVec3 sun = SunDirection(land.Direction, land.Elevation);
    const double towardSun = std::atan2(sun.X, -sun.Z);
    auto over = [&](double x, double z, double lift, double yaw, double pitch) {
      return TTerrainCamera{{x, *land.GroundAt(x, z, 1.0) + lift, z}, yaw, pitch};
    };
    const double edge = *land.GroundAt(0, 256, 1.0);
    const std::vector<std::pair<const char*, TTerrainCamera>> cameras = {
        {"start", view.homeCamera()},
        {"low toward the sun", over(200, 300, 3, towardSun, 0.05)},
        {"low away from the sun", over(200, 300, 3, towardSun + 3.14159, -0.05)},
        {"straight down", over(256, 256, 150, 0.3, -1.5)},
        {"beside the map, below its edge", {{-6, edge - 2, 256}, 1.5708, 0.1}},
    };
    for (const auto& [name, camera] : cameras) {
      view.setCamera(camera);
      view.setPlainDrawing(true);
      const QImage plain = program.Frame();
      view.setPlainDrawing(false);
      const QImage quick = program.Frame();
      QCOMPARE(quick.size(), plain.size());
      qint64 apart = 0;
      for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
          const QRgb a = plain.pixel(x, y), b = quick.pixel(x, y);
          if (std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                        std::abs(qBlue(a) - qBlue(b))}) > 2)
            ++apart;
        }
      QVERIFY2(apart <= plain.width() * plain.height() / 10000,
               qPrintable(QStringLiteral("%1: %2 pixels apart").arg(QLatin1String(name)).arg(apart)));
    }
  }

  // The same flat land drawn with coarse patches only and with fine patches beside coarse ones on
  // half of it. Where the colours change evenly every level shows them alike, so the pictures are the
  // same but for a few pixels (a patch showing its level's texels off the place of its vertices
  // draws a step where the levels meet). Where they change at random from cell to cell the fine
  // patches show detail the coarse ones average away, but on the line where they meet, the middle
  // column of the picture, the fine side takes the coarse patch's colours: no step there.
  void patchesOfEveryLevelAgreeWhereTheyMeet_data() {
    QTest::addColumn<bool>("randomColours");
    QTest::newRow("colours changing evenly") << false;
    QTest::newRow("colours at random") << true;
  }
  void patchesOfEveryLevelAgreeWhereTheyMeet() {
    QFETCH(bool, randomColours);
    auto* viewWindow = new TerrainView;
    TerrainView& view = *viewWindow;
    const std::unique_ptr<QWidget> host(QWidget::createWindowContainer(viewWindow));
    host->resize(640, 360);
    host->show();
    QVERIFY(QTest::qWaitFor([&] { return view.framesDrawn() > 0; }, WaitMs));
    // An odd width: the middle column's pixels have their centres on the line X = 256.
    const QSize size(961, 541);
    view.setTerrain(std::make_shared<const TTerrainData>(FlatPatchwork(false, randomColours)));
    view.goHome();
    const QImage coarse = view.renderImage(size);
    const int coarsePatches = view.patchesDrawn();
    view.setTerrain(std::make_shared<const TTerrainData>(FlatPatchwork(true, randomColours)));
    const QImage mixed = view.renderImage(size);
    const int mixedPatches = view.patchesDrawn();
    QCOMPARE(mixed.size(), size);
    QVERIFY2(mixedPatches > 4 * coarsePatches,
             qPrintable(QStringLiteral("%1, %2 patches").arg(coarsePatches).arg(mixedPatches)));
    const TRGB sky = view.terrain()->Sky;
    const int horizon = Silhouette(mixed, sky)[static_cast<std::size_t>(size.width() / 2)];
    QVERIFY(horizon < size.height() / 2);
    auto apart = [&](int x, int y) {
      const QRgb a = coarse.pixel(x, y), b = mixed.pixel(x, y);
      return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                       std::abs(qBlue(a) - qBlue(b))}) > 3;
    };
    qint64 inPicture = 0, inMiddle = 0;
    for (int y = 0; y < size.height(); ++y) {
      for (int x = 0; x < size.width(); ++x) inPicture += apart(x, y);
      inMiddle += apart(size.width() / 2, y);
    }
    qInfo(
        "%d and %d patches drawn; pixels apart: %lld in the picture, %lld of the %d of the middle "
        "column below the horizon",
        coarsePatches, mixedPatches, static_cast<long long>(inPicture),
        static_cast<long long>(inMiddle), size.height() - horizon);
    if (!randomColours)
      QVERIFY2(inPicture <= size.width() * size.height() / 1000,
               qPrintable(QStringLiteral("%1 pixels apart").arg(inPicture)));
    else
      QVERIFY2(inPicture > size.width() * size.height() / 10 &&
                   inMiddle <= (size.height() - horizon) / 50,
               qPrintable(QStringLiteral("%1 pixels apart in the middle column").arg(inMiddle)));
  }

  void saveWritesAWholePngOfTheAskedSize_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("fromAnotherTab");  // the view's window hidden
    QTest::newRow("small") << QSize(640, 360) << false;
    QTest::newRow("largest") << QSize(TerrainView::MaxImageWidth, TerrainView::MaxImageHeight)
                             << false;
    QTest::newRow("from the satellite tab") << QSize(640, 360) << true;
  }
  void saveWritesAWholePngOfTheAskedSize() {
    QFETCH(QSize, size);
    QFETCH(bool, fromAnotherTab);
    TWorkingDirectory dir;
    TView3DProgram program;
    QVERIFY(program.WaitForLand());
    if (fromAnotherTab) {
      program.Preview().setView(PreviewView::Satellite);
      QVERIFY(QTest::qWaitFor([&] { return !program.View().isExposed(); }, 5000));
    }
    const QString path = QDir(dir.Path()).filePath(QStringLiteral("flight.png"));
    QVERIFY(WithModal(
        [&] { program.Preview().saveViewAction()->trigger(); },
        [&](QWidget* dialog) {
          QCOMPARE(dialog->objectName(), QStringLiteral("saveViewDialog"));
          dialog->findChild<QLineEdit*>(QStringLiteral("fileName"))->setText(path);
          dialog->findChild<QSpinBox*>(QStringLiteral("viewWidth"))->setValue(size.width());
          dialog->findChild<QSpinBox*>(QStringLiteral("viewHeight"))->setValue(size.height());
          dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        }));
    QImage saved;
    QVERIFY(saved.load(path, "PNG"));
    QCOMPARE(saved.size(), size);
    std::set<QRgb> colours;  // land drawn, not only the sky
    for (int y = 0; y < saved.height(); y += 7)
      for (int x = 0; x < saved.width(); x += 7) colours.insert(saved.pixel(x, y));
    QVERIFY2(colours.size() > 200, qPrintable(QString::number(colours.size())));
    QCOMPARE(QDir(dir.Path()).entryList(QDir::Files),
             QStringList{QStringLiteral("flight.png")});  // nothing left beside it
  }

  void newMapWhileFlyingKeepsTheCamera() {
    TView3DProgram program;
    QVERIFY(program.WaitForLand());
    TerrainView& view = program.View();
    TTerrainCamera camera = view.camera();
    Fly(camera, 60, 10, 5);
    view.setCamera(camera);
    camera = view.camera();
    const QImage before = program.Frame();
    const TTerrainData* first = view.terrain();
    program.Tables().CurrentSettings[RowWaterLevel].Value += 6000;
    program.Preview().setSource(program.Tables().CurrentSettings, program.Tables().CurrentPalette,
                                program.World->Options);
    QVERIFY(program.WaitForLand());
    QVERIFY(view.terrain() != first);
    QCOMPARE(view.camera(), camera);
    QVERIFY(DifferentPixels(before, program.Frame()) > 1000);
  }
};

QTEST_MAIN(TestView3D)
#include "test_view3d.moc"
