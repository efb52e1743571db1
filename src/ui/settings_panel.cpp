/*
 * Builds a form of controls that all edit one MapSource, held in source_. A control has two
 * halves: a signal handler that passes the user's value to choose, and a closure in shows_ that
 * puts a source's value back into the control. choose changes a copy of source_ and emits it;
 * showSource takes the new source and runs every closure, so a box and its slider agree without
 * being connected to each other. The constructor must fill source_ before the build methods run,
 * as they read names, ranges and colours from it.
 */
#include "ui/settings_panel.h"

#include <chrono>

#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "session/memory_need.h"
#include "system/memory_room.h"
#include "ui/edit_history.h"
#include "ui/value_slider.h"

namespace orvane::ui {

namespace {

// The longest name a number row has, with its colon.
constexpr const char* LongestCaption = "Tree Density (%):";

QString HexOf(const TColour& colour) {
  return QColor(colour.R, colour.G, colour.B).name(QColor::HexRgb);
}

QIcon SwatchOf(const TColour& colour) {
  QPixmap swatch(24, 16);
  swatch.fill(QColor(colour.R, colour.G, colour.B));
  return QIcon(swatch);
}

// A size in the list: the classic one named so, the others with the memory a map of theirs needs.
QString SizeItemText(int side) {
  if (side == GridSize) return QStringLiteral("%1 x %1 (classic)").arg(side);
  // Only the side is set, so the figure is for a map with the other options at their defaults; it
  // doesn't follow later choices in the panel.
  TMapOptions options;
  options.Side = side;
  return QStringLiteral("%1 x %1, %2")
      .arg(side)
      .arg(QString::fromStdString(BytesText(session::MapMemoryNeed(options))));
}

// A header row's name as a section title: "MAP:" -> "Map".
QString SectionTitle(const std::string& header) {
  QString title = QString::fromStdString(header).chopped(1).toLower();
  if (!title.isEmpty()) title[0] = title[0].toUpper();
  return title;
}

void SetColour(TColour& colour, const QColor& chosen) {
  colour.R = static_cast<std::uint8_t>(chosen.red());
  colour.G = static_cast<std::uint8_t>(chosen.green());
  colour.B = static_cast<std::uint8_t>(chosen.blue());
}

}  // namespace

// Keeps letters and digits; anything else only marks that the next kept character starts a word.
// "Tree Density (%)" becomes "treeDensity": the space raises the D, and the mark left by " (%)"
// finds nothing to act on.
QString SettingsPanel::plainName(const QString& name) {
  QString plain;
  bool upper = false;
  for (const QChar c : name) {
    if (!c.isLetterOrNumber()) {
      upper = !plain.isEmpty();
      continue;
    }
    plain += plain.isEmpty() ? c.toLower() : upper ? c.toUpper() : c;
    upper = false;
  }
  return plain;
}

SettingsPanel::SettingsPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("settingsPanel"));
  // The rows' names and ranges are the program's own: the panel is built from the default tables.
  TTables defaults;
  TRandom rng;
  LoadDefaults(defaults, rng, std::chrono::system_clock::time_point{});
  source_.settings = defaults.DefaultSettings;
  source_.palette = defaults.DefaultPalette;

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  buildSettings(layout);
  buildColours(layout);
  buildOptions(layout);
  layout->addStretch(1);
}

// A header row opens a new group box, and number rows go into the group opened last. grid is null
// until then, so the table has to begin with a header row.
void SettingsPanel::buildSettings(QVBoxLayout* layout) {
  QGridLayout* grid = nullptr;
  int line = 0;
  for (int row = 0; row < SettingRows; ++row) {
    const TSetting& setting = source_.settings[row];
    if (IsHeaderRow(setting)) {
      auto* group = new QGroupBox(SectionTitle(setting.Name), this);
      grid = new QGridLayout(group);
      grid->setColumnStretch(2, 1);
      layout->addWidget(group);
      line = 0;
      continue;
    }
    addNumber(
        grid, line++, QString::fromStdString(setting.Name), setting.Min, setting.Max,
        [row](const MapSource& s) { return s.settings[row].Value; },
        [row](MapSource& s, int value) { s.settings[row].Value = value; });
    if (row == RowSeed) buildSeedTools(grid, line++);
  }
}

// The label gives the controls their object names, and buildOptions finds its boxes again by those
// names. The ranges are set before the signals are connected, so a value moved by a new range
// doesn't pass for the user's choice.
void SettingsPanel::addNumber(QGridLayout* grid, int row, const QString& label, int min, int max,
                              Getter get, Setter set) {
  const QString name = plainName(label);
  auto* box = new QSpinBox(this);
  box->setObjectName(name + QStringLiteral("Box"));
  box->setRange(min, max);
  box->setKeyboardTracking(false);  // a typed number counts once Enter or leaving the box ends it
  box->setAccelerated(true);
  auto* slider = new ValueSlider(this);
  slider->setObjectName(name + QStringLiteral("Slider"));
  slider->setValueRange(min, max);
  box->setSingleStep(slider->steps().fine);
  slider->setToolTip(QStringLiteral("Drag for steps of %1; hold Shift to drag in steps of %2")
                         .arg(slider->steps().coarse)
                         .arg(slider->steps().fine));
  // One column for every group's names and one for its boxes, whatever the group's rows.
  box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 24);
  auto* caption = new QLabel(label + QLatin1Char(':'), this);
  caption->setMinimumWidth(
      caption->fontMetrics().horizontalAdvance(QString::fromLatin1(LongestCaption)));
  caption->setBuddy(box);
  grid->addWidget(caption, row, 0);
  grid->addWidget(box, row, 1);
  grid->addWidget(slider, row, 2);

  connect(box, &QSpinBox::valueChanged, this,
          [this, set, label](int value) { choose(set, value, label, EditHistory::NoMerge); });
  // Each drag is one step: its changes share a merge key of their own.
  connect(slider, &QSlider::sliderPressed, this, [this] { ++drags_; });
  // drags_ is read when the change comes. It is counted up at each press and shared by all
  // sliders, so the first drag's changes carry 1 and the next drag's carry 2, whichever slider
  // moves; changes outside a drag carry NoMerge.
  connect(slider, &QSlider::valueChanged, this, [this, set, label, slider](int value) {
    choose(set, value, label, slider->dragging() ? drags_ : EditHistory::NoMerge);
  });
  shows_.push_back([box, slider, get](const MapSource& source) {
    // Without the blockers setValue would emit valueChanged and run choose from inside showSource,
    // as if the user had made the change.
    const QSignalBlocker boxQuiet(box), sliderQuiet(slider);
    box->setValue(get(source));
    slider->setValue(get(source));
  });
}

void SettingsPanel::buildSeedTools(QGridLayout* grid, int row) {
  previousSeedButton_ = new QPushButton(QStringLiteral("Pre&vious"), this);
  previousSeedButton_->setObjectName(QStringLiteral("previousSeedButton"));
  previousSeedButton_->setToolTip(QStringLiteral("The seed before this one"));
  nextSeedButton_ = new QPushButton(QStringLiteral("&Next"), this);
  nextSeedButton_->setObjectName(QStringLiteral("nextSeedButton"));
  nextSeedButton_->setToolTip(QStringLiteral("The seed after this one"));
  randomSeedButton_ = new QPushButton(QStringLiteral("&Random"), this);
  randomSeedButton_->setObjectName(QStringLiteral("randomSeedButton"));
  randomSeedButton_->setToolTip(QStringLiteral("A seed drawn at random"));
  seedHistoryButton_ = new QToolButton(this);
  seedHistoryButton_->setObjectName(QStringLiteral("seedHistoryButton"));
  seedHistoryButton_->setText(QStringLiteral("&History"));
  seedHistoryButton_->setToolTip(QStringLiteral("The seeds tried, the latest first"));
  seedHistoryButton_->setPopupMode(QToolButton::InstantPopup);
  seedHistoryMenu_ = new QMenu(seedHistoryButton_);
  seedHistoryMenu_->setObjectName(QStringLiteral("seedHistoryMenu"));
  seedHistoryButton_->setMenu(seedHistoryMenu_);
  browseSeedsButton_ = new QPushButton(QStringLiteral("&Browse Seeds..."), this);
  browseSeedsButton_->setObjectName(QStringLiteral("browseSeedsButton"));
  browseSeedsButton_->setToolTip(
      QStringLiteral("Thumbnails of these settings with other seeds; a click takes one"));
  // In a dialog push buttons are auto-default, and Enter typed in a spin box could click one of
  // them. The history button is a QToolButton, which has no such setting.
  for (QPushButton* button :
       {previousSeedButton_, nextSeedButton_, randomSeedButton_, browseSeedsButton_})
    button->setAutoDefault(false);

  auto* tools = new QHBoxLayout;
  tools->setContentsMargins(0, 0, 0, 0);
  for (QWidget* tool :
       {static_cast<QWidget*>(previousSeedButton_), static_cast<QWidget*>(nextSeedButton_),
        static_cast<QWidget*>(randomSeedButton_), static_cast<QWidget*>(seedHistoryButton_),
        static_cast<QWidget*>(browseSeedsButton_)})
    tools->addWidget(tool);
  tools->addStretch(1);
  grid->addLayout(tools, row, 1, 1, 2);

  connect(previousSeedButton_, &QPushButton::clicked, this,
          [this] { chooseSeed(source_.settings[RowSeed].Value - 1); });
  connect(nextSeedButton_, &QPushButton::clicked, this,
          [this] { chooseSeed(source_.settings[RowSeed].Value + 1); });
  connect(randomSeedButton_, &QPushButton::clicked, this, [this] {
    const TSetting& seed = source_.settings[RowSeed];
    // bounded leaves out its upper bound, hence the 1 added: a range of 0 to 9 asks for bounded(0,
    // 10), and 9 can be drawn.
    chooseSeed(QRandomGenerator::global()->bounded(seed.Min, seed.Max + 1));
  });
  connect(browseSeedsButton_, &QPushButton::clicked, this, &SettingsPanel::browseSeedsAsked);
  shows_.push_back([this](const MapSource& source) {
    const TSetting& seed = source.settings[RowSeed];
    previousSeedButton_->setEnabled(seed.Value > seed.Min);
    nextSeedButton_->setEnabled(seed.Value < seed.Max);
    // Run for every source shown, so a seed enters the history however it came: from these tools,
    // the seed's box or the owner.
    rememberSeed(seed.Value);
  });
}

// A seed outside the row's range is dropped, not clamped. One inside goes through choose like any
// other edit.
void SettingsPanel::chooseSeed(int seed) {
  const TSetting& row = source_.settings[RowSeed];
  if (seed < row.Min || seed > row.Max) return;
  choose([](MapSource& s, int value) { s.settings[RowSeed].Value = value; }, seed,
         QString::fromStdString(row.Name), EditHistory::NoMerge);
}

// Keeps the history free of duplicates: with 7, 3, 9 held, a 9 gives 9, 7, 3. A seed already in
// front changes nothing, which spares rebuilding the menu each time another setting changes.
void SettingsPanel::rememberSeed(int seed) {
  if (!seedHistory_.empty() && seedHistory_.front() == seed) return;
  std::erase(seedHistory_, seed);
  seedHistory_.insert(seedHistory_.begin(), seed);
  if (seedHistory_.size() > SeedHistoryLength) seedHistory_.resize(SeedHistoryLength);
  rebuildSeedMenu();
}

void SettingsPanel::rebuildSeedMenu() {
  // The old items go once control is back in the event loop: one of them may be the item being
  // triggered right now.
  for (QAction* old : seedHistoryMenu_->actions()) {
    // actions() gave a list of its own, so taking items out of the menu doesn't disturb the loop.
    seedHistoryMenu_->removeAction(old);
    old->deleteLater();
  }
  for (const int seed : seedHistory_) {
    QAction* item = seedHistoryMenu_->addAction(QString::number(seed));
    connect(item, &QAction::triggered, this, [this, seed] { chooseSeed(seed); });
  }
  // The front entry is the seed now shown, so a history of one offers nothing to go back to.
  seedHistoryButton_->setEnabled(seedHistory_.size() > 1);
}

void SettingsPanel::buildColours(QVBoxLayout* layout) {
  auto* group = new QGroupBox(QStringLiteral("Colours"), this);
  auto* grid = new QGridLayout(group);
  constexpr int Columns = 2;
  // Rounds up, so an odd count puts the extra colour in the first column: 7 colours would give 4 a
  // column, and index 5 would stand in column 1, row 1.
  const int perColumn = (PaletteRows + Columns - 1) / Columns;
  for (int index = 0; index < PaletteRows; ++index)
    addColour(grid, index % perColumn, index / perColumn, index);
  layout->addWidget(group);
}

void SettingsPanel::addColour(QGridLayout* grid, int row, int column, int index) {
  const QString label = QString::fromStdString(source_.palette[index].Name);
  const QString name = plainName(label);
  auto* swatch = new QPushButton(this);
  swatch->setObjectName(name + QStringLiteral("Button"));
  swatch->setAutoDefault(false);
  swatch->setToolTip(QStringLiteral("Choose %1 in the colour picker").arg(label));
  auto* hex = new QLineEdit(this);
  hex->setObjectName(name + QStringLiteral("Hex"));
  // With a validator set, QLineEdit emits editingFinished only for text that matches: six hex
  // digits, with or without the #. Half-typed text therefore asks for nothing.
  hex->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("#?[0-9A-Fa-f]{6}")), hex));
  hex->setMaxLength(7);
  hex->setFixedWidth(hex->fontMetrics().horizontalAdvance(QStringLiteral("#DDDDDDD")) + 8);
  auto* caption = new QLabel(label + QLatin1Char(':'), this);
  caption->setBuddy(hex);
  grid->addWidget(caption, row, 3 * column);
  grid->addWidget(swatch, row, 3 * column + 1);
  grid->addWidget(hex, row, 3 * column + 2);

  // The colour passes through choose's int as a QRgb. Its alpha byte of 255 makes the int
  // negative, but the cast back restores the same bits: #102030 travels as 0xFF102030.
  const auto set = [index](MapSource& s, int rgb) {
    SetColour(s.palette[index], QColor(QRgb(rgb)));
  };
  connect(hex, &QLineEdit::editingFinished, this, [this, hex, set, label, index] {
    QString text = hex->text();
    // QColor::fromString reads hex digits as a colour only after a #, so "1A2B3C" is made
    // "#1A2B3C" first.
    if (!text.startsWith(QLatin1Char('#'))) text.prepend(QLatin1Char('#'));
    const QColor colour = QColor::fromString(text);
    if (colour.isValid()) choose(set, static_cast<int>(colour.rgb()), label, EditHistory::NoMerge);
    // Needed even after choose: when Enter ended the edit the field still has focus and its text
    // can count as modified, so the closure below leaves it alone.
    hex->setText(HexOf(source_.palette[index]));  // as it holds, whether taken or not
  });
  connect(swatch, &QPushButton::clicked, this, [this, set, label, index] {
    const TColour& now = source_.palette[index];
    const QColor chosen = QColorDialog::getColor(QColor(now.R, now.G, now.B), this, label);
    // A cancelled dialog returns an invalid colour. choose copies source_ only now, after the
    // dialog has closed, so changes shown meanwhile are kept.
    if (chosen.isValid()) choose(set, static_cast<int>(chosen.rgb()), label, EditHistory::NoMerge);
  });
  shows_.push_back([swatch, hex, index](const MapSource& source) {
    swatch->setIcon(SwatchOf(source.palette[index]));
    // Leaves text the user is in the middle of typing, though the rest of the panel is shown anew.
    // Text without focus, or not edited since the last setText, is replaced.
    if (!hex->hasFocus() || !hex->isModified()) hex->setText(HexOf(source.palette[index]));
  });
}

void SettingsPanel::buildOptions(QVBoxLayout* layout) {
  auto* group = new QGroupBox(QStringLiteral("Map options"), this);
  auto* grid = new QGridLayout(group);
  grid->setColumnStretch(2, 1);
  sizeBox_ = new QComboBox(this);
  sizeBox_->setObjectName(QStringLiteral("sizeBox"));
  for (int side : MapSides) sizeBox_->addItem(SizeItemText(side), side);
  sizeBox_->setToolTip(
      QStringLiteral("The size New Map makes the map: the same land in coarser or finer detail"));
  auto* sizeLabel = new QLabel(QStringLiteral("Map si&ze:"), this);
  sizeLabel->setBuddy(sizeBox_);
  grid->addWidget(sizeLabel, 0, 0);
  grid->addWidget(sizeBox_, 0, 1, 1, 2, Qt::AlignLeft);
  // activated is emitted for the user's choice and not for setCurrentIndex; picking the same size
  // again emits it too, and choose then finds no change to ask for.
  connect(sizeBox_, &QComboBox::activated, this, [this](int index) {
    choose([](MapSource& s, int side) { s.options.Side = side; }, sizeBox_->itemData(index).toInt(),
           QStringLiteral("Map size"), EditHistory::NoMerge);
  });
  shows_.push_back([this](const MapSource& source) {
    const QSignalBlocker quiet(sizeBox_);
    sizeBox_->setCurrentIndex(sizeBox_->findData(source.options.Side));
  });

  addNumber(
      grid, 1, QStringLiteral("Erosion"), ErosionOff, ErosionMax,
      [](const MapSource& s) { return s.options.ErosionStrength; },
      [](MapSource& s, int value) { s.options.ErosionStrength = value; });
  addNumber(
      grid, 2, QStringLiteral("Talus"), TalusMin, TalusMax,
      [](const MapSource& s) { return s.options.TalusDegrees; },
      [](MapSource& s, int value) { s.options.TalusDegrees = value; });
  addNumber(
      grid, 3, QStringLiteral("Rivers"), RiversOff, RiversMax,
      [](const MapSource& s) { return s.options.Rivers; },
      [](MapSource& s, int value) { s.options.Rivers = value; });
  addNumber(
      grid, 4, QStringLiteral("Lakes"), LakesOff, LakesMax,
      [](const MapSource& s) { return s.options.Lakes; },
      [](MapSource& s, int value) { s.options.Lakes = value; });
  // The names follow from the labels given to addNumber above: "Erosion" becomes "erosionBox". A
  // label changed there must be changed here too, or findChild returns null and the next line
  // would dereference it.
  auto* erosion = findChild<QSpinBox*>(QStringLiteral("erosionBox"));
  erosion->setSpecialValueText(QStringLiteral("off"));
  erosion->setToolTip(
      QStringLiteral("Rain and rockfall wear the land down: strength 0 (off) to 100"));
  auto* talus = findChild<QSpinBox*>(QStringLiteral("talusBox"));
  talus->setSuffix(QStringLiteral("\u00b0"));
  talus->setToolTip(QStringLiteral("The steepest slope rockfall leaves, in degrees"));
  auto* rivers = findChild<QSpinBox*>(QStringLiteral("riversBox"));
  rivers->setSpecialValueText(QStringLiteral("none"));
  rivers->setToolTip(QStringLiteral(
      "Rivers where enough water gathers: 0 (none) to 100 (the smallest streams too)"));
  auto* lakes = findChild<QSpinBox*>(QStringLiteral("lakesBox"));
  lakes->setSpecialValueText(QStringLiteral("none"));
  lakes->setToolTip(QStringLiteral(
      "Lakes in the land's hollows: 0 (none, the hollows fill) to 100 (the shallowest too)"));

  edgesBox_ = new QComboBox(this);
  edgesBox_->setObjectName(QStringLiteral("edgesBox"));
  // The enum's number is stored as a plain int; the handler casts it back, and the closure must
  // search with the same int for findData to match.
  edgesBox_->addItem(QStringLiteral("Open"), static_cast<int>(TEdges::Open));
  edgesBox_->addItem(QStringLiteral("Island"), static_cast<int>(TEdges::Island));
  edgesBox_->setToolTip(QStringLiteral(
      "Open: the land runs on past the edges. Island: it falls to the sea toward them"));
  auto* edgesLabel = new QLabel(QStringLiteral("E&dges:"), this);
  edgesLabel->setBuddy(edgesBox_);
  grid->addWidget(edgesLabel, 5, 0);
  grid->addWidget(edgesBox_, 5, 1, 1, 2, Qt::AlignLeft);
  connect(edgesBox_, &QComboBox::activated, this, [this](int index) {
    choose([](MapSource& s, int edges) { s.options.Edges = static_cast<TEdges>(edges); },
           edgesBox_->itemData(index).toInt(), QStringLiteral("Edges"), EditHistory::NoMerge);
  });
  shows_.push_back([this](const MapSource& source) {
    const QSignalBlocker quiet(edgesBox_);
    edgesBox_->setCurrentIndex(edgesBox_->findData(static_cast<int>(source.options.Edges)));
  });
  layout->addWidget(group);
}

// With 40 shown and 45 chosen, the copy holds 45 and is emitted. A directly connected owner that
// accepts calls showSource before emit returns, so source_ is 45 by the last line; otherwise it is
// still 40 and the control moves back to 40.
void SettingsPanel::choose(const Setter& set, int value, const QString& what, int mergeKey) {
  MapSource after = source_;
  set(after, value);
  if (after != source_) emit sourceChosen(after, what, mergeKey);
  // The owner answers with showSource when it takes the change; when it does not, the controls
  // go back to what holds.
  showSource(source_);
}

// source_ is set before the closures run, so what they show is also what choose will copy next. A
// new control needs its closure in shows_, and that closure must not reach choose.
void SettingsPanel::showSource(const MapSource& source) {
  source_ = source;
  for (const auto& show : shows_) show(source_);
}

}  // namespace orvane::ui
