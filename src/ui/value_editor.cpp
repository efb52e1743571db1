/*
 * Runs a modal dialog that edits one row of either the settings or the palette table, always
 * through a separate edit copy. When edit() shows the window, showEvent copies the current table
 * into the edit copy and loads the row into its panel; bars and buttons then change only the edit
 * copy and emit editTableChanged, and OK copies it back whole. Cancel leaves the current table as
 * it was. The mode picks the operations object, the visible panel and the table that row_ indexes,
 * so mode and row must be set before the window is shown.
 */
#include "ui/value_editor.h"

#include <functional>
#include <utility>

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>

#include "model/colour.h"
#include "ui/system_colour.h"
#include "ui/ui_fonts.h"
#include "ui/window_placement.h"

namespace orvane::ui {

namespace {

QLabel* SunkenText(QWidget* parent, const char* name, const QRect& geometry) {
  auto* text = new QLabel(parent);
  text->setObjectName(QString::fromLatin1(name));
  text->setGeometry(geometry);
  text->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  text->setLineWidth(1);
  return text;
}

QScrollBar* HorizontalBar(QWidget* parent, const char* name, const QRect& geometry, int pageStep) {
  auto* bar = new QScrollBar(Qt::Horizontal, parent);
  bar->setObjectName(QString::fromLatin1(name));
  bar->setGeometry(geometry);
  bar->setSingleStep(1);
  bar->setPageStep(pageStep);
  return bar;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& caption,
                    const QRect& geometry) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(geometry);
  button->setAutoDefault(false);  // Enter presses none of them
  return button;
}

// Both panels get this same rectangle, so only one of them may be visible at a time.
QFrame* Panel(QWidget* parent, const char* name) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(QString::fromLatin1(name));
  panel->setFrameShape(QFrame::NoFrame);
  panel->setGeometry(8, 32, 273, 65);
  return panel;
}

// A row drawn at random: a setting anywhere within its range, a colour anywhere at all (the row
// keeps its name). One draw each.
void Randomize(TSetting& setting, TRandom& rng) {
  // The + 1 makes Max reachable if Random returns less than its argument: a range of 5 to 10
  // passes 6, and a draw of 0 to 5 gives 5 to 10.
  setting.Value = setting.Min + Random(rng, setting.Max - setting.Min + 1);
}

void Randomize(TColour& colour, TRandom& rng) {
  // 16777216 is 256 * 256 * 256, one number for each combination of three bytes, so a single draw
  // settles all three channels.
  const TRGB c = UnpackColour(Random(rng, 16777216));
  colour.R = c.R;
  colour.G = c.G;
  colour.B = c.B;
}

}  // namespace

// Lets the button handlers work without asking which table is being edited: they call through
// operations_, which edit() points at the settings or the palette version.
class ValueEditor::Operations {
 public:
  // Virtual because the TableOperations objects are owned and deleted through pointers to this
  // base.
  virtual ~Operations() = default;
  // Copies the current table into the edit copy and puts the edited row on the panel.
  virtual void beginEdit() = 0;
  // The buttons: the edited row back to its default or drawn at random, the whole edit copy back
  // to the defaults or drawn at random row after row; then the row is shown again.
  virtual void defaultOne(int row) = 0;
  virtual void randomOne(int row) = 0;
  virtual void resetAll() = 0;
  virtual void randomizeAll() = 0;
  // Copies the edit copy into the current table.
  virtual void applyEdits() = 0;
};

// The operations over one table type; `load` and `show` put the edited row on the mode's panel.
template <typename Table>
class ValueEditor::TableOperations final : public ValueEditor::Operations {
 public:
  // Tables and generator are held by reference, so they must outlive the dialog. The callbacks are
  // only stored here; they touch widgets that do not exist yet when this constructor runs.
  TableOperations(Table& current, Table& edit, const Table& defaults, TRandom& rng,
                  std::function<void()> load, std::function<void()> show)
      : current_(current),
        edit_(edit),
        defaults_(defaults),
        rng_(rng),
        load_(std::move(load)),
        show_(std::move(show)) {}

  void beginEdit() override {
    edit_ = current_;
    load_();
  }
  void defaultOne(int row) override {
    // Copies the whole row, not just its value. show_ does not reopen the bar's range, so the
    // default row needs the same Min and Max as the one loaded.
    edit_[row] = defaults_[row];
    show_();
  }
  void randomOne(int row) override {
    Randomize(edit_[row], rng_);
    show_();
  }
  void resetAll() override {
    edit_ = defaults_;
    show_();
  }
  void randomizeAll() override {
    // Every slot, the unused last one included: the number of draws is part of the random chain.
    for (auto& row : edit_) Randomize(row, rng_);
    show_();
  }
  // Writes back every row, since resetAll and randomizeAll change rows other than the edited one.
  void applyEdits() override { current_ = edit_; }

 private:
  Table& current_;
  Table& edit_;
  const Table& defaults_;
  TRandom& rng_;
  std::function<void()> load_;
  std::function<void()> show_;
};

// The operations are built in the initialiser list, before any widget. operations_ takes its
// pointer from settingsOperations_, which must therefore be declared ahead of it in the class.
ValueEditor::ValueEditor(TTables& tables, TRandom& rng, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      tables_(tables),
      settingsOperations_(std::make_unique<TableOperations<TSettingsTable>>(
          tables.CurrentSettings, tables.EditSettings, tables.DefaultSettings, rng,
          [this] { loadSetting(); }, [this] { showSetting(); })),
      paletteOperations_(std::make_unique<TableOperations<TPaletteTable>>(
          tables.CurrentPalette, tables.EditPalette, tables.DefaultPalette, rng,
          [this] { loadColour(); }, [this] { showColour(); })),
      operations_(settingsOperations_.get()) {
  setObjectName(QStringLiteral("valueEditor"));
  setFont(TahomaFont(11));
  setFixedSize(289, 145);
  setModal(true);

  itemLabel_ = new QLabel(this);
  itemLabel_->setObjectName(QStringLiteral("itemLabel"));
  itemLabel_->setGeometry(8, 8, 273, 17);
  itemLabel_->setFont(TahomaFont(12));

  settingPanel_ = Panel(this, "settingPanel");
  valueBar_ = HorizontalBar(settingPanel_, "valueBar", QRect(2, 25, 209, 16), 10);
  valueText_ = SunkenText(settingPanel_, "valueText", QRect(213, 24, 58, 17));

  colourPanel_ = Panel(this, "colourPanel");
  redBar_ = HorizontalBar(colourPanel_, "redBar", QRect(2, 2, 183, 16), 16);
  greenBar_ = HorizontalBar(colourPanel_, "greenBar", QRect(2, 24, 183, 16), 16);
  blueBar_ = HorizontalBar(colourPanel_, "blueBar", QRect(2, 46, 183, 16), 16);
  // The channel bars keep this range for good, which is why their slots can cast the value to a
  // byte without loss.
  for (QScrollBar* bar : {redBar_, greenBar_, blueBar_}) bar->setRange(0, 255);
  redText_ = SunkenText(colourPanel_, "redText", QRect(188, 2, 31, 17));
  greenText_ = SunkenText(colourPanel_, "greenText", QRect(188, 24, 31, 17));
  blueText_ = SunkenText(colourPanel_, "blueText", QRect(188, 46, 31, 17));
  swatch_ = SunkenText(colourPanel_, "swatch", QRect(220, 2, 51, 61));
  // The swatch shows its colour as the label's background, which showColour sets through the
  // Window role of its palette.
  swatch_->setAutoFillBackground(true);
  colourPanel_->hide();

  defaultButton_ = Button(this, "defaultButton", QStringLiteral("&Default"), QRect(8, 104, 49, 17));
  randomButton_ = Button(this, "randomButton", QStringLiteral("&Random"), QRect(8, 120, 49, 17));
  resetAllButton_ =
      Button(this, "resetAllButton", QStringLiteral("R&eset all"), QRect(64, 104, 81, 17));
  randomizeAllButton_ =
      Button(this, "randomizeAllButton", QStringLiteral("R&andomize all"), QRect(64, 120, 81, 17));
  cancelButton_ = Button(this, "cancelButton", QStringLiteral("&Cancel"), QRect(160, 104, 57, 33));
  okButton_ = Button(this, "okButton", QStringLiteral("&OK"), QRect(224, 104, 57, 33));

  // If the shown row changes, moving its bar already emits editTableChanged, so one press may emit
  // it more than once. The emit here covers presses that move no bar, such as randomizing all rows
  // when the shown one happens to draw its old value.
  connect(defaultButton_, &QPushButton::clicked, this, [this] {
    operations_->defaultOne(row_);
    emit editTableChanged();
  });
  connect(randomButton_, &QPushButton::clicked, this, [this] {
    operations_->randomOne(row_);
    emit editTableChanged();
  });
  connect(resetAllButton_, &QPushButton::clicked, this, [this] {
    operations_->resetAll();
    emit editTableChanged();
  });
  connect(randomizeAllButton_, &QPushButton::clicked, this, [this] {
    operations_->randomizeAll();
    emit editTableChanged();
  });
  connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
  // The edits are applied before accept() ends exec(), so the caller of edit() finds the new
  // values in the current table as soon as it returns.
  connect(okButton_, &QPushButton::clicked, this, [this] {
    operations_->applyEdits();
    accept();
  });
  // valueChanged also fires when code calls setValue, not just when the user drags; the slots
  // check the live flags to ignore the moves made while a row is loaded.
  connect(valueBar_, &QScrollBar::valueChanged, this, &ValueEditor::valueBarMoved);
  connect(redBar_, &QScrollBar::valueChanged, this, &ValueEditor::redBarMoved);
  connect(greenBar_, &QScrollBar::valueChanged, this, &ValueEditor::greenBarMoved);
  connect(blueBar_, &QScrollBar::valueChanged, this, &ValueEditor::blueBarMoved);
}

// Defined here because the unique pointers need the complete Operations class to delete their
// objects.
ValueEditor::~ValueEditor() = default;

// Returns exec()'s result, Accepted after OK and Rejected after Cancel. The row is not checked, so
// it must be a valid index into the table the mode selects.
int ValueEditor::edit(Mode mode, int row) {
  mode_ = mode;
  row_ = row;
  operations_ = mode == Mode::Settings ? settingsOperations_.get() : paletteOperations_.get();
  setWindowTitle(mode == Mode::Settings ? QStringLiteral("Settings") : QStringLiteral("Palette"));
  settingPanel_->setVisible(mode == Mode::Settings);
  colourPanel_->setVisible(mode == Mode::Palette);
  return exec();
}

// Both look the row up by row_ at every call and refer to the edit copy, so a write through them
// never reaches the current table directly.
TSetting& ValueEditor::editedSetting() { return tables_.EditSettings[row_]; }
TColour& ValueEditor::editedColour() { return tables_.EditPalette[row_]; }

void ValueEditor::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous showing comes from the window system (a restore), not from the main window.
  if (!event->spontaneous()) {
    CentreOnScreen(*this);
    // Doing this on a restore as well would overwrite the edit copy with the current table and
    // lose the edits made so far.
    operations_->beginEdit();
  }
}

void ValueEditor::loadSetting() {
  const TSetting& setting = editedSetting();
  itemLabel_->setText(QString::fromStdString(setting.Name));
  // With the slot live, the reset to 0 below would be stored into the row; `setting` refers to
  // that same row, so the value to load would be gone.
  settingLive_ = false;
  // Collapse the range first, then open it to the new row's: the bar never sees a range whose
  // maximum lies below its minimum, whatever row it showed before.
  valueBar_->setMinimum(0);
  valueBar_->setValue(0);
  valueBar_->setMaximum(0);
  valueBar_->setMaximum(setting.Max);
  valueBar_->setValue(setting.Value);
  // Raising the minimum last leaves the value alone: for a row of 5 to 10 holding 7, the bar goes
  // from 0..0 to 0..10, moves to 7, then narrows to 5..10 around it.
  valueBar_->setMinimum(setting.Min);
  settingLive_ = true;
  showSetting();
}

void ValueEditor::loadColour() {
  const TColour& colour = editedColour();
  itemLabel_->setText(QString::fromStdString(colour.Name));
  // Keeps the three bar moves from emitting editTableChanged, as loading a row is not an edit.
  colourLive_ = false;
  redBar_->setValue(colour.R);
  greenBar_->setValue(colour.G);
  blueBar_->setValue(colour.B);
  colourLive_ = true;
  showColour();
}

void ValueEditor::showSetting() {
  const std::int32_t value = editedSetting().Value;
  // When a button changed the value, this move calls valueBarMoved, which stores the same number
  // and calls back here. The inner call finds the bar already in place, so the recursion stops
  // there.
  valueBar_->setValue(value);
  valueText_->setText(QString::number(value));
}

void ValueEditor::showColour() {
  // Reads the row afresh at each step: moving a bar may store into it on the way.
  redBar_->setValue(editedColour().R);
  redText_->setText(QString::number(editedColour().R));
  greenBar_->setValue(editedColour().G);
  greenText_->setText(QString::number(editedColour().G));
  blueBar_->setValue(editedColour().B);
  blueText_->setText(QString::number(editedColour().B));
  QPalette swatch = swatch_->palette();
  swatch.setColor(QPalette::Window, SystemColour(PackColour(editedColour().Rgb())));
  swatch_->setPalette(swatch);
}

void ValueEditor::valueBarMoved() {
  // row_ belongs to the current mode's table, so a move of this bar in palette mode must not write
  // to the settings.
  if (mode_ != Mode::Settings || !settingLive_) return;
  editedSetting().Value = valueBar_->value();
  showSetting();
  emit editTableChanged();
}

// Stores just the red channel; showColour then refreshes the number and the swatch before
// listeners hear of the change.
void ValueEditor::redBarMoved() {
  if (mode_ != Mode::Palette || !colourLive_) return;
  editedColour().R = static_cast<std::uint8_t>(redBar_->value());
  showColour();
  emit editTableChanged();
}

// Same order as for red: the edit copy is written before the signal, so listeners read the new
// green.
void ValueEditor::greenBarMoved() {
  if (mode_ != Mode::Palette || !colourLive_) return;
  editedColour().G = static_cast<std::uint8_t>(greenBar_->value());
  showColour();
  emit editTableChanged();
}

// Blue follows the same guard, and a load in progress leaves the row untouched.
void ValueEditor::blueBarMoved() {
  if (mode_ != Mode::Palette || !colourLive_) return;
  editedColour().B = static_cast<std::uint8_t>(blueBar_->value());
  showColour();
  emit editTableChanged();
}

}  // namespace orvane::ui
