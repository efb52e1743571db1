// The value editor in both modes, opened by double-clicks on the main window's lists and worked
// through its buttons and scroll bars while it is modal.
#include <QAbstractSlider>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

#include "model/random.h"
#include "ui_fixtures.h"

using namespace orvane;
using namespace orvane::ui;
using namespace orvane::ui::test;

namespace {

// Opens the modal value editor with mouse events on the main window's lists, works its controls,
// and checks what it showed and what it left in the program's tables. Tests go through
// TEditorSession, which double-clicks a row and hands the open dialog to a callback. The callback
// copies what it sees into locals and closes the dialog itself; most checks follow once it has
// closed. OK must carry the edit into the current table, while Cancel and the close button must
// leave that table as it was. Random draws are counted by replaying the generator from a saved
// copy.
enum class TClose { OK, Cancel, CloseButton };

// What the editor showed while it was open.
struct TSeen {
  QString caption;
  QString item;
  QString value;
  // The -1 defaults keep a TSeen that was never filled from passing for a header row, which shows
  // 0.
  int minimum = -1;
  int maximum = -1;
  int position = -1;
};

// Searches all descendants by type and object name. A missing control ends the whole run through
// qFatal, so callers use the result without a null check.
template <typename T>
T* Child(QWidget* parent, const char* name) {
  T* child = parent->findChild<T*>(QString::fromLatin1(name));
  if (child == nullptr) qFatal("no control %s", name);
  return child;
}

void Click(QWidget* dialog, const char* button) {
  QTest::mouseClick(Child<QPushButton>(dialog, button), Qt::LeftButton);
}

// The close button case goes through QWidget::close(), which sends the dialog a close event and
// touches none of its buttons, so it tests a separate way out from Cancel.
void CloseBy(QWidget* dialog, TClose close) {
  switch (close) {
    case TClose::OK: Click(dialog, "okButton"); break;
    case TClose::Cancel: Click(dialog, "cancelButton"); break;
    case TClose::CloseButton: dialog->close(); break;
  }
}

// Reads the label and the bar separately, so a label out of step with the bar is noticed. The
// values must stay in the order of TSeen's fields, because several neighbours share a type and a
// swap would still compile.
TSeen SeeSetting(QWidget* dialog) {
  auto* bar = Child<QScrollBar>(dialog, "valueBar");
  return {dialog->windowTitle(),
          Child<QLabel>(dialog, "itemLabel")->text(),
          Child<QLabel>(dialog, "valueText")->text(),
          bar->minimum(),
          bar->maximum(),
          bar->value()};
}

// Takes the colour from the label's palette, not from drawn pixels, so the comparison is exact and
// does not depend on painting.
QColor Swatch(QWidget* dialog) {
  return Child<QLabel>(dialog, "swatch")->palette().color(QPalette::Window);
}

// The number of draws that took the random source from `before` to `after`, up to a limit.
int DrawsBetween(TRandom before, const TRandom& after) {
  // Steps its own copy of the source until the seeds match, relying on each draw moving RandSeed
  // one step whatever range was asked for. Equal seeds give 0 because the comparison comes before
  // the draw; after 60 button presses that draw once each, the match comes at 60.
  for (int draws = 0; draws <= 100; ++draws) {
    if (before.RandSeed == after.RandSeed) return draws;
    Random(before, 1);
  }
  // No match within 100 draws. Counts expected by the tests must therefore stay at 100 or below.
  return -1;
}

class TEditorSession {
 public:
  // Keeps only a reference, so the program must outlive the session. The tests create a temporary
  // session for each call.
  explicit TEditorSession(TTestProgram& program) : program_(program) {}

  // Double-clicks settings row `row` and calls `act` inside the open editor. Returns whether the
  // editor opened.
  bool EditSetting(int row, const std::function<void(QWidget*)>& act) {
    auto* list = Child<QTreeWidget>(&program_.Window(), "settingsList");
    QTreeWidgetItem* item = list->topLevelItem(row);
    // The item's rectangle is in viewport coordinates, and a click can only land on a row that is
    // scrolled into view.
    list->scrollToItem(item);
    const QPoint centre = list->visualItemRect(item).center();
    // An item view accepts a double-click only on the item it last saw pressed; otherwise it
    // treats the event as a plain press. Without this first click the editor might not open.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
    // The double-click is passed as a lambda because a modal editor holds that call until it
    // closes, so `act` has to be arranged for beforehand.
    return WithModal([&] { QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre); },
                     act);
  }

  bool EditColour(int row, const std::function<void(QWidget*)>& act) {
    auto* list = Child<QListWidget>(&program_.Window(), "paletteList");
    // Nothing scrolls here, unlike in EditSetting, so the row must already be visible in the
    // palette list.
    const QPoint centre = list->visualItemRect(list->item(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
    return WithModal([&] { QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre); },
                     act);
  }

 private:
  TTestProgram& program_;
};

}  // namespace

// Lets TClose be stored as test data by addColumn and QFETCH. It must stand at global scope,
// before the first use of the type in a column.
Q_DECLARE_METATYPE(TClose)

class TestValueEditor : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test finds init and cleanup by name and runs them around each test function, and around
  // each data row, so no edit carries over to the next case.
  void init();
  void cleanup();

  void settingEditEndsByItsButton_data();
  void settingEditEndsByItsButton();
  void barTakesEachRowsRangeWhateverCameBefore_data();
  void barTakesEachRowsRangeWhateverCameBefore();
  void randomStaysWithinTheRow_data();
  void randomStaysWithinTheRow();
  void resetAllThenCancelKeepsCurrent();
  void randomizeAllThenOkDrawsOncePerSlotWithinBounds();
  void defaultOnSeedBringsBackTheStartUpSeed();
  void colourEditFollowsTheBarsAndEndsByItsButton_data();
  void colourEditFollowsTheBarsAndEndsByItsButton();
  void colourTableOperations_data();
  void colourTableOperations();

 private:
  std::unique_ptr<TTestProgram> program_;
};

void TestValueEditor::init() {
  program_ = std::make_unique<TTestProgram>();
  program_->Window().show();
  // The lists need their real layout before item rectangles and clicks on them mean anything.
  QVERIFY(QTest::qWaitForWindowExposed(&program_->Window()));
}

// Destroys the program before the next init. Left to the assignment there, the new program would
// be built while the old one still existed.
void TestValueEditor::cleanup() { program_.reset(); }

void TestValueEditor::settingEditEndsByItsButton_data() {
  QTest::addColumn<int>("row");
  QTest::addColumn<int>("action");  // a QAbstractSlider::SliderAction
  QTest::addColumn<TClose>("close");
  QTest::addColumn<int>("shown");     // the value the editor shows after the action
  QTest::addColumn<int>("expected");  // the current value afterwards
  // Test data must be streamed in exactly the column's type, so the slider action enum is turned
  // into int.
  QTest::newRow("Elevation right end, OK")
      << int{RowElevation} << int{QAbstractSlider::SliderToMaximum} << TClose::OK << 90 << 90;
  // The editor shows 90 while open, yet the current value stays 45: the edit must live apart from
  // the current table until OK.
  QTest::newRow("Elevation right end, Cancel")
      << int{RowElevation} << int{QAbstractSlider::SliderToMaximum} << TClose::Cancel << 90 << 45;
  QTest::newRow("Elevation right end, close button")
      << int{RowElevation} << int{QAbstractSlider::SliderToMaximum} << TClose::CloseButton << 90
      << 45;
  QTest::newRow("Grow Scale page right stops at 3, OK")
      << int{RowGrowScale} << int{QAbstractSlider::SliderPageStepAdd} << TClose::OK << 3 << 3;
  QTest::newRow("Direction one step left, OK")
      << int{RowDirection} << int{QAbstractSlider::SliderSingleStepSub} << TClose::OK << 0 << 0;
  QTest::newRow("Water Level left end, OK")
      << int{RowWaterLevel} << int{QAbstractSlider::SliderToMinimum} << TClose::OK << 0 << 0;
  // A header row's bar has nowhere to go, so even its right end gives 0.
  QTest::newRow("header SUN: right end, OK")
      << int{RowSunHeader} << int{QAbstractSlider::SliderToMaximum} << TClose::OK << 0 << 0;
}

void TestValueEditor::settingEditEndsByItsButton() {
  QFETCH(int, row);
  QFETCH(int, action);
  QFETCH(TClose, close);
  QFETCH(int, shown);
  QFETCH(int, expected);
  TTables& tables = program_->Tables();
  // A copy, since OK overwrites the row that the later checks compare with.
  const TSetting before = tables.CurrentSettings[row];

  TSeen opened;
  TSeen moved;
  // The callback only records. A failing QCOMPARE returns from the function it stands in, which
  // here would leave the lambda with the dialog still open.
  QVERIFY(TEditorSession(*program_).EditSetting(row, [&](QWidget* dialog) {
    opened = SeeSetting(dialog);
    Child<QScrollBar>(dialog, "valueBar")
        ->triggerAction(static_cast<QAbstractSlider::SliderAction>(action));
    moved = SeeSetting(dialog);
    CloseBy(dialog, close);
  }));

  QCOMPARE(opened.caption, QStringLiteral("Settings"));
  QCOMPARE(opened.item, QString::fromStdString(before.Name));
  QCOMPARE(opened.value, QString::number(before.Value));
  QCOMPARE(opened.position, before.Value);
  QCOMPARE(opened.minimum, before.Min);
  QCOMPARE(opened.maximum, before.Max);
  QCOMPARE(moved.value, QString::number(shown));
  QCOMPARE(moved.position, shown);

  QCOMPARE(tables.CurrentSettings[row].Value, expected);
  QCOMPARE(tables.CurrentSettings[row].Name, before.Name);
  auto* list = Child<QTreeWidget>(&program_->Window(), "settingsList");
  // Whichever way the editor closed, the edited row must remain the only one selected.
  QCOMPARE(list->selectedItems().size(), 1);
  QCOMPARE(list->indexOfTopLevelItem(list->selectedItems().first()), row);
  if (!IsHeaderRow(before)) QCOMPARE(list->topLevelItem(row)->text(1), QString::number(expected));
}

void TestValueEditor::barTakesEachRowsRangeWhateverCameBefore_data() {
  QTest::addColumn<int>("previous");
  QTest::addColumn<int>("row");
  QTest::newRow("Grow Scale then Grow Rate") << int{RowGrowScale} << int{RowGrowRate};
  QTest::newRow("Grow Rate then Grow Scale") << int{RowGrowRate} << int{RowGrowScale};
  // The previous row is left at its maximum, 65535 for Seed. Narrowing the bar's range for the
  // header then makes it clamp its value and signal a change, which must not be taken for an edit.
  QTest::newRow("Seed then header MAP:") << int{RowSeed} << int{RowMapHeader};
  QTest::newRow("header LEVELS: then Tree Density") << int{RowLevelsHeader} << int{RowTreeDensity};
  QTest::newRow("Elevation then Elevation") << int{RowElevation} << int{RowElevation};
}

// Opening a row must show that row's range and value, and the range changes on the way must not
// write into the edit table.
void TestValueEditor::barTakesEachRowsRangeWhateverCameBefore() {
  QFETCH(int, previous);
  QFETCH(int, row);
  TTables& tables = program_->Tables();
  // Leave the previous row at a value away from the next row's range.
  QVERIFY(TEditorSession(*program_).EditSetting(previous, [](QWidget* dialog) {
    Child<QScrollBar>(dialog, "valueBar")->triggerAction(QAbstractSlider::SliderToMaximum);
    Click(dialog, "okButton");
  }));
  // Taken after the first edit was accepted, so it includes the previous row's maximum.
  const TSettingsTable current = tables.CurrentSettings;

  TSeen seen;
  bool editUntouched = false;
  QVERIFY(TEditorSession(*program_).EditSetting(row, [&](QWidget* dialog) {
    seen = SeeSetting(dialog);
    // Compared while the dialog is open and before any control is touched, so a difference can
    // only come from opening the row.
    editUntouched = tables.EditSettings == current;
    Click(dialog, "cancelButton");
  }));
  QCOMPARE(seen.item, QString::fromStdString(current[row].Name));
  QCOMPARE(seen.minimum, current[row].Min);
  QCOMPARE(seen.maximum, current[row].Max);
  QCOMPARE(seen.position, current[row].Value);
  QCOMPARE(seen.value, QString::number(current[row].Value));
  QVERIFY(editUntouched);
  QVERIFY(tables.CurrentSettings == current);
}

void TestValueEditor::randomStaysWithinTheRow_data() {
  QTest::addColumn<int>("row");
  QTest::newRow("Grow Scale") << int{RowGrowScale};
  QTest::newRow("Grow Rate") << int{RowGrowRate};
  QTest::newRow("Direction") << int{RowDirection};
  QTest::newRow("header SEA:") << int{RowSeaHeader};
}

void TestValueEditor::randomStaysWithinTheRow() {
  QFETCH(int, row);
  TTables& tables = program_->Tables();
  const TSettingsTable current = tables.CurrentSettings;
  const TSetting& setting = current[row];
  // Must not exceed the 100 draws that DrawsBetween can count.
  constexpr int presses = 60;
  const TRandom start = program_->World->Rng;
  QSet<int> values;
  QStringList outside;
  QVERIFY(TEditorSession(*program_).EditSetting(row, [&](QWidget* dialog) {
    for (int i = 0; i < presses; ++i) {
      Click(dialog, "randomButton");
      const int value = SeeSetting(dialog).value.toInt();
      // The label and the bar must agree as well as lie in range. Misses are collected so that the
      // dialog still gets closed.
      if (value < setting.Min || value > setting.Max || SeeSetting(dialog).position != value)
        outside << QString::number(value);
      values.insert(value);
    }
    Click(dialog, "cancelButton");
  }));
  QVERIFY2(outside.isEmpty(), qPrintable(outside.join(' ')));
  // Each press costs exactly one draw, on a header row too, although its value cannot change.
  QCOMPARE(DrawsBetween(start, program_->World->Rng), presses);
  // Small ranges are covered whole; a header row stays 0.
  if (setting.Max - setting.Min < 10) QCOMPARE(values.size(), setting.Max - setting.Min + 1);
  QVERIFY(tables.CurrentSettings == current);
}

void TestValueEditor::resetAllThenCancelKeepsCurrent() {
  TTables& tables = program_->Tables();
  tables.CurrentSettings[RowElevation].Value = 10;
  // A second row off its default, not the one being edited, shows whether the reset covers the
  // whole table.
  tables.CurrentSettings[RowClarity].Value = 5;
  // The values were written straight into the table, so the list has to be told to show them.
  program_->Window().refreshSettingsList();
  const TSettingsTable current = tables.CurrentSettings;

  QString shown;
  QVERIFY(TEditorSession(*program_).EditSetting(RowElevation, [&](QWidget* dialog) {
    Click(dialog, "resetAllButton");
    shown = SeeSetting(dialog).value;
    Click(dialog, "cancelButton");
  }));
  QCOMPARE(shown, QStringLiteral("45"));
  QVERIFY(tables.CurrentSettings == current);
  QCOMPARE(
      Child<QTreeWidget>(&program_->Window(), "settingsList")->topLevelItem(RowElevation)->text(1),
      QStringLiteral("10"));

  // The same reset taken with OK brings back every default, rows not on show included.
  QVERIFY(TEditorSession(*program_).EditSetting(RowElevation, [&](QWidget* dialog) {
    Click(dialog, "resetAllButton");
    Click(dialog, "okButton");
  }));
  QVERIFY(tables.CurrentSettings == tables.DefaultSettings);
}

void TestValueEditor::randomizeAllThenOkDrawsOncePerSlotWithinBounds() {
  TTables& tables = program_->Tables();
  program_->World->Rng.RandSeed = 20240501;
  const TRandom start = program_->World->Rng;
  const TSettingsTable before = tables.CurrentSettings;
  QString shown;
  QVERIFY(TEditorSession(*program_).EditSetting(RowGrowRate, [&](QWidget* dialog) {
    Click(dialog, "randomizeAllButton");
    shown = SeeSetting(dialog).value;
    Click(dialog, "okButton");
  }));
  // Every slot takes a draw, headers included, so the state of the random source afterwards does
  // not depend on which rows can change.
  QCOMPARE(DrawsBetween(start, program_->World->Rng), SettingSlots);
  QCOMPARE(shown, QString::number(tables.CurrentSettings[RowGrowRate].Value));
  auto* list = Child<QTreeWidget>(&program_->Window(), "settingsList");
  for (int row = 0; row < SettingSlots; ++row) {
    const TSetting& setting = tables.CurrentSettings[row];
    QCOMPARE(setting.Name, before[row].Name);
    QCOMPARE(setting.Min, before[row].Min);
    QCOMPARE(setting.Max, before[row].Max);
    QVERIFY2(setting.Value >= setting.Min && setting.Value <= setting.Max, setting.Name.c_str());
    // The loop covers all slots, but the list has items only for the first SettingRows of them.
    if (row < SettingRows && !IsHeaderRow(setting))
      QCOMPARE(list->topLevelItem(row)->text(1), QString::number(setting.Value));
  }
  // Headers and the last slot must stay 0 although they were drawn for. The int{} casts give the
  // braced list a single element type.
  for (int row : {int{RowMapHeader}, int{RowSunHeader}, int{RowSeaHeader}, int{RowLevelsHeader},
                  SettingSlots - 1})
    QCOMPARE(tables.CurrentSettings[row].Value, 0);
  QVERIFY(tables.CurrentSettings[RowSeed].Value != before[RowSeed].Value);
}

void TestValueEditor::defaultOnSeedBringsBackTheStartUpSeed() {
  TTables& tables = program_->Tables();
  const std::int32_t startUpSeed = tables.DefaultSettings[RowSeed].Value;
  QVERIFY(TEditorSession(*program_).EditSetting(RowSeed, [](QWidget* dialog) {
    Child<QScrollBar>(dialog, "valueBar")->triggerAction(QAbstractSlider::SliderToMaximum);
    Click(dialog, "okButton");
  }));
  // Seed is first moved to its maximum so that Default has something to undo.
  QCOMPARE(tables.CurrentSettings[RowSeed].Value, 65535);

  const TRandom before = program_->World->Rng;
  QString shown;
  QVERIFY(TEditorSession(*program_).EditSetting(RowSeed, [&](QWidget* dialog) {
    Click(dialog, "defaultButton");
    shown = SeeSetting(dialog).value;
    Click(dialog, "okButton");
  }));
  QCOMPARE(shown, QString::number(startUpSeed));
  QCOMPARE(tables.CurrentSettings[RowSeed].Value, startUpSeed);
  // Default must take the stored start-up seed and not draw a new one, so the random source has to
  // stand still.
  QCOMPARE(program_->World->Rng.RandSeed, before.RandSeed);
}

void TestValueEditor::colourEditFollowsTheBarsAndEndsByItsButton_data() {
  QTest::addColumn<QString>("bar");
  QTest::addColumn<TClose>("close");
  // What the swatch shows after the move. Snow 1 opens at 252, 252, 252 and one channel goes to 0;
  // for Cancel and the close button this colour must not reach the palette.
  QTest::addColumn<QColor>("moved");
  QTest::newRow("red to 0, OK") << "redBar" << TClose::OK << QColor(0, 252, 252);
  QTest::newRow("green to 0, OK") << "greenBar" << TClose::OK << QColor(252, 0, 252);
  QTest::newRow("blue to 0, Cancel") << "blueBar" << TClose::Cancel << QColor(252, 252, 0);
  QTest::newRow("red to 0, close button") << "redBar" << TClose::CloseButton << QColor(0, 252, 252);
}

void TestValueEditor::colourEditFollowsTheBarsAndEndsByItsButton() {
  QFETCH(QString, bar);
  QFETCH(TClose, close);
  QFETCH(QColor, moved);
  TTables& tables = program_->Tables();
  const TPaletteTable before = tables.CurrentPalette;

  QString caption;
  QString item;
  QColor openedSwatch;
  QColor movedSwatch;
  QStringList movedTexts;
  bool stgHidden = false;
  QVERIFY(TEditorSession(*program_).EditColour(ColourSnow1, [&](QWidget* dialog) {
    caption = dialog->windowTitle();
    item = Child<QLabel>(dialog, "itemLabel")->text();
    // One dialog serves both modes, so the settings panel must be hidden while the colour panel
    // shows.
    stgHidden = !Child<QWidget>(dialog, "settingPanel")->isVisible() &&
                Child<QWidget>(dialog, "colourPanel")->isVisible();
    openedSwatch = Swatch(dialog);
    // Looked up directly because the bar's name is a QString here, while Child takes a C string.
    dialog->findChild<QScrollBar*>(bar)->triggerAction(QAbstractSlider::SliderToMinimum);
    movedSwatch = Swatch(dialog);
    for (const char* text : {"redText", "greenText", "blueText"})
      movedTexts << Child<QLabel>(dialog, text)->text();
    CloseBy(dialog, close);
  }));
  QCOMPARE(caption, QStringLiteral("Palette"));
  QCOMPARE(item, QStringLiteral("Snow 1"));
  QVERIFY(stgHidden);
  QCOMPARE(openedSwatch, QColor(252, 252, 252));
  QCOMPARE(movedSwatch, moved);
  QCOMPARE(movedTexts, (QStringList{QString::number(moved.red()), QString::number(moved.green()),
                                    QString::number(moved.blue())}));

  const TColour& after = tables.CurrentPalette[ColourSnow1];
  if (close == TClose::OK) {
    QCOMPARE(QColor(after.R, after.G, after.B), moved);
    QCOMPARE(after.Name, std::string("Snow 1"));
  } else {
    QVERIFY(tables.CurrentPalette == before);
  }
  // Unlike the settings list, the palette list must end with nothing selected, however the editor
  // closed.
  QVERIFY(Child<QListWidget>(&program_->Window(), "paletteList")->selectedItems().isEmpty());
}

void TestValueEditor::colourTableOperations_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<TClose>("close");
  QTest::addColumn<int>("draws");
  QTest::addColumn<int>("rowsChanged");  // of the current palette, -1 for "equals the defaults"
  // A random colour costs one draw in all, not one for each channel.
  QTest::newRow("Random, OK") << "randomButton" << TClose::OK << 1 << 1;
  QTest::newRow("Randomize all, OK")
      << "randomizeAllButton" << TClose::OK << PaletteSlots << PaletteSlots;
  QTest::newRow("Randomize all, Cancel")
      << "randomizeAllButton" << TClose::Cancel << PaletteSlots << 0;
  QTest::newRow("Reset all, OK") << "resetAllButton" << TClose::OK << 0 << -1;
  QTest::newRow("Default, Cancel") << "defaultButton" << TClose::Cancel << 0 << 0;
}

void TestValueEditor::colourTableOperations() {
  QFETCH(QString, button);
  QFETCH(TClose, close);
  QFETCH(int, draws);
  QFETCH(int, rowsChanged);
  TTables& tables = program_->Tables();
  // Every colour off its default, so that a reset or default shows.
  for (TColour& colour : tables.CurrentPalette)
    colour.R = static_cast<std::uint8_t>(colour.R ^ 0x55);
  // The exclusive-or above always changes R and stays within a byte: 252 becomes 169. The list
  // must be refreshed because the table was written directly.
  program_->Window().refreshPaletteList();
  // A fixed seed makes the drawn colours the same on each run. The changed-row counts need this,
  // since a draw that happened to equal the old colour would not count.
  program_->World->Rng.RandSeed = 77;
  const TRandom start = program_->World->Rng;
  const TPaletteTable before = tables.CurrentPalette;

  QColor swatch;
  QVERIFY(TEditorSession(*program_).EditColour(ColourWater1, [&](QWidget* dialog) {
    Click(dialog, qPrintable(button));
    swatch = Swatch(dialog);
    CloseBy(dialog, close);
  }));
  QCOMPARE(DrawsBetween(start, program_->World->Rng), draws);
  // The edit table is read after closing and must still hold the last edit, after Cancel as well,
  // for the swatch to match it.
  const TColour& edited = tables.EditPalette[ColourWater1];
  QCOMPARE(swatch, QColor(edited.R, edited.G, edited.B));

  if (rowsChanged < 0) {
    QVERIFY(tables.CurrentPalette == tables.DefaultPalette);
    // A reset is judged against the defaults, so the count against `before` does not apply.
    return;
  }
  int changed = 0;
  for (int row = 0; row < PaletteSlots; ++row) {
    QCOMPARE(tables.CurrentPalette[row].Name, before[row].Name);
    if (!(tables.CurrentPalette[row] == before[row])) ++changed;
  }
  QCOMPARE(changed, rowsChanged);
  // When one row changed, it must be the one that was opened.
  if (rowsChanged == 1) QVERIFY(!(tables.CurrentPalette[ColourWater1] == before[ColourWater1]));
}

QTEST_MAIN(TestValueEditor)
#include "test_value_editor.moc"
