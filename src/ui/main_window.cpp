/*
 * Builds the program's main window: menus, a list of settings, a list of palette colours and a
 * status line, all showing or changing one shared world_. Commands that make, draw or export a map
 * pass through runCommand, which lets one run at a time, and do their heavy work through
 * RunOnWorker while ShowStatus and ProcessWaitingEvents keep the window answering. Settings,
 * palette and options travel together as a MapSource, and changes to them are handed to history_
 * so that they can be undone. The map on hand is compared with the current tables through the
 * snapshots taken when it was made. attachForms must follow construction, since it hands history_
 * to the preview.
 */
#include "ui/main_window.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <stdexcept>
#include <thread>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QUrl>

#include "generate/new_map.h"
#include "model/colour.h"
#include "model/numeric.h"
#include "render/aerial.h"
#include "render/satellite.h"
#include "session/memory_need.h"
#include "session/plan.h"
#include "session/run_request.h"
#include "settings/presets.h"
#include "settings/settings_file.h"
#include "system/parallel.h"
#include "system/save_file.h"
#include "ui/about_box.h"
#include "ui/action_line.h"
#include "ui/app_identity.h"
#include "ui/core_worker.h"
#include "ui/edit_history.h"
#include "ui/owner_draw_delegate.h"
#include "ui/preview_window.h"
#include "ui/preview_worker.h"
#include "ui/system_colour.h"
#include "ui/ui_fonts.h"

namespace orvane::ui {

// The folder is put into the text just as given, so the caller has to bring it in the form the
// user should read; showHelp passes the working directory with native separators.
QString MainWindow::helpText(const QString& folder) {
  return QStringLiteral(
             "Double-click the settings or colours to change them, then with the \"Render\" menu "
             "select \"New Map\" "
             "to apply the changes to either generate a new map or modify an existing one, and "
             "finally select "
             "either \"Satellite\" or \"Aerial\" to view the map from those positions.\r\r"
             "The generated images are stored in the current folder, ") +
         folder + QStringLiteral(", and are replaced every time a new map is viewed.");
}

namespace {

// The two list widths add up to the client area, 292 + 80 = 372 pixels, and the palette list
// starts where the settings list ends. A change to either width therefore changes the window's
// width too.
constexpr int ListHeight = 267;
constexpr int SettingsListWidth = 292;
constexpr int PaletteListWidth = 80;
constexpr int PaletteItemHeight = 18;
constexpr int StatusBarHeight = 19;
constexpr int DefaultColumnWidth = 50;

// The menu owns the action it creates. The object name is not shown to the user; it lets the
// action be found with findChild, so it should stay unique and plain Latin-1.
QAction* MenuItem(QMenu* menu, const char* name, const QString& caption) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(QString::fromLatin1(name));
  return action;
}

QAction* MenuSeparator(QMenu* menu, const char* name) {
  QAction* separator = menu->addSeparator();
  separator->setObjectName(QString::fromLatin1(name));
  return separator;
}

constexpr const char* RecentKey = "files/recentSettings";
// Shared by the open, save and export dialogs, so each starts in the folder that was last used by
// any of them.
constexpr const char* FolderKey = "files/lastFolder";
constexpr const char* SettingsFilter = "Orvane 2 settings (*.orvane);;All files (*)";

// The first local file among dropped data, if any.
QString DroppedFile(const QMimeData* data) {
  // The null check lets both drag handlers pass mimeData() straight in. An empty result means
  // there is nothing to open; when several files are dropped, the first local one wins and the
  // rest are ignored.
  if (data == nullptr) return {};
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) return url.toLocalFile();
  return {};
}

// The row selected in a list, -1 if none is.
int SelectedRow(const QAbstractItemView& list) {
  // The selection is asked, not the current index, because an item can be current without being
  // selected. A selected settings row yields one index for each of its four columns, all with the
  // same row, so the first is enough.
  const QModelIndexList selected = list.selectionModel()->selectedIndexes();
  return selected.isEmpty() ? -1 : selected.first().row();
}

}  // namespace

// CustomizeWindowHint with the listed hints gives a title bar without a maximize button, which
// fits a window of fixed size. The order in the body matters: the menu, lists and status panel
// must exist before the defaults are loaded, because loading fills them, and history_ comes last.
MainWindow::MainWindow(TWorld& world, TStatus& status, PictureViewer& viewer, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint),
      world_(world),
      status_(status),
      viewer_(viewer) {
  setObjectName(QStringLiteral("mainWindow"));
  setWindowTitle(QString::fromLatin1(AppTitle));
  setWindowIcon(AppIcon());
  setFont(SansSerifFont(11));
  setAcceptDrops(true);  // a settings file dropped on the window is opened

  buildMenu();

  auto* client = new QWidget(this);
  // The lists have no layout of their own; they are placed by hand with setGeometry. The fixed
  // size of this parent is what the window's layout settles on.
  client->setFixedSize(SettingsListWidth + PaletteListWidth, ListHeight);
  setCentralWidget(client);

  settingsList_ = new QTreeWidget(client);
  settingsList_->setObjectName(QStringLiteral("settingsList"));
  settingsList_->setGeometry(0, 0, SettingsListWidth, ListHeight);
  settingsList_->setFont(TahomaFont(11));
  settingsList_->setRootIsDecorated(false);
  settingsList_->setItemsExpandable(false);
  settingsList_->setUniformRowHeights(true);
  settingsList_->setAllColumnsShowFocus(true);
  // Nothing is typed into the list itself. A value changes only through the editor that a double
  // click opens, so the list is just a view of the current table.
  settingsList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  settingsList_->setSelectionMode(QAbstractItemView::SingleSelection);
  settingsList_->setColumnCount(4);
  settingsList_->setHeaderLabels({QStringLiteral("Setting"), QStringLiteral("Value"),
                                  QStringLiteral("Min"), QStringLiteral("Max")});
  settingsList_->header()->setStretchLastSection(false);
  settingsList_->header()->setSectionsMovable(false);
  settingsList_->setColumnWidth(0, 120);
  for (int column = 1; column <= 3; ++column) {
    settingsList_->setColumnWidth(column, DefaultColumnWidth);
    settingsList_->headerItem()->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
  }
  // The signal's item and column are dropped: the slot reads the selected row itself, and the
  // double click has just selected it.
  connect(settingsList_, &QTreeWidget::itemDoubleClicked, this, &MainWindow::editSelectedSetting);

  paletteList_ = new QListWidget(client);
  paletteList_->setObjectName(QStringLiteral("paletteList"));
  paletteList_->setGeometry(SettingsListWidth, 0, PaletteListWidth, ListHeight);
  paletteList_->setFont(TahomaFont(13));
  paletteList_->setUniformItemSizes(true);
  paletteList_->setSelectionMode(QAbstractItemView::SingleSelection);
  paletteList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The delegate hands each row back to drawPaletteItem, which paints from the table.
  // setItemDelegate does not take ownership, so the list is passed as parent to have the delegate
  // deleted along with it.
  paletteList_->setItemDelegate(
      new OwnerDrawDelegate([this](QPainter& painter, int index,
                                   const QRect& rect) { drawPaletteItem(painter, index, rect); },
                            PaletteItemHeight, paletteList_));
  connect(paletteList_, &QListWidget::itemDoubleClicked, this, &MainWindow::editSelectedColour);

  statusBar_ = new QStatusBar(this);
  statusBar_->setObjectName(QStringLiteral("statusBar"));
  statusBar_->setFont(TahomaFont(11));
  statusBar_->setSizeGripEnabled(false);
  statusBar_->setFixedHeight(StatusBarHeight);
  statusPanel_ = new QLabel(statusBar_);
  statusPanel_->setObjectName(QStringLiteral("statusPanel"));
  statusBar_->addWidget(statusPanel_, 1);
  setStatusBar(statusBar_);

  // Fixed single border: the window keeps the size of its menu, lists and status bar.
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  // From here the status object has this window as its display, so statusPanel_ has to exist by
  // now. startWithDefaults below already sets a status.
  status_.SetDisplay(this);
  connect(&viewer_, &PictureViewer::notOpened, this, &MainWindow::pictureNotOpened);
  startWithDefaults();
  // Created after the defaults are loaded, so loading them is not a step that can be undone. The
  // history keeps no link to the tables: it reads the state through currentSource and puts one
  // back through makeSource.
  history_ = new EditHistory([this] { return currentSource(); },
                             [this](const MapSource& source) { makeSource(source); }, this);
  // The steps can be taken from here too, through their keys; the menu stays as it is.
  addAction(history_->undoAction());
  addAction(history_->redoAction());
}

MainWindow::~MainWindow() {
  // The display is taken away first, so that a later status does not reach a destroyed window.
  // Override cursors form a stack in Qt, so the one pushed by ShowStatus must be popped here if
  // the window goes while still busy.
  status_.SetDisplay(nullptr);
  if (busyCursor_) QApplication::restoreOverrideCursor();
}

void MainWindow::buildMenu() {
  menuBar_ = new QMenuBar(this);
  menuBar_->setObjectName(QStringLiteral("menuBar"));
  setMenuBar(menuBar_);

  fileMenu_ = menuBar_->addMenu(QStringLiteral("&File"));
  fileMenu_->setObjectName(QStringLiteral("fileMenu"));
  openSettingsAction_ =
      MenuItem(fileMenu_, "openSettingsAction", QStringLiteral("&Open Settings..."));
  saveSettingsAction_ =
      MenuItem(fileMenu_, "saveSettingsAction", QStringLiteral("&Save Settings As..."));
  // The items the classic menu did not have take the standard keys.
  openSettingsAction_->setShortcut(QKeySequence::Open);
  saveSettingsAction_->setShortcut(QKeySequence::SaveAs);
  recentMenu_ = fileMenu_->addMenu(QStringLiteral("&Recent Settings"));
  recentMenu_->setObjectName(QStringLiteral("recentMenu"));
  fileSeparator_ = MenuSeparator(fileMenu_, "fileSeparator");
  exportAction_ = MenuItem(fileMenu_, "exportAction", QStringLiteral("&Export..."));
  exitSeparator_ = MenuSeparator(fileMenu_, "exitSeparator");
  exitAction_ = MenuItem(fileMenu_, "exitAction", QStringLiteral("E&xit"));

  renderMenu_ = menuBar_->addMenu(QStringLiteral("&Render"));
  renderMenu_->setObjectName(QStringLiteral("renderMenu"));
  newMapAction_ = MenuItem(renderMenu_, "newMapAction", QStringLiteral("&New Map"));
  renderSeparator_ = MenuSeparator(renderMenu_, "renderSeparator");
  satelliteAction_ = MenuItem(renderMenu_, "satelliteAction", QStringLiteral("&Satellite"));
  aerialAction_ = MenuItem(renderMenu_, "aerialAction", QStringLiteral("&Aerial"));

  viewMenu_ = menuBar_->addMenu(QStringLiteral("&View"));
  viewMenu_->setObjectName(QStringLiteral("viewMenu"));
  previewAction_ = MenuItem(viewMenu_, "previewAction", QStringLiteral("&Preview"));
  previewAction_->setCheckable(true);

  helpMenu_ = menuBar_->addMenu(QStringLiteral("&Help"));
  helpMenu_->setObjectName(QStringLiteral("helpMenu"));
  helpAction_ = MenuItem(helpMenu_, "helpAction", QStringLiteral("&Help"));
  helpSeparator_ = MenuSeparator(helpMenu_, "helpSeparator");
  aboutAction_ = MenuItem(helpMenu_, "aboutAction", QStringLiteral("&About"));

  connect(openSettingsAction_, &QAction::triggered, this, &MainWindow::openSettings);
  connect(saveSettingsAction_, &QAction::triggered, this, &MainWindow::saveSettingsAs);
  connect(exportAction_, &QAction::triggered, this, &MainWindow::openExportDialog);
  // toggled also fires when the preview's shownChanged sets the check mark through setChecked.
  // That does not go round in circles, because showPreview returns at once when the preview
  // already has the wanted visibility.
  connect(previewAction_, &QAction::toggled, this, &MainWindow::showPreview);
  // Exit goes through close() and so through closeEvent, which puts it off while a command is
  // running.
  connect(exitAction_, &QAction::triggered, this, &QWidget::close);
  rebuildRecentMenu();
  connect(newMapAction_, &QAction::triggered, this, &MainWindow::runNewMap);
  connect(satelliteAction_, &QAction::triggered, this, &MainWindow::runSatellite);
  connect(aerialAction_, &QAction::triggered, this, &MainWindow::runAerial);
  connect(helpAction_, &QAction::triggered, this, &MainWindow::showHelp);
  connect(aboutAction_, &QAction::triggered, this, &MainWindow::showAbout);
}

// Call this once, after construction: history_ must exist, and a second call would connect the
// signals twice. The forms are kept as plain pointers and are not deleted here. The closing
// updatePreview gives the preview its first source.
void MainWindow::attachForms(ValueEditor& editor, AboutBox& about, PreviewWindow& preview) {
  valueEditor_ = &editor;
  aboutBox_ = &about;
  previewWindow_ = &preview;
  connect(valueEditor_, &ValueEditor::editTableChanged, this, &MainWindow::updatePreview);
  connect(previewWindow_, &PreviewWindow::sourceChosen, this, &MainWindow::chooseSource);
  connect(previewWindow_, &PreviewWindow::presetChosen, this, &MainWindow::openPreset);
  previewWindow_->setHistory(*history_);
  connect(previewWindow_, &PreviewWindow::fileDropped, this, &MainWindow::openSettingsFile);
  connect(previewWindow_, &PreviewWindow::shownChanged, previewAction_, &QAction::setChecked);
  updatePreview();
}

// Only the tables are loaded here; world_.Options keeps what it holds. Both lists are rebuilt
// afterwards because they keep copies of the names and values as text.
void MainWindow::startWithDefaults() {
  LoadDefaults(world_.Tables, world_.Rng);
  refreshSettingsList();
  refreshPaletteList();
  status_.SetStatus();
}

// One list row is made for each table row, header rows included, so a row number in the list is
// also the index into CurrentSettings; editSelected relies on that. Header rows show only their
// name. Clearing the list loses the selection, so the row edited last is selected again.
void MainWindow::refreshSettingsList() {
  settingsList_->clear();
  for (int i = 0; i < SettingRows; ++i) {
    const TSetting& setting = world_.Tables.CurrentSettings[i];
    auto* row = new QTreeWidgetItem(settingsList_, {QString::fromStdString(setting.Name)});
    if (!IsHeaderRow(setting)) {
      row->setText(1, QString::number(setting.Value));
      row->setText(2, QString::number(setting.Min));
      row->setText(3, QString::number(setting.Max));
    }
    for (int column = 1; column <= 3; ++column)
      row->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    if (i == editedSetting_) row->setSelected(true);
  }
}

// The items hold only names. The colours are read from the table at paint time, so the row number
// must equal the palette index here as well.
void MainWindow::refreshPaletteList() {
  paletteList_->clear();
  for (int i = 0; i < PaletteRows; ++i)
    paletteList_->addItem(QString::fromStdString(world_.Tables.CurrentPalette[i].Name));
}

void MainWindow::drawPaletteItem(QPainter& painter, int index, const QRect& rect) {
  const TColour colour = world_.Tables.CurrentPalette[index];
  // Dark text goes on light colours and light text on dark ones, by the plain mean of the three
  // parts. Mid grey 128, 128, 128 gives 384 / 3 = 128 and black text; pure blue 0, 0, 255 gives 85
  // and white text.
  const bool blackText = (colour.R + colour.G + colour.B) / 3 >= 128;
  // Keeps a name too long for the narrow list from being painted over its neighbours.
  painter.setClipRect(rect);
  painter.fillRect(rect, SystemColour(PackColour(colour.Rgb())));
  painter.setFont(paletteList_->font());
  painter.setPen(blackText ? Qt::black : Qt::white);
  painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   QStringLiteral(" ") + QString::fromStdString(colour.Name));
}

// Opens the editor on the selected row and returns once it has closed. While it is open, editing_
// says which table is being worked on: updatePreview then shows that edit table, and presets,
// files and other sources are refused.
void MainWindow::editSelected(ValueEditor::Mode mode) {
  if (operationInProgress_ || valueEditor_ == nullptr) return;
  const bool settings = mode == ValueEditor::Mode::Settings;
  const int row =
      SelectedRow(settings ? static_cast<QAbstractItemView&>(*settingsList_) : *paletteList_);
  if (row < 0) return;
  // Remembered for refreshSettingsList, which selects this row again after rebuilding the list.
  // The palette has no such memory.
  if (settings) editedSetting_ = row;
  const MapSource before = currentSource();
  editing_ = mode;
  valueEditor_->edit(mode, row);
  // Must be cleared before updatePreview below, so that the preview goes back to the current
  // tables. After a cancelled edit this is what removes the trial values from the picture.
  editing_.reset();
  // Named as the editor's caption: Reset all and Randomize all change more than the row.
  history_->recordChange(before, settings ? QStringLiteral("Settings") : QStringLiteral("Palette"));
  updatePreview();
  // Whichever button closed the editor, the list shows the current table again: the settings list
  // with the edited row selected, the palette list with none.
  if (settings)
    refreshSettingsList();
  else
    refreshPaletteList();
}

void MainWindow::editSelectedSetting() { editSelected(ValueEditor::Mode::Settings); }
void MainWindow::editSelectedColour() { editSelected(ValueEditor::Mode::Palette); }

// Runs one command with all others shut out, and returns true only if it finished without an
// exception. A call made while another command runs does nothing and returns false. Failures are
// shown to the user here, so a command can simply throw.
template <typename Command>
bool MainWindow::runCommand(Command&& command) {
  if (operationInProgress_) return false;
  // Clears the flag on leaving the block, whichever way that happens. Without it, an exception not
  // caught below would leave every later command refused.
  struct Operation {
    bool& inProgress;
    explicit Operation(bool& flag) : inProgress(flag) { inProgress = true; }
    ~Operation() { inProgress = false; }
  };
  bool ended = false;
  {
    Operation operation(operationInProgress_);
    if (previewWindow_ != nullptr) previewWindow_->setOptionsEnabled(false);
    // A command that fails has already put the status back to "Ready".
    try {
      command();
      ended = true;
    } catch (const TFileError& failure) {
      showError(QString::fromStdString(failure.Reason));
    } catch (const std::exception& failure) {
      showError(QString::fromUtf8(failure.what()));
    }
    if (previewWindow_ != nullptr) previewWindow_->setOptionsEnabled(true);
  }
  // A close asked for during the command was put off by closeEvent. It is repeated only outside
  // the block above, because closeEvent would refuse it again while operationInProgress_ is still
  // set.
  if (closePending_) {
    closePending_ = false;
    close();
  }
  // Pictures that could not be opened while the command ran were only queued; their message boxes
  // come now that it is over.
  tellNotOpened();
  return ended;
}

namespace {

// One decimal is kept: 1540 ms becomes "1.5 s" and 2000 ms becomes "2.0 s".
QString Seconds(const QElapsedTimer& clock) {
  return QStringLiteral("%1 s").arg(static_cast<double>(clock.elapsed()) / 1000, 0, 'f', 1);
}

}  // namespace

void MainWindow::runNewMap() {
  QElapsedTimer clock;
  clock.start();
  // The worker makes the map from copies of the tables and options: the window's own may change
  // while it works. The snapshots it takes come back with the map.
  if (operationInProgress_) return;
  auto tables = std::make_unique<TTables>(world_.Tables);
  const TMapOptions options = world_.Options;
  // Forgotten before the work starts, since world_.Map may be overwritten from here on. If the
  // command fails, mapIsCurrent stays false and the old map is no longer offered as the last one.
  madeWith_.reset();
  const bool made = runCommand([&] {
    // A size the machine cannot hold (from a settings file, say) is refused before it is begun;
    // the map there is gives its memory back first.
    if (const auto shortfall = session::NewMapShortfall(options, TMap::Bytes(world_.Map.Side())))
      throw std::runtime_error("Not enough memory: " + *shortfall + ".");
    RunOnWorker(status_, viewer_, [&](TStatus& status, TViewer&) {
      GenerateMap(world_.Map, *tables, options, world_.Rng, status);
    });
    // Only the snapshots are taken over. Assigning the whole copy would put the current and edit
    // tables back to their state at the start of the command.
    world_.Tables.SnapshotSettings = tables->SnapshotSettings;
    world_.Tables.SnapshotPalette = tables->SnapshotPalette;
  });
  if (!made) return;
  // The copy taken at the start is stored, not world_.Options, because it is what the map was
  // really made with.
  madeWith_ = options;
  // One argument fills both places marked %2, so a side of 1024 reads "1024 x 1024". The seed
  // comes from the snapshot and so belongs to this map.
  tell(QStringLiteral("New map: seed %1, %2 x %2, %3")
           .arg(world_.Tables.SnapshotSettings[RowSeed].Value)
           .arg(world_.Map.Side())
           .arg(Seconds(clock)));
}

void MainWindow::runSatellite() { runRender(PreviewView::Satellite); }

void MainWindow::runAerial() { runRender(PreviewView::Aerial); }

// Draws the map on hand into a picture file. With the preview hidden it draws without asking, even
// if the settings have changed since; with the preview visible the user is asked first, and a
// refusal ends it here.
void MainWindow::runRender(PreviewView view) {
  if (operationInProgress_) return;
  // Beside the preview, the picture shows what the preview shows, or says it will not.
  if (previewWindow_ != nullptr && previewWindow_->isVisible() &&
      !offerNewMapFirst(LastMapUse::View))
    return;
  // Started after the question, so neither the time the box stood open nor a new map made from it
  // counts in the seconds reported.
  QElapsedTimer clock;
  clock.start();
  const bool satellite = view == PreviewView::Satellite;
  const char* file = satellite ? SatellitePictureFile : AerialPictureFile;
  const bool rendered = runCommand([&] {
    RunOnWorker(status_, viewer_, [&](TStatus& status, TViewer& viewer) {
      if (satellite)
        RenderSatellite(world_.Map, world_.Buffer, status, viewer, file);
      else
        RenderAerial(world_.Map, world_.Tables, world_.Buffer, status, viewer, file);
    });
  });
  if (rendered)
    tell(QStringLiteral("%1 view: %2, %3")
             .arg(satellite ? QStringLiteral("Satellite") : QStringLiteral("Aerial"),
                  QDir::toNativeSeparators(
                      QDir::current().absoluteFilePath(QString::fromLatin1(file))),
                  Seconds(clock)));
}

// The comparison is by value, not by a changed flag. A seed altered from 5 to 6 and back to 5, by
// hand or by undo, makes the map current again. A missing madeWith_ means no map was finished,
// which never counts as current.
bool MainWindow::mapIsCurrent() const {
  return madeWith_ && *madeWith_ == world_.Options &&
         world_.Tables.SnapshotSettings == world_.Tables.CurrentSettings &&
         world_.Tables.SnapshotPalette == world_.Tables.CurrentPalette;
}

// Call this only when mapIsCurrent() is false. Then either no map was made or at least one of the
// three comparisons differs, so the list has the element that last() needs.
QString MainWindow::changedSinceNewMap() const {
  if (!madeWith_) return QStringLiteral("No map has been made yet.");
  QStringList changed;
  const TTables& tables = world_.Tables;
  if (tables.SnapshotSettings != tables.CurrentSettings) changed << QStringLiteral("settings");
  if (tables.SnapshotPalette != tables.CurrentPalette) changed << QStringLiteral("colours");
  if (*madeWith_ != world_.Options) changed << QStringLiteral("map options");
  // One entry stands alone, two give "settings and colours", and three give "settings, colours and
  // map options": all but the last are joined with commas.
  const QString which = changed.size() == 1 ? changed.first()
                                            : changed.mid(0, changed.size() - 1).join(", ") +
                                                  QStringLiteral(" and ") + changed.last();
  // The new seed is named only if it differs. Made with 12 and now set to 15, the text says "(seed
  // 12)" for the map and ends with "the preview shows (seed 15)."; with equal seeds the second
  // part is left out.
  const int madeSeed = tables.SnapshotSettings[RowSeed].Value;
  const int seed = tables.CurrentSettings[RowSeed].Value;
  return QStringLiteral(
             "The %1 have changed since the last New Map: the map on hand (seed %2) is "
             "not the one the preview shows%3.")
      .arg(which)
      .arg(madeSeed)
      .arg(seed != madeSeed ? QStringLiteral(" (seed %1)").arg(seed) : QString());
}

// Returns true if the caller may go on with the map on hand: it is current, has just been made, or
// the user accepts the last one as it is. Cancel, or a new map that failed, returns false.
bool MainWindow::offerNewMapFirst(LastMapUse use) {
  if (mapIsCurrent()) return true;
  QMessageBox question(QMessageBox::Question, QString::fromLatin1(AppTitle), changedSinceNewMap(),
                       QMessageBox::Cancel, this);
  question.setObjectName(QStringLiteral("newMapFirstQuestion"));
  QPushButton* makeFirst =
      question.addButton(QStringLiteral("&Make the Map First"), QMessageBox::AcceptRole);
  makeFirst->setObjectName(QStringLiteral("makeMapFirstButton"));
  // The last map is offered only if one was finished. Its button is the only one with ActionRole,
  // which is how the last line of this method recognises it.
  if (madeWith_) {
    QPushButton* last =
        question.addButton(use == LastMapUse::Export ? QStringLiteral("&Export the Last Map")
                                                     : QStringLiteral("&Show the Last Map"),
                           QMessageBox::ActionRole);
    last->setObjectName(QStringLiteral("useLastMapButton"));
  }
  question.setInformativeText(QStringLiteral(
      "Make the map from the current settings first, or use the last map as it is?"));
  question.setDefaultButton(makeFirst);
  question.exec();
  if (question.clickedButton() == makeFirst) {
    runNewMap();
    // runNewMap returns nothing, so its success is read from mapIsCurrent. closed_ is tested too,
    // because a close asked for during the run is carried out when the command ends, and the
    // caller must then not open a dialog or start drawing.
    return mapIsCurrent() && !closed_;
  }
  return question.buttonRole(question.clickedButton()) == QMessageBox::ActionRole;
}

// May arrive in the middle of a command, when a message box would break into it. The entry then
// waits in the queue until runCommand empties it.
void MainWindow::pictureNotOpened(const QString& path, const QString& reason) {
  notOpened_.append({path, reason});
  if (!operationInProgress_) tellNotOpened();
}

void MainWindow::tellNotOpened() {
  // Each entry is taken out before its box is shown. The box runs its own event loop, in which
  // another report can arrive and call this method again; an entry still in the list would then be
  // shown twice.
  while (!notOpened_.isEmpty()) {
    const auto [path, reason] = notOpened_.takeFirst();
    offerPreviewFor(path, reason);
  }
}

void MainWindow::offerPreviewFor(const QString& path, const QString& reason) {
  QMessageBox box(QMessageBox::Warning, QString::fromLatin1(AppTitle),
                  QStringLiteral("The picture was written, but no application could show it:\n\n%1")
                      .arg(QDir::toNativeSeparators(path)),
                  QMessageBox::Close, this);
  box.setObjectName(QStringLiteral("pictureNotOpenedBox"));
  box.setInformativeText(reason);
  QPushButton* show = nullptr;
  if (previewWindow_ != nullptr) {
    show = box.addButton(QStringLiteral("Show in the &Preview"), QMessageBox::AcceptRole);
    show->setObjectName(QStringLiteral("showInPreviewButton"));
    box.setDefaultButton(show);
  }
  box.exec();
  // Without an attached preview there is no such button and show stays null, so the box is just a
  // message.
  if (show == nullptr || box.clickedButton() != show) return;
  // The view is told from the file name alone: anything but the aerial picture's name counts as
  // the satellite view.
  const bool aerial = QFileInfo(path).fileName() == QString::fromLatin1(AerialPictureFile);
  previewWindow_->setView(aerial ? PreviewView::Aerial : PreviewView::Satellite);
  showPreview(true);
}

// News of finished work goes to the preview's action line, as the status panel belongs to the
// progress reports. Without an attached preview the text is dropped.
void MainWindow::tell(const QString& text, const QString& folder) {
  if (previewWindow_ != nullptr) previewWindow_->actionLine().say(text, folder);
}

void MainWindow::showHelp() {
  // The pictures go to the working folder of the moment, so the message names it when it is shown.
  QMessageBox::information(this, QString::fromLatin1(AppTitle),
                           helpText(QDir::toNativeSeparators(QDir::currentPath())));
}

void MainWindow::showAbout() {
  if (aboutBox_ != nullptr) aboutBox_->exec();
}

void MainWindow::showError(const QString& text) {
  QMessageBox::critical(this, QString::fromLatin1(AppTitle), text);
}

// Puts a report on the panel and notes whether the next ProcessWaitingEvents has to let events in.
// It does not process events itself, so the new text is painted only when that pass comes.
void MainWindow::ShowStatus(const TStatusReport& report) {
  // Most progress steps repeat the text before them: nothing to change and nothing to show anew.
  if (report.Busy && busyCursor_ && report.Text == panelText_) return;
  panelText_ = report.Text;
  statusPanel_->setText(QString::fromStdString(report.Text));
  // The cursor is changed only when busy begins or ends. Each setOverrideCursor pushes another
  // cursor on Qt's stack, so setting it for every report would leave the wait cursor after the
  // single restore.
  if (report.Busy && !busyCursor_) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    busyCursor_ = true;
    eventsOwed_ = true;
  } else if (!report.Busy && busyCursor_) {
    QApplication::restoreOverrideCursor();
    busyCursor_ = false;
  }
  // The end of an operation, a new one and a new step (a step that starts counting included) are
  // always shown and let waiting input in; a counting step that merely counts on waits for the
  // next frame.
  const bool counting = report.Percent.has_value();
  if (!report.Busy || report.Stage != processedStage_ || counting != processedCounting_)
    eventsOwed_ = true;
  // These hold the latest report, while processedStage_ and processedCounting_ hold the one seen
  // at the last event pass. The difference between the two tells a new step from one that merely
  // counts on.
  stage_ = report.Stage;
  counting_ = counting;
}

// Limits how often a busy command stops for events: a pass happens if one is owed, if none has
// happened yet, or if StatusFrameMs has gone by since the last. Passing on every report would slow
// the work down.
void MainWindow::ProcessWaitingEvents() {
  if (!eventsOwed_ && sinceEvents_.isValid() && sinceEvents_.elapsed() < StatusFrameMs) return;
  // Settled before processing: a command that arrives during the pass sees a consistent state.
  eventsOwed_ = false;
  processedStage_ = stage_;
  processedCounting_ = counting_;
  QCoreApplication::processEvents();
  // Started after the pass, so the time spent handling events does not shorten the stretch of work
  // that follows.
  sinceEvents_.start();
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The window never changes its size, so neither does the status panel once laid out. Fixed, the
  // panel takes a new text without laying the whole window out again at every status update.
  statusPanel_->setFixedSize(statusPanel_->size());
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // The map and the picture being written must not be left half done: a close asked for while a
  // command runs waits until the command has ended.
  if (operationInProgress_) {
    closePending_ = true;
    event->ignore();
    return;
  }
  // closed_ is taken from the event after the base class has decided, and offerNewMapFirst reads
  // it. The preview is a window of its own, so it is closed along with this one; left open, it
  // would keep the application from ending with its last window.
  QMainWindow::closeEvent(event);
  closed_ = event->isAccepted();
  if (closed_ && previewWindow_ != nullptr) previewWindow_->close();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  // A drag without a local file is not accepted, so the desktop shows that it cannot be dropped
  // here.
  if (!DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QString path = DroppedFile(event->mimeData());
  if (path.isEmpty()) return;
  event->acceptProposedAction();
  openSettingsFile(path);
}

void MainWindow::updatePreview() {
  if (previewWindow_ == nullptr) return;
  // editing_ is empty outside an edit and then equals neither mode, so both tables come from the
  // current ones. During an edit only the table being edited is replaced by its trial version.
  const bool settings = editing_ == ValueEditor::Mode::Settings;
  const bool palette = editing_ == ValueEditor::Mode::Palette;
  previewWindow_->setSource(settings ? world_.Tables.EditSettings : world_.Tables.CurrentSettings,
                            palette ? world_.Tables.EditPalette : world_.Tables.CurrentPalette,
                            world_.Options);
}

void MainWindow::setMapOptions(const TMapOptions& options) {
  // Starts from the present settings and palette, so the step in the history is a whole MapSource
  // in which only the options differ.
  MapSource source = currentSource();
  source.options = options;
  chooseSource(source, QStringLiteral("Map options"), EditHistory::NoMerge);
}

// A choice made during a command or an open edit is dropped. The updatePreview that follows is
// needed for that case: it puts the preview back to what the world really holds.
void MainWindow::chooseSource(const MapSource& source, const QString& what, int mergeKey) {
  if (!operationInProgress_ && !editing_)
    history_->change(source, what, mergeKey);  // which shows it
  updatePreview();
}

MapSource MainWindow::currentSource() const {
  return MapSource{world_.Tables.CurrentSettings, world_.Tables.CurrentPalette, world_.Options};
}

// Called by history_ to put a state in place, so it records no step itself. The snapshots are left
// alone; they describe the map on hand, and mapIsCurrent compares the new tables with them.
void MainWindow::makeSource(const MapSource& source) {
  world_.Tables.CurrentSettings = source.settings;
  world_.Tables.CurrentPalette = source.palette;
  world_.Options = source.options;
  refreshSettingsList();
  refreshPaletteList();
  updatePreview();
}

// Returns false for an unknown name, during a command or edit, and when the preset cannot be read.
// The values are gathered in a local first, so in all these cases the world is unchanged.
bool MainWindow::openPreset(const QString& name) {
  const TPreset* preset = FindPreset(name.toStdString());
  if (operationInProgress_ || editing_ || preset == nullptr) return false;
  TSettingsValues values;
  try {
    values = ReadPreset(*preset, world_.Tables);
  } catch (const TSettingsError& error) {
    showError(QString::fromUtf8(error.what()));
    return false;
  }
  // A preset that names no seed keeps the one in use: with seed 42 set, choosing it changes the
  // look but still gives the map of seed 42. The whole row is copied, limits included.
  if (!values.SeedGiven) values.Settings[RowSeed] = world_.Tables.CurrentSettings[RowSeed];
  history_->change(MapSource{values.Settings, values.Palette, values.Options},
                   QStringLiteral("Preset %1").arg(name));
  return true;
}

void MainWindow::showPreview(bool shown) {
  if (previewWindow_ == nullptr || previewWindow_->isVisible() == shown) return;
  if (!shown) {
    previewWindow_->hide();
    return;
  }
  // The first time, without a place remembered from an earlier run, beside this window.
  if (!previewWindow_->hasRememberedPlace() && !previewWindow_->property("placed").toBool()) {
    previewWindow_->move(frameGeometry().topRight() + QPoint(8, 0));
    // Marks the window as placed for this run, so hiding and showing it again leaves it where the
    // user has moved it.
    previewWindow_->setProperty("placed", true);
  }
  previewWindow_->show();
  previewWindow_->raise();
}

// Returns an empty string if the dialog is cancelled. The folder is remembered only after a
// choice, so a cancelled dialog does not change where the next one starts.
QString MainWindow::chooseFile(FileAction action, const QString& caption, const QString& filter,
                               const QString& suffix, const QString& name) {
  AppSettings remembered;
  QFileDialog dialog(
      this, caption,
      remembered.value(QString::fromLatin1(FolderKey), QDir::currentPath()).toString(), filter);
  dialog.setObjectName(QStringLiteral("fileDialog"));
  // The same dialog on every desktop, and one the program can be driven through.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  const bool save = action == FileAction::Save;
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  // Added when the user types a name without an extension: "island" becomes "island.orvane" with
  // the suffix the settings commands pass.
  dialog.setDefaultSuffix(suffix);
  if (!name.isEmpty()) dialog.selectFile(name);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  const QString chosen = dialog.selectedFiles().first();
  remembered.setValue(QString::fromLatin1(FolderKey), QFileInfo(chosen).absolutePath());
  return chosen;
}

void MainWindow::openSettings() {
  if (operationInProgress_ || editing_) return;
  const QString path = chooseFile(FileAction::Open, QStringLiteral("Open Settings"),
                                  QString::fromLatin1(SettingsFilter), QStringLiteral("orvane"));
  if (!path.isEmpty()) openSettingsFile(path);
}

void MainWindow::saveSettingsAs() {
  if (operationInProgress_ || editing_) return;
  // The name offered is built from the current seed, so seed 7 suggests "seed-7.orvane".
  const QString path = chooseFile(
      FileAction::Save, QStringLiteral("Save Settings As"), QString::fromLatin1(SettingsFilter),
      QStringLiteral("orvane"),
      QStringLiteral("seed-%1.orvane").arg(world_.Tables.CurrentSettings[RowSeed].Value));
  if (!path.isEmpty()) saveSettingsFile(path);
}

bool MainWindow::openSettingsFile(const QString& path) {
  if (operationInProgress_ || editing_) return false;
  // ApplySettings writes straight into the world, so the state has to be taken before it.
  // recordChange then gets the old state for a change already made, unlike change(), which makes
  // the change itself.
  const MapSource before = currentSource();
  try {
    // The file is read completely into values before any of it is applied, so a read that throws
    // leaves the tables and options as they were.
    const TSettingsValues values =
        ReadSettingsFile(QFile::encodeName(path).toStdString(), world_.Tables);
    ApplySettings(values, world_.Tables, world_.Options);
  } catch (const TSettingsError& error) {
    QMessageBox::critical(
        this, QString::fromLatin1(AppTitle),
        QStringLiteral("The settings were not opened from %1:\n\n%2")
            .arg(QDir::toNativeSeparators(path), QString::fromStdString(error.Detail)));
    // A file that is gone leaves the recent files; one that is merely refused stays.
    rememberRecent(path, QFileInfo::exists(path) ? RecentChange::PutFirst : RecentChange::Remove);
    return false;
  }
  history_->recordChange(before, QStringLiteral("Open %1").arg(QFileInfo(path).fileName()));
  refreshSettingsList();
  refreshPaletteList();
  updatePreview();
  rememberRecent(path, RecentChange::PutFirst);
  tell(QStringLiteral("Opened %1").arg(QFileInfo(path).fileName()));
  return true;
}

bool MainWindow::saveSettingsFile(const QString& path) {
  if (operationInProgress_ || editing_) return false;
  try {
    // The current tables are written, not the snapshots: the file holds what the lists show, even
    // if the map on hand was made from older values.
    WriteSettingsFile(QFile::encodeName(path).toStdString(), world_.Tables.CurrentSettings,
                      world_.Tables.CurrentPalette, world_.Options);
  } catch (const TFileError& error) {
    showError(QStringLiteral("The settings were not saved to %1:\n\n%2")
                  .arg(QDir::toNativeSeparators(path), QString::fromStdString(error.Reason)));
    return false;
  }
  rememberRecent(path, RecentChange::PutFirst);
  tell(QStringLiteral("Saved %1").arg(QFileInfo(path).fileName()));
  return true;
}

QStringList MainWindow::recentSettingsFiles() const {
  return AppSettings().value(QString::fromLatin1(RecentKey)).toStringList().mid(0, RecentFiles);
}

// The absolute path is stored, so one file reached by two relative paths appears once. Removing
// before prepending moves a known file to the front: with a, b, c stored, opening c gives c, a, b.
void MainWindow::rememberRecent(const QString& path, RecentChange change) {
  const QString file = QFileInfo(path).absoluteFilePath();
  QStringList files = recentSettingsFiles();
  files.removeAll(file);
  if (change == RecentChange::PutFirst) files.prepend(file);
  AppSettings().setValue(QString::fromLatin1(RecentKey), files.mid(0, RecentFiles));
  rebuildRecentMenu();
}

void MainWindow::rebuildRecentMenu() {
  // The old items go once control is back in the event loop: one of them may be the item being
  // triggered right now.
  for (QAction* old : recentMenu_->actions()) {
    recentMenu_->removeAction(old);
    // The old item lives on until the event loop deletes it, while a new one is about to take the
    // same name. Clearing the name makes a lookup find the new item.
    old->setObjectName(QString());
    old->deleteLater();
  }
  const QStringList files = recentSettingsFiles();
  for (int i = 0; i < files.size(); ++i) {
    QString name = QFileInfo(files[i]).fileName();
    // The digit after the single & is the item's key, and an & in the file name is doubled so that
    // it is shown as itself. "a&b.orvane" in second place becomes "&2 a&&b.orvane".
    QAction* item = recentMenu_->addAction(
        QStringLiteral("&%1 %2").arg(i + 1).arg(name.replace('&', QStringLiteral("&&"))));
    item->setObjectName(QStringLiteral("recentFile%1").arg(i + 1));
    item->setToolTip(QDir::toNativeSeparators(files[i]));
    item->setStatusTip(QDir::toNativeSeparators(files[i]));
    // The lambda keeps its own copy, because the list of files is gone by the time the item is
    // triggered.
    const QString file = files[i];
    connect(item, &QAction::triggered, this, [this, file] { openSettingsFile(file); });
  }
  recentMenu_->setEnabled(!files.isEmpty());
}

namespace {

// The two pictures alone, named from `path` without its extension, as BMP or PNG by the extension.
ExportChoices PicturesBeside(const QString& path) {
  const QFileInfo file(path);
  ExportChoices choices;
  // Only the last extension is cut: "out/island.v2.bmp" gives the base "out/island.v2" and BMP
  // pictures. The extension is compared in lower case, so ".BMP" counts too, and any other or none
  // gives PNG.
  choices.base = QDir(file.path()).filePath(file.completeBaseName());
  choices.picturesAsBmp = file.suffix().toLower() == QStringLiteral("bmp");
  return choices;
}

}  // namespace

// Uses the same choices as exportPicturesTo, so the names listed here match the ones that call
// asks for.
QStringList MainWindow::pictureFilesBeside(const QString& path) {
  return PicturesBeside(path).pictureFiles();
}

void MainWindow::openExportDialog() {
  if (operationInProgress_ || editing_ || !offerNewMapFirst(LastMapUse::Export)) return;
  AppSettings remembered;
  const QString folder =
      remembered.value(QString::fromLatin1(FolderKey), QDir::currentPath()).toString();
  // The name offered takes the seed from the snapshot, because the user may have chosen to export
  // the last map. Made with seed 12 while the list now says 15, it is still "map-12".
  ExportDialog dialog(QDir(folder).filePath(QStringLiteral("map-%1").arg(
                          world_.Tables.SnapshotSettings[RowSeed].Value)),
                      world_.Map.Side(), this);
  if (dialog.exec() != QDialog::Accepted) return;
  const ExportChoices choices = dialog.choices();
  remembered.setValue(QString::fromLatin1(FolderKey), QFileInfo(choices.base).absolutePath());
  if (confirmReplacing(choices)) exportTo(choices);
}

// Works out which files the export would write and asks only about those already there. A plan
// that cannot be made is shown as an error and counts as a refusal, so the export does not start.
bool MainWindow::confirmReplacing(const ExportChoices& choices) {
  QStringList existing;
  try {
    for (const std::string& file : session::ExistingFiles(
             session::PlanFiles(choices.exportRequest(world_.Map.Side()), world_.Map)))
      existing << QFileInfo(QFile::decodeName(QByteArray::fromStdString(file))).fileName();
  } catch (const std::exception& failure) {
    showError(QString::fromUtf8(failure.what()));
    return false;
  }
  if (existing.isEmpty()) return true;
  // Up to two files are named in full, as in "a.png and b.png". With five, the text is "a.png and
  // 4 other files", which keeps the question short.
  const QString which =
      existing.size() <= 2
          ? existing.join(QStringLiteral(" and "))
          : QStringLiteral("%1 and %2 other files").arg(existing.first()).arg(existing.size() - 1);
  return QMessageBox::question(this, QString::fromLatin1(AppTitle),
                               QStringLiteral("Replace %1?").arg(which)) == QMessageBox::Yes;
}

// Goes straight to exportTo; the question about files already there is asked by openExportDialog.
bool MainWindow::exportPicturesTo(const QString& path) { return exportTo(PicturesBeside(path)); }

namespace {

// Thrown through the core when Cancel was pressed: the export stops before its next file.
struct ExportStopped {};

// The export's progress dialog, shown only when the export takes a while (large maps); Cancel sets
// `stop`, and the export stops before its next file, every file written by then whole.
void SetUpExportProgress(QProgressDialog& progress, std::atomic<bool>& stop) {
  progress.setObjectName(QStringLiteral("exportProgress"));
  progress.setWindowTitle(QString::fromLatin1(AppTitle));
  progress.setWindowModality(Qt::NonModal);  // the command itself keeps other commands out
  progress.setMinimumDuration(400);
  // By default the dialog would reset and hide itself on reaching its maximum. With both switched
  // off it stays under the control of exportTo, where it is a local of the command.
  progress.setAutoClose(false);
  progress.setAutoReset(false);
  QObject::connect(&progress, &QProgressDialog::canceled, &progress, [&] {
    stop = true;
    progress.setLabelText(QStringLiteral("Stopping after the file being written..."));
  });
}

}  // namespace

// Returns true only if every planned file was written. The result of runCommand is not enough for
// that, because a stopped export also ends without an exception; written tells the two apart.
bool MainWindow::exportTo(const ExportChoices& choices) {
  if (operationInProgress_ || editing_) return false;
  const session::TRequest request = choices.exportRequest(world_.Map.Side());
  const QString folder = QDir::toNativeSeparators(QFileInfo(choices.base).absolutePath());
  bool written = false;
  runCommand([&] {
    // Planned inside the command, so a failure here is shown by runCommand like any other.
    const session::TPlan plan = session::PlanFiles(request, world_.Map);
    QProgressDialog progress(QStringLiteral("Exporting..."), QStringLiteral("Cancel"), 0, 1000,
                             this);
    std::atomic<bool> stop{false};
    SetUpExportProgress(progress, stop);
    std::size_t files = 0;
    written = runExport(request, plan, progress, stop, files);
    if (written)
      tell(QStringLiteral("Exported %1 files to %2").arg(files).arg(folder), folder);
    else
      tell(QStringLiteral("Export stopped: %1 of %2 files written to %3")
               .arg(files)
               .arg(plan.Files.size())
               .arg(folder),
           folder);
  });
  return written;
}

bool MainWindow::runExport(const session::TRequest& request, const session::TPlan& plan,
                           QProgressDialog& progress, const std::atomic<bool>& stop,
                           std::size_t& files) {
  // Told on the worker as each file begins: stops there if Cancel was pressed, else shows the file
  // in the progress dialog, on this thread.
  session::TRunHooks hooks;
  hooks.BeforeFile = [&](std::size_t file, std::size_t count,
                         const session::TPlannedFile& planned) {
    // The index of the file about to begin is also the number already finished. A stop before the
    // third file leaves 2 here, and exportTo then reports 2 files written.
    files = file;
    // ExportStopped is not a std::exception, so handlers for real failures do not take it for one;
    // runExport catches it by its own type.
    if (stop) throw ExportStopped{};
    const QString name =
        QFileInfo(QFile::decodeName(QByteArray::fromStdString(planned.Path))).fileName();
    // Thousandths of the files finished: before the third of five, 1000 * 2 / 5 = 400. The
    // multiplication comes first because 2 / 5 in whole numbers is 0, and the max keeps an empty
    // plan from dividing by zero.
    const int value = static_cast<int>(1000 * file / std::max<std::size_t>(count, 1));
    // Widgets may be touched only on their own thread, so the update is queued to the dialog's.
    // The name and numbers are copied because the call runs later, and with the dialog as context
    // Qt drops calls still waiting when it is destroyed.
    QMetaObject::invokeMethod(
        &progress,
        [&progress, &stop, name, file, count, value] {
          if (!stop)
            progress.setLabelText(
                QStringLiteral("Writing %1 (%2 of %3)...").arg(name).arg(file + 1).arg(count));
          // Held under the maximum while files are being written; 1000 is set only after the whole
          // run has returned.
          progress.setValue(std::min(999, value));
        },
        Qt::QueuedConnection);
  };
  // The core paints and writes on a worker thread from the finished map, which no command changes
  // meanwhile; this thread keeps the window answering. The core's own status texts stay quiet:
  // the progress dialog shows the files instead.
  TReadyOnFailure ready(status_);
  status_.SetStatus("Exporting...");
  TStatus quiet;
  try {
    RunOnWorker(status_, viewer_, [&](TStatus&, TViewer&) {
      session::RunRequest(world_, request, plan, quiet, hooks);
    });
  } catch (const ExportStopped&) {
    // Stopping is the user's wish and not a failure, so the status is put back and false returned
    // without an error box.
    status_.SetStatus();
    return false;  // stopped as asked: the files written so far are whole
  }
  status_.SetStatus();
  progress.setValue(1000);
  // The hook last ran before the final file and left the count one short, 4 for a plan of five, so
  // the full number is set here.
  files = plan.Files.size();
  return true;
}

}  // namespace orvane::ui
