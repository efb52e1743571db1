/*
 * Builds the window that shows a map as satellite, aerial and 3D tabs beside a settings panel. A
 * choice made in the panel or the seed browser goes out as sourceChosen; when the owner answers
 * with setSource, requestPicture asks the worker for the tab in view. Pictures come back through
 * takePicture, where their request numbers decide whether they replace what is shown. Nothing is
 * requested while the window is hidden or before the first setSource, and the Edit menu stays
 * empty until setHistory is called.
 */
#include "ui/preview_window.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "session/memory_need.h"
#include "settings/presets.h"
#include "ui/action_line.h"
#include "ui/app_identity.h"
#include "ui/edit_history.h"
#include "ui/picture_view.h"
#include "ui/seed_browser.h"
#include "ui/settings_panel.h"
#include "ui/terrain_tab.h"

namespace orvane::ui {

namespace {

// The constructor reads this key and rememberPlace writes it; under another name the stored place
// would no longer be found.
constexpr const char* GeometryKey = "preview/geometry";

// Also the index into shown_ and shownFinal_, so the enumerators' values, the order of the addTab
// calls and those arrays have to agree.
int ViewIndex(PreviewView view) { return static_cast<int>(view); }  // the tabs' order

// The first local file among dropped data, if any.
QString DroppedFile(const QMimeData* data) {
  if (data == nullptr) return {};
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) return url.toLocalFile();
  return {};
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

  auto* viewRow = new QHBoxLayout;
  viewRow->addWidget(fitButton_);
  viewRow->addWidget(actualButton_);
  viewRow->addSpacing(12);
  viewRow->addWidget(stateText_, 1);
  settingsPanel_ = new SettingsPanel(this);
  auto* panelArea = new QScrollArea(this);
  panelArea->setObjectName(QStringLiteral("panelArea"));
  panelArea->setWidget(settingsPanel_);
  panelArea->setWidgetResizable(true);
  // As wide as the panel asks at first; narrower, it scrolls.
  const int panelWidth =
      settingsPanel_->sizeHint().width() + panelArea->verticalScrollBar()->sizeHint().width() + 4;
  panelArea->setMinimumWidth(160);
  seedBrowser_ = new SeedBrowser(this);

  auto* viewSide = new QWidget(this);
  auto* viewLayout = new QVBoxLayout(viewSide);
  viewLayout->setContentsMargins(0, 0, 0, 0);
  viewLayout->addWidget(tabs_, 1);
  viewLayout->addLayout(viewRow);
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setObjectName(QStringLiteral("splitter"));
  splitter->addWidget(viewSide);
  splitter->addWidget(panelArea);
  // The panel keeps a stretch factor of 0, so width gained by enlarging the window goes to the
  // pictures.
  splitter->setStretchFactor(0, 1);
  splitter->setChildrenCollapsible(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addWidget(splitter, 1);
  layout->addWidget(actionLine_);
  // Needs the satellite view's actions and the 3D tab, and has to run before a tab change can
  // reach the handler below, which uses pictureMenu_.
  buildMenus(layout);

  // The fit and 1:1 buttons and the View menu act on the satellite view alone. The picture is
  // requested here because a source is only ever sent for the tab in view, so the newly chosen tab
  // may show an older map or none.
  connect(tabs_, &QTabWidget::currentChanged, this, [this] {
    const bool satellite = view() == PreviewView::Satellite;
    fitButton_->setEnabled(satellite);
    actualButton_->setEnabled(satellite);
    pictureMenu_->setEnabled(satellite);
    requestPicture();
  });
  connect(fitButton_, &QPushButton::clicked, this, [this] { satelliteView_->fit(); });
  connect(actualButton_, &QPushButton::clicked, this, [this] { satelliteView_->actualSize(); });
  connect(settingsPanel_, &SettingsPanel::sourceChosen, this, &PreviewWindow::chooseSource);
  connect(settingsPanel_, &SettingsPanel::browseSeedsAsked, this, &PreviewWindow::browseSeeds);
  connect(seedBrowser_, &SeedBrowser::seedTaken, this, &PreviewWindow::takeSeed);
  connect(&worker_, &PreviewWorker::pictureReady, this, &PreviewWindow::takePicture);

  resize(1060, 720);
  // Divides the default width set just above: the panel gets what it asks for and the pictures the
  // rest. A stored geometry is restored after this and may resize the window.
  splitter->setSizes({width() - panelWidth, panelWidth});
  const QByteArray geometry = AppSettings().value(QString::fromLatin1(GeometryKey)).toByteArray();
  // True only when a geometry was stored and Qt could restore it; otherwise the default size
  // stands.
  remembered_ = !geometry.isEmpty() && restoreGeometry(geometry);
  satelliteView_->setMessage(QStringLiteral("Making the preview..."));
  aerialView_->setMessage(QStringLiteral("Making the preview..."));
}

PreviewWindow::~PreviewWindow() {
  // A window destroyed while visible gets no call to this class's hideEvent, since this part of
  // the object is gone when the QWidget destructor runs. One already hidden has saved its place
  // there.
  if (isVisible()) rememberPlace();
}

PreviewView PreviewWindow::view() const { return static_cast<PreviewView>(tabs_->currentIndex()); }

// Changing the tab emits currentChanged, whose handler requests the picture; choosing the tab
// already in view does nothing.
void PreviewWindow::setView(PreviewView view) { tabs_->setCurrentIndex(ViewIndex(view)); }

void PreviewWindow::buildMenus(QVBoxLayout* layout) {
  auto* menus = new QMenuBar(this);
  QMenu* file = menus->addMenu(QStringLiteral("Fi&le"));
  saveView_ =
      file->addAction(QStringLiteral("Save 3D &View As..."), terrainTab_, &TerrainTab::saveViewAs);
  saveView_->setObjectName(QStringLiteral("saveView"));
  // Stays off until takePicture has given the 3D tab a terrain with land.
  saveView_->setEnabled(false);
  file->addSeparator();
  QAction* close = file->addAction(QStringLiteral("&Close"), this, &QWidget::close);
  close->setObjectName(QStringLiteral("closePreview"));
  close->setShortcut(QKeySequence::Close);
  editMenu_ = menus->addMenu(QStringLiteral("&Edit"));
  editMenu_->setObjectName(QStringLiteral("editMenu"));
  pictureMenu_ = menus->addMenu(QStringLiteral("&View"));
  pictureMenu_->setObjectName(QStringLiteral("pictureMenu"));
  // These are the view's own action objects, so the menu shows their keys and runs the same code
  // as the keys do.
  pictureMenu_->addActions(satelliteView_->actions());
  presetsMenu_ = menus->addMenu(QStringLiteral("&Presets"));
  presetsMenu_->setObjectName(QStringLiteral("presetsMenu"));
  for (const TPreset& preset : Presets()) {
    QString name =
        QString::fromLatin1(preset.Name.data(), static_cast<qsizetype>(preset.Name.size()));
    QString caption = name;
    // Needs a name that is not empty. A preset named "island" would get the caption "&Island" and
    // the object name "islandPreset", while presetChosen still carries "island".
    caption[0] = caption[0].toUpper();
    QAction* item = presetsMenu_->addAction(QLatin1Char('&') + caption);
    item->setObjectName(name + QStringLiteral("Preset"));
    connect(item, &QAction::triggered, this, [this, name] { emit presetChosen(name); });
  }
  layout->setMenuBar(menus);
}

void PreviewWindow::setHistory(EditHistory& history) {
  // Only the address is kept, so the history has to outlive its use here.
  history_ = &history;
  editMenu_->addAction(history.undoAction());
  editMenu_->addAction(history.redoAction());
  // The keys work in the seed browser too, where a click changes the seed.
  seedBrowser_->addAction(history.undoAction());
  seedBrowser_->addAction(history.redoAction());
}

void PreviewWindow::setOptionsEnabled(bool enabled) {
  settingsPanel_->setEnabled(enabled);
  presetsMenu_->setEnabled(enabled);
  seedBrowser_->setTakingSeeds(enabled);
  // The history is null until setHistory has run, and this may be called earlier.
  if (history_ != nullptr) history_->setEnabled(enabled);
}

void PreviewWindow::browseSeeds() { seedBrowser_->browse(settingsPanel_->source()); }

void PreviewWindow::takeSeed(int seed) {
  // Everything but the seed comes from what the panel shows. The change then takes the same way as
  // one made in the panel, with the settings row's name as its description.
  MapSource after = settingsPanel_->source();
  after.settings[RowSeed].Value = seed;
  chooseSource(after, QString::fromStdString(after.settings[RowSeed].Name), EditHistory::NoMerge);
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
  settingsPanel_->showSource(MapSource{settings, palette, options});
  // While the window is hidden this returns at once; source_ keeps the new values and showEvent
  // requests their picture.
  requestPicture();
}

void PreviewWindow::chooseSource(const MapSource& source, const QString& what, int mergeKey) {
  // A map the machine cannot hold is refused before it is begun; the map the preview holds at a
  // large size gives its memory back before a new one is made.
  const int held = source_.options.Side;
  // Unchanged map options skip the test, so a new seed or colour is not refused here. Otherwise
  // the bytes of the held map are passed along as memory to be given back, but only from a side of
  // PreviewQuickFrom upwards; a smaller map counts as 0.
  const auto shortfall =
      source.options == source_.options
          ? std::nullopt
          : session::NewMapShortfall(source.options,
                                     held >= PreviewQuickFrom ? TMap::Bytes(held) : 0);
  if (shortfall) {
    stateText_->setText(QString::fromStdString("Not this size: " + *shortfall));
    // Puts the panel back to the source in force, as it may still show the refused size.
    settingsPanel_->showSource(MapSource{source_.settings, source_.palette, source_.options});
    return;
  }
  // The owner decides; it answers with setSource, which shows what holds now.
  emit sourceChosen(source, what, mergeKey);
}

void PreviewWindow::requestPicture() {
  if (!isVisible() || !hasSource_) return;
  // Set before the comparison and the request, which both take source_ as it stands.
  source_.view = view();
  // Only the last source sent is remembered, so an equal one is not sent twice in a row. showEvent
  // clears it to force a new request.
  if (requested_ && *requested_ == source_) return;
  requested_ = source_;
  // The number is kept so that takePicture can tell an answer to the newest request from an older
  // one.
  latest_ = worker_.request(source_);
  const bool large = source_.options.Side >= PreviewQuickFrom;
  stateText_->setText(large
                          ? QStringLiteral("Making the map, %1 x %1 first...").arg(PreviewQuickSide)
                          : QStringLiteral("Making the map..."));
}

void PreviewWindow::takePicture(const PreviewPicture& picture) {
  // Each view keeps its own request number, so a late aerial picture is judged against the aerial
  // tab alone. With a quick picture of request 7 shown, the full one of 7 or any of 8 is taken and
  // one of 6 is dropped; once the full 7 is shown, a further 7 is dropped too.
  const int index = ViewIndex(picture.view);
  // Pictures come in the order they were made; only a newer answer, or the full size after the
  // quick one, replaces what a view shows.
  if (picture.request < shown_[index] || (picture.request == shown_[index] && shownFinal_[index]))
    return;
  // For a terrain picture this yields aerialView_, so `target` may be used only where `terrain` is
  // false, as both branches below take care to do.
  PictureView* target = picture.view == PreviewView::Satellite ? satelliteView_ : aerialView_;
  const bool terrain = picture.view == PreviewView::Terrain;
  // Recorded before the error is looked at, so a failed request counts as answered and a picture
  // of an earlier request cannot replace its message. A failure returns before pictureShown is
  // emitted.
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
    // Paints at once instead of waiting for the queued update, so the picture in view is drawn
    // before pictureShown goes out.
    if (picture.view == view()) target->repaint();
  }
  // A picture of an older request is still shown, with a note that a newer one is coming. If 9 is
  // the latest, a picture of 8 reads "catching up", a quick one of 9 names both sizes, and the
  // full one of 9 names only its own.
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
  // Spontaneous events come from the window system, as when a minimised window is restored. The
  // program's own show is the one that requests a picture and tells the owner.
  if (event->spontaneous()) return;
  requested_.reset();  // while hidden nothing was asked for
  requestPicture();
  emit shownChanged(true);
}

void PreviewWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (event->spontaneous()) return;
  // Closing or hiding the window saves its place and the 3D camera; minimising it, which is
  // spontaneous, has returned above.
  rememberPlace();
  terrainTab_->rememberCamera();
  emit shownChanged(false);
}

void PreviewWindow::rememberPlace() {
  AppSettings().setValue(QString::fromLatin1(GeometryKey), saveGeometry());
}

void PreviewWindow::dragEnterEvent(QDragEnterEvent* event) {
  // Qt delivers a drop only if the drag was accepted on entry, so data without a local file is
  // turned away here.
  if (!DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void PreviewWindow::dropEvent(QDropEvent* event) {
  const QString path = DroppedFile(event->mimeData());
  if (path.isEmpty()) return;
  event->acceptProposedAction();
  // Only the first local file goes out, however many were dropped; what to do with it is left to
  // the receiver of the signal.
  emit fileDropped(path);
}

}  // namespace orvane::ui
