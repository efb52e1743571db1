// The main window driven as a user would: start-up state, the palette's drawing, the help
// message, and the long commands with what may and may not happen while they run.
#include <time.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "ui/action_line.h"
#include "ui/desktop_viewer.h"
#include "ui/preview_window.h"
#include "ui_fixtures.h"

using namespace orvane;
using namespace orvane::ui;
using namespace orvane::ui::test;

namespace {

QAction* Action(MainWindow& window, const char* name) {
  return window.findChild<QAction*>(QString::fromLatin1(name));
}
QTreeWidget* SettingsList(MainWindow& window) {
  return window.findChild<QTreeWidget*>(QStringLiteral("settingsList"));
}
QListWidget* PaletteList(MainWindow& window) {
  return window.findChild<QListWidget*>(QStringLiteral("paletteList"));
}

// Whether `open` brought up a modal dialog (which is then closed at once).
bool OpensModal(const std::function<void()>& open) {
  return WithModal(open, [](QWidget* modal) { modal->close(); });
}

// The processor time the calling thread has used, in milliseconds.
double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1000 + static_cast<double>(now.tv_nsec) / 1e6;
}

enum class TRender { Satellite, Aerial };

// Counts the passes of event processing: a zero-interval timer fires once in each.
class TEventPasses {
 public:
  TEventPasses() {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] { ++count_; });
    timer_.start();
  }
  int Count() const { return count_; }

 private:
  QTimer timer_;
  int count_ = 0;
};

}  // namespace

class TestMainWindow : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

  void startsWithDefaultsListedAndReady();
  void hasItsControlsAndCaptions_data();
  void hasItsControlsAndCaptions();
  void paletteRowsUseReadableTextColour_data();
  void paletteRowsUseReadableTextColour();
  void selectedPaletteRowLooksLikeTheOthers();
  void doubleClickWithoutSelectionOpensNothing();
  void helpShowsTheMessage();
  void newMapRefusesEveryOtherCommandUntilItEnds();
  void renderRefusesOtherCommandsEvenBetweenItsSteps_data();
  void renderRefusesOtherCommandsEvenBetweenItsSteps();
  void failedSaveShowsErrorAndLeavesReady_data();
  void failedSaveShowsErrorAndLeavesReady();
  void otherFailureShowsItsMessageAndLeavesReady();
  void statusShowsEveryTextButProcessesProgressByFrames();
  void statusProcessesEventsAtEachChangeAndEachFrame();
  void statusTextNeverResizesTheWindow();
  void windowAnswersWhileALargeNewMapRuns();
  void aPictureNotOpenedIsSaidWithItsPathAndOfferedInThePreview();
  void theDesktopViewerSaysWhenXdgOpenFails_data();
  void theDesktopViewerSaysWhenXdgOpenFails();
};

void TestMainWindow::startsWithDefaultsListedAndReady() {
  TTestProgram program;
  MainWindow& window = program.Window();
  const TTables& tables = program.Tables();

  QCOMPARE(window.windowTitle(), QStringLiteral("Orvane 2"));
  QCOMPARE(program.StatusText(), QStringLiteral("Ready"));
  QVERIFY(!program.Status.Busy());
  QVERIFY(QApplication::overrideCursor() == nullptr);
  QVERIFY(tables.CurrentSettings == tables.DefaultSettings);
  QVERIFY(tables.CurrentPalette == tables.DefaultPalette);

  QTreeWidget* settings = SettingsList(window);
  QCOMPARE(settings->topLevelItemCount(), 17);
  for (int row = 0; row < 17; ++row) {
    const TSetting& setting = tables.CurrentSettings[row];
    const QTreeWidgetItem* item = settings->topLevelItem(row);
    QCOMPARE(item->text(0), QString::fromStdString(setting.Name));
    const bool header = setting.Name.back() == ':';
    QCOMPARE(item->text(1), header ? QString() : QString::number(setting.Value));
    QCOMPARE(item->text(2), header ? QString() : QString::number(setting.Min));
    QCOMPARE(item->text(3), header ? QString() : QString::number(setting.Max));
  }
  for (int row : {0, 6, 9, 12}) QVERIFY(settings->topLevelItem(row)->text(0).endsWith(':'));
  QCOMPARE(settings->topLevelItem(1)->text(3), QStringLiteral("65535"));
  QCOMPARE(settings->selectedItems().size(), 1);
  QCOMPARE(settings->selectedItems().first()->text(0), QStringLiteral("MAP:"));

  QListWidget* palette = PaletteList(window);
  QCOMPARE(palette->count(), 14);
  QCOMPARE(palette->item(0)->text(), QStringLiteral("Sunlight"));
  QCOMPARE(palette->item(13)->text(), QStringLiteral("Water 2"));
  QVERIFY(palette->selectedItems().isEmpty());

  // A fixed window: 372 x 286 below the menu, lists over a 19-pixel status bar.
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QCOMPARE(window.minimumSize(), window.maximumSize());
  QCOMPARE(window.width(), 372);
  QCOMPARE(window.height() - window.menuBar()->height(), 286);
  QCOMPARE(window.statusBar()->height(), 19);
  QCOMPARE(settings->geometry(), QRect(0, 0, 292, 267));
  QCOMPARE(palette->geometry(), QRect(292, 0, 80, 267));
}

void TestMainWindow::hasItsControlsAndCaptions_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("caption");
  const char* const items[][2] = {
      {"exitAction", "E&xit"},     {"newMapAction", "&New Map"}, {"satelliteAction", "&Satellite"},
      {"aerialAction", "&Aerial"}, {"helpAction", "&Help"},      {"aboutAction", "&About"},
  };
  for (const auto& item : items)
    QTest::newRow(item[0]) << QString::fromLatin1(item[0]) << QString::fromLatin1(item[1]);
  QTest::newRow("fileMenu") << "fileMenu"
                            << "&File";
  QTest::newRow("renderMenu") << "renderMenu"
                              << "&Render";
  QTest::newRow("helpMenu") << "helpMenu"
                            << "&Help";
}

void TestMainWindow::hasItsControlsAndCaptions() {
  QFETCH(QString, name);
  QFETCH(QString, caption);
  TTestProgram program;
  if (auto* menu = program.Window().findChild<QMenu*>(name)) {
    QCOMPARE(menu->title(), caption);
    return;
  }
  QAction* action = program.Window().findChild<QAction*>(name);
  QVERIFY2(action != nullptr, qPrintable(name));
  QCOMPARE(action->text(), caption);
}

void TestMainWindow::paletteRowsUseReadableTextColour_data() {
  QTest::addColumn<int>("r");
  QTest::addColumn<int>("g");
  QTest::addColumn<int>("b");
  QTest::addColumn<bool>("blackText");
  QTest::newRow("Snow 1") << 252 << 252 << 252 << true;
  QTest::newRow("Tree 2") << 36 << 60 << 0 << false;
  QTest::newRow("average exactly 128") << 128 << 128 << 128 << true;
  QTest::newRow("average 128 from unequal channels") << 255 << 129 << 0 << true;
  QTest::newRow("average just below 128") << 127 << 128 << 128 << false;
  QTest::newRow("pure blue") << 0 << 0 << 255 << false;
}

// Each row is filled with its own colour; its text is black or white by the channel average.
// Antialiased text only ever mixes the text colour into the background, so every pixel that is not
// the background is darker than it for black text and lighter for white text.
void TestMainWindow::paletteRowsUseReadableTextColour() {
  QFETCH(int, r);
  QFETCH(int, g);
  QFETCH(int, b);
  QFETCH(bool, blackText);
  TTestProgram program;
  TColour& row = program.Tables().CurrentPalette[ColourRock1];
  row.R = static_cast<std::uint8_t>(r);
  row.G = static_cast<std::uint8_t>(g);
  row.B = static_cast<std::uint8_t>(b);
  program.Window().refreshPaletteList();
  QListWidget* palette = PaletteList(program.Window());
  program.Window().show();
  QVERIFY(QTest::qWaitForWindowExposed(&program.Window()));

  const QRect rect = palette->visualItemRect(palette->item(ColourRock1));
  QCOMPARE(rect.height(), 18);
  const QImage image =
      palette->viewport()->grab(rect).toImage().convertToFormat(QImage::Format_RGB32);
  const QRgb background = qRgb(r, g, b);
  const int backgroundSum = r + g + b;
  int textPixels = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      if (pixel == background) continue;
      ++textPixels;
      const int sum = qRed(pixel) + qGreen(pixel) + qBlue(pixel);
      if (blackText)
        QVERIFY2(sum < backgroundSum, "a pixel lighter than the background");
      else
        QVERIFY2(sum > backgroundSum, "a pixel darker than the background");
    }
  }
  QVERIFY2(textPixels > 0, "no text drawn");
  QVERIFY2(textPixels < image.width() * image.height() / 2,
           "the row is not filled with its colour");
}

void TestMainWindow::selectedPaletteRowLooksLikeTheOthers() {
  TTestProgram program;
  QListWidget* palette = PaletteList(program.Window());
  program.Window().show();
  QVERIFY(QTest::qWaitForWindowExposed(&program.Window()));
  const QRect rect = palette->visualItemRect(palette->item(ColourGrass1));
  const QImage before = palette->viewport()->grab(rect).toImage();
  palette->setFocus();
  palette->setCurrentRow(ColourGrass1);
  QVERIFY(palette->item(ColourGrass1)->isSelected());
  const QImage after = palette->viewport()->grab(rect).toImage();
  QCOMPARE(after, before);
}

void TestMainWindow::doubleClickWithoutSelectionOpensNothing() {
  TTestProgram program;
  MainWindow& window = program.Window();
  SettingsList(window)->clearSelection();
  PaletteList(window)->clearSelection();
  QVERIFY(!OpensModal([&] { window.editSelectedSetting(); }));
  QVERIFY(!OpensModal([&] { window.editSelectedColour(); }));
  // With a row selected the same handlers do open the editor.
  SettingsList(window)->topLevelItem(RowSeed)->setSelected(true);
  PaletteList(window)->setCurrentRow(ColourSky);
  QVERIFY(OpensModal([&] { window.editSelectedSetting(); }));
  QVERIFY(OpensModal([&] { window.editSelectedColour(); }));
}

// The second paragraph names the folder the pictures go to: the working folder when the help is
// shown, not the one the program started in.
void TestMainWindow::helpShowsTheMessage() {
  TTestProgram program;
  TWorkingDirectory directory;
  QVERIFY(directory.IsValid());
  const QString folder = QDir::toNativeSeparators(QFileInfo(directory.Path()).canonicalFilePath());
  QVERIFY(!folder.isEmpty());
  const QString expected = QStringLiteral(
                               "Double-click the settings or colours to change them, then with the "
                               "\"Render\" menu select \"New Map\" to "
                               "apply the changes to either generate a new map or modify an "
                               "existing one, and finally select either "
                               "\"Satellite\" or \"Aerial\" to view the map from those "
                               "positions.\r\rThe generated images are stored in "
                               "the current folder, ") +
                           folder +
                           QStringLiteral(", and are replaced every time a new map is viewed.");
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int buttons = 0;
  const bool shown = WithModal([&] { Action(program.Window(), "helpAction")->trigger(); },
                               [&](QWidget* modal) {
                                 auto* box = qobject_cast<QMessageBox*>(modal);
                                 QVERIFY(box != nullptr);
                                 text = box->text();
                                 icon = box->icon();
                                 buttons = static_cast<int>(box->buttons().size());
                                 box->button(QMessageBox::Ok)->click();
                               });
  QVERIFY(shown);
  QCOMPARE(text, expected);
  QCOMPARE(icon, QMessageBox::Information);
  QCOMPARE(buttons, 1);
}

// One full New Map run. At its first status update every other command is tried: New Map, the two
// views and both editors must be refused, and a close must wait until the run has ended.
void TestMainWindow::newMapRefusesEveryOtherCommandUntilItEnds() {
  TWorkingDirectory directory;
  QVERIFY(directory.IsValid());
  TTestProgram program;
  MainWindow& window = program.Window();
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  PaletteList(window)->setCurrentRow(ColourSky);

  bool tried = false;
  QStringList refusalFailures;
  ProbeWhile([&] { Action(window, "newMapAction")->trigger(); },
             [&] {
               if (tried || !program.Status.Busy()) return;
               tried = true;
               const QString during = program.StatusText();
               if (QApplication::overrideCursor() == nullptr ||
                   QApplication::overrideCursor()->shape() != Qt::WaitCursor)
                 refusalFailures << "no busy cursor";
               // A second run started here would end with "Ready" before trigger() returned.
               Action(window, "newMapAction")->trigger();
               if (!program.Status.Busy() || program.StatusText() != during)
                 refusalFailures << "New Map";
               Action(window, "satelliteAction")->trigger();
               if (program.StatusText() != during) refusalFailures << "Satellite";
               Action(window, "aerialAction")->trigger();
               if (program.StatusText() != during) refusalFailures << "Aerial";
               if (OpensModal([&] { window.editSelectedSetting(); }))
                 refusalFailures << "settings editor";
               if (OpensModal([&] { window.editSelectedColour(); }))
                 refusalFailures << "palette editor";
               window.close();
               if (!window.isVisible()) refusalFailures << "closed during the run";
             });
  QVERIFY(tried);
  QVERIFY2(refusalFailures.isEmpty(), qPrintable(refusalFailures.join(", ")));

  // The run itself completed, and the close asked for meanwhile has happened.
  const TTables& tables = program.Tables();
  QVERIFY(tables.SnapshotSettings == tables.CurrentSettings);
  QVERIFY(tables.SnapshotPalette == tables.CurrentPalette);
  QVERIFY(program.World->Map.Final.Height(256, 256) > 0 ||
          program.World->Map.Final.Height(100, 400) > 0);
  QCOMPARE(program.StatusText(), QStringLiteral("Ready"));
  QVERIFY(!program.Status.Busy());
  QVERIFY(QApplication::overrideCursor() == nullptr);
  QVERIFY(!window.isVisible());
  QVERIFY(program.Viewer.Opened.empty());
  QCOMPARE(directory.FileSize("tmpsat.bmp"), -1);
  QCOMPARE(directory.FileSize("tmpaer.bmp"), -1);
}

void TestMainWindow::renderRefusesOtherCommandsEvenBetweenItsSteps_data() {
  QTest::addColumn<TRender>("render");
  QTest::addColumn<QString>("picture");
  QTest::addColumn<qint64>("size");
  QTest::newRow("Satellite") << TRender::Satellite << "tmpsat.bmp" << qint64{786486};
  QTest::newRow("Aerial") << TRender::Aerial << "tmpaer.bmp" << qint64{1572918};
}

// A render clears the busy state between painting, saving and viewing; New Map must still be
// refused there (it would rebuild the map under the render), and so must the other commands. A close
// asked for in the middle waits, so the picture is written whole.
void TestMainWindow::renderRefusesOtherCommandsEvenBetweenItsSteps() {
  QFETCH(TRender, render);
  QFETCH(QString, picture);
  QFETCH(qint64, size);
  TWorkingDirectory directory;
  QVERIFY(directory.IsValid());
  TTestProgram program;
  MainWindow& window = program.Window();
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  const char* command = render == TRender::Satellite ? "satelliteAction" : "aerialAction";
  const char* other = render == TRender::Satellite ? "aerialAction" : "satelliteAction";

  int busyProbes = 0;
  int idleProbes = 0;
  int cursorMismatches = 0;
  QStringList failures;
  ProbeWhile(
      [&] { Action(window, command)->trigger(); },
      [&] {
        const QString before = program.StatusText();
        // The hourglass is up exactly while the status is busy, at every step.
        const QCursor* cursor = QApplication::overrideCursor();
        if (program.Status.Busy() != (cursor != nullptr && cursor->shape() == Qt::WaitCursor))
          cursorMismatches++;
        if (program.Status.Busy()) {
          if (++busyProbes != 1) return;
          Action(window, other)->trigger();
          Action(window, command)->trigger();
          if (program.StatusText() != before) failures << "a render while busy";
          if (OpensModal([&] { window.editSelectedSetting(); })) failures << "editor while busy";
          return;
        }
        if (++idleProbes != 1) return;
        // Between the steps: "Ready" and not busy, yet the command has not ended.
        Action(window, "newMapAction")->trigger();
        if (program.Tables().SnapshotSettings[RowSeed].Name == "Seed")
          failures << "New Map between steps";
        if (OpensModal([&] { window.editSelectedSetting(); })) failures << "editor between steps";
        window.close();
        if (!window.isVisible()) failures << "closed during the render";
      });
  QVERIFY(busyProbes > 0);
  QVERIFY2(idleProbes > 0, "the render never left the busy state before it ended");
  QVERIFY2(failures.isEmpty(), qPrintable(failures.join(", ")));
  QCOMPARE(cursorMismatches, 0);

  QCOMPARE(directory.FileSize(picture), size);
  QCOMPARE(directory.FileSize(render == TRender::Satellite ? "tmpaer.bmp" : "tmpsat.bmp"), -1);
  QCOMPARE(program.Viewer.Opened, std::vector<std::string>{picture.toStdString()});
  QCOMPARE(QDir(directory.Path()).entryList(QDir::Files), QStringList{picture});
  QCOMPARE(program.StatusText(), QStringLiteral("Ready"));
  QVERIFY(!program.Status.Busy());
  QVERIFY(QApplication::overrideCursor() == nullptr);
  QVERIFY(!window.isVisible());
}

void TestMainWindow::failedSaveShowsErrorAndLeavesReady_data() {
  QTest::addColumn<QString>("command");
  QTest::newRow("Satellite") << "satelliteAction";
  QTest::newRow("Aerial") << "aerialAction";
}

void TestMainWindow::failedSaveShowsErrorAndLeavesReady() {
  QFETCH(QString, command);
  TWorkingDirectory directory;
  QVERIFY(directory.IsValid());
  TTestProgram program;
  QVERIFY(QFile::setPermissions(directory.Path(), QFile::ReadOwner | QFile::ExeOwner |
                                                      QFile::ReadGroup | QFile::ExeGroup |
                                                      QFile::ReadOther | QFile::ExeOther));

  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString text;
  bool busyDuringBox = true;
  bool shown = false;
  {
    TUnprivilegedFiles unprivileged;
    shown = WithModal([&] { program.Window().findChild<QAction*>(command)->trigger(); },
                      [&](QWidget* modal) {
                        auto* box = qobject_cast<QMessageBox*>(modal);
                        if (box != nullptr) {
                          icon = box->icon();
                          text = box->text();
                        }
                        busyDuringBox =
                            program.Status.Busy() || QApplication::overrideCursor() != nullptr;
                        modal->close();
                      });
  }
  QVERIFY(shown);
  QCOMPARE(icon, QMessageBox::Critical);
  QCOMPARE(text, QStringLiteral("File access denied"));
  QVERIFY(!busyDuringBox);
  QCOMPARE(program.StatusText(), QStringLiteral("Ready"));
  QVERIFY(!program.Status.Busy());
  QVERIFY(QApplication::overrideCursor() == nullptr);
  QVERIFY(!program.Window().operationInProgress());
  QVERIFY(program.Viewer.Opened.empty());
  QVERIFY(QDir(directory.Path()).entryList(QDir::Files).isEmpty());
}

// Any other failure that ends a command shows its own message, and the window is left as after a
// command that succeeded: ready, not busy, with the normal cursor and open to the next command.
void TestMainWindow::otherFailureShowsItsMessageAndLeavesReady() {
  TWorkingDirectory directory;
  QVERIFY(directory.IsValid());
  TTestProgram program;
  program.Viewer.Failure = "no viewer";

  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString text;
  bool busyDuringBox = true;
  const bool shown = WithModal([&] { Action(program.Window(), "satelliteAction")->trigger(); },
                               [&](QWidget* modal) {
                                 if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                                   icon = box->icon();
                                   text = box->text();
                                 }
                                 busyDuringBox = program.Status.Busy() ||
                                                 QApplication::overrideCursor() != nullptr;
                                 modal->close();
                               });
  QVERIFY(shown);
  QCOMPARE(icon, QMessageBox::Critical);
  QCOMPARE(text, QStringLiteral("no viewer"));
  QVERIFY(!busyDuringBox);
  QCOMPARE(program.StatusText(), QStringLiteral("Ready"));
  QVERIFY(!program.Status.Busy());
  QVERIFY(QApplication::overrideCursor() == nullptr);
  QVERIFY(!program.Window().operationInProgress());
  QCOMPARE(directory.FileSize("tmpsat.bmp"), qint64{786486});
}

// A render's thousands of progress steps: the panel holds each text as soon as it is set, but
// waiting events (and the repaint) are processed no more often than once per frame.
void TestMainWindow::statusShowsEveryTextButProcessesProgressByFrames() {
  TTestProgram program;
  program.Window().show();
  QVERIFY(QTest::qWaitForWindowExposed(&program.Window()));
  TEventPasses passes;
  program.Status.SetStatus("Working...");
  const int atStart = passes.Count();
  QCOMPARE(atStart, 1);

  constexpr int Steps = 2000;
  QElapsedTimer clock;
  clock.start();
  int stale = 0;
  for (int step = 0; step < Steps; ++step) {
    program.Status.SetProgress("Working...", static_cast<long double>(step) / Steps);
    if (program.StatusText() != QString::fromStdString(program.Status.Text())) ++stale;
  }
  const qint64 elapsed = clock.elapsed();
  QCOMPARE(stale, 0);
  // The first step changes the message ("Working..." gains its figure); the rest count frames.
  const int progressPasses = passes.Count() - atStart;
  QVERIFY2(progressPasses <= 2 + elapsed / MainWindow::StatusFrameMs,
           qPrintable(QStringLiteral("%1 passes in %2 ms").arg(progressPasses).arg(elapsed)));
  QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

  // The end is always processed and shows "Ready".
  const int beforeEnd = passes.Count();
  program.Status.SetStatus();
  QCOMPARE(passes.Count(), beforeEnd + 1);
  QCOMPARE(program.StatusText(), QStringLiteral("Ready"));
  QVERIFY(QApplication::overrideCursor() == nullptr);
}

// Events are processed at once when an operation starts, when its message changes and when it
// ends, and for progress steps as soon as a frame has passed since the last pass.
void TestMainWindow::statusProcessesEventsAtEachChangeAndEachFrame() {
  TTestProgram program;
  TEventPasses passes;
  const auto processes = [&](std::string_view text) {
    const int before = passes.Count();
    program.Status.SetStatus(text);
    return passes.Count() == before + 1;
  };
  const auto counts = [&](std::string_view stage, long double fraction) {
    const int before = passes.Count();
    program.Status.SetProgress(stage, fraction);
    return passes.Count() == before + 1;
  };
  QVERIFY(processes("Generating rock..."));
  QVERIFY(counts("Generating rock...", 0.10L));
  QVERIFY(processes("Generating foliage..."));
  QVERIFY(processes(""));
  QVERIFY(processes(""));
  QVERIFY(processes("Generating foliage..."));  // a new operation with the same message
  QVERIFY(counts("Generating foliage...", 0.01L));
  QTest::qSleep(MainWindow::StatusFrameMs + 4);
  QVERIFY(counts("Generating foliage...", 0.02L));
  QTest::qSleep(MainWindow::StatusFrameMs + 4);
  QVERIFY(counts("Generating foliage...", 0.03L));
  QVERIFY(processes(""));
  QCOMPARE(program.StatusText(), QStringLiteral("Ready"));
}

// The panel spans the status bar and keeps its place whatever the text: a text wider than the
// window is cut off, and neither the panel nor the fixed window changes size.
void TestMainWindow::statusTextNeverResizesTheWindow() {
  TTestProgram program;
  MainWindow& window = program.Window();
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QWidget* panel = window.statusBar()->findChild<QLabel*>();
  const QRect panelBefore = panel->geometry();
  const QSize windowBefore = window.size();
  QVERIFY2(panelBefore.width() >= window.statusBar()->width() - 8,
           "the panel does not span the status bar");

  program.Status.SetStatus(std::string(200, 'W'));
  QTest::qWait(1);
  QCOMPARE(panel->geometry(), panelBefore);
  QCOMPARE(window.size(), windowBefore);
  program.Status.SetStatus();
  QTest::qWait(1);
  QCOMPARE(panel->geometry(), panelBefore);
  QCOMPARE(window.size(), windowBefore);
}

// New Map runs on a worker: the window's thread does none of the core's work (its processor time
// during a 2049 run is a small share of the run), so it takes the timer's ticks and shows the run's
// texts meanwhile, and the studio's line says what was made. How long the window goes without
// answering is measured in bench_window (BM_NewMapWindowAnswers).
void TestMainWindow::windowAnswersWhileALargeNewMapRuns() {
  TTestProgram program;
  MainWindow& window = program.Window();
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  program.Tables().CurrentSettings[RowSeed].Value = 60809;
  window.setMapOptions(TMapOptions{2049});

  QStringList texts;
  QTimer tick;
  tick.setInterval(5);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (texts.isEmpty() || texts.last() != program.StatusText()) texts << program.StatusText();
  });
  QElapsedTimer run;
  run.start();
  const double cpuBefore = ThreadCpuMs();
  tick.start();
  Action(window, "newMapAction")->trigger();
  tick.stop();
  const double windowCpu = ThreadCpuMs() - cpuBefore;
  const qint64 took = run.elapsed();

  QCOMPARE(program.World->Map.Side(), 2049);
  QVERIFY2(windowCpu * 5 < took,
           qPrintable(
               QStringLiteral("the window's thread worked %1 ms of %2").arg(windowCpu).arg(took)));
  QVERIFY2(texts.size() > 3, qPrintable(texts.join(" | ")));
  QCOMPARE(program.StatusText(), QStringLiteral("Ready"));
  QVERIFY(QApplication::overrideCursor() == nullptr);
  QVERIFY(window.mapIsCurrent());
  const QString said = program.Forms->previewWindow.actionLine().text();
  QVERIFY2(said.startsWith(QStringLiteral("New map: seed 60809, 2049 x 2049, ")) &&
               said.endsWith(QStringLiteral(" s")),
           qPrintable(said));
}

// A picture written but not shown: once the render has ended, a message box names the file and
// the reason, and offers the view in the preview instead.
void TestMainWindow::aPictureNotOpenedIsSaidWithItsPathAndOfferedInThePreview() {
  TWorkingDirectory directory;
  QVERIFY(directory.IsValid());
  TTestProgram program;
  program.Viewer.NotOpened = QStringLiteral("no application for image/bmp");
  Action(program.Window(), "newMapAction")->trigger();
  PreviewWindow& preview = program.Forms->previewWindow;
  preview.setView(PreviewView::Satellite);

  QString text;
  QString reason;
  bool busyDuringBox = true;
  const bool shown =
      WithModal([&] { Action(program.Window(), "aerialAction")->trigger(); },
                [&](QWidget* modal) {
                  auto* box = qobject_cast<QMessageBox*>(modal);
                  QVERIFY(box != nullptr);
                  text = box->text();
                  reason = box->informativeText();
                  busyDuringBox = program.Status.Busy();
                  box->findChild<QPushButton*>(QStringLiteral("showInPreviewButton"))->click();
                });
  QVERIFY(shown);
  const QString picture = QDir::toNativeSeparators(
      QDir(directory.Path()).absoluteFilePath(QStringLiteral("tmpaer.bmp")));
  QVERIFY2(text.contains(picture), qPrintable(text));
  QCOMPARE(reason, QStringLiteral("no application for image/bmp"));
  QVERIFY(!busyDuringBox);
  QCOMPARE(directory.FileSize("tmpaer.bmp"), qint64{1572918});
  QVERIFY(preview.isVisible());
  QCOMPARE(preview.view(), PreviewView::Aerial);
  QVERIFY(Action(program.Window(), "previewAction")->isChecked());
  preview.hide();
}

void TestMainWindow::theDesktopViewerSaysWhenXdgOpenFails_data() {
  QTest::addColumn<QByteArray>("script");
  QTest::addColumn<QString>("reason");
  QTest::newRow("no application")
      << QByteArray("echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n")
      << "xdg-open: no method available for opening '%1'";
  QTest::newRow("silent failure") << QByteArray("exit 4\n") << "xdg-open ended with status 4";
  QTest::newRow("opened") << QByteArray("exit 0\n") << QString();
}

// The program's own viewer hands the picture to xdg-open and says so when xdg-open fails. Here a
// stand-in xdg-open is found first on the path.
void TestMainWindow::theDesktopViewerSaysWhenXdgOpenFails() {
  QFETCH(QByteArray, script);
  QFETCH(QString, reason);
  QTemporaryDir bin;
  QVERIFY(bin.isValid());
  QFile opener(QDir(bin.path()).filePath(QStringLiteral("xdg-open")));
  QVERIFY(opener.open(QIODevice::WriteOnly));
  opener.write("#!/bin/sh\n" + script);
  opener.close();
  QVERIFY(opener.setPermissions(QFile::ReadOwner | QFile::ExeOwner));
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);

  DesktopViewer viewer;
  QSignalSpy notOpened(&viewer, &PictureViewer::notOpened);
  viewer.Open("picture.bmp");
  QTRY_VERIFY(viewer.findChildren<QProcess*>().isEmpty());  // xdg-open has ended
  qputenv("PATH", path);

  const QString picture = QDir::current().absoluteFilePath(QStringLiteral("picture.bmp"));
  if (reason.isEmpty()) {
    QCOMPARE(notOpened.count(), 0);
    return;
  }
  QCOMPARE(notOpened.count(), 1);
  QCOMPARE(notOpened.first().at(0).toString(), picture);
  QCOMPARE(notOpened.first().at(1).toString(), reason.arg(picture));
}

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
