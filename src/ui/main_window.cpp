#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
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

const QString TfOV2::HelpText = QStringLiteral(
    "Double-click the settings or colours to change them, then with the \"Render\" menu select \"New Map\" to "
    "apply the changes to either generate a new map or modify an existing one, and finally select either "
    "\"Satellite\" or \"Aerial\" to view the map from those positions.\r\r"
    "The generated images are stored in the same folder as this executable, and are replaced every time a new "
    "map is viewed.");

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

}  // namespace

TfOV2::TfOV2(TWorld& world, TStatus& status, TViewer& viewer, TEditSelection& selection, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      world_(world),
      status_(status),
      viewer_(viewer),
      selection_(selection) {
  setObjectName(QStringLiteral("fOV2"));
  setWindowTitle(QString::fromLatin1(AppTitle));
  setWindowIcon(AppIcon());
  setFont(SansSerifFont(11));

  BuildMenu();

  auto* client = new QWidget(this);
  client->setFixedSize(SettingsListWidth + PaletteListWidth, ListHeight);
  setCentralWidget(client);

  wlvStg = new QTreeWidget(client);
  wlvStg->setObjectName(QStringLiteral("wlvStg"));
  wlvStg->setGeometry(0, 0, SettingsListWidth, ListHeight);
  wlvStg->setFont(TahomaFont(11));
  wlvStg->setRootIsDecorated(false);
  wlvStg->setItemsExpandable(false);
  wlvStg->setUniformRowHeights(true);
  wlvStg->setAllColumnsShowFocus(true);
  wlvStg->setEditTriggers(QAbstractItemView::NoEditTriggers);
  wlvStg->setSelectionMode(QAbstractItemView::SingleSelection);
  wlvStg->setColumnCount(4);
  wlvStg->setHeaderLabels({QStringLiteral("Setting"), QStringLiteral("Value"), QStringLiteral("Min"),
                           QStringLiteral("Max")});
  wlvStg->header()->setStretchLastSection(false);
  wlvStg->header()->setSectionsMovable(false);
  wlvStg->setColumnWidth(0, 120);
  for (int column = 1; column <= 3; ++column) {
    wlvStg->setColumnWidth(column, DefaultColumnWidth);
    wlvStg->headerItem()->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
  }
  connect(wlvStg, &QTreeWidget::itemDoubleClicked, this, &TfOV2::wlvStgDblClick);

  slbPal = new QListWidget(client);
  slbPal->setObjectName(QStringLiteral("slbPal"));
  slbPal->setGeometry(SettingsListWidth, 0, PaletteListWidth, ListHeight);
  slbPal->setFont(TahomaFont(13));
  slbPal->setUniformItemSizes(true);
  slbPal->setSelectionMode(QAbstractItemView::SingleSelection);
  slbPal->setEditTriggers(QAbstractItemView::NoEditTriggers);
  slbPal->setItemDelegate(new TOwnerDrawDelegate(
      [this](QPainter& painter, int index, const QRect& rect) { slbPalDrawItem(painter, index, rect); },
      PaletteItemHeight, slbPal));
  connect(slbPal, &QListWidget::itemDoubleClicked, this, &TfOV2::slbPalDblClick);

  wsbOV2 = new QStatusBar(this);
  wsbOV2->setObjectName(QStringLiteral("wsbOV2"));
  wsbOV2->setFont(TahomaFont(11));
  wsbOV2->setSizeGripEnabled(false);
  wsbOV2->setFixedHeight(StatusBarHeight);
  wsbOV2Panel = new QLabel(wsbOV2);
  wsbOV2Panel->setObjectName(QStringLiteral("wsbOV2Panel"));
  wsbOV2->addWidget(wsbOV2Panel, 1);
  setStatusBar(wsbOV2);

  // Fixed single border: the window keeps the size of its menu, lists and status bar.
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  status_.SetDisplay(this);
  FormCreate();
}

TfOV2::~TfOV2() {
  status_.SetDisplay(nullptr);
  if (busyCursor_) QApplication::restoreOverrideCursor();
}

void TfOV2::BuildMenu() {
  smmOV2 = new QMenuBar(this);
  smmOV2->setObjectName(QStringLiteral("smmOV2"));
  setMenuBar(smmOV2);

  miFile = smmOV2->addMenu(QStringLiteral("&File"));
  miFile->setObjectName(QStringLiteral("miFile"));
  miFileExit = MenuItem(miFile, "miFileExit", QStringLiteral("E&xit"));

  miRender = smmOV2->addMenu(QStringLiteral("&Render"));
  miRender->setObjectName(QStringLiteral("miRender"));
  miRenderNewMap = MenuItem(miRender, "miRenderNewMap", QStringLiteral("&New Map"));
  miRenderSep1 = MenuSeparator(miRender, "miRenderSep1");
  miRenderSatellite = MenuItem(miRender, "miRenderSatellite", QStringLiteral("&Satellite"));
  miRenderAerial = MenuItem(miRender, "miRenderAerial", QStringLiteral("&Aerial"));

  miHelp = smmOV2->addMenu(QStringLiteral("&Help"));
  miHelp->setObjectName(QStringLiteral("miHelp"));
  miHelpHelp = MenuItem(miHelp, "miHelpHelp", QStringLiteral("&Help"));
  miHelpSep1 = MenuSeparator(miHelp, "miHelpSep1");
  miHelpAbout = MenuItem(miHelp, "miHelpAbout", QStringLiteral("&About"));

  connect(miFileExit, &QAction::triggered, this, &TfOV2::miFileExitClick);
  connect(miRenderNewMap, &QAction::triggered, this, &TfOV2::miRenderNewMapClick);
  connect(miRenderSatellite, &QAction::triggered, this, &TfOV2::miRenderSatelliteClick);
  connect(miRenderAerial, &QAction::triggered, this, &TfOV2::miRenderAerialClick);
  connect(miHelpHelp, &QAction::triggered, this, &TfOV2::miHelpHelpClick);
  connect(miHelpAbout, &QAction::triggered, this, &TfOV2::miHelpAboutClick);
}

void TfOV2::AttachForms(TfOV2C& editor, TfAA& about) {
  fOV2C = &editor;
  fAA = &about;
}

void TfOV2::FormCreate() {
  LoadDefaults(world_.Tables, world_.Rng);
  RefreshSettingsList();
  RefreshPaletteList();
  status_.SetStatus();
}

void TfOV2::RefreshSettingsList() {
  wlvStg->clear();
  for (int i = 0; i < SettingRows; ++i) {
    const TSetting& setting = world_.Tables.CurrentSettings[i];
    auto* row = new QTreeWidgetItem(wlvStg, {QString::fromStdString(setting.Name)});
    if (!IsHeaderRow(setting)) {
      row->setText(1, QString::number(setting.Value));
      row->setText(2, QString::number(setting.Min));
      row->setText(3, QString::number(setting.Max));
    }
    for (int column = 1; column <= 3; ++column) row->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    if (i == selection_.SelectedSetting) row->setSelected(true);
  }
}

void TfOV2::RefreshPaletteList() {
  slbPal->clear();
  for (int i = 0; i < PaletteRows; ++i) slbPal->addItem(QString::fromStdString(world_.Tables.CurrentPalette[i].Name));
}

void TfOV2::slbPalDrawItem(QPainter& painter, int index, const QRect& rect) {
  const TColour colour = world_.Tables.CurrentPalette[index];
  const bool blackText = (colour.R + colour.G + colour.B) / 3 >= 128;
  painter.setClipRect(rect);
  painter.fillRect(rect, SystemColour(PackColour(colour.Rgb())));
  painter.setFont(slbPal->font());
  painter.setPen(blackText ? Qt::black : Qt::white);
  painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   QStringLiteral(" ") + QString::fromStdString(colour.Name));
}

void TfOV2::EditSetting() {
  if (operationInProgress_ || fOV2C == nullptr) return;
  const QList<QTreeWidgetItem*> selected = wlvStg->selectedItems();
  if (selected.isEmpty()) return;
  fOV2C->setWindowTitle(QString::fromLatin1(TfOV2C::SettingsCaption));
  selection_.SelectedSetting = wlvStg->indexOfTopLevelItem(selected.first());
  fOV2C->ShowSettingsPanel();
  fOV2C->exec();
  RefreshSettingsList();
}

void TfOV2::EditColour() {
  if (operationInProgress_ || fOV2C == nullptr) return;
  const QList<QListWidgetItem*> selected = slbPal->selectedItems();
  if (selected.isEmpty()) return;
  fOV2C->setWindowTitle(QString::fromLatin1(TfOV2C::PaletteCaption));
  selection_.SelectedColour = slbPal->row(selected.first());
  fOV2C->ShowPalettePanel();
  fOV2C->exec();
  RefreshPaletteList();
}

void TfOV2::wlvStgDblClick() { EditSetting(); }
void TfOV2::slbPalDblClick() { EditColour(); }

void TfOV2::miFileExitClick() { close(); }

template <typename Command>
void TfOV2::RunCommand(Command&& command) {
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
      ShowError(QString::fromStdString(failure.Reason));
    } catch (const std::exception& failure) {
      ShowError(QString::fromUtf8(failure.what()));
    }
  }
  if (closePending_) {
    closePending_ = false;
    close();
  }
}

void TfOV2::miRenderNewMapClick() {
  RunCommand([this] { GenerateMap(world_.Map, world_.Tables, world_.Options, world_.Rng, status_); });
}

void TfOV2::miRenderSatelliteClick() {
  RunCommand([this] { RenderSatellite(world_.Map, world_.Buffer, status_, viewer_); });
}

void TfOV2::miRenderAerialClick() {
  RunCommand([this] { RenderAerial(world_.Map, world_.Tables, world_.Buffer, status_, viewer_); });
}

void TfOV2::miHelpHelpClick() { QMessageBox::information(this, QString::fromLatin1(AppTitle), HelpText); }

void TfOV2::miHelpAboutClick() {
  if (fAA != nullptr) fAA->exec();
}

void TfOV2::ShowError(const QString& text) { QMessageBox::critical(this, QString::fromLatin1(AppTitle), text); }

void TfOV2::ShowStatus(const TStatusReport& report) {
  // Most progress steps repeat the text before them: nothing to change and nothing to show anew.
  if (report.Busy && busyCursor_ && report.Text == panelText_) return;
  panelText_ = report.Text;
  wsbOV2Panel->setText(QString::fromStdString(report.Text));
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

void TfOV2::ProcessWaitingEvents() {
  if (!eventsOwed_ && sinceEvents_.isValid() && sinceEvents_.elapsed() < StatusFrameMs) return;
  // Settled before processing: a command that arrives during the pass sees a consistent state.
  eventsOwed_ = false;
  processedStage_ = stage_;
  processedCounting_ = counting_;
  QCoreApplication::processEvents();
  sinceEvents_.start();
}

void TfOV2::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The window never changes its size, so neither does the status panel once laid out. Fixed, the
  // panel takes a new text without laying the whole window out again at every status update.
  wsbOV2Panel->setFixedSize(wsbOV2Panel->size());
}

void TfOV2::closeEvent(QCloseEvent* event) {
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
