// The window's files: settings files opened (from the menu, the recent files or a drop) and saved,
// bad ones refused with nothing changed, the same map from a file in the window and in the tool, and
// the pictures exported.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include <bit>
#include <memory>

#include "export/export_set.h"
#include "generate/map_dump.h"
#include "render/aerial.h"
#include "render/satellite.h"
#include "render/save_render.h"
#include "session/plan.h"
#include "settings/settings_file.h"
#include "ui/action_line.h"
#include "ui/export_dialog.h"
#include "ui/preview_window.h"
#include "ui/preview_worker.h"
#include "ui_fixtures.h"

using namespace orvane;
using namespace orvane::ui;
using namespace orvane::ui::test;

namespace {

// The search goes down through the window's whole child tree by object name and returns null if
// nothing bears it. Callers use the result unchecked, so an action renamed in the program crashes
// these tests instead of failing one check.
QAction* Action(MainWindow& window, const QString& name) {
  return window.findChild<QAction*>(name);
}

// A file that cannot be opened or is only partly written ends the whole test program through
// qFatal, since a QVERIFY here would return from this helper alone and let the test run on. The
// file is closed on return, so its contents can be read at once.
void WriteText(const QString& path, const QByteArray& text) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
    qFatal("cannot write %s", qPrintable(path));
}

// A missing or unreadable file gives the same empty array as an empty one, so a check against text
// that is not empty fails for both.
QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs `open`; the message box it shows is closed, and its text returned (empty if none came up).
QString MessageOf(const std::function<void()>& open) {
  QString text;
  // The text is read before the close, and the modal is closed whatever its kind: left open, its
  // own event loop would keep `open` from returning.
  WithModal(open, [&](QWidget* modal) {
    if (auto* box = qobject_cast<QMessageBox*>(modal)) text = box->text();
    modal->close();
  });
  return text;
}

// Exports through File > Export... with `choices`, answering a "Replace ...?" question with `answer`;
// returns the question ("" if none was asked).
QString ExportAnswering(MainWindow& window, const ExportChoices& choices,
                        QMessageBox::StandardButton answer) {
  // One trigger can bring up two modals in turn, the export dialog and then the question, so a
  // repeating timer watches for both.
  QString question;
  bool chosen = false;
  QTimer watch;
  // An interval of 0 fires each time the event loop has nothing else to do. That includes the
  // nested loops of the modals, which is how the code below runs while trigger() has not yet
  // returned.
  watch.setInterval(0);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* dialog = qobject_cast<ExportDialog*>(modal); dialog != nullptr && !chosen) {
      // Set before accept(), so that a later tick which still finds the dialog active does not
      // fill it in and accept it a second time.
      chosen = true;
      dialog->setChoices(choices);
      dialog->accept();
    } else if (auto* box = qobject_cast<QMessageBox*>(modal);
               box != nullptr && question.isEmpty()) {
      // The text is taken before the click, which ends the box. Once it is not empty, later ticks
      // leave message boxes alone.
      question = box->text();
      box->button(answer)->click();
    }
  });
  watch.start();
  Action(window, QStringLiteral("exportAction"))->trigger();
  watch.stop();
  return question;
}

// Runs `open`, which brings up the program's file dialog, and chooses `path` in it.
bool ChooseInDialog(const std::function<void()>& open, const QString& path) {
  return WithModal(open, [&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    // Another modal, such as an error message, is closed with nothing chosen, so that the test
    // goes on to fail at its checks and does not hang.
    if (dialog == nullptr) {
      modal->close();
      return;
    }
    // A path without a suffix may be given: the save test passes "mine" and expects the file
    // "mine.orvane".
    dialog->selectFile(path);
    // The cast is needed because accept() is protected in QFileDialog and public in QDialog. The
    // call is virtual, so the derived version still runs.
    static_cast<QDialog*>(dialog)->accept();  // QFileDialog's own accept, which checks the name
  });
}

// Runs `open`, which brings up the export dialog, sets the choices with `base` as the name, and
// exports.
bool ExportInDialog(const std::function<void()>& open, ExportChoices choices) {
  return WithModal(open, [&](QWidget* modal) {
    auto* dialog = qobject_cast<ExportDialog*>(modal);
    // As in ChooseInDialog, an unexpected modal is closed so that `open` can return. The question
    // about a changed map is one such modal, so callers run New Map first.
    if (dialog == nullptr) {
      modal->close();
      return;
    }
    // A whole ExportChoices is handed over: whatever a test left unset goes in with the struct's
    // own default, not with what the dialog was offering.
    dialog->setChoices(choices);
    dialog->accept();
  });
}

// Reads what the user sees, not the tables behind it. Rows of the list are numbered by the same
// Row constants as the settings tables, and column 1 holds the value.
QString SettingsListValue(MainWindow& window, int row) {
  return window.findChild<QTreeWidget*>(QStringLiteral("settingsList"))->topLevelItem(row)->text(1);
}

}  // namespace

// Qt Test finds the tests as private slots and runs them in the order declared. A slot ending in
// _data fills the table for the test of the same name, which then runs once for each row. Tests
// that need the program build a TTestProgram of their own and do not share one.
class TestSettingsFiles : public QObject {
  Q_OBJECT

 private slots:
  // Qt by default quits the application when its last visible window closes. These tests close
  // windows and dialogs all the time, and a quit would cut short the event loops of the tests that
  // follow.
  void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

  void fileMenuHoldsTheNewItemsBeforeExit();
  void openingAFileListsWhatItHolds();
  void badFilesAreRefusedAndChangeNothing_data();
  void badFilesAreRefusedAndChangeNothing();
  void savedFileHoldsTheCurrentTablesAndOptions();
  void aFailedSaveShowsTheReasonAndLeavesNoFile();
  void recentFilesKeepTheLastFiveLatestFirst();
  void aDroppedFileIsOpened();
  void windowAndToolMakeTheSameMapFromAFile();
  void exportWritesEveryChosenFileThroughTheCore();
  void anEngineChoiceWritesThatEnginesSetInPlaceOfTheFilesChosen();
  void exportWritesASimplifiedMeshInTiles();
  void theImagesAreWrittenAtTheSizeChosenOrTyped();
  void theReplaceQuestionNamesThePlannedFilesThatExist();
  void cancelStopsTheExportLeavingOnlyWholeFiles();
  void exportWritesBothPicturesOfTheCurrentMap_data();
  void exportWritesBothPicturesOfTheCurrentMap();
  void exportAfterAChangeAsksWhichMap_data();
  void exportAfterAChangeAsksWhichMap();
  void viewsBesideThePreviewAskTooButNotWithoutIt();
};

void TestSettingsFiles::fileMenuHoldsTheNewItemsBeforeExit() {
  // Separators are written as "-", so one comparison covers the texts, their order, their grouping
  // and the "&" that marks each shortcut letter.
  TTestProgram program;
  auto* file = program.Window().findChild<QMenu*>(QStringLiteral("fileMenu"));
  QStringList items;
  for (QAction* action : file->actions())
    items << (action->isSeparator() ? QStringLiteral("-") : action->text());
  QCOMPARE(items, (QStringList{"&Open Settings...", "&Save Settings As...", "&Recent Settings", "-",
                               "&Export...", "-", "E&xit"}));
  QCOMPARE(file->actions().last()->objectName(), QStringLiteral("exitAction"));
  // Nothing opened yet: the recent files are empty and their menu is off.
  QVERIFY(!program.Window().findChild<QMenu*>(QStringLiteral("recentMenu"))->isEnabled());
}

void TestSettingsFiles::openingAFileListsWhatItHolds() {
  TWorkingDirectory directory;
  TTestProgram program;
  const QString path = QDir(directory.Path()).filePath(QStringLiteral("island.orvane"));
  // The file holds two settings, one colour and two of the three map options, so the checks can
  // tell what was read from what was filled in.
  WriteText(path, R"({"version": 1, "settings": {"Seed": 77, "Water Level": 25000},
                      "colours": {"Sky": [10, 20, 30]}, "map": {"size": 1025, "erosion": 45}})");
  program.Tables().CurrentSettings[RowClarity].Value =
      1;  // left out of the file: back to its default

  // Goes through the menu action and the dialog, so the wiring between them is tested as well as
  // the reading of the file.
  QVERIFY(ChooseInDialog(
      [&] { Action(program.Window(), QStringLiteral("openSettingsAction"))->trigger(); }, path));
  const TTables& tables = program.Tables();
  QCOMPARE(tables.CurrentSettings[RowSeed].Value, 77);
  QCOMPARE(tables.CurrentSettings[RowWaterLevel].Value, 25000);
  // Opening a file does not lay it over the current values: a setting the file leaves out goes to
  // its default, and the 1 set above must not survive.
  QCOMPARE(tables.CurrentSettings[RowClarity].Value, tables.DefaultSettings[RowClarity].Value);
  QCOMPARE(tables.CurrentPalette[ColourSky].Rgb(), (TRGB{10, 20, 30}));
  // The file's "map" names no talus, so that option comes out as TalusDefault.
  QVERIFY(program.World->Options == (TMapOptions{1025, 45, TalusDefault}));
  // The list is checked as well as the tables, because the tables could be right while the window
  // still showed the old values.
  QCOMPARE(SettingsListValue(program.Window(), RowSeed), QStringLiteral("77"));
  QCOMPARE(SettingsListValue(program.Window(), RowWaterLevel), QStringLiteral("25000"));
  QCOMPARE(program.Window().recentSettingsFiles(), QStringList{QFileInfo(path).absoluteFilePath()});
  QCOMPARE(program.StatusText(), QStringLiteral("Ready"));
}

// The second column is a piece of text the message must contain, enough to show that it points at
// the fault in the file. Only the first row fails to parse; the others are sound JSON refused for
// what they say. The range row uses 91, one past the upper limit of 90.
void TestSettingsFiles::badFilesAreRefusedAndChangeNothing_data() {
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<QString>("named");
  QTest::newRow("not JSON") << QByteArray("Seed = 5") << "not valid JSON at line 1, column 1";
  QTest::newRow("unknown name") << QByteArray(R"({"version": 1, "settings": {"Sead": 5}})")
                                << "\"Sead\"";
  QTest::newRow("out of range") << QByteArray(R"({"version": 1, "settings": {"Elevation": 91}})")
                                << "settings.\"Elevation\": 91 is outside 0..90";
  QTest::newRow("wrong type") << QByteArray(R"({"version": 1, "colours": {"Sky": "blue"}})")
                              << "colours.\"Sky\"";
  QTest::newRow("newer version") << QByteArray(R"({"version": 9})") << "version: 9 is newer";
}

void TestSettingsFiles::badFilesAreRefusedAndChangeNothing() {
  QFETCH(QByteArray, text);
  QFETCH(QString, named);
  TWorkingDirectory directory;
  TTestProgram program;
  const QString path = QDir(directory.Path()).filePath(QStringLiteral("bad.orvane"));
  WriteText(path, text);
  // A full copy taken before the attempt, so that any setting or colour touched by a refused file
  // shows up, not only the ones it names.
  const auto before = std::make_unique<TTables>(program.Tables());
  const TMapOptions options = program.World->Options;

  // Starts as true, so the check below passes only if openSettingsFile ran and returned false.
  bool opened = true;
  const QString message = MessageOf([&] { opened = program.Window().openSettingsFile(path); });
  QVERIFY(!opened);
  // The message must give both the reason and, in the next check, the name of the file refused.
  QVERIFY2(message.contains(named), qPrintable(message));
  QVERIFY2(message.contains(QStringLiteral("bad.orvane")), qPrintable(message));
  QVERIFY(program.Tables().CurrentSettings == before->CurrentSettings);
  QVERIFY(program.Tables().CurrentPalette == before->CurrentPalette);
  QVERIFY(program.World->Options == options);
  // The list must still show the old seed too: a refused file may not leave the window and the
  // tables apart.
  QCOMPARE(SettingsListValue(program.Window(), RowSeed),
           QString::number(before->CurrentSettings[RowSeed].Value));
}

void TestSettingsFiles::savedFileHoldsTheCurrentTablesAndOptions() {
  TWorkingDirectory directory;
  TTestProgram program;
  program.Tables().CurrentSettings[RowTreeDensity].Value = 80;
  program.Tables().CurrentPalette[ColourWater1].B = 200;
  // Only the side is given; the other options keep the defaults of TMapOptions, and the expected
  // text below is built from the same value.
  program.Window().setMapOptions(TMapOptions{257});
  const QString path =
      QDir(directory.Path()).filePath(QStringLiteral("mine"));  // the dialog adds .orvane

  QVERIFY(ChooseInDialog(
      [&] { Action(program.Window(), QStringLiteral("saveSettingsAction"))->trigger(); }, path));
  const QString saved = path + QStringLiteral(".orvane");
  const std::string expected = FormatSettings(program.Tables().CurrentSettings,
                                              program.Tables().CurrentPalette, TMapOptions{257});
  // The file is compared byte for byte with what FormatSettings makes of the same tables, so the
  // window may add nothing of its own.
  QCOMPARE(ReadBytes(saved).toStdString(), expected);
  QCOMPARE(program.Window().recentSettingsFiles(),
           QStringList{QFileInfo(saved).absoluteFilePath()});
  // Hidden files are listed as well, since names with a leading dot would otherwise be left out
  // and a temporary file left by the save would go unseen.
  QCOMPARE(QDir(directory.Path()).entryList(QDir::Files | QDir::Hidden),
           QStringList{"mine.orvane"});
}

void TestSettingsFiles::aFailedSaveShowsTheReasonAndLeavesNoFile() {
  TWorkingDirectory directory;
  TTestProgram program;
  // The directory can be read and entered but not written to, so no new file can be created in it.
  QVERIFY(QFile::setPermissions(directory.Path(), QFile::ReadOwner | QFile::ExeOwner));
  QString message;
  bool saved = true;
  {
    // Permission bits do not hold back a superuser, so the save runs while this object exists. The
    // block ends it before the checks.
    TUnprivilegedFiles unprivileged;
    // The name is relative, so the test counts on the current directory being the one made
    // read-only above.
    message = MessageOf(
        [&] { saved = program.Window().saveSettingsFile(QStringLiteral("denied.orvane")); });
  }
  QVERIFY(!saved);
  QVERIFY2(message.contains(QStringLiteral("File access denied")), qPrintable(message));
  QVERIFY(QDir(directory.Path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
  // Only a save that succeeds may put its file among the recent ones.
  QVERIFY(program.Window().recentSettingsFiles().isEmpty());
}

void TestSettingsFiles::recentFilesKeepTheLastFiveLatestFirst() {
  TWorkingDirectory directory;
  TTestProgram program;
  QStringList paths;
  // Six files are opened for a list that holds five, so seed1 drops off the end and the list reads
  // 6, 5, 4, 3, 2.
  for (int seed = 1; seed <= 6; ++seed) {
    paths << QDir(directory.Path()).filePath(QStringLiteral("seed%1.orvane").arg(seed));
    WriteText(paths.last(),
              QStringLiteral(R"({"version": 1, "settings": {"Seed": %1}})").arg(seed).toUtf8());
    QVERIFY(program.Window().openSettingsFile(paths.last()));
  }
  QVERIFY(program.Window().openSettingsFile(paths[2]));  // again: it moves to the top
  const QStringList recent = program.Window().recentSettingsFiles();
  // Opening seed3 again moves its entry and does not add a second: 6, 5, 4, 3, 2 becomes 3, 6, 5,
  // 4, 2. Index n in `paths` is the file of seed n + 1.
  QCOMPARE(recent, (QStringList{paths[2], paths[5], paths[4], paths[3], paths[1]}));
  auto* menu = program.Window().findChild<QMenu*>(QStringLiteral("recentMenu"));
  QVERIFY(menu->isEnabled());
  QCOMPARE(menu->actions().size(), 5);
  QCOMPARE(menu->actions()[0]->text(), QStringLiteral("&1 seed3.orvane"));

  // Chosen in the menu itself, by its number: the menu is rebuilt while its item is being triggered.
  program.Window().show();
  // Keys are sent only once the window, and then the menu, is really on the screen.
  QVERIFY(QTest::qWaitForWindowExposed(&program.Window()));
  menu->popup(program.Window().mapToGlobal(QPoint(20, 20)));
  QVERIFY(QTest::qWaitForWindowExposed(menu));
  // The fourth entry of 3, 6, 5, 4, 2 is seed4, which the checks below expect to be open.
  QTest::keyClick(menu, Qt::Key_4);
  QTRY_VERIFY(!menu->isVisible());
  QCOMPARE(program.Tables().CurrentSettings[RowSeed].Value, 4);
  // Deferred deletion happens only when the event loop runs, so the test gives it a moment before
  // counting. Five entries afterwards mean that the old ones are gone and the new ones are there
  // once.
  QTest::qWait(10);  // the old items are deleted
  QCOMPARE(menu->actions().size(), 5);
  QCOMPARE(program.Window().recentSettingsFiles().first(), paths[3]);

  // A recent file that has gone is refused and leaves the list.
  QVERIFY(QFile::remove(paths[5]));
  // Opening seed4 made the list 4, 3, 6, 5, 2, so the third entry is seed6, the file at paths[5]
  // that was just removed.
  const QString message =
      MessageOf([&] { Action(program.Window(), QStringLiteral("recentFile3"))->trigger(); });
  QVERIFY2(message.contains(QStringLiteral("No such file or directory")), qPrintable(message));
  QVERIFY(!program.Window().recentSettingsFiles().contains(paths[5]));
  // The failed opening leaves the seed at 4, from the file opened before it.
  QCOMPARE(program.Tables().CurrentSettings[RowSeed].Value, 4);
}

void TestSettingsFiles::aDroppedFileIsOpened() {
  TWorkingDirectory directory;
  TTestProgram program;
  const QString path = QDir(directory.Path()).filePath(QStringLiteral("dropped.orvane"));
  WriteText(path, R"({"version": 1, "settings": {"Seed": 321}})");
  // The events below are sent straight to the widgets, which skips the check Qt makes for a real
  // drag, so the flag is tested by itself.
  QVERIFY(program.Window().acceptDrops());
  // Both the main window and the preview window must take a drop. The casts give the list one
  // element type.
  for (QWidget* target : {static_cast<QWidget*>(&program.Window()),
                          static_cast<QWidget*>(&program.Forms->previewWindow)}) {
    // Reset on each pass, or the second window would pass on the 321 left by the first.
    program.Tables().CurrentSettings[RowSeed].Value = 1;
    // The events keep only a pointer to this object, so it has to outlive both of them.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // In a real drag a widget that does not accept the enter event gets no drop, so this matters
    // as much as the drop itself.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QCOMPARE(program.Tables().CurrentSettings[RowSeed].Value, 321);
  }
}

// A file saved by the window gives the same map in the window and in orvane2-cli --settings.
void TestSettingsFiles::windowAndToolMakeTheSameMapFromAFile() {
  TWorkingDirectory directory;
  TTestProgram program;
  program.Tables().CurrentSettings[RowSeed].Value = 9090;
  program.Tables().CurrentSettings[RowGrowScale].Value = 3;
  program.Tables().CurrentPalette[ColourGrass2].R = 1;
  program.Window().setMapOptions(TMapOptions{257, 30, 40});
  const QString path = QDir(directory.Path()).filePath(QStringLiteral("same.orvane"));
  // The file is the only link between the window and the tool: both read this one path.
  QVERIFY(program.Window().saveSettingsFile(path));

  // A second program is used so that its map can come only from the file, not from values already
  // set in the first one's tables.
  TTestProgram other;  // a fresh start opens the file and runs New Map
  QVERIFY(other.Window().openSettingsFile(path));
  other.Window().findChild<QAction*>(QStringLiteral("newMapAction"))->trigger();
  QCOMPARE(other.World->Map.Side(), 257);
  // Both sides are compared as the same hex text, the form in which the tool prints its checksum.
  const QString window = QString::fromStdString(HexDigest(MapChecksum(other.World->Map)));

  QProcess tool;
  tool.start(QStringLiteral(ORVANE_CLI_BINARY), {"-q", "--settings", path, "--trace-stages"});
  // Allows two minutes. The result is also false if the tool could not be started at all.
  QVERIFY(tool.waitForFinished(120000));
  QCOMPARE(tool.exitCode(), 0);
  const QStringList lines =
      QString::fromUtf8(tool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  // Guards the call to last() below, which needs a list with something in it.
  QVERIFY(!lines.isEmpty());
  // The tool prints a line for each stage, and the last one carries the checksum of the finished
  // map. A prefix is compared, so text after the checksum does not matter.
  QVERIFY2(lines.last().startsWith(QStringLiteral("stage shadow2 fnv ") + window),
           qPrintable(lines.last()));
}

void TestSettingsFiles::exportWritesEveryChosenFileThroughTheCore() {
  TWorkingDirectory directory;
  TTestProgram program;
  program.Tables().CurrentSettings[RowSeed].Value = 6;
  // Erosion is on because an eroded map has flow, sediment and drainage traces, which the masks
  // then include.
  program.Window().setMapOptions(TMapOptions{257, 40, TalusDefault});
  // The map is made after the settings are changed, so it is current and no question about it
  // comes up before the export dialog.
  program.Window().findChild<QAction*>(QStringLiteral("newMapAction"))->trigger();
  ExportChoices choices;
  choices.base = QDir(directory.Path()).filePath(QStringLiteral("isle"));
  choices.heightmap = true;
  choices.heightmapFormat = exports::THeightmapFormat::Exr;
  choices.masks = true;
  choices.normals = true;
  choices.mesh = true;
  choices.meshFormat = exports::TMeshFormat::Obj;
  // On a side of 257 points a step of 8 gives 256 / 8 + 1 = 33 vertices each way, the count looked
  // for in the mesh file below.
  choices.meshStep = 8;
  // Two tiles each way, so four files for every image that is tiled.
  choices.tiles = 2;
  QVERIFY(ExportInDialog(
      [&] { Action(program.Window(), QStringLiteral("exportAction"))->trigger(); }, choices));
  QCOMPARE(program.StatusText(), QStringLiteral("Ready"));

  // The files are those the core plans for the request, the two pictures first, and no other.
  QStringList expected;
  // The expected names are taken from the core's own plan, so this test follows the core when a
  // file is renamed or added, and the count below catches a change in number.
  for (const session::TPlannedFile& file :
       session::PlanFiles(choices.exportRequest(257), program.World->Map).Files)
    expected << QString::fromStdString(file.Path);
  // Checked before the sort below, which loses the order of the plan.
  QCOMPARE(expected.mid(0, 2), choices.pictureFiles());
  // tiles of heights, sidecars, masks and traces (flow, sediment, drainage), normals
  QCOMPARE(expected.size(), 2 + 4 * (1 + 1 + 9 + 1) + 3);
  QStringList written;
  for (const QString& file : QDir(directory.Path()).entryList(QDir::Files | QDir::Hidden))
    written << QDir(directory.Path()).filePath(file);
  // The plan and the directory listing come in different orders, so both are sorted the same way
  // before they are compared.
  expected.sort();
  written.sort();
  QCOMPARE(written, expected);
  // The mesh is the core's, of the window's map.
  QVERIFY(ReadBytes(QDir(directory.Path()).filePath(QStringLiteral("isle-mesh.obj")))
              .startsWith("# Orvane 2 terrain: 33 x 33 vertices"));

  // The next export dialog offers the same choices under the name it is given.
  const ExportChoices again = ExportDialog(QStringLiteral("next"), 257).choices();
  QCOMPARE(again.base, QStringLiteral("next"));
  // `pictures` and `sidecar` were not set by this test, so for these two it is their default that
  // comes back.
  QVERIFY(again.pictures && again.heightmap && again.sidecar && again.masks && again.normals &&
          again.mesh);
  QVERIFY(again.heightmapFormat == exports::THeightmapFormat::Exr);
  QVERIFY(again.meshFormat == exports::TMeshFormat::Obj);
  QCOMPARE(again.meshStep, 8);
  QCOMPARE(again.tiles, 2);
}

void TestSettingsFiles::anEngineChoiceWritesThatEnginesSetInPlaceOfTheFilesChosen() {
  ExportDialog dialog(QStringLiteral("land"), 513);
  ExportChoices chosen = dialog.choices();
  // Both are asked for and then overruled: with an engine chosen, its own set decides, and the
  // normals must be missing from the request.
  chosen.heightmap = chosen.normals = true;
  chosen.engine = exports::TEngine::Unreal;
  dialog.setChoices(chosen);
  QVERIFY(!dialog.findChild<QCheckBox*>(QStringLiteral("heightmapCheck"))->isEnabled());
  QVERIFY(!dialog.findChild<QCheckBox*>(QStringLiteral("normalsCheck"))->isEnabled());
  QVERIFY(dialog.choices().engine == exports::TEngine::Unreal);
  const exports::TExportRequest request = dialog.choices().exportRequest(513).Exports;
  QVERIFY(request.Heightmap == std::optional<std::string>("land.png"));
  QVERIFY(!request.Normals);
  QVERIFY(request.MasksPrefix == std::optional<std::string>("land"));
  // With no size chosen, the map's side of 513 is turned into 505, a size Unreal takes.
  QVERIFY(request.ExportSize == 505);
  QVERIFY(request.ImportNotes == std::optional<std::string>("land-import.txt"));
  // Index 0 is the entry for no engine. The separate choices come back into force, and the normals
  // asked for earlier are still there, so an engine hides them without clearing them.
  dialog.findChild<QComboBox*>(QStringLiteral("engineBox"))->setCurrentIndex(0);
  QVERIFY(dialog.findChild<QCheckBox*>(QStringLiteral("heightmapCheck"))->isEnabled());
  QVERIFY(dialog.choices().exportRequest(513).Exports.Normals.has_value());

  // Blender's mesh may be simplified; the other engines write no mesh to simplify.
  auto* meshError = dialog.findChild<QDoubleSpinBox*>(QStringLiteral("meshErrorBox"));
  // `chosen` still has Unreal as its engine here, which leaves the mesh error box off.
  dialog.setChoices(chosen);
  QVERIFY(!meshError->isEnabled());
  chosen.engine = exports::TEngine::Blender;
  chosen.meshError = 0.5;
  dialog.setChoices(chosen);
  QVERIFY(meshError->isEnabled());
  const exports::TExportRequest blender = dialog.choices().exportRequest(513).Exports;
  QVERIFY(blender.Mesh == std::optional<std::string>("land.glb"));
  QVERIFY(blender.MeshError == 0.5);
  // At 0, the default bound.
  chosen.meshError = 0;
  // The expected bound is computed from the default units of a 513 map, not written as a number,
  // so it follows the core if those units change.
  dialog.setChoices(chosen);
  QVERIFY(dialog.choices().exportRequest(513).Exports.MeshError ==
          exports::BlenderMeshError(exports::DefaultUnits(513)));
}

void TestSettingsFiles::exportWritesASimplifiedMeshInTiles() {
  TWorkingDirectory directory;
  TTestProgram program;
  program.Window().setMapOptions(TMapOptions{257, ErosionOff, TalusDefault});
  program.Window().findChild<QAction*>(QStringLiteral("newMapAction"))->trigger();
  ExportChoices choices;
  choices.base = QDir(directory.Path()).filePath(QStringLiteral("isle"));
  // The pictures are on by default. Without them the folder holds the mesh alone, and the listing
  // can be compared whole.
  choices.pictures = false;
  choices.mesh = true;
  choices.meshError = 0.5;
  choices.tiles = 2;
  QVERIFY(ExportInDialog(
      [&] { Action(program.Window(), QStringLiteral("exportAction"))->trigger(); }, choices));
  // Two tiles each way give four files, one for each pair of x and y. No mesh format was set, so
  // .glb is the default.
  QCOMPARE(QDir(directory.Path()).entryList(QDir::Files),
           QStringList({"isle-mesh_x0_y0.glb", "isle-mesh_x0_y1.glb", "isle-mesh_x1_y0.glb",
                        "isle-mesh_x1_y1.glb"}));
  // A binary glTF file begins with these four characters.
  QVERIFY(ReadBytes(QDir(directory.Path()).filePath(QStringLiteral("isle-mesh_x1_y1.glb")))
              .startsWith("glTF"));

  // The next dialog offers the simplified mesh again, with no step to choose.
  ExportDialog again(QStringLiteral("next"), 257);
  QCOMPARE(again.choices().meshError, 0.5);
  // The error bound takes the place of the fixed step, so the step box is off, while tiles still
  // apply to such a mesh.
  QVERIFY(!again.findChild<QSpinBox*>(QStringLiteral("meshStepBox"))->isEnabled());
  QVERIFY(again.findChild<QComboBox*>(QStringLiteral("tilesBox"))->isEnabled());
}

// The images' size: the map's own, one an engine wants from the list, or one typed; refused when it
// is no size, when Unity or Godot cannot take it or the tiles do not divide it; the files written
// at that size, and the size offered again by the next dialog.
void TestSettingsFiles::theImagesAreWrittenAtTheSizeChosenOrTyped() {
  TWorkingDirectory directory;
  TTestProgram program;
  program.Window().setMapOptions(TMapOptions{257, ErosionOff, TalusDefault});
  program.Window().findChild<QAction*>(QStringLiteral("newMapAction"))->trigger();

  ExportDialog dialog(QStringLiteral("land"), 257);
  auto* size = dialog.findChild<QComboBox*>(QStringLiteral("exportSizeBox"));
  ExportChoices chosen = dialog.choices();
  // 0 stands for the map's own size, and the request then carries no size at all. Further down, -1
  // stands for text that is no valid size.
  QCOMPARE(chosen.exportSize, 0);
  chosen.pictures = false;
  chosen.heightmap = true;
  dialog.setChoices(chosen);
  QVERIFY(size->isEnabled());
  QVERIFY(!dialog.choices().exportRequest(257).Exports.ExportSize);

  // Every size offered is one an engine wants, Unreal's or 2^n + 1, and chosen as it reads.
  QStringList offered;
  for (int i = 1; i < size->count(); ++i) {
    // The loop starts at 1 because the first entry is the map's own size. The others begin with
    // the number and may go on with a note, as in "1009 (Unreal)", so the text up to the first
    // space is taken.
    const int side = size->itemText(i).section(QLatin1Char(' '), 0, 0).toInt();
    // 8193 passes because 8192 is a single bit. 1009 does not pass that way, 1008 being no power
    // of two, so it has to be one of Unreal's sizes.
    QVERIFY2(exports::UnrealSize(side) == side || std::has_single_bit(unsigned(side - 1)),
             qPrintable(size->itemText(i)));
    size->setCurrentIndex(i);
    QCOMPARE(dialog.choices().exportSize, side);
    offered << QString::number(side);
  }
  // The loop above checks only the entries that are there; this makes sure that none of these is
  // missing, both ends of the range included.
  for (const char* side : {"33", "505", "1009", "2017", "4033", "8129", "8193"})
    QVERIFY2(offered.contains(QLatin1String(side)), side);

  // Typed: a whole number from 33 to 8193, or nothing for the map's own.
  const std::pair<const char*, int> typed[] = {
      {"700", 700}, {" 1009 ", 1009}, {"1009 (Unreal)", 1009}, {"", 0}, {"the map's own", 0},
      {"32", -1},   {"8194", -1},     {"big", -1},             {"7.5", -1}};
  // The cases cover spaces around a number, the text of a list entry, an empty box, and 32 and
  // 8194, which lie just outside the range on either side.
  for (const auto& [text, expected] : typed) {
    size->setEditText(QString::fromLatin1(text));
    QVERIFY2(dialog.choices().exportSize == expected, text);
  }

  // What the dialog refuses, with the reason, and the dialog stays.
  const auto refusal = [&](ExportChoices c) {
    // Sets the choices, tries to accept and returns the text of the refusal. MessageOf closes the
    // box but not the dialog, so the same dialog serves for each case.
    dialog.setChoices(c);
    return MessageOf([&] { dialog.accept(); });
  };
  // Typed straight into the box and not sent through `refusal`, because setChoices carries a
  // number and would replace the text.
  size->setEditText(QStringLiteral("big"));
  QVERIFY(MessageOf([&] { dialog.accept(); }).contains(QStringLiteral("from 33 to 8193")));
  // 699 is no power of two, so 700 is not of the form 2^n + 1 and both Unity and Godot refuse it.
  chosen.exportSize = 700;
  chosen.engine = exports::TEngine::Unity;
  QVERIFY(refusal(chosen).startsWith(QStringLiteral("Unity takes heightmaps of 2^n + 1")));
  chosen.engine = exports::TEngine::Godot;
  QVERIFY(refusal(chosen).startsWith(QStringLiteral("Godot takes")));
  // With an engine still set, the engine's refusal could come up in place of the one about tiles.
  chosen.engine.reset();
  chosen.tiles = 4;
  // 700 is a multiple of 4 and is refused all the same, so the rule is not a plain division of the
  // size by the tiles.
  QVERIFY(refusal(chosen).contains(QStringLiteral("4 x 4 tiles need")));
  chosen.tiles = 1;

  // Unreal keeps the size asked for in place of its nearest; Blender's mesh has no size.
  chosen.engine = exports::TEngine::Unreal;
  dialog.setChoices(chosen);
  // A size that was asked for stands even if it is not one of Unreal's. Only when none is chosen
  // does the engine's own size go in, as with 513 and 505 in the engine test.
  QVERIFY(dialog.choices().exportRequest(257).Exports.ExportSize == 700);
  chosen.engine = exports::TEngine::Blender;
  dialog.setChoices(chosen);
  QVERIFY(!size->isEnabled());
  // `chosen` still holds 700, but it is left out of the request for Blender.
  QVERIFY(!dialog.choices().exportRequest(257).Exports.ExportSize);

  // The window's files at the size chosen, and the next dialog offers it again.
  ExportChoices choices;
  choices.base = QDir(directory.Path()).filePath(QStringLiteral("isle"));
  choices.pictures = false;
  choices.heightmap = true;
  choices.masks = true;
  choices.exportSize = 65;
  QVERIFY(ExportInDialog(
      [&] { Action(program.Window(), QStringLiteral("exportAction"))->trigger(); }, choices));
  // Heights and covers alike must come out at 65 x 65 from a map of 257 x 257.
  for (const char* file : {"isle-height.png", "isle-rock.png", "isle-water.png"})
    QCOMPARE(QImage(QDir(directory.Path()).filePath(QLatin1String(file))).size(), QSize(65, 65));
  ExportDialog again(QStringLiteral("next"), 257);
  QCOMPARE(again.choices().exportSize, 65);
  // The space after the number shows that the box is on the list's entry for 65, with its note,
  // and not on a bare typed number.
  QVERIFY(again.findChild<QComboBox*>(QStringLiteral("exportSizeBox"))
              ->currentText()
              .startsWith(QStringLiteral("65 ")));
}

void TestSettingsFiles::theReplaceQuestionNamesThePlannedFilesThatExist() {
  TWorkingDirectory directory;
  TTestProgram program;
  program.Window().setMapOptions(TMapOptions{257, 40, TalusDefault});
  program.Window().findChild<QAction*>(QStringLiteral("newMapAction"))->trigger();
  ExportChoices choices;
  choices.base = QDir(directory.Path()).filePath(QStringLiteral("isle"));
  choices.pictures = false;
  choices.masks = true;
  // The eroded map's flow trace is a file of the plan only: the masks' own names do not show it.
  const QString flow = QDir(directory.Path()).filePath(QStringLiteral("isle-flow.png"));
  // Text that is no PNG, so it is easy to tell afterwards whether the file was replaced.
  WriteText(flow, "before");

  QCOMPARE(ExportAnswering(program.Window(), choices, QMessageBox::No),
           QStringLiteral("Replace isle-flow.png?"));
  QCOMPARE(ReadBytes(flow), QByteArray("before"));
  // Answering No stops the whole export, not only the one file: nothing else may appear beside it.
  QCOMPARE(QDir(directory.Path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

  QCOMPARE(ExportAnswering(program.Window(), choices, QMessageBox::Yes),
           QStringLiteral("Replace isle-flow.png?"));
  // The first four bytes of the PNG signature show that the text was replaced by an image.
  QVERIFY(ReadBytes(flow).startsWith("\x89PNG"));
  // Six covers and the eroded map's flow, sediment and drainage.
  QCOMPARE(QDir(directory.Path()).entryList(QDir::Files | QDir::Hidden).size(), 9);
  // All nine files exist by now. The question names the first and counts the rest, 1 + 8.
  QCOMPARE(ExportAnswering(program.Window(), choices, QMessageBox::No),
           QStringLiteral("Replace isle-rock.png and 8 other files?"));
}

void TestSettingsFiles::cancelStopsTheExportLeavingOnlyWholeFiles() {
  TWorkingDirectory directory;
  TTestProgram program;
  program.Window().setMapOptions(TMapOptions{1025});
  program.Window().findChild<QAction*>(QStringLiteral("newMapAction"))->trigger();
  ExportChoices choices;
  choices.base = QDir(directory.Path()).filePath(QStringLiteral("stopped"));
  choices.pictures = false;
  choices.masks = true;
  choices.normals = true;
  choices.heightmap = true;
  // The number of files a complete export writes, needed to tell a stopped export from a finished
  // one.
  const std::size_t all =
      session::PlanFiles(choices.exportRequest(1025), program.World->Map).Files.size();
  // Cancel is pressed as soon as the window answers, while the core writes on its worker.
  QTimer::singleShot(0, &program.Window(), [&] {
    // This runs inside exportTo, which handles events while the worker writes. If no progress
    // dialog were up by then, nothing would be clicked, the export would finish and the check that
    // it returned false would fail.
    if (auto* progress =
            program.Window().findChild<QProgressDialog*>(QStringLiteral("exportProgress")))
      if (auto* cancel = progress->findChild<QPushButton*>()) cancel->click();
  });
  QVERIFY(!program.Window().exportTo(choices));
  QCOMPARE(program.StatusText(), QStringLiteral("Ready"));
  const QStringList written = QDir(directory.Path()).entryList(QDir::Files | QDir::Hidden);
  // How many files were done before the cancel depends on timing, so the test asks only for fewer
  // than all, and none at all is accepted.
  QVERIFY2(static_cast<std::size_t>(written.size()) < all, qPrintable(written.join(' ')));
  for (const QString& file : written) {
    // This is the prefix of a file still being saved. None may be left behind, or a half-written
    // file would stay in the user's folder.
    QVERIFY2(!file.startsWith(QStringLiteral(".orvane-save-")), qPrintable(file));
    // Loading the picture shows that it is complete enough to decode; a file that exists may still
    // be cut short.
    if (file.endsWith(QStringLiteral(".png")))
      QVERIFY2(!QImage(QDir(directory.Path()).filePath(file)).isNull(), qPrintable(file));
  }
  // The window takes commands again.
  QVERIFY(program.Window().exportTo(choices));
  // The second run ends with exactly the planned number, so the files left by the first one were
  // reused under the same names.
  QCOMPARE(static_cast<std::size_t>(QDir(directory.Path()).entryList(QDir::Files).size()), all);
}

void TestSettingsFiles::exportWritesBothPicturesOfTheCurrentMap_data() {
  QTest::addColumn<QString>("name");
  // The second row has its suffix in capitals, while the files are expected with it in small
  // letters.
  QTest::newRow("PNG") << "view.png";
  QTest::newRow("BMP") << "view.BMP";
}

void TestSettingsFiles::exportWritesBothPicturesOfTheCurrentMap() {
  QFETCH(QString, name);
  TWorkingDirectory directory;
  TTestProgram program;
  program.Tables().CurrentSettings[RowSeed].Value = 5;
  program.Window().findChild<QAction*>(QStringLiteral("newMapAction"))->trigger();
  const QString path = QDir(directory.Path()).filePath(name);
  // The names come in a fixed order, satellite and then aerial, and the loop at the end relies on
  // it.
  const QStringList names = MainWindow::pictureFilesBeside(path);
  QCOMPARE(QFileInfo(names[0]).fileName(),
           name.endsWith(QStringLiteral(".png")) ? "view-satellite.png" : "view-satellite.bmp");
  QCOMPARE(QFileInfo(names[1]).fileName(),
           name.endsWith(QStringLiteral(".png")) ? "view-aerial.png" : "view-aerial.bmp");

  ExportChoices choices;
  choices.base = QDir(directory.Path()).filePath(QStringLiteral("view"));
  choices.picturesAsBmp = !name.endsWith(QStringLiteral(".png"));
  // The dialog's choices and the window's own function must arrive at the same two names.
  QCOMPARE(choices.pictureFiles(), names);
  QVERIFY(ExportInDialog(
      [&] { Action(program.Window(), QStringLiteral("exportAction"))->trigger(); }, choices));
  QCOMPARE(program.StatusText(), QStringLiteral("Ready"));
  // Exporting only writes files; no picture may be opened in the viewer.
  QVERIFY(program.Viewer.Opened.empty());
  // Has to come before the loop below, which puts a reference file of its own in the same folder.
  QCOMPARE(QDir(directory.Path()).entryList(QDir::Files | QDir::Hidden).size(), 2);

  // Each picture is the core's render of the current map.
  TStatus status;
  auto buffer = std::make_unique<TRenderBuffer>();
  const QString reference = QDir(directory.Path()).filePath(QStringLiteral("reference.bmp"));
  // View 0 is the satellite picture and view 1 the aerial one, matching the order of `names`. Each
  // pass paints over the same buffer.
  for (int view = 0; view < 2; ++view) {
    const bool satellite = view == 0;
    if (satellite)
      PaintSatellite(program.World->Map, *buffer, status);
    else
      PaintAerial(program.World->Map, program.Tables(), *buffer, status);
    const int width = satellite ? SatelliteSize(GridSize).Width : AerialWidth;
    const int height = satellite ? SatelliteSize(GridSize).Height : AerialHeight;
    if (name.endsWith(QStringLiteral(".png"))) {
      QImage written(names[view], "PNG");
      // QImage compares the format as well as the pixels, and a PNG may load in another one, so it
      // is converted first. Pixels are compared and not bytes, since the bytes of a PNG depend on
      // its encoder.
      QCOMPARE(written.convertToFormat(QImage::Format_RGB32), PictureOf(*buffer, width, height));
    } else {
      // A BMP can be compared byte for byte with one written by the core's SaveRender. The
      // reference file is overwritten for each view.
      SaveRender(*buffer, reference.toStdString(), width, height, status);
      QCOMPARE(ReadBytes(names[view]), ReadBytes(reference));
    }
  }
}

void TestSettingsFiles::exportAfterAChangeAsksWhichMap_data() {
  QTest::addColumn<QString>("answer");    // the question's button, "" to cancel
  QTest::addColumn<int>("exportedSeed");  // 0: nothing exported
  // The answer is the object name of the button to click, and the seed is the one the exported map
  // must have been made with.
  QTest::newRow("make the map first") << "makeMapFirstButton" << 60809;
  QTest::newRow("export the last map") << "useLastMapButton" << 25259;
  QTest::newRow("cancel") << "" << 0;
}

// New Map with seed 25259, then the seed changed to 60809: File > Export... says that the map on
// hand is not the one of the settings, and exports the map the answer chose.
void TestSettingsFiles::exportAfterAChangeAsksWhichMap() {
  QFETCH(QString, answer);
  QFETCH(int, exportedSeed);
  TWorkingDirectory directory;
  TTestProgram program;
  MainWindow& window = program.Window();
  window.setMapOptions(TMapOptions{257});
  program.Tables().CurrentSettings[RowSeed].Value = 25259;
  Action(window, QStringLiteral("newMapAction"))->trigger();
  // Changing the seed does not touch the map, which is now the one of 25259 under settings that
  // say 60809.
  program.Tables().CurrentSettings[RowSeed].Value = 60809;
  QVERIFY(!window.mapIsCurrent());

  ExportChoices choices;
  choices.base = QDir(directory.Path()).filePath(QStringLiteral("isle"));
  choices.pictures = false;
  choices.heightmap = true;
  QString question;
  QTimer watch;
  watch.setInterval(0);
  // Up to two modals come up in turn, the question and then the export dialog, so a repeating
  // timer answers each as it appears. On cancel the second one does not come.
  QObject::connect(&watch, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal); box != nullptr && question.isEmpty()) {
      question = box->text();
      // Pressing Enter without reading must give the map that matches the settings, so that button
      // has to be the default.
      QCOMPARE(box->defaultButton()->objectName(), QStringLiteral("makeMapFirstButton"));
      // Cancel is a standard button and is found by its role; the other two are found by the
      // object names in the data table.
      if (answer.isEmpty())
        box->button(QMessageBox::Cancel)->click();
      else
        box->findChild<QPushButton*>(answer)->click();
    } else if (auto* dialog = qobject_cast<ExportDialog*>(modal)) {
      dialog->setChoices(choices);
      dialog->accept();
    }
  });
  watch.start();
  Action(window, QStringLiteral("exportAction"))->trigger();
  watch.stop();

  QVERIFY2(question.contains(QStringLiteral("settings have changed")) &&
               question.contains(QStringLiteral("seed 25259")) &&
               question.contains(QStringLiteral("seed 60809")),
           qPrintable(question));
  const QStringList sidecars = QDir(directory.Path()).entryList({QStringLiteral("*.json")});
  if (exportedSeed == 0) {
    QVERIFY(QDir(directory.Path()).entryList(QDir::Files).isEmpty());
    // Cancelling makes no map either: the settings kept with the map on hand still have the old
    // seed.
    QCOMPARE(program.Tables().SnapshotSettings[RowSeed].Value, 25259);
    return;
  }
  // A heightmap is written with one sidecar beside it, a JSON file that records how to make the
  // map again.
  QCOMPARE(sidecars.size(), 1);
  const QJsonObject sidecar =
      QJsonDocument::fromJson(ReadBytes(QDir(directory.Path()).filePath(sidecars.first())))
          .object();
  const QJsonObject recipe = sidecar.value(QStringLiteral("remake")).toObject();
  // The recipe must describe the map that was exported, not the settings in the window. With the
  // last map chosen it says 25259 although the tables say 60809.
  QCOMPARE(
      recipe.value(QStringLiteral("settings")).toObject().value(QStringLiteral("Seed")).toInt(),
      exportedSeed);
  // Only making a new map brings the map and the settings together; exporting the last one leaves
  // them apart.
  QCOMPARE(window.mapIsCurrent(), exportedSeed == 60809);
  const QString said = program.Forms->previewWindow.actionLine().text();
  // The two files are the heightmap and its sidecar.
  QVERIFY2(said.startsWith(QStringLiteral("Exported 2 files to ")), qPrintable(said));
  QCOMPARE(program.Forms->previewWindow.actionLine().folder(),
           QDir::toNativeSeparators(directory.Path()));
  // isHidden() asks about the button alone. isVisible() would be false whatever its state, because
  // the preview window is not shown in this test.
  QVERIFY(!program.Forms->previewWindow.findChild<QPushButton*>(QStringLiteral("openFolderButton"))
               ->isHidden());
}

// Render > Satellite shows the map on hand, as in the classic window, unless the preview is shown:
// beside a preview of other settings it asks first.
void TestSettingsFiles::viewsBesideThePreviewAskTooButNotWithoutIt() {
  TWorkingDirectory directory;
  TTestProgram program;
  MainWindow& window = program.Window();
  window.setMapOptions(TMapOptions{257});
  Action(window, QStringLiteral("newMapAction"))->trigger();
  // Flipping the lowest bit changes the value whatever it was, 200 to 201 or 201 to 200. One step
  // in one colour is enough to make the map out of date.
  program.Tables().CurrentPalette[ColourSky].B ^= 1;
  QVERIFY(!window.mapIsCurrent());

  const auto asks = [&] {
    // Stays false if no modal comes up. If the question does come, its button for a new map is
    // clicked, so a call that returns true has also remade the map.
    bool asked = false;
    WithModal(
        [&] { Action(window, QStringLiteral("satelliteAction"))->trigger(); },
        [&](QWidget* modal) {
          // Checked by object name, so that some other modal is not taken for the question.
          asked = modal->objectName() == QStringLiteral("newMapFirstQuestion");
          if (auto* make = modal->findChild<QPushButton*>(QStringLiteral("makeMapFirstButton")))
            make->click();
        });
    return asked;
  };
  QVERIFY(!asks());
  QCOMPARE(program.Viewer.Opened.size(), std::size_t{1});
  // The old map was shown as it is: the view did not make a new one without asking.
  QVERIFY(!window.mapIsCurrent());

  PreviewWindow& preview = program.Forms->previewWindow;
  preview.show();
  QVERIFY(asks());
  // The answer given inside `asks` made the map again from the changed palette, and the satellite
  // picture then opened as the second one.
  QVERIFY(window.mapIsCurrent());
  QVERIFY(program.Tables().SnapshotPalette == program.Tables().CurrentPalette);
  QCOMPARE(program.Viewer.Opened.size(), std::size_t{2});
  QVERIFY(!asks());  // the map is current now
  preview.hide();
}

// Provides main() with a QApplication, which the widgets need. The include after it is required
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestSettingsFiles)
#include "test_settings_files.moc"
