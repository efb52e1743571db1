#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QStatusBar>
#include <QTreeWidget>

#include "generate/new_map.h"
#include "model/colour.h"
#include "model/numeric.h"
#include "render/aerial.h"
#include "render/bmp_writer.h"
#include "render/satellite.h"
#include "ui/about_box.h"
#include "ui/app_identity.h"
#include "ui/owner_draw_delegate.h"
#include "ui/system_colour.h"
#include "ui/ui_fonts.h"

namespace orvane::ui {

QString MainWindow::helpText(const QString& folder) {
  return QStringLiteral(
             "Double-click the settings or colours to change them, then with the \"Render\" menu select \"New Map\" "
             "to apply the changes to either generate a new map or modify an existing one, and finally select "
             "either \"Satellite\" or \"Aerial\" to view the map from those positions.\r\r"
             "The generated images are stored in the current folder, ") +
         folder + QStringLiteral(", and are replaced every time a new map is viewed.");
}

namespace {

constexpr int ListHeight = 267;
constexpr int SettingsListWidth = 292;
constexpr int PaletteListWidth = 80;
constexpr int PaletteItemHeight = 18;
constexpr int StatusBarHeight = 19;
constexpr int DefaultColumnWidth = 50;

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

// The row selected in a list, -1 if none is.
int SelectedRow(const QAbstractItemView& list) {
  const QModelIndexList selected = list.selectionModel()->selectedIndexes();
  return selected.isEmpty() ? -1 : selected.first().row();
}

}  // namespace

MainWindow::MainWindow(TWorld& world, TStatus& status, TViewer& viewer, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      world_(world),
      status_(status),
      viewer_(viewer) {
  setObjectName(QStringLiteral("fOV2"));
  setWindowTitle(QString::fromLatin1(AppTitle));
  setWindowIcon(AppIcon());
  setFont(SansSerifFont(11));

  buildMenu();

  auto* client = new QWidget(this);
  client->setFixedSize(SettingsListWidth + PaletteListWidth, ListHeight);
  setCentralWidget(client);

  settingsList_ = new QTreeWidget(client);
  settingsList_->setObjectName(QStringLiteral("wlvStg"));
  settingsList_->setGeometry(0, 0, SettingsListWidth, ListHeight);
  settingsList_->setFont(TahomaFont(11));
  settingsList_->setRootIsDecorated(false);
  settingsList_->setItemsExpandable(false);
  settingsList_->setUniformRowHeights(true);
  settingsList_->setAllColumnsShowFocus(true);
  settingsList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  settingsList_->setSelectionMode(QAbstractItemView::SingleSelection);
  settingsList_->setColumnCount(4);
  settingsList_->setHeaderLabels({QStringLiteral("Setting"), QStringLiteral("Value"), QStringLiteral("Min"),
                                  QStringLiteral("Max")});
  settingsList_->header()->setStretchLastSection(false);
  settingsList_->header()->setSectionsMovable(false);
  settingsList_->setColumnWidth(0, 120);
  for (int column = 1; column <= 3; ++column) {
    settingsList_->setColumnWidth(column, DefaultColumnWidth);
    settingsList_->headerItem()->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
  }
  connect(settingsList_, &QTreeWidget::itemDoubleClicked, this, &MainWindow::editSelectedSetting);

  paletteList_ = new QListWidget(client);
  paletteList_->setObjectName(QStringLiteral("slbPal"));
  paletteList_->setGeometry(SettingsListWidth, 0, PaletteListWidth, ListHeight);
  paletteList_->setFont(TahomaFont(13));
  paletteList_->setUniformItemSizes(true);
  paletteList_->setSelectionMode(QAbstractItemView::SingleSelection);
  paletteList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  paletteList_->setItemDelegate(new TOwnerDrawDelegate(
      [this](QPainter& painter, int index, const QRect& rect) { drawPaletteItem(painter, index, rect); },
      PaletteItemHeight, paletteList_));
  connect(paletteList_, &QListWidget::itemDoubleClicked, this, &MainWindow::editSelectedColour);

  statusBar_ = new QStatusBar(this);
  statusBar_->setObjectName(QStringLiteral("wsbOV2"));
  statusBar_->setFont(TahomaFont(11));
  statusBar_->setSizeGripEnabled(false);
  statusBar_->setFixedHeight(StatusBarHeight);
  statusPanel_ = new QLabel(statusBar_);
  statusPanel_->setObjectName(QStringLiteral("wsbOV2Panel"));
  statusBar_->addWidget(statusPanel_, 1);
  setStatusBar(statusBar_);

  // Fixed single border: the window keeps the size of its menu, lists and status bar.
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  status_.SetDisplay(this);
  startWithDefaults();
}

MainWindow::~MainWindow() {
  status_.SetDisplay(nullptr);
  if (busyCursor_) QApplication::restoreOverrideCursor();
}

void MainWindow::buildMenu() {
  menuBar_ = new QMenuBar(this);
  menuBar_->setObjectName(QStringLiteral("smmOV2"));
  setMenuBar(menuBar_);

  fileMenu_ = menuBar_->addMenu(QStringLiteral("&File"));
  fileMenu_->setObjectName(QStringLiteral("miFile"));
  exitAction_ = MenuItem(fileMenu_, "miFileExit", QStringLiteral("E&xit"));

  renderMenu_ = menuBar_->addMenu(QStringLiteral("&Render"));
  renderMenu_->setObjectName(QStringLiteral("miRender"));
  newMapAction_ = MenuItem(renderMenu_, "miRenderNewMap", QStringLiteral("&New Map"));
  renderSeparator_ = MenuSeparator(renderMenu_, "miRenderSep1");
  satelliteAction_ = MenuItem(renderMenu_, "miRenderSatellite", QStringLiteral("&Satellite"));
  aerialAction_ = MenuItem(renderMenu_, "miRenderAerial", QStringLiteral("&Aerial"));

  helpMenu_ = menuBar_->addMenu(QStringLiteral("&Help"));
  helpMenu_->setObjectName(QStringLiteral("miHelp"));
  helpAction_ = MenuItem(helpMenu_, "miHelpHelp", QStringLiteral("&Help"));
  helpSeparator_ = MenuSeparator(helpMenu_, "miHelpSep1");
  aboutAction_ = MenuItem(helpMenu_, "miHelpAbout", QStringLiteral("&About"));

  connect(exitAction_, &QAction::triggered, this, &QWidget::close);
  connect(newMapAction_, &QAction::triggered, this, &MainWindow::runNewMap);
  connect(satelliteAction_, &QAction::triggered, this, &MainWindow::runSatellite);
  connect(aerialAction_, &QAction::triggered, this, &MainWindow::runAerial);
  connect(helpAction_, &QAction::triggered, this, &MainWindow::showHelp);
  connect(aboutAction_, &QAction::triggered, this, &MainWindow::showAbout);
}

void MainWindow::attachForms(ValueEditor& editor, AboutBox& about) {
  valueEditor_ = &editor;
  aboutBox_ = &about;
}

void MainWindow::startWithDefaults() {
  LoadDefaults(world_.Tables, world_.Rng);
  refreshSettingsList();
  refreshPaletteList();
  status_.SetStatus();
}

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
    for (int column = 1; column <= 3; ++column) row->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    if (i == editedSetting_) row->setSelected(true);
  }
}

void MainWindow::refreshPaletteList() {
  paletteList_->clear();
  for (int i = 0; i < PaletteRows; ++i)
    paletteList_->addItem(QString::fromStdString(world_.Tables.CurrentPalette[i].Name));
}

void MainWindow::drawPaletteItem(QPainter& painter, int index, const QRect& rect) {
  const TColour colour = world_.Tables.CurrentPalette[index];
  const bool blackText = (colour.R + colour.G + colour.B) / 3 >= 128;
  painter.setClipRect(rect);
  painter.fillRect(rect, SystemColour(PackColour(colour.Rgb())));
  painter.setFont(paletteList_->font());
  painter.setPen(blackText ? Qt::black : Qt::white);
  painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   QStringLiteral(" ") + QString::fromStdString(colour.Name));
}

void MainWindow::editSelected(ValueEditor::Mode mode) {
  if (operationInProgress_ || valueEditor_ == nullptr) return;
  const bool settings = mode == ValueEditor::Mode::Settings;
  const int row = SelectedRow(settings ? static_cast<QAbstractItemView&>(*settingsList_) : *paletteList_);
  if (row < 0) return;
  if (settings) editedSetting_ = row;
  valueEditor_->edit(mode, row);
  // Whichever button closed the editor, the list shows the current table again: the settings list
  // with the edited row selected, the palette list with none.
  if (settings)
    refreshSettingsList();
  else
    refreshPaletteList();
}

void MainWindow::editSelectedSetting() { editSelected(ValueEditor::Mode::Settings); }
void MainWindow::editSelectedColour() { editSelected(ValueEditor::Mode::Palette); }

template <typename Command>
void MainWindow::runCommand(Command&& command) {
  if (operationInProgress_) return;
  struct TOperation {
    bool& inProgress;
    explicit TOperation(bool& flag) : inProgress(flag) { inProgress = true; }
    ~TOperation() { inProgress = false; }
  };
  {
    TOperation operation(operationInProgress_);
    // A command that fails has already put the status back to "Ready".
    try {
      command();
    } catch (const TFileError& failure) {
      showError(QString::fromStdString(failure.Reason));
    } catch (const std::exception& failure) {
      showError(QString::fromUtf8(failure.what()));
    }
  }
  if (closePending_) {
    closePending_ = false;
    close();
  }
}

void MainWindow::runNewMap() {
  runCommand([this] { GenerateMap(world_.Map, world_.Tables, world_.Options, world_.Rng, status_); });
}

void MainWindow::runSatellite() {
  runCommand([this] { RenderSatellite(world_.Map, world_.Buffer, status_, viewer_); });
}

void MainWindow::runAerial() {
  runCommand([this] { RenderAerial(world_.Map, world_.Tables, world_.Buffer, status_, viewer_); });
}

void MainWindow::showHelp() {
  // The pictures go to the working folder of the moment, so the message names it when it is shown.
  QMessageBox::information(this, QString::fromLatin1(AppTitle),
                           helpText(QDir::toNativeSeparators(QDir::currentPath())));
}

void MainWindow::showAbout() {
  if (aboutBox_ != nullptr) aboutBox_->exec();
}

void MainWindow::showError(const QString& text) { QMessageBox::critical(this, QString::fromLatin1(AppTitle), text); }

void MainWindow::ShowStatus(const TStatusReport& report) {
  // Most progress steps repeat the text before them: nothing to change and nothing to show anew.
  if (report.Busy && busyCursor_ && report.Text == panelText_) return;
  panelText_ = report.Text;
  statusPanel_->setText(QString::fromStdString(report.Text));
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
  if (!report.Busy || report.Stage != processedStage_ || counting != processedCounting_) eventsOwed_ = true;
  stage_ = report.Stage;
  counting_ = counting;
}

void MainWindow::ProcessWaitingEvents() {
  if (!eventsOwed_ && sinceEvents_.isValid() && sinceEvents_.elapsed() < StatusFrameMs) return;
  // Settled before processing: a command that arrives during the pass sees a consistent state.
  eventsOwed_ = false;
  processedStage_ = stage_;
  processedCounting_ = counting_;
  QCoreApplication::processEvents();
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
  QMainWindow::closeEvent(event);
}

}  // namespace orvane::ui
