// The main window: the settings list, the palette list, the status line and the menu that runs
// New Map, the two views, the help message and the About box.
#pragma once

#include <string>

#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>

#include "model/status.h"
#include "model/world.h"
#include "render/viewer.h"
#include "ui/value_editor.h"

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QMenuBar;
class QPainter;
class QStatusBar;
class QTreeWidget;

namespace orvane::ui {

class TfAA;

class TfOV2 : public QMainWindow, public TStatusDisplay {
  Q_OBJECT

 public:
  // The help message, two paragraphs parted by two carriage returns.
  static const QString HelpText;

  // Builds the window and runs FormCreate. The window becomes the status line's display; pictures
  // are handed to `viewer`.
  TfOV2(TWorld& world, TStatus& status, TViewer& viewer, TEditSelection& selection, QWidget* parent = nullptr);
  ~TfOV2() override;

  // The value editor and the About box, which are created after this window.
  void AttachForms(TfOV2C& editor, TfAA& about);

  void RefreshSettingsList();
  void RefreshPaletteList();
  void EditSetting();
  void EditColour();
  void slbPalDrawItem(QPainter& painter, int index, const QRect& rect);

  // True from the start of a New Map, Satellite or Aerial command until it has ended.
  bool OperationInProgress() const { return operationInProgress_; }

  // TStatusDisplay. Every status text is put on the panel at once, but waiting events (and with
  // them the panel's repaint) are processed only as often as a screen could show the change: always
  // when an operation starts or ends, and when its message changes; for a progress figure that
  // merely counts up, at most once per frame.
  void ShowStatus(const TStatusReport& report) override;
  void ProcessWaitingEvents() override;

  // The longest a run of progress updates goes without processing waiting events, in milliseconds.
  static constexpr int StatusFrameMs = 16;

 public slots:
  void wlvStgDblClick();
  void slbPalDblClick();
  void miFileExitClick();
  void miRenderNewMapClick();
  void miRenderSatelliteClick();
  void miRenderAerialClick();
  void miHelpHelpClick();
  void miHelpAboutClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate();
  void BuildMenu();
  // Runs one long command unless another is under way: commands never nest. Errors that end the
  // command are shown in the error box; a close asked for meanwhile happens once it has ended.
  template <typename Command>
  void RunCommand(Command&& command);
  void ShowError(const QString& text);

  TWorld& world_;
  TStatus& status_;
  TViewer& viewer_;
  TEditSelection& selection_;
  TfOV2C* fOV2C = nullptr;
  TfAA* fAA = nullptr;

  bool operationInProgress_ = false;
  bool closePending_ = false;
  bool busyCursor_ = false;
  // The status line's event processing: whether the next pass is owed regardless of the time, the
  // text on the panel, the step it belongs to and whether it counts, the same of the last pass,
  // and the time since.
  bool eventsOwed_ = true;
  std::string panelText_;
  std::string stage_;
  bool counting_ = false;
  std::string processedStage_;
  bool processedCounting_ = false;
  QElapsedTimer sinceEvents_;

  QMenuBar* smmOV2;
  QMenu* miFile;
  QAction* miFileExit;
  QMenu* miRender;
  QAction* miRenderNewMap;
  QAction* miRenderSep1;
  QAction* miRenderSatellite;
  QAction* miRenderAerial;
  QMenu* miHelp;
  QAction* miHelpHelp;
  QAction* miHelpSep1;
  QAction* miHelpAbout;
  QTreeWidget* wlvStg;
  QListWidget* slbPal;
  QStatusBar* wsbOV2;
  QLabel* wsbOV2Panel;
};

}  // namespace orvane::ui
