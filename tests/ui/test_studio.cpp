// The studio's settings panel, undo and redo, seeds and presets, driven through the real widgets:
// typed values and colours reach the map; every change, from the panel or the classic value editor,
// is one step back and forth on one history; the seed tools and the seed browser take seeds; a
// preset gives its settings and keeps the seed.
#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "settings/presets.h"
#include "ui/edit_history.h"
#include "ui/preview_window.h"
#include "ui/seed_browser.h"
#include "ui/settings_panel.h"
#include "ui/value_slider.h"
#include "ui_fixtures.h"

using namespace orvane;
using namespace orvane::ui;
using namespace orvane::ui::test;

namespace {

constexpr int WaitMs = 300000;  // generous: the sanitizer build is many times slower

// The program with its preview window shown.
struct TStudio : TTestProgram {
  // Every failed check in these helpers ends in qFatal, because QVERIFY and QCOMPARE only return
  // from the function they stand in and the test would run on with a window that never appeared.
  TStudio() {
    Window().findChild<QAction*>(QStringLiteral("previewAction"))->trigger();
    if (!QTest::qWaitForWindowExposed(&Preview())) qFatal("the preview window did not appear");
  }
  PreviewWindow& Preview() { return Forms->previewWindow; }
  // Looks only beneath the preview window, so controls of the classic window have to be found
  // through Window(). A wrong name aborts the run, which is why callers use the result without a
  // null check.
  template <typename Control>
  Control* Find(const char* name) {
    auto* control = Preview().findChild<Control*>(QString::fromLatin1(name));
    if (control == nullptr) qFatal("no control named %s", name);
    return control;
  }
  // Reads the program's own table and not a widget, so a comparison with it shows that an edit got
  // past the control it was made in.
  int Setting(int row) { return Tables().CurrentSettings[row].Value; }
  // Ctrl+Z or Ctrl+Shift+Z in the studio, or in the classic window.
  void Undo(QWidget* window = nullptr) { PressIn(window, Qt::ControlModifier); }
  void Redo() { PressIn(nullptr, Qt::ControlModifier | Qt::ShiftModifier); }
  // A null window stands for the preview window. The window is made active first because Qt
  // matches a window's shortcuts only while that window is active.
  void PressIn(QWidget* window, Qt::KeyboardModifiers modifiers) {
    if (window == nullptr) window = &Preview();
    QApplication::setActiveWindow(window);
    QTest::keyClick(window, Qt::Key_Z, modifiers);
  }
};

// Types `text` into a box as a user would: select what is there, type, press Enter.
void TypeInto(QWidget* box, const QString& text) {
  // Selecting everything first makes the typed text replace the old value instead of being added
  // to it. Return ends the edit, and the undo test relies on one call being one step in the
  // history.
  box->setFocus();
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(box, text);
  QTest::keyClick(box, Qt::Key_Return);
}

// Sends a left-button event at `x` in the widget's own coordinates, halfway down. It follows Qt's
// convention: a move names no button but reports the left one as held, while a release names the
// left button and reports none held. The event is delivered directly, so its effect can be checked
// as soon as this returns.
void SendMouse(QWidget* widget, QEvent::Type type, int x, Qt::KeyboardModifiers modifiers) {
  const QPointF at(x, widget->height() / 2);
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, modifiers);
  QApplication::sendEvent(widget, &event);
}

// Changes Clarity to `value` through the classic value editor, pressing OK.
void EditClarityInTheClassicEditor(TStudio& studio, int value) {
  auto* list = studio.Window().findChild<QTreeWidget*>(QStringLiteral("settingsList"));
  // The editor takes its row from the list's selection, so the row has to be current before the
  // editor is opened.
  list->setCurrentItem(list->topLevelItem(RowClarity));
  // The second callback works on the editor while the first call is still inside it; clicking OK
  // there is what lets that call return.
  const bool opened =
      WithModal([&] { studio.Window().editSelectedSetting(); },
                [&](QWidget* editor) {
                  editor->findChild<QScrollBar*>(QStringLiteral("valueBar"))->setValue(value);
                  editor->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
                });
  if (!opened) qFatal("the value editor did not open");
}

}  // namespace

// Apart from the slider step table, each test builds a TStudio of its own, so settings and undo
// history do not carry over from one test to the next.
class TestStudio : public QObject {
  Q_OBJECT

 private slots:
  // The tests open and destroy their own windows. By default Qt asks the application to quit when
  // the last one closes, which could cut short the event loops of later tests.
  void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

  void typedValuesAndColoursReachTheMapAndTheClassicLists();
  void everyChangeFromEitherEditorIsOneStepToUndoAndRedo();
  void aShiftDragMovesFinelyAndIsOneStep();
  // Qt Test pairs this with the slot of the same name without `_data`: it fills the table, and the
  // test then runs once for each row.
  void slidersStepCoarselyAndFinely_data();
  void slidersStepCoarselyAndFinely();
  void seedButtonsStepDrawAndRemember();
  void aThumbnailClickTakesItsSeed();
  void aPresetGivesItsSettingsAndKeepsTheSeed();
};

void TestStudio::typedValuesAndColoursReachTheMapAndTheClassicLists() {
  TStudio studio;
  TypeInto(studio.Find<QSpinBox>("waterLevelBox"), QStringLiteral("25000"));
  QCOMPARE(studio.Setting(RowWaterLevel), 25000);
  QCOMPARE(studio.Find<ValueSlider>("waterLevelSlider")->value(), 25000);
  auto* list = studio.Window().findChild<QTreeWidget*>(QStringLiteral("settingsList"));
  QCOMPARE(list->topLevelItem(RowWaterLevel)->text(1), QStringLiteral("25000"));

  // A number outside the row's range is not taken: Grow Rate is 100..20000.
  TypeInto(studio.Find<QSpinBox>("growRateBox"), QStringLiteral("50"));
  // The row is expected to keep what it had, which is still its default because nothing earlier in
  // this test changes it.
  QCOMPARE(studio.Setting(RowGrowRate), studio.Tables().DefaultSettings[RowGrowRate].Value);

  TypeInto(studio.Find<QLineEdit>("skyHex"), QStringLiteral("#10a0F0"));
  QCOMPARE(studio.Tables().CurrentPalette[ColourSky].Rgb(), (TRGB{0x10, 0xa0, 0xf0}));
  // The box rewrites what was typed in lower case, so mixed-case input comes back in one form.
  QCOMPARE(studio.Find<QLineEdit>("skyHex")->text(), QStringLiteral("#10a0f0"));
  TypeInto(studio.Find<QLineEdit>("water1Hex"), QStringLiteral("203040"));  // the # may be left out
  QCOMPARE(studio.Tables().CurrentPalette[ColourWater1].Rgb(), (TRGB{0x20, 0x30, 0x40}));

  // The swatch opens the colour picker; the colour chosen there is taken.
  QVERIFY(WithModal([&] { studio.Find<QPushButton>("tree1Button")->click(); },
                    [](QWidget* modal) {
                      auto* picker = qobject_cast<QColorDialog*>(modal);
                      if (picker == nullptr) qFatal("not the colour picker");
                      // Setting the colour only changes what the picker shows; accepting the
                      // dialog is what hands it over.
                      picker->setCurrentColor(QColor(1, 2, 3));
                      picker->accept();
                    }));
  QCOMPARE(studio.Tables().CurrentPalette[ColourTree1].Rgb(), (TRGB{1, 2, 3}));
  QCOMPARE(studio.Find<QLineEdit>("tree1Hex")->text(), QStringLiteral("#010203"));

  TypeInto(studio.Find<QSpinBox>("erosionBox"), QStringLiteral("35"));
  auto* edges = studio.Find<QComboBox>("edgesBox");
  edges->setCurrentIndex(edges->findText(QStringLiteral("Island")));
  // Qt emits activated() only when a user picks an entry, not when code sets the index, so the
  // test sends the signal itself.
  emit edges->activated(edges->currentIndex());
  QCOMPARE(studio.World->Options.ErosionStrength, 35);
  QCOMPARE(studio.World->Options.Edges, TEdges::Island);
  // What the panel changed is what New Map makes.
  studio.Window().findChild<QAction*>(QStringLiteral("newMapAction"))->trigger();
  QCOMPARE(studio.Tables().SnapshotSettings[RowWaterLevel].Value, 25000);
}

void TestStudio::everyChangeFromEitherEditorIsOneStepToUndoAndRedo() {
  TStudio studio;
  const int waterLevel = studio.Setting(RowWaterLevel);
  const int clarity = studio.Setting(RowClarity);
  TypeInto(studio.Find<QSpinBox>("waterLevelBox"), QStringLiteral("30000"));
  EditClarityInTheClassicEditor(studio, 777);
  QCOMPARE(studio.Setting(RowClarity), 777);
  QCOMPARE(studio.Find<QSpinBox>("clarityBox")->value(), 777);  // the panel shows the classic edit
  // The third step on the history, after the water level and Clarity. It is made through the
  // classic window, and the undo action's text names it as the latest.
  studio.Window().setMapOptions(TMapOptions{257});
  QAction* undo = studio.Window().history().undoAction();
  QCOMPARE(undo->text(), QStringLiteral("&Undo Map options"));

  // Steps come back in reverse order: map options, then Clarity, then the water level. After the
  // third nothing is left, so the action must be disabled.
  studio.Undo();
  QCOMPARE(studio.World->Options.Side, GridSize);
  studio.Undo();
  QCOMPARE(studio.Setting(RowClarity), clarity);
  auto* list = studio.Window().findChild<QTreeWidget*>(QStringLiteral("settingsList"));
  QCOMPARE(list->topLevelItem(RowClarity)->text(1), QString::number(clarity));
  studio.Undo();
  QCOMPARE(studio.Setting(RowWaterLevel), waterLevel);
  QCOMPARE(studio.Find<QSpinBox>("waterLevelBox")->value(), waterLevel);
  QVERIFY(!undo->isEnabled());

  // Only two of the three steps are redone. The map options stay undone, so the next undo takes
  // back Clarity.
  studio.Redo();
  studio.Redo();
  QCOMPARE(studio.Setting(RowWaterLevel), 30000);
  QCOMPARE(studio.Setting(RowClarity), 777);
  // The keys work from the classic window too, whose menus stay as they were.
  studio.Window().show();
  QVERIFY(QTest::qWaitForWindowExposed(&studio.Window()));
  studio.Undo(&studio.Window());
  QCOMPARE(studio.Setting(RowClarity), clarity);

  // While a command runs the history waits.
  bool undoWhileBusy = true;
  ProbeWhile(
      [&] { studio.Window().findChild<QAction*>(QStringLiteral("newMapAction"))->trigger(); },
      [&] {
        // The flag starts true and turns false once undo is found disabled during a busy moment.
        // If no busy moment is ever seen it stays true and the check below fails, so the test
        // cannot pass without having looked.
        if (studio.Status.Busy()) undoWhileBusy = undoWhileBusy && undo->isEnabled();
      });
  QVERIFY(!undoWhileBusy);
  // The water level step is still there to undo once the command has ended.
  QVERIFY(undo->isEnabled());
}

void TestStudio::aShiftDragMovesFinelyAndIsOneStep() {
  TStudio studio;
  auto* slider = studio.Find<ValueSlider>("waterLevelSlider");
  const int before = studio.Setting(RowWaterLevel);
  const int fine = slider->steps().fine;
  // With a fine step of 1, moving by fine steps could not be told from moving by single units.
  QVERIFY(fine > 1);
  const int steps = studio.Window().history().stack().count();
  // The press lands on `from`, so the moves start one pixel further and visit each pixel up to
  // `to`.
  const auto drag = [&](int from, int to) {
    SendMouse(slider, QEvent::MouseButtonPress, from, Qt::ShiftModifier);
    for (int x = from + 1; x <= to; ++x) SendMouse(slider, QEvent::MouseMove, x, Qt::ShiftModifier);
    SendMouse(slider, QEvent::MouseButtonRelease, to, Qt::ShiftModifier);
  };
  // Ten one-pixel moves give ten fine steps; with a fine step of 20 that is 200. They must merge
  // into a single entry on the stack.
  drag(40, 50);
  QCOMPARE(studio.Setting(RowWaterLevel), before + 10 * fine);
  QCOMPARE(studio.Window().history().stack().count(), steps + 1);
  // Pressing at 60 must not make the value jump there: only the three moves count, giving 10 + 3 =
  // 13 fine steps in total.
  drag(60, 63);  // a second drag is a step of its own
  QCOMPARE(studio.Setting(RowWaterLevel), before + 13 * fine);
  QCOMPARE(studio.Window().history().stack().count(), steps + 2);
  studio.Undo();
  QCOMPARE(studio.Setting(RowWaterLevel), before + 10 * fine);
  studio.Undo();
  QCOMPARE(studio.Setting(RowWaterLevel), before);
}

void TestStudio::slidersStepCoarselyAndFinely_data() {
  QTest::addColumn<int>("min");
  QTest::addColumn<int>("max");
  QTest::addColumn<int>("fine");
  QTest::addColumn<int>("coarse");
  QTest::newRow("heights 0..65535") << 0 << 65535 << 20 << 1000;
  QTest::newRow("Grow Rate 100..20000") << 100 << 20000 << 5 << 200;
  // On narrow ranges both steps are 1, the smallest change a whole number can make.
  QTest::newRow("Elevation 0..90") << 0 << 90 << 1 << 1;
  QTest::newRow("Direction 0..7") << 0 << 7 << 1 << 1;
}

void TestStudio::slidersStepCoarselyAndFinely() {
  QFETCH(int, min);
  QFETCH(int, max);
  QFETCH(int, fine);
  QFETCH(int, coarse);
  const ValueSteps steps = StepsFor(min, max);
  QCOMPARE(steps.fine, fine);
  QCOMPARE(steps.coarse, coarse);
}

void TestStudio::seedButtonsStepDrawAndRemember() {
  TStudio studio;
  // Written straight into the table, so this starting value is not a step on the history.
  studio.Tables().CurrentSettings[RowSeed].Value = 1000;
  studio.Window().setMapOptions(studio.World->Options);  // shows the seed set above
  studio.Find<QPushButton>("nextSeedButton")->click();
  QCOMPARE(studio.Setting(RowSeed), 1001);
  studio.Find<QPushButton>("previousSeedButton")->click();
  studio.Find<QPushButton>("previousSeedButton")->click();
  QCOMPARE(studio.Setting(RowSeed), 999);
  studio.Find<QPushButton>("randomSeedButton")->click();
  const int drawn = studio.Setting(RowSeed);
  // The draw is random, so only its range can be checked.
  QVERIFY(drawn >= 0 && drawn <= 65535);
  const std::vector<int>& history = studio.Preview().settingsPanel().seedHistory();
  // The newest seed comes first. 1001 was left behind by stepping back, so it is searched for and
  // not expected at a fixed place.
  QCOMPARE(history.front(), drawn);
  QVERIFY(std::find(history.begin(), history.end(), 1001) != history.end());
  // The history menu takes a seed back.
  const QList<QAction*> items = studio.Find<QToolButton>("seedHistoryButton")->menu()->actions();
  const auto item = std::find_if(items.begin(), items.end(), [](const QAction* action) {
    return action->text() == QStringLiteral("1001");
  });
  QVERIFY(item != items.end());
  (*item)->trigger();
  QCOMPARE(studio.Setting(RowSeed), 1001);
  // The ends of the range.
  TypeInto(studio.Find<QSpinBox>("seedBox"), QStringLiteral("65535"));
  // At the top of the range the button is disabled; the seed does not wrap round to 0.
  QVERIFY(!studio.Find<QPushButton>("nextSeedButton")->isEnabled());
}

void TestStudio::aThumbnailClickTakesItsSeed() {
  TStudio studio;
  TypeInto(studio.Find<QSpinBox>("seedBox"), QStringLiteral("4000"));
  studio.Find<QPushButton>("browseSeedsButton")->click();
  SeedBrowser& browser = studio.Preview().seedBrowser();
  QVERIFY(QTest::qWaitForWindowExposed(&browser));
  QCOMPARE(browser.seeds(), NeighbouringSeeds(studio.Tables().CurrentSettings[RowSeed]));
  // The grid starts seven below the current seed: 4000 - 7 = 3993. Thumbnails count from 0, so
  // thumbnail5 stands for 3993 + 5 = 3998.
  QCOMPARE(browser.seeds().front(), 3993);
  // Thumbnails are finished over time, and qWaitFor keeps the event loop running until the whole
  // grid is done.
  QVERIFY(QTest::qWaitFor([&] { return browser.thumbnailsDone() == SeedGridCount; }, WaitMs));
  auto* thumbnail = browser.findChild<QToolButton*>(QStringLiteral("thumbnail5"));
  QCOMPARE(thumbnail->text(), QStringLiteral("3998"));
  // An icon never scales its picture up, so a missing or smaller thumbnail would give a different
  // size here.
  QCOMPARE(thumbnail->icon().pixmap(SeedThumbnailSide).size(),
           QSize(SeedThumbnailSide, SeedThumbnailSide));
  QTest::mouseClick(thumbnail, Qt::LeftButton);
  QCOMPARE(studio.Setting(RowSeed), 3998);
  QCOMPARE(studio.Find<QSpinBox>("seedBox")->value(), 3998);
  studio.Undo();
  QCOMPARE(studio.Setting(RowSeed), 4000);
  // At the ends of the range the grid stays within it.
  const TSetting& seed = studio.Tables().CurrentSettings[RowSeed];
  // Seven below 2 would be -5, so the grid has to start at 0 instead. The settings built here are
  // temporary and leave the current one alone.
  QCOMPARE(NeighbouringSeeds(TSetting{seed.Name, 2, seed.Min, seed.Max}).front(), 0);
  QCOMPARE(NeighbouringSeeds(TSetting{seed.Name, 65535, seed.Min, seed.Max}).back(), 65535);
}

void TestStudio::aPresetGivesItsSettingsAndKeepsTheSeed() {
  TStudio studio;
  const int seed = studio.Setting(RowSeed);
  // Read separately from the menu action, to have the expected values to compare with.
  const TSettingsValues island = ReadPreset(*FindPreset("island"), studio.Tables());
  auto* presets = studio.Preview().findChild<QMenu*>(QStringLiteral("presetsMenu"));
  QCOMPARE(presets->actions().size(), static_cast<qsizetype>(Presets().size()));
  studio.Preview().findChild<QAction*>(QStringLiteral("islandPreset"))->trigger();
  QCOMPARE(studio.World->Options, island.Options);
  QCOMPARE(studio.World->Options.Edges, TEdges::Island);
  QCOMPARE(studio.Setting(RowHeightMax), island.Settings[RowHeightMax].Value);
  QCOMPARE(studio.Setting(RowSeed), seed);
  QCOMPARE(studio.Find<QComboBox>("edgesBox")->currentText(), QStringLiteral("Island"));
  // One undo takes back the whole preset, options included.
  studio.Undo();
  QCOMPARE(studio.World->Options.Edges, TEdges::Open);
}

// Supplies a main() with a QApplication, which widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestStudio)
#include "test_studio.moc"
