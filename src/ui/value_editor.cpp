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

TfOV2C::TfOV2C(TTables& tables, TRandom& rng, TEditSelection& selection, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      tables_(tables),
      rng_(rng),
      selection_(selection) {
  setObjectName(QStringLiteral("fOV2C"));
  setFont(TahomaFont(11));
  setFixedSize(289, 145);
  setModal(true);

  slItem = new QLabel(this);
  slItem->setObjectName(QStringLiteral("slItem"));
  slItem->setGeometry(8, 8, 273, 17);
  slItem->setFont(TahomaFont(12));

  spStg = Panel(this, "spStg");
  ssbStg = HorizontalBar(spStg, "ssbStg", QRect(2, 25, 209, 16), 10);
  astStg = SunkenText(spStg, "astStg", QRect(213, 24, 58, 17));

  spPal = Panel(this, "spPal");
  ssbPalR = HorizontalBar(spPal, "ssbPalR", QRect(2, 2, 183, 16), 16);
  ssbPalG = HorizontalBar(spPal, "ssbPalG", QRect(2, 24, 183, 16), 16);
  ssbPalB = HorizontalBar(spPal, "ssbPalB", QRect(2, 46, 183, 16), 16);
  for (QScrollBar* bar : {ssbPalR, ssbPalG, ssbPalB}) bar->setRange(0, 255);
  astPalR = SunkenText(spPal, "astPalR", QRect(188, 2, 31, 17));
  astPalG = SunkenText(spPal, "astPalG", QRect(188, 24, 31, 17));
  astPalB = SunkenText(spPal, "astPalB", QRect(188, 46, 31, 17));
  astPalRGB = SunkenText(spPal, "astPalRGB", QRect(220, 2, 51, 61));
  astPalRGB->setAutoFillBackground(true);
  spPal->hide();

  sbDef = Button(this, "sbDef", QStringLiteral("&Default"), QRect(8, 104, 49, 17));
  sbRnd = Button(this, "sbRnd", QStringLiteral("&Random"), QRect(8, 120, 49, 17));
  sbRst = Button(this, "sbRst", QStringLiteral("R&eset all"), QRect(64, 104, 81, 17));
  sbRdz = Button(this, "sbRdz", QStringLiteral("R&andomize all"), QRect(64, 120, 81, 17));
  sbCancel = Button(this, "sbCancel", QStringLiteral("&Cancel"), QRect(160, 104, 57, 33));
  sbOK = Button(this, "sbOK", QStringLiteral("&OK"), QRect(224, 104, 57, 33));

  connect(sbDef, &QPushButton::clicked, this, &TfOV2C::sbDefClick);
  connect(sbRnd, &QPushButton::clicked, this, &TfOV2C::sbRndClick);
  connect(sbRst, &QPushButton::clicked, this, &TfOV2C::sbRstClick);
  connect(sbRdz, &QPushButton::clicked, this, &TfOV2C::sbRdzClick);
  connect(sbCancel, &QPushButton::clicked, this, &TfOV2C::sbCancelClick);
  connect(sbOK, &QPushButton::clicked, this, &TfOV2C::sbOKClick);
  connect(ssbStg, &QScrollBar::valueChanged, this, &TfOV2C::ssbStgChange);
  connect(ssbPalR, &QScrollBar::valueChanged, this, &TfOV2C::ssbPalRChange);
  connect(ssbPalG, &QScrollBar::valueChanged, this, &TfOV2C::ssbPalGChange);
  connect(ssbPalB, &QScrollBar::valueChanged, this, &TfOV2C::ssbPalBChange);
}

TfOV2C::TMode TfOV2C::Mode() const {
  if (windowTitle() == QLatin1String(SettingsCaption)) return TMode::Settings;
  if (windowTitle() == QLatin1String(PaletteCaption)) return TMode::Palette;
  return TMode::None;
}

TSetting& TfOV2C::EditedSetting() { return tables_.EditSettings[selection_.SelectedSetting]; }
TColour& TfOV2C::EditedColour() { return tables_.EditPalette[selection_.SelectedColour]; }

void TfOV2C::ShowSettingsPanel() {
  spStg->show();
  spPal->hide();
}

void TfOV2C::ShowPalettePanel() {
  spStg->hide();
  spPal->show();
}

void TfOV2C::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous showing comes from the window system (a restore), not from the main window.
  if (!event->spontaneous()) {
    CentreOnScreen(*this);
    FormActivate();
  }
}

void TfOV2C::FormActivate() { BeginEdit(); }

void TfOV2C::BeginEdit() {
  switch (Mode()) {
    case TMode::Settings: {
      tables_.EditSettings = tables_.CurrentSettings;
      const TSetting& current = tables_.CurrentSettings[selection_.SelectedSetting];
      slItem->setText(QString::fromStdString(EditedSetting().Name));
      SettingLive = false;
      // Collapse the range first, then open it to the new row's: the bar never sees a range
      // whose maximum lies below its minimum, whatever row it showed before.
      ssbStg->setMinimum(0);
      ssbStg->setValue(0);
      ssbStg->setMaximum(0);
      ssbStg->setMaximum(current.Max);
      ssbStg->setValue(current.Value);
      ssbStg->setMinimum(current.Min);
      SettingLive = true;
      ShowSetting();
      break;
    }
    case TMode::Palette: {
      tables_.EditPalette = tables_.CurrentPalette;
      const TColour& colour = EditedColour();
      slItem->setText(QString::fromStdString(colour.Name));
      ColourLive = false;
      ssbPalR->setValue(colour.R);
      ssbPalG->setValue(colour.G);
      ssbPalB->setValue(colour.B);
      ColourLive = true;
      ShowColour();
      break;
    }
    case TMode::None:
      break;
  }
}

void TfOV2C::ShowSetting() {
  const std::int32_t value = EditedSetting().Value;
  ssbStg->setValue(value);
  astStg->setText(QString::number(value));
}

void TfOV2C::ShowColour() {
  // Reads the row afresh at each step: moving a bar may store into it on the way.
  ssbPalR->setValue(EditedColour().R);
  astPalR->setText(QString::number(EditedColour().R));
  ssbPalG->setValue(EditedColour().G);
  astPalG->setText(QString::number(EditedColour().G));
  ssbPalB->setValue(EditedColour().B);
  astPalB->setText(QString::number(EditedColour().B));
  QPalette swatch = astPalRGB->palette();
  swatch.setColor(QPalette::Window, SystemColour(PackColour(EditedColour().Rgb())));
  astPalRGB->setPalette(swatch);
}

void TfOV2C::DefaultOne() {
  switch (Mode()) {
    case TMode::Settings:
      EditedSetting() = tables_.DefaultSettings[selection_.SelectedSetting];
      ShowSetting();
      break;
    case TMode::Palette:
      EditedColour() = tables_.DefaultPalette[selection_.SelectedColour];
      ShowColour();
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

void TfOV2C::RandomOne() {
  switch (Mode()) {
    case TMode::Settings:
      RandomValue(EditedSetting(), rng_);
      ShowSetting();
      break;
    case TMode::Palette:
      RandomColour(EditedColour(), rng_);
      ShowColour();
      break;
    case TMode::None:
      break;
  }
}

void TfOV2C::ResetAll() {
  switch (Mode()) {
    case TMode::Settings:
      tables_.EditSettings = tables_.DefaultSettings;
      ShowSetting();
      break;
    case TMode::Palette:
      tables_.EditPalette = tables_.DefaultPalette;
      ShowColour();
      break;
    case TMode::None:
      break;
  }
}

void TfOV2C::RandomizeAll() {
  switch (Mode()) {
    case TMode::Settings:
      for (TSetting& setting : tables_.EditSettings) RandomValue(setting, rng_);
      ShowSetting();
      break;
    case TMode::Palette:
      for (TColour& colour : tables_.EditPalette) RandomColour(colour, rng_);
      ShowColour();
      break;
    case TMode::None:
      break;
  }
}

void TfOV2C::ApplyEdits() {
  switch (Mode()) {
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

void TfOV2C::sbDefClick() { DefaultOne(); }
void TfOV2C::sbRndClick() { RandomOne(); }
void TfOV2C::sbRstClick() { ResetAll(); }
void TfOV2C::sbRdzClick() { RandomizeAll(); }

void TfOV2C::sbCancelClick() { reject(); }

void TfOV2C::sbOKClick() {
  ApplyEdits();
  accept();
}

void TfOV2C::ssbStgChange() {
  if (Mode() != TMode::Settings || !SettingLive) return;
  EditedSetting().Value = ssbStg->value();
  ShowSetting();
}

void TfOV2C::ssbPalRChange() {
  if (Mode() != TMode::Palette || !ColourLive) return;
  EditedColour().R = static_cast<std::uint8_t>(ssbPalR->value());
  ShowColour();
}

void TfOV2C::ssbPalGChange() {
  if (Mode() != TMode::Palette || !ColourLive) return;
  EditedColour().G = static_cast<std::uint8_t>(ssbPalG->value());
  ShowColour();
}

void TfOV2C::ssbPalBChange() {
  if (Mode() != TMode::Palette || !ColourLive) return;
  EditedColour().B = static_cast<std::uint8_t>(ssbPalB->value());
  ShowColour();
}

}  // namespace orvane::ui
