#include "ui/value_editor.h"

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

QPushButton* Button(QWidget* parent, const char* name, const QString& caption, const QRect& geometry) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(geometry);
  button->setAutoDefault(false);  // Enter presses none of them
  return button;
}

QFrame* Panel(QWidget* parent, const char* name) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(QString::fromLatin1(name));
  panel->setFrameShape(QFrame::NoFrame);
  panel->setGeometry(8, 32, 273, 65);
  return panel;
}

}  // namespace

ValueEditor::ValueEditor(TTables& tables, TRandom& rng, TEditSelection& selection, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      tables_(tables),
      rng_(rng),
      selection_(selection) {
  setObjectName(QStringLiteral("fOV2C"));
  setFont(TahomaFont(11));
  setFixedSize(289, 145);
  setModal(true);

  itemLabel_ = new QLabel(this);
  itemLabel_->setObjectName(QStringLiteral("slItem"));
  itemLabel_->setGeometry(8, 8, 273, 17);
  itemLabel_->setFont(TahomaFont(12));

  settingPanel_ = Panel(this, "spStg");
  valueBar_ = HorizontalBar(settingPanel_, "ssbStg", QRect(2, 25, 209, 16), 10);
  valueText_ = SunkenText(settingPanel_, "astStg", QRect(213, 24, 58, 17));

  colourPanel_ = Panel(this, "spPal");
  redBar_ = HorizontalBar(colourPanel_, "ssbPalR", QRect(2, 2, 183, 16), 16);
  greenBar_ = HorizontalBar(colourPanel_, "ssbPalG", QRect(2, 24, 183, 16), 16);
  blueBar_ = HorizontalBar(colourPanel_, "ssbPalB", QRect(2, 46, 183, 16), 16);
  for (QScrollBar* bar : {redBar_, greenBar_, blueBar_}) bar->setRange(0, 255);
  redText_ = SunkenText(colourPanel_, "astPalR", QRect(188, 2, 31, 17));
  greenText_ = SunkenText(colourPanel_, "astPalG", QRect(188, 24, 31, 17));
  blueText_ = SunkenText(colourPanel_, "astPalB", QRect(188, 46, 31, 17));
  swatch_ = SunkenText(colourPanel_, "astPalRGB", QRect(220, 2, 51, 61));
  swatch_->setAutoFillBackground(true);
  colourPanel_->hide();

  defaultButton_ = Button(this, "sbDef", QStringLiteral("&Default"), QRect(8, 104, 49, 17));
  randomButton_ = Button(this, "sbRnd", QStringLiteral("&Random"), QRect(8, 120, 49, 17));
  resetAllButton_ = Button(this, "sbRst", QStringLiteral("R&eset all"), QRect(64, 104, 81, 17));
  randomizeAllButton_ = Button(this, "sbRdz", QStringLiteral("R&andomize all"), QRect(64, 120, 81, 17));
  cancelButton_ = Button(this, "sbCancel", QStringLiteral("&Cancel"), QRect(160, 104, 57, 33));
  okButton_ = Button(this, "sbOK", QStringLiteral("&OK"), QRect(224, 104, 57, 33));

  connect(defaultButton_, &QPushButton::clicked, this, &ValueEditor::defaultOne);
  connect(randomButton_, &QPushButton::clicked, this, &ValueEditor::randomOne);
  connect(resetAllButton_, &QPushButton::clicked, this, &ValueEditor::resetAll);
  connect(randomizeAllButton_, &QPushButton::clicked, this, &ValueEditor::randomizeAll);
  connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
  connect(okButton_, &QPushButton::clicked, this, &ValueEditor::acceptEdits);
  connect(valueBar_, &QScrollBar::valueChanged, this, &ValueEditor::valueBarMoved);
  connect(redBar_, &QScrollBar::valueChanged, this, &ValueEditor::redBarMoved);
  connect(greenBar_, &QScrollBar::valueChanged, this, &ValueEditor::greenBarMoved);
  connect(blueBar_, &QScrollBar::valueChanged, this, &ValueEditor::blueBarMoved);
}

ValueEditor::TMode ValueEditor::mode() const {
  if (windowTitle() == QLatin1String(SettingsCaption)) return TMode::Settings;
  if (windowTitle() == QLatin1String(PaletteCaption)) return TMode::Palette;
  return TMode::None;
}

TSetting& ValueEditor::editedSetting() { return tables_.EditSettings[selection_.SelectedSetting]; }
TColour& ValueEditor::editedColour() { return tables_.EditPalette[selection_.SelectedColour]; }

void ValueEditor::showSettingsPanel() {
  settingPanel_->show();
  colourPanel_->hide();
}

void ValueEditor::showPalettePanel() {
  settingPanel_->hide();
  colourPanel_->show();
}

void ValueEditor::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous showing comes from the window system (a restore), not from the main window.
  if (!event->spontaneous()) {
    CentreOnScreen(*this);
    beginEdit();
  }
}

void ValueEditor::beginEdit() {
  switch (mode()) {
    case TMode::Settings: {
      tables_.EditSettings = tables_.CurrentSettings;
      const TSetting& current = tables_.CurrentSettings[selection_.SelectedSetting];
      itemLabel_->setText(QString::fromStdString(editedSetting().Name));
      settingLive_ = false;
      // Collapse the range first, then open it to the new row's: the bar never sees a range
      // whose maximum lies below its minimum, whatever row it showed before.
      valueBar_->setMinimum(0);
      valueBar_->setValue(0);
      valueBar_->setMaximum(0);
      valueBar_->setMaximum(current.Max);
      valueBar_->setValue(current.Value);
      valueBar_->setMinimum(current.Min);
      settingLive_ = true;
      showSetting();
      break;
    }
    case TMode::Palette: {
      tables_.EditPalette = tables_.CurrentPalette;
      const TColour& colour = editedColour();
      itemLabel_->setText(QString::fromStdString(colour.Name));
      colourLive_ = false;
      redBar_->setValue(colour.R);
      greenBar_->setValue(colour.G);
      blueBar_->setValue(colour.B);
      colourLive_ = true;
      showColour();
      break;
    }
    case TMode::None:
      break;
  }
}

void ValueEditor::showSetting() {
  const std::int32_t value = editedSetting().Value;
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

void ValueEditor::defaultOne() {
  switch (mode()) {
    case TMode::Settings:
      editedSetting() = tables_.DefaultSettings[selection_.SelectedSetting];
      showSetting();
      break;
    case TMode::Palette:
      editedColour() = tables_.DefaultPalette[selection_.SelectedColour];
      showColour();
      break;
    case TMode::None:
      break;
  }
}

namespace {

void RandomValue(TSetting& setting, TRandom& rng) {
  setting.Value = setting.Min + Random(rng, setting.Max - setting.Min + 1);
}

// A random colour; the row keeps its name.
void RandomColour(TColour& colour, TRandom& rng) {
  const TRGB c = UnpackColour(Random(rng, 16777216));
  colour.R = c.R;
  colour.G = c.G;
  colour.B = c.B;
}

}  // namespace

void ValueEditor::randomOne() {
  switch (mode()) {
    case TMode::Settings:
      RandomValue(editedSetting(), rng_);
      showSetting();
      break;
    case TMode::Palette:
      RandomColour(editedColour(), rng_);
      showColour();
      break;
    case TMode::None:
      break;
  }
}

void ValueEditor::resetAll() {
  switch (mode()) {
    case TMode::Settings:
      tables_.EditSettings = tables_.DefaultSettings;
      showSetting();
      break;
    case TMode::Palette:
      tables_.EditPalette = tables_.DefaultPalette;
      showColour();
      break;
    case TMode::None:
      break;
  }
}

void ValueEditor::randomizeAll() {
  switch (mode()) {
    case TMode::Settings:
      for (TSetting& setting : tables_.EditSettings) RandomValue(setting, rng_);
      showSetting();
      break;
    case TMode::Palette:
      for (TColour& colour : tables_.EditPalette) RandomColour(colour, rng_);
      showColour();
      break;
    case TMode::None:
      break;
  }
}

void ValueEditor::applyEdits() {
  switch (mode()) {
    case TMode::Settings:
      tables_.CurrentSettings = tables_.EditSettings;
      break;
    case TMode::Palette:
      tables_.CurrentPalette = tables_.EditPalette;
      break;
    case TMode::None:
      break;
  }
}

void ValueEditor::acceptEdits() {
  applyEdits();
  accept();
}

void ValueEditor::valueBarMoved() {
  if (mode() != TMode::Settings || !settingLive_) return;
  editedSetting().Value = valueBar_->value();
  showSetting();
}

void ValueEditor::redBarMoved() {
  if (mode() != TMode::Palette || !colourLive_) return;
  editedColour().R = static_cast<std::uint8_t>(redBar_->value());
  showColour();
}

void ValueEditor::greenBarMoved() {
  if (mode() != TMode::Palette || !colourLive_) return;
  editedColour().G = static_cast<std::uint8_t>(greenBar_->value());
  showColour();
}

void ValueEditor::blueBarMoved() {
  if (mode() != TMode::Palette || !colourLive_) return;
  editedColour().B = static_cast<std::uint8_t>(blueBar_->value());
  showColour();
}

}  // namespace orvane::ui
