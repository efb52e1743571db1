#include "ui/preview_window.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "session/memory_need.h"
#include "system/memory_room.h"
#include "ui/action_line.h"
#include "ui/app_identity.h"
#include "ui/picture_view.h"
#include "ui/terrain_tab.h"

namespace orvane::ui {

namespace {

constexpr const char* GeometryKey = "preview/geometry";

int ViewIndex(PreviewView view) { return static_cast<int>(view); }  // the tabs' order

// The first local file among dropped data, if any.
QString DroppedFile(const QMimeData* data) {
  if (data == nullptr) return {};
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) return url.toLocalFile();
  return {};
}

// A size in the list: the classic one named so, the others with the memory a map of theirs needs.
QString SizeItemText(int side) {
  if (side == GridSize) return QStringLiteral("%1 x %1 (classic)").arg(side);
  TMapOptions options;
  options.Side = side;
  return QStringLiteral("%1 x %1, %2")
      .arg(side)
      .arg(QString::fromStdString(BytesText(session::MapMemoryNeed(options))));
}

}  // namespace

PreviewWindow::PreviewWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("previewWindow"));
  setWindowTitle(QString::fromLatin1(Title));
  setWindowIcon(AppIcon());
  setAcceptDrops(true);

  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("tabs"));
  tabs_->setDocumentMode(true);
  satelliteView_ = new PictureView(PictureView::Mode::Zoomable, tabs_);
  satelliteView_->setObjectName(QStringLiteral("satelliteView"));
  aerialView_ = new PictureView(PictureView::Mode::FitWidth, tabs_);
  aerialView_->setObjectName(QStringLiteral("aerialView"));
  tabs_->addTab(satelliteView_, QStringLiteral("&Satellite"));
  tabs_->addTab(aerialView_, QStringLiteral("&Aerial"));
  terrainTab_ = new TerrainTab(tabs_);
  tabs_->addTab(terrainTab_, QStringLiteral("&3D"));

  auto* sizeLabel = new QLabel(QStringLiteral("Map si&ze:"), this);
  sizeBox_ = new QComboBox(this);
  sizeBox_->setObjectName(QStringLiteral("sizeBox"));
  for (int side : MapSides) sizeBox_->addItem(SizeItemText(side), side);
  sizeBox_->setToolTip(
      QStringLiteral("The size New Map makes the map: the same land in coarser or finer detail"));
  sizeLabel->setBuddy(sizeBox_);
  auto* erosionLabel = new QLabel(QStringLiteral("&Erosion:"), this);
  erosionBox_ = new QSpinBox(this);
  erosionBox_->setObjectName(QStringLiteral("erosionBox"));
  erosionBox_->setRange(ErosionOff, ErosionMax);
  erosionBox_->setSpecialValueText(QStringLiteral("off"));
  erosionBox_->setToolTip(
      QStringLiteral("Rain and rockfall wear the land down: strength 0 (off) to 100"));
  erosionLabel->setBuddy(erosionBox_);
  auto* talusLabel = new QLabel(QStringLiteral("&Talus:"), this);
  talusBox_ = new QSpinBox(this);
  talusBox_->setObjectName(QStringLiteral("talusBox"));
  talusBox_->setRange(TalusMin, TalusMax);
  talusBox_->setSuffix(QStringLiteral("\u00b0"));
  talusBox_->setToolTip(QStringLiteral("The steepest slope rockfall leaves, in degrees"));
  talusLabel->setBuddy(talusBox_);
  auto* riversLabel = new QLabel(QStringLiteral("&Rivers:"), this);
  riversBox_ = new QSpinBox(this);
  riversBox_->setObjectName(QStringLiteral("riversBox"));
  riversBox_->setRange(RiversOff, RiversMax);
  riversBox_->setSpecialValueText(QStringLiteral("none"));
  riversBox_->setToolTip(QStringLiteral(
      "Rivers where enough water gathers: 0 (none) to 100 (the smallest streams too)"));
  riversLabel->setBuddy(riversBox_);
  auto* lakesLabel = new QLabel(QStringLiteral("&Lakes:"), this);
  lakesBox_ = new QSpinBox(this);
  lakesBox_->setObjectName(QStringLiteral("lakesBox"));
  lakesBox_->setRange(LakesOff, LakesMax);
  lakesBox_->setSpecialValueText(QStringLiteral("none"));
  lakesBox_->setToolTip(QStringLiteral(
      "Lakes in the land's hollows: 0 (none, the hollows fill) to 100 (the shallowest too)"));
  lakesLabel->setBuddy(lakesBox_);
  for (QSpinBox* box : {erosionBox_, talusBox_, riversBox_, lakesBox_})
    box->setKeyboardTracking(false);
  // No mnemonics: the picture's keys act only while it has the focus (its View menu shows them).
  fitButton_ = new QPushButton(QStringLiteral("Fit"), this);
  fitButton_->setObjectName(QStringLiteral("fitButton"));
  fitButton_->setToolTip(QStringLiteral("Fit the picture to the window (0 on the picture)"));
  actualButton_ = new QPushButton(QStringLiteral("1:1"), this);
  actualButton_->setObjectName(QStringLiteral("actualButton"));
  actualButton_->setToolTip(
      QStringLiteral("One picture pixel for each screen pixel (1 on the picture)"));
  for (QPushButton* button : {fitButton_, actualButton_}) button->setAutoDefault(false);
  stateText_ = new QLabel(this);
  stateText_->setObjectName(QStringLiteral("stateText"));
  stateText_->setTextFormat(Qt::PlainText);
  actionLine_ = new ActionLine(this);

  auto* optionRow = new QHBoxLayout;
  optionRow->addWidget(sizeLabel);
  optionRow->addWidget(sizeBox_);
  optionRow->addSpacing(12);
  optionRow->addWidget(erosionLabel);
  optionRow->addWidget(erosionBox_);
  optionRow->addSpacing(12);
  optionRow->addWidget(talusLabel);
  optionRow->addWidget(talusBox_);
  optionRow->addStretch(1);
  auto* waterRow = new QHBoxLayout;
  waterRow->addWidget(riversLabel);
  waterRow->addWidget(riversBox_);
  waterRow->addSpacing(12);
  waterRow->addWidget(lakesLabel);
  waterRow->addWidget(lakesBox_);
  waterRow->addStretch(1);
  auto* viewRow = new QHBoxLayout;
  viewRow->addWidget(fitButton_);
  viewRow->addWidget(actualButton_);
  viewRow->addSpacing(12);
  viewRow->addWidget(stateText_, 1);
  auto* menus = new QMenuBar(this);
  QMenu* file = menus->addMenu(QStringLiteral("Fi&le"));
  saveView_ =
      file->addAction(QStringLiteral("Save 3D &View As..."), terrainTab_, &TerrainTab::saveViewAs);
  saveView_->setObjectName(QStringLiteral("saveView"));
  saveView_->setEnabled(false);
  file->addSeparator();
  QAction* close = file->addAction(QStringLiteral("&Close"), this, &QWidget::close);
  close->setObjectName(QStringLiteral("closePreview"));
  close->setShortcut(QKeySequence::Close);
  pictureMenu_ = menus->addMenu(QStringLiteral("&View"));
  pictureMenu_->setObjectName(QStringLiteral("pictureMenu"));
  pictureMenu_->addActions(satelliteView_->actions());
  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menus);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addWidget(tabs_, 1);
  layout->addLayout(viewRow);
  layout->addLayout(optionRow);
  layout->addLayout(waterRow);
  layout->addWidget(actionLine_);

  connect(tabs_, &QTabWidget::currentChanged, this, [this] {
    const bool satellite = view() == PreviewView::Satellite;
    fitButton_->setEnabled(satellite);
    actualButton_->setEnabled(satellite);
    pictureMenu_->setEnabled(satellite);
    requestPicture();
  });
  connect(fitButton_, &QPushButton::clicked, this, [this] { satelliteView_->fit(); });
  connect(actualButton_, &QPushButton::clicked, this, [this] { satelliteView_->actualSize(); });
  connect(sizeBox_, &QComboBox::activated, this, &PreviewWindow::sizeChosen);
  connect(erosionBox_, &QSpinBox::valueChanged, this, &PreviewWindow::optionsChosen);
  connect(talusBox_, &QSpinBox::valueChanged, this, &PreviewWindow::optionsChosen);
  connect(riversBox_, &QSpinBox::valueChanged, this, &PreviewWindow::optionsChosen);
  connect(lakesBox_, &QSpinBox::valueChanged, this, &PreviewWindow::optionsChosen);
  connect(&worker_, &PreviewWorker::pictureReady, this, &PreviewWindow::takePicture);

  resize(620, 680);
  const QByteArray geometry = AppSettings().value(QString::fromLatin1(GeometryKey)).toByteArray();
  remembered_ = !geometry.isEmpty() && restoreGeometry(geometry);
  satelliteView_->setMessage(QStringLiteral("Making the preview..."));
  aerialView_->setMessage(QStringLiteral("Making the preview..."));
}

PreviewWindow::~PreviewWindow() {
  if (isVisible()) rememberPlace();
}

PreviewView PreviewWindow::view() const { return static_cast<PreviewView>(tabs_->currentIndex()); }

void PreviewWindow::setView(PreviewView view) { tabs_->setCurrentIndex(ViewIndex(view)); }

void PreviewWindow::setOptionsEnabled(bool enabled) {
  for (QWidget* control : {static_cast<QWidget*>(sizeBox_), static_cast<QWidget*>(erosionBox_),
                           static_cast<QWidget*>(talusBox_), static_cast<QWidget*>(riversBox_),
                           static_cast<QWidget*>(lakesBox_)})
    control->setEnabled(enabled);
}

std::uint64_t PreviewWindow::shownRequest(PreviewView view) const {
  return shown_[ViewIndex(view)];
}
bool PreviewWindow::shownFinal(PreviewView view) const { return shownFinal_[ViewIndex(view)]; }

void PreviewWindow::setSource(const TSettingsTable& settings, const TPaletteTable& palette,
                              const TMapOptions& options) {
  source_.settings = settings;
  source_.palette = palette;
  source_.options = options;
  hasSource_ = true;
  showOptions();
  requestPicture();
}

void PreviewWindow::showOptions() {
  const QSignalBlocker sizes(sizeBox_), erosion(erosionBox_), talus(talusBox_), rivers(riversBox_),
      lakes(lakesBox_);
  const int index = sizeBox_->findData(source_.options.Side);
  if (index >= 0) sizeBox_->setCurrentIndex(index);
  erosionBox_->setValue(source_.options.ErosionStrength);
  talusBox_->setValue(source_.options.TalusDegrees);
  riversBox_->setValue(source_.options.Rivers);
  lakesBox_->setValue(source_.options.Lakes);
}

void PreviewWindow::sizeChosen(int) { optionsChosen(); }

void PreviewWindow::optionsChosen() {
  TMapOptions options = source_.options;
  options.Side = sizeBox_->currentData().toInt();
  options.ErosionStrength = erosionBox_->value();
  options.TalusDegrees = talusBox_->value();
  options.Rivers = riversBox_->value();
  options.Lakes = lakesBox_->value();
  // A map the machine cannot hold is refused before it is begun; the map the preview holds at a
  // large size gives its memory back before a new one is made.
  const int held = source_.options.Side;
  const auto shortfall =
      session::NewMapShortfall(options, held >= PreviewQuickFrom ? TMap::Bytes(held) : 0);
  if (shortfall) stateText_->setText(QString::fromStdString("Not this size: " + *shortfall));
  // The owner decides; it answers with setSource, which shows what holds now.
  else if (options != source_.options)
    emit mapOptionsChosen(options);
  showOptions();
}

void PreviewWindow::requestPicture() {
  if (!isVisible() || !hasSource_) return;
  source_.view = view();
  if (requested_ && *requested_ == source_) return;
  requested_ = source_;
  latest_ = worker_.request(source_);
  const bool large = source_.options.Side >= PreviewQuickFrom;
  stateText_->setText(large
                          ? QStringLiteral("Making the map, %1 x %1 first...").arg(PreviewQuickSide)
                          : QStringLiteral("Making the map..."));
}

void PreviewWindow::takePicture(const PreviewPicture& picture) {
  const int index = ViewIndex(picture.view);
  // Pictures come in the order they were made; only a newer answer, or the full size after the
  // quick one, replaces what a view shows.
  if (picture.request < shown_[index] || (picture.request == shown_[index] && shownFinal_[index]))
    return;
  PictureView* target = picture.view == PreviewView::Satellite ? satelliteView_ : aerialView_;
  const bool terrain = picture.view == PreviewView::Terrain;
  shown_[index] = picture.request;
  shownFinal_[index] = picture.isFinal;
  if (!picture.error.isEmpty()) {
    if (terrain)
      terrainTab_->setMessage(picture.error);
    else
      target->setMessage(picture.error);
    stateText_->setText(picture.error);
    return;
  }
  if (terrain) {
    terrainTab_->setTerrain(picture.terrain);
    saveView_->setEnabled(terrainTab_->hasLand());
  } else {
    target->setPicture(picture.image, picture.reduced);
    if (picture.view == view()) target->repaint();
  }
  const bool current = picture.request == latest_;
  if (!current)
    stateText_->setText(QStringLiteral("%1 x %1, catching up...").arg(picture.side));
  else if (!picture.isFinal)
    stateText_->setText(QStringLiteral("%1 x %1 shown, %2 x %2 on the way...")
                            .arg(picture.side)
                            .arg(source_.options.Side));
  else
    stateText_->setText(QStringLiteral("%1 x %1").arg(picture.side));
  emit pictureShown(picture.view, picture.request, picture.isFinal);
}

void PreviewWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (event->spontaneous()) return;
  requested_.reset();  // while hidden nothing was asked for
  requestPicture();
  emit shownChanged(true);
}

void PreviewWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (event->spontaneous()) return;
  rememberPlace();
  terrainTab_->rememberCamera();
  emit shownChanged(false);
}

void PreviewWindow::rememberPlace() {
  AppSettings().setValue(QString::fromLatin1(GeometryKey), saveGeometry());
}

void PreviewWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void PreviewWindow::dropEvent(QDropEvent* event) {
  const QString path = DroppedFile(event->mimeData());
  if (path.isEmpty()) return;
  event->acceptProposedAction();
  emit fileDropped(path);
}

}  // namespace orvane::ui
