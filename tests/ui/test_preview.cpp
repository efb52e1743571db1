// The preview window: its pictures are the core's, bit for bit; changes coalesce; it never touches
// the program's map, tables, random source, status line or pictures; it follows the value editor
// while the editor is open; its views zoom, pan and fit; its map options reach New Map; it remembers
// its place.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QWheelEvent>

#include <sys/resource.h>

#include <fstream>
#include <memory>
#include <string>

#include "generate/map_dump.h"
#include "generate/new_map.h"
#include "model/random.h"
#include "render/aerial.h"
#include "render/satellite.h"
#include "render/viewer.h"
#include "ui/picture_view.h"
#include "ui/preview_window.h"
#include "ui/preview_worker.h"
#include "ui/terrain_tab.h"
#include "ui/terrain_view.h"
#include "ui_fixtures.h"

using namespace orvane;
using namespace orvane::ui;
using namespace orvane::ui::test;

Q_DECLARE_METATYPE(orvane::ui::PreviewView)

namespace {

// Generous: the sanitizer builds are many times slower, the thread sanitizer's most, and more so on a
// loaded machine (a 2049 map took over two minutes there with other builds running).
#if defined(__SANITIZE_THREAD__)
constexpr int WaitMs = 600000;
#else
constexpr int WaitMs = 120000;
#endif

QAction* Action(MainWindow& window, const char* name) {
  return window.findChild<QAction*>(QString::fromLatin1(name));
}

// The picture the core makes of these tables and options, in a world of the test's own: the file
// the render menu would write, read back.
QImage CoreRender(const TSettingsTable& settings, const TPaletteTable& palette,
                  const TMapOptions& options, PreviewView view) {
  TMap map;
  auto tables = std::make_unique<TTables>();
  tables->CurrentSettings = settings;
  tables->CurrentPalette = palette;
  TRandom rng;
  TStatus status;
  TNoViewer viewer;
  auto buffer = std::make_unique<TRenderBuffer>();
  QTemporaryDir dir;
  const std::string file = QDir(dir.path()).filePath(QStringLiteral("core.bmp")).toStdString();
  if (!GenerateMap(map, *tables, options, rng, status)) qFatal("New Map refused");
  if (view == PreviewView::Satellite)
    RenderSatellite(map, *buffer, status, viewer, file);
  else
    RenderAerial(map, *tables, *buffer, status, viewer, file);
  return QImage(QString::fromStdString(file), "BMP").convertToFormat(QImage::Format_RGB32);
}

// Waits until the view shows the full-size picture of the preview's latest request.
bool WaitForLatest(PreviewWindow& preview, PreviewView view) {
  return QTest::qWaitFor(
      [&] {
        return preview.shownRequest(view) == preview.latestRequest() && preview.shownFinal(view);
      },
      WaitMs);
}

PictureView& ViewOf(PreviewWindow& preview, PreviewView view) {
  return view == PreviewView::Satellite ? preview.satelliteView() : preview.aerialView();
}

// The number of pixels in which two pictures differ, -1 if their sizes or formats differ.
qint64 DifferentPixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.format() != b.format()) return -1;
  qint64 different = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) ++different;
  return different;
}

// The program with its preview window shown.
struct TPreviewProgram : TTestProgram {
  TPreviewProgram() {
    Action(Window(), "previewAction")->trigger();
    if (!QTest::qWaitForWindowExposed(&Preview())) qFatal("the preview window did not appear");
  }
  PreviewWindow& Preview() { return Forms->previewWindow; }
};

// Everything of the program's own that a preview must leave alone.
struct TProgramState {
  explicit TProgramState(TTestProgram& program)
      : Checksum(MapChecksum(program.World->Map)),
        Side(program.World->Map.Side()),
        Rng(program.World->Rng.RandSeed),
        Tables(std::make_unique<TTables>(program.Tables())),
        Options(program.World->Options),
        Status(program.StatusText()) {}
  std::uint64_t Checksum;
  int Side;
  std::uint32_t Rng;
  std::unique_ptr<TTables> Tables;
  TMapOptions Options;
  QString Status;
};

bool SameTables(const TTables& a, const TTables& b) {
  return a.CurrentSettings == b.CurrentSettings && a.SnapshotSettings == b.SnapshotSettings &&
         a.EditSettings == b.EditSettings && a.DefaultSettings == b.DefaultSettings &&
         a.CurrentPalette == b.CurrentPalette && a.SnapshotPalette == b.SnapshotPalette &&
         a.EditPalette == b.EditPalette && a.DefaultPalette == b.DefaultPalette;
}

}  // namespace

class TestPreview : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

  void viewMenuShowsAndHidesTheWindow();
  void pictureEqualsTheCoresRender_data();
  void pictureEqualsTheCoresRender();
  void largeMapShowsTheClassicSizeFirst();
  void burstOfChangesEndsInTheLastWithFewGenerations();
  void previewsNeverTouchTheProgramsWorld();
  void followsTheEditTableWhileTheEditorIsOpen();
  void mapSizeReachesNewMapButNotDuringACommand();
  void sizeTheMachineCannotHoldIsRefused();
  void satelliteViewZoomsPansAndFits();
  void aerialViewFitsTheWidth();
  void pictureKeysActOnlyWhileThePictureHasTheFocus();
  void remembersItsPlaceAndSize();
  void threeDTabSaysSoWithoutOpenGL();
};

// View > Preview, after Render, shows the preview window and is ticked while it is shown.
void TestPreview::viewMenuShowsAndHidesTheWindow() {
  TTestProgram program;
  MainWindow& window = program.Window();
  const QList<QAction*> menus = window.menuBar()->actions();
  QCOMPARE(menus.size(), 4);
  QCOMPARE(menus[1]->text(), QStringLiteral("&Render"));
  QCOMPARE(menus[2]->text(), QStringLiteral("&View"));
  QCOMPARE(menus[2]->menu()->objectName(), QStringLiteral("viewMenu"));
  QAction* preview = Action(window, "previewAction");
  QCOMPARE(preview->text(), QStringLiteral("&Preview"));
  QVERIFY(preview->isCheckable());
  QVERIFY(!preview->isChecked());
  QVERIFY(!program.Forms->previewWindow.isVisible());

  preview->trigger();
  PreviewWindow& previewWindow = program.Forms->previewWindow;
  QVERIFY(QTest::qWaitForWindowExposed(&previewWindow));
  QCOMPARE(previewWindow.windowTitle(), QStringLiteral("Orvane 2 - Preview"));
  QVERIFY(preview->isChecked());
  QVERIFY2(previewWindow.minimumSize() != previewWindow.maximumSize(),
           "the preview window can be resized");
  // The main window keeps its fixed size with the new menu.
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QCOMPARE(window.minimumSize(), window.maximumSize());
  QCOMPARE(window.width(), 372);

  previewWindow.close();
  QVERIFY(!preview->isChecked());
  preview->trigger();
  QVERIFY(previewWindow.isVisible());
  preview->trigger();
  QVERIFY(!previewWindow.isVisible());
}

void TestPreview::pictureEqualsTheCoresRender_data() {
  QTest::addColumn<PreviewView>("view");
  QTest::addColumn<int>("side");
  QTest::addColumn<int>("waterLevel");
  QTest::addColumn<int>("sky");
  QTest::addColumn<int>("erosion");
  QTest::newRow("satellite, defaults") << PreviewView::Satellite << 513 << 20000 << -1 << 0;
  QTest::newRow("aerial, defaults") << PreviewView::Aerial << 513 << 20000 << -1 << 0;
  QTest::newRow("satellite, high water, 1025")
      << PreviewView::Satellite << 1025 << 30000 << -1 << 0;
  QTest::newRow("aerial, another sky, 513") << PreviewView::Aerial << 513 << 15000 << 0x336699 << 0;
  QTest::newRow("satellite, eroded") << PreviewView::Satellite << 513 << 20000 << -1 << 60;
}

void TestPreview::pictureEqualsTheCoresRender() {
  QFETCH(PreviewView, view);
  QFETCH(int, side);
  QFETCH(int, waterLevel);
  QFETCH(int, sky);
  QFETCH(int, erosion);
  TPreviewProgram program;
  TTables& tables = program.Tables();
  tables.CurrentSettings[RowSeed].Value = 4242;
  tables.CurrentSettings[RowWaterLevel].Value = waterLevel;
  if (sky >= 0) {
    tables.CurrentPalette[ColourSky].R = static_cast<std::uint8_t>(sky >> 16);
    tables.CurrentPalette[ColourSky].G = static_cast<std::uint8_t>(sky >> 8);
    tables.CurrentPalette[ColourSky].B = static_cast<std::uint8_t>(sky);
  }
  program.Preview().setView(view);
  const TMapOptions options{side, erosion, 30};
  program.Window().setMapOptions(options);
  QVERIFY(WaitForLatest(program.Preview(), view));

  const QImage shown = ViewOf(program.Preview(), view).picture();
  const QImage core = CoreRender(tables.CurrentSettings, tables.CurrentPalette, options, view);
  QCOMPARE(DifferentPixels(shown, core), qint64{0});
  QCOMPARE(program.Preview().findChild<QLabel*>(QStringLiteral("stateText"))->text(),
           QStringLiteral("%1 x %1").arg(side));
}

// A map of 2049 cells a side is shown at 513 first, then whole; the quick picture is the core's
// 513 map of the same settings.
void TestPreview::largeMapShowsTheClassicSizeFirst() {
  TPreviewProgram program;
  QSignalSpy shown(&program.Preview(), &PreviewWindow::pictureShown);
  program.Tables().CurrentSettings[RowSeed].Value = 7;
  program.Window().setMapOptions(TMapOptions{2049});
  QVERIFY(WaitForLatest(program.Preview(), PreviewView::Satellite));
  const std::uint64_t latest = program.Preview().latestRequest();

  QList<bool> finals;
  for (const QList<QVariant>& picture : shown)
    if (picture[1].value<std::uint64_t>() == latest) finals << picture[2].toBool();
  QCOMPARE(finals, (QList<bool>{false, true}));
  const QImage full = program.Preview().satelliteView().picture();
  QCOMPARE(DifferentPixels(
               full, CoreRender(program.Tables().CurrentSettings, program.Tables().CurrentPalette,
                                TMapOptions{2049}, PreviewView::Satellite)),
           qint64{0});
}

// A hundred changes in one burst: the last one is shown, and only a few maps were begun.
void TestPreview::burstOfChangesEndsInTheLastWithFewGenerations() {
  TPreviewProgram program;
  PreviewWindow& preview = program.Preview();
  QVERIFY(WaitForLatest(preview, PreviewView::Satellite));
  const int startedBefore = preview.worker().generationsStarted();
  TTables& tables = program.Tables();
  for (int change = 1; change <= 100; ++change) {
    tables.CurrentSettings[RowWaterLevel].Value = 10001 + 100 * change;  // never the default 20000
    program.Window().setMapOptions(program.World->Options);              // sends the current tables
  }
  QVERIFY(WaitForLatest(preview, PreviewView::Satellite));
  QTRY_VERIFY(preview.worker().idle());
  // A map is begun afresh at most once per stage boundary the worker crosses while the burst lasts:
  // a handful on an idle machine, more on a loaded one, always far fewer than the changes.
  const int generations = preview.worker().generationsStarted() - startedBefore;
  QVERIFY2(generations >= 1 && generations <= 25,
           qPrintable(QStringLiteral("%1 maps begun").arg(generations)));
  QCOMPARE(preview.worker().generationsStarted(),
           preview.worker().generationsFinished() + preview.worker().generationsDropped());
  QCOMPARE(DifferentPixels(preview.satelliteView().picture(),
                           CoreRender(tables.CurrentSettings, tables.CurrentPalette, TMapOptions{},
                                      PreviewView::Satellite)),
           qint64{0});
}

// The program's map (after a New Map), random state, tables, map options, status line and pictures
// are the same after any number of previews, of either view and of several sizes.
void TestPreview::previewsNeverTouchTheProgramsWorld() {
  TWorkingDirectory directory;
  QVERIFY(directory.IsValid());
  TPreviewProgram program;
  Action(program.Window(), "newMapAction")->trigger();
  QCOMPARE(program.StatusText(), QStringLiteral("Ready"));
  const TProgramState before(program);

  PreviewWindow& preview = program.Preview();
  TTables settings = program.Tables();
  int statusChanges = 0;
  const QString ready = program.StatusText();
  for (int round = 0; round < 12; ++round) {
    settings.CurrentSettings[RowSeed].Value = 100 + round;
    settings.CurrentSettings[RowGrowScale].Value = 1 + round % 3;
    settings.CurrentPalette[ColourGrass1].G = static_cast<std::uint8_t>(20 * round);
    preview.setView(round % 2 == 0 ? PreviewView::Satellite : PreviewView::Aerial);
    preview.setSource(settings.CurrentSettings, settings.CurrentPalette,
                      TMapOptions{round % 3 == 0 ? 1025 : 513});
    // Every pass of event processing while the preview works sees the program idle and unchanged.
    QVERIFY(QTest::qWaitFor(
        [&] {
          if (program.Status.Busy() || program.StatusText() != ready) ++statusChanges;
          return preview.shownRequest(preview.view()) == preview.latestRequest() &&
                 preview.shownFinal(preview.view());
        },
        WaitMs));
  }
  QCOMPARE(statusChanges, 0);
  const TProgramState after(program);
  QCOMPARE(after.Checksum, before.Checksum);
  QCOMPARE(after.Side, before.Side);
  QCOMPARE(after.Rng, before.Rng);
  QVERIFY(SameTables(*after.Tables, *before.Tables));
  QVERIFY(after.Options == before.Options);
  QCOMPARE(after.Status, QStringLiteral("Ready"));
  QVERIFY(program.Viewer.Opened.empty());
  QVERIFY(QDir(directory.Path()).entryList(QDir::Files).isEmpty());
  QVERIFY(QApplication::overrideCursor() == nullptr);
}

// While the editor is open every change of its edit table is previewed; after Cancel the current
// table is previewed again. The editor draws exactly as before: one draw for Random.
void TestPreview::followsTheEditTableWhileTheEditorIsOpen() {
  TPreviewProgram program;
  PreviewWindow& preview = program.Preview();
  QVERIFY(WaitForLatest(preview, PreviewView::Satellite));
  TTables& tables = program.Tables();
  const TSettingsTable current = tables.CurrentSettings;
  auto* list = program.Window().findChild<QTreeWidget*>(QStringLiteral("settingsList"));
  list->clearSelection();
  list->topLevelItem(RowWaterLevel)->setSelected(true);

  QStringList failures;
  const bool opened = WithModal(
      [&] { program.Window().editSelectedSetting(); },
      [&](QWidget* editor) {
        auto* bar = editor->findChild<QScrollBar*>(QStringLiteral("valueBar"));
        for (int value : {30000, 31000, 32000}) bar->setValue(value);
        if (!WaitForLatest(preview, PreviewView::Satellite))
          failures << "no picture of the moved bar";
        const TSettingsTable edited = tables.EditSettings;
        if (edited[RowWaterLevel].Value != 32000)
          failures << "the bar did not reach the edit table";
        if (DifferentPixels(preview.satelliteView().picture(),
                            CoreRender(edited, tables.CurrentPalette, TMapOptions{},
                                       PreviewView::Satellite)) != 0)
          failures << "the picture is not that of the edit table";

        const TRandom before = program.World->Rng;
        QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("randomButton")),
                          Qt::LeftButton);
        TRandom once = before;
        Random(once, 1);
        if (program.World->Rng.RandSeed != once.RandSeed) failures << "Random drew other than once";
        const std::uint64_t afterRandom = preview.latestRequest();
        QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("resetAllButton")),
                          Qt::LeftButton);
        if (preview.latestRequest() == afterRandom) failures << "Reset all was not previewed";
        if (!WaitForLatest(preview, PreviewView::Satellite))
          failures << "no picture after Reset all";
        if (DifferentPixels(preview.satelliteView().picture(),
                            CoreRender(tables.DefaultSettings, tables.CurrentPalette, TMapOptions{},
                                       PreviewView::Satellite)) != 0)
          failures << "the picture is not that of the defaults";
        QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("cancelButton")),
                          Qt::LeftButton);
      });
  QVERIFY(opened);
  QVERIFY2(failures.isEmpty(), qPrintable(failures.join(", ")));
  QVERIFY(tables.CurrentSettings == current);
  QVERIFY(WaitForLatest(preview, PreviewView::Satellite));
  QCOMPARE(DifferentPixels(
               preview.satelliteView().picture(),
               CoreRender(current, tables.CurrentPalette, TMapOptions{}, PreviewView::Satellite)),
           qint64{0});
}

// With an address space of 1 GB more than the program takes, a 16385 map (over 8 GB) is refused
// before anything is made: the size stays, the preview says why, and New Map of such a size from
// elsewhere (a settings file) ends in an error box instead of a map.
void TestPreview::sizeTheMachineCannotHoldIsRefused() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  QSKIP("the sanitizers reserve more address space than the limit");
#endif
  TPreviewProgram program;
  auto* sizes = program.Preview().findChild<QComboBox*>(QStringLiteral("sizeBox"));
  auto* state = program.Preview().findChild<QLabel*>(QStringLiteral("stateText"));
  rlimit before{};
  QCOMPARE(getrlimit(RLIMIT_AS, &before), 0);
  struct TRestore {
    rlimit limit;
    ~TRestore() { setrlimit(RLIMIT_AS, &limit); }
  } restore{before};
  rlimit low = before;
  low.rlim_cur = 1ull << 40;  // far above what the program has mapped, then brought down below
  QCOMPARE(setrlimit(RLIMIT_AS, &low), 0);
  std::ifstream status("/proc/self/status");
  std::string line;
  unsigned long long vmKb = 0;
  while (std::getline(status, line))
    if (line.rfind("VmSize:", 0) == 0) vmKb = std::stoull(line.substr(7));
  QVERIFY(vmKb > 0);
  low.rlim_cur = vmKb * 1024 + (1ull << 30);
  QCOMPARE(setrlimit(RLIMIT_AS, &low), 0);

  sizes->setCurrentIndex(sizes->findData(16385));
  emit sizes->activated(sizes->currentIndex());
  QCOMPARE(program.World->Options.Side, 513);
  QCOMPARE(sizes->currentData().toInt(), 513);
  QVERIFY2(state->text().startsWith(QStringLiteral("Not this size: the run needs about 8.")),
           qPrintable(state->text()));

  program.Window().setMapOptions(TMapOptions{16385});
  QCOMPARE(program.World->Options.Side, 16385);
  QString error;
  WithModal([&] { Action(program.Window(), "newMapAction")->trigger(); },
            [&](QWidget* modal) {
              if (auto* box = qobject_cast<QMessageBox*>(modal)) error = box->text();
              modal->close();
            });
  QVERIFY2(error.startsWith(QStringLiteral("Not enough memory: the run needs about 8.")),
           qPrintable(error));
  QCOMPARE(program.World->Map.Side(), 513);
  QCOMPARE(program.StatusText(), QStringLiteral("Ready"));
}

// The map size chosen in the preview window is New Map's; while a command runs it cannot be changed.
void TestPreview::mapSizeReachesNewMapButNotDuringACommand() {
  TPreviewProgram program;
  auto* sizes = program.Preview().findChild<QComboBox*>(QStringLiteral("sizeBox"));
  QCOMPARE(sizes->count(), 7);
  QCOMPARE(sizes->currentData().toInt(), 513);
  // The huge sizes are offered with the memory a map of theirs needs.
  QCOMPARE(sizes->itemText(sizes->findData(513)), QStringLiteral("513 x 513 (classic)"));
  QVERIFY2(sizes->itemText(sizes->findData(8193)).startsWith(QStringLiteral("8193 x 8193, 2.")),
           qPrintable(sizes->itemText(sizes->findData(8193))));
  QVERIFY2(sizes->itemText(sizes->findData(16385)).startsWith(QStringLiteral("16385 x 16385, 8.")),
           qPrintable(sizes->itemText(sizes->findData(16385))));
  sizes->setCurrentIndex(sizes->findData(257));
  emit sizes->activated(sizes->currentIndex());
  QCOMPARE(program.World->Options.Side, 257);
  auto* erosion = program.Preview().findChild<QSpinBox*>(QStringLiteral("erosionBox"));
  auto* talus = program.Preview().findChild<QSpinBox*>(QStringLiteral("talusBox"));
  QCOMPARE(erosion->value(), 0);
  QCOMPARE(erosion->text(), QStringLiteral("off"));
  QCOMPARE(talus->value(), TalusDefault);
  erosion->setValue(40);
  talus->setValue(25);
  QVERIFY(program.World->Options == (TMapOptions{257, 40, 25}));
  // Options set elsewhere (a settings file) show in the controls.
  program.World->Options.ErosionStrength = 0;
  program.Window().setMapOptions(TMapOptions{257, 7, 11});
  QCOMPARE(erosion->value(), 7);
  QCOMPARE(talus->value(), 11);
  Action(program.Window(), "newMapAction")->trigger();
  QCOMPARE(program.World->Map.Side(), 257);
  // The views show a map of every size: Satellite writes the 257 map's 256 x 256 picture, no error.
  {
    TWorkingDirectory directory;
    QVERIFY(!WithModal([&] { Action(program.Window(), "satelliteAction")->trigger(); },
                       [&](QWidget* modal) { modal->close(); }));
    QCOMPARE(directory.FileSize(QStringLiteral("tmpsat.bmp")), qint64{54 + 256 * 256 * 3});
  }
  QCOMPARE(program.StatusText(), QStringLiteral("Ready"));

  bool enabledDuring = true;
  int refused = -1;
  ProbeWhile([&] { Action(program.Window(), "newMapAction")->trigger(); },
             [&] {
               if (!program.Status.Busy() || refused >= 0) return;
               enabledDuring = sizes->isEnabled();
               program.Window().setMapOptions(TMapOptions{1025});
               refused = program.World->Options.Side;
             });
  QVERIFY(!enabledDuring);
  QVERIFY(!erosion->isEnabled() || !enabledDuring);
  QCOMPARE(refused, 257);
  QCOMPARE(sizes->currentData().toInt(), 257);
  QVERIFY(sizes->isEnabled());
}

void TestPreview::satelliteViewZoomsPansAndFits() {
  PictureView view(PictureView::Mode::Zoomable);
  view.resize(400, 300);
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  QImage picture(512, 512, QImage::Format_RGB888);
  picture.fill(Qt::darkGreen);
  view.setPicture(picture);
  // Fitted: the whole picture, centred.
  QVERIFY(view.fitted());
  QCOMPARE(view.scale(), 300.0 / 512);
  QCOMPARE(view.offset(), QPointF((400 - 300) / 2.0, 0));

  // The wheel zooms around the cursor: the picture point under it stays under it.
  const QPointF cursor(100, 200);
  const QPointF under = view.pictureAt(cursor);
  QWheelEvent wheel(cursor, view.mapToGlobal(cursor), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&view, &wheel);
  QCOMPARE(view.scale(), 300.0 / 512 * 1.25);
  QVERIFY(!view.fitted());
  QVERIFY((view.pictureAt(cursor) - under).manhattanLength() < 1e-9);

  // Dragging moves the picture with the mouse.
  const QPointF before = view.offset();
  QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
  QMouseEvent move(QEvent::MouseMove, QPointF(80, 40), view.mapToGlobal(QPointF(80, 40)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&view, &move);
  QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, QPoint(80, 40));
  QCOMPARE(view.offset(), before + QPointF(30, -10));

  // 1 shows the picture pixel for pixel, keeping the middle; 0 fits it again.
  const QPointF middle = view.pictureAt(QPointF(200, 150));
  QTest::keyClick(&view, Qt::Key_1);
  QCOMPARE(view.scale(), 1.0);
  QVERIFY((view.pictureAt(QPointF(200, 150)) - middle).manhattanLength() < 1e-9);
  // A new picture of the same size keeps the zoom and the place; one of the same land at twice the
  // size shows the same part of it.
  view.setPicture(picture.copy());
  QCOMPARE(view.scale(), 1.0);
  QImage finer(1024, 1024, QImage::Format_RGB32);
  view.setPicture(finer);
  QCOMPARE(view.scale(), 0.5);
  QVERIFY((view.pictureAt(QPointF(200, 150)) - middle * 2).manhattanLength() < 1e-9);
  view.setPicture(picture);
  QCOMPARE(view.scale(), 1.0);
  QTest::keyClick(&view, Qt::Key_0);
  QVERIFY(view.fitted());
  QCOMPARE(view.scale(), 300.0 / 512);
  // Fitted, it follows the window's size.
  view.resize(600, 600);
  QTRY_COMPARE(view.scale(), 600.0 / 512);
  // The zoom has its bounds.
  for (int i = 0; i < 100; ++i) view.zoomAround(QPointF(10, 10), 2);
  QCOMPARE(view.scale(), PictureView::MaxScale);

  // A large picture comes with copies at half size and less, down to 1024 pixels wide, averaged.
  QImage large(4096, 2048, QImage::Format_RGB32);
  large.fill(qRgb(10, 20, 30));
  for (int y = 0; y < large.height(); y += 2) large.setPixel(0, y, qRgb(250, 20, 30));
  const QList<QImage> copies = ReducedCopies(large);
  QCOMPARE(copies.size(), 2);
  QCOMPARE(copies[0].size(), QSize(2048, 1024));
  QCOMPARE(copies[1].size(), QSize(1024, 512));
  QCOMPARE(qGreen(copies[1].pixel(500, 200)), 20);
  QVERIFY(ReducedCopies(picture).isEmpty());
}

void TestPreview::aerialViewFitsTheWidth() {
  PictureView view(PictureView::Mode::FitWidth);
  view.resize(512, 400);
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  view.setPicture(QImage(1024, 512, QImage::Format_RGB888));
  QCOMPARE(view.scale(), 0.5);
  QCOMPARE(view.offset(), QPointF(0, (400 - 256) / 2.0));
  view.resize(2048, 400);
  QTRY_COMPARE(view.scale(), 2.0);
  // The wheel and the keys do not zoom it.
  view.zoomAround(QPointF(5, 5), 2);
  QTest::keyClick(&view, Qt::Key_1);
  QCOMPARE(view.scale(), 2.0);
}

// The picture's keys are in the View menu with their shortcuts, and act only while the picture has
// the focus: typed into a number field, 0 and 1 are digits of the number.
void TestPreview::pictureKeysActOnlyWhileThePictureHasTheFocus() {
  TPreviewProgram program;
  PreviewWindow& preview = program.Preview();
  preview.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&preview));
  QVERIFY(WaitForLatest(preview, PreviewView::Satellite));
  PictureView& picture = preview.satelliteView();

  auto* menu = preview.findChild<QMenu*>(QStringLiteral("pictureMenu"));
  QVERIFY(menu != nullptr);
  QStringList shown;
  for (QAction* action : menu->actions())
    shown << action->text() + QLatin1Char(' ') + action->shortcut().toString();
  QCOMPARE(shown, (QStringList{"&Fit 0", "&Actual Size 1", "Zoom &In +", "Zoom &Out -"}));

  auto* erosion = preview.findChild<QSpinBox*>(QStringLiteral("erosionBox"));
  erosion->setFocus();
  QTRY_VERIFY(erosion->hasFocus());
  erosion->findChild<QLineEdit*>()->selectAll();
  for (Qt::Key key : {Qt::Key_1, Qt::Key_0}) QTest::keyClick(QApplication::focusWidget(), key);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_1, Qt::AltModifier);
  QVERIFY(picture.fitted());
  QCOMPARE(erosion->text(), QStringLiteral("10"));

  picture.setFocus();
  QTRY_VERIFY(picture.hasFocus());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_1);
  QCOMPARE(picture.scale(), 1.0);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_0);
  QVERIFY(picture.fitted());
  preview.hide();
}

// The place and size of the preview window outlive the window.
void TestPreview::remembersItsPlaceAndSize() {
  QRect placed;
  {
    TPreviewProgram program;
    PreviewWindow& preview = program.Preview();
    preview.setGeometry(QRect(preview.geometry().topLeft() + QPoint(13, 17), QSize(700, 555)));
    QTRY_COMPARE(preview.size(), QSize(700, 555));
    placed = preview.geometry();
    preview.hide();
  }
  PreviewWindow again;
  QVERIFY(again.hasRememberedPlace());
  QCOMPARE(again.size(), placed.size());
  again.show();
  QVERIFY(QTest::qWaitForWindowExposed(&again));
  QCOMPARE(again.size(), placed.size());
  // Where the frame goes is the window system's to settle, to a pixel or so.
  QVERIFY2((again.geometry().topLeft() - placed.topLeft()).manhattanLength() <= 2,
           qPrintable(QStringLiteral("placed at %1,%2, back at %3,%4")
                          .arg(placed.x())
                          .arg(placed.y())
                          .arg(again.x())
                          .arg(again.y())));
}

// Where OpenGL 3.3 cannot be had (Qt's offscreen platform has none), the 3D tab says so in words,
// Save 3D View stays off, and the other views go on as before; where it can, the tab holds the view.
void TestPreview::threeDTabSaysSoWithoutOpenGL() {
  TPreviewProgram program;
  PreviewWindow& preview = program.Preview();
  preview.setView(PreviewView::Terrain);
  QVERIFY(QTest::qWaitFor(
      [&] { return preview.shownRequest(PreviewView::Terrain) == preview.latestRequest(); },
      WaitMs));
  auto* message = preview.findChild<QLabel*>(QStringLiteral("message"));
  if (CanDrawTerrain()) {
    QVERIFY(message == nullptr);
    QVERIFY(preview.terrainTab().view() != nullptr);
  } else {
    QVERIFY(message != nullptr && message->isVisible());
    QVERIFY2(message->text().contains(QStringLiteral("OpenGL")), qPrintable(message->text()));
    QVERIFY(preview.terrainTab().view() == nullptr);
    QVERIFY(!preview.saveViewAction()->isEnabled());
  }
  preview.setView(PreviewView::Satellite);
  QVERIFY(WaitForLatest(preview, PreviewView::Satellite));
  QVERIFY(!preview.satelliteView().picture().isNull());
}

QTEST_MAIN(TestPreview)
#include "test_preview.moc"
