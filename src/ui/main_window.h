// The main window: the settings list, the palette list, the status line and the menu that runs
// New Map, the two views, the help message and the About box.
#pragma once

#include <atomic>
#include <optional>
#include <string>

#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include "model/status.h"
#include "render/viewer.h"
#include "session/plan.h"
#include "session/request.h"
#include "session/world.h"
#include "ui/desktop_viewer.h"
#include "ui/export_dialog.h"
#include "ui/map_source.h"
#include "ui/preview_worker.h"
#include "ui/value_editor.h"

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QMenuBar;
class QPainter;
class QProgressDialog;
class QStatusBar;
class QTreeWidget;

namespace orvane::ui {

class AboutBox;
class EditHistory;
class PreviewWindow;

// Object name "mainWindow"; each control's object name is its member's name without the
// trailing underscore.
class MainWindow : public QMainWindow, public TStatusDisplay {
  Q_OBJECT

 public:
  // The window's two pictures, written in the working folder and replaced by each render.
  static constexpr const char* SatellitePictureFile = "tmpsat.bmp";
  static constexpr const char* AerialPictureFile = "tmpaer.bmp";

  // The help message, two paragraphs parted by two carriage returns; the second names `folder`
  // as the one the pictures are written to.
  static QString helpText(const QString& folder);

  // Builds the window, loads the default tables and lists them. The window becomes the status
  // line's display; pictures are handed to `viewer`, which tells the window when one could not be
  // opened.
  MainWindow(TWorld& world, TStatus& status, PictureViewer& viewer, QWidget* parent = nullptr);
  ~MainWindow() override;

  // The value editor, the About box and the preview window, which are created after this window.
  void attachForms(ValueEditor& editor, AboutBox& about, PreviewWindow& preview);

  void refreshSettingsList();
  void refreshPaletteList();
  void drawPaletteItem(QPainter& painter, int index, const QRect& rect);

  // True from the start of a New Map, Satellite or Aerial command until it has ended.
  bool operationInProgress() const { return operationInProgress_; }
  // Whether the map on hand is the one New Map would make now: one has been made, and the current
  // settings, palette and map options are those it was made from.
  bool mapIsCurrent() const;

  // TStatusDisplay. Every status text is put on the panel at once, but waiting events (and with
  // them the panel's repaint) are processed only as often as a screen could show the change: always
  // when an operation starts or ends, and when its message changes; for a progress figure that
  // merely counts up, at most once per frame.
  void ShowStatus(const TStatusReport& report) override;
  void ProcessWaitingEvents() override;

  // The longest a run of progress updates goes without processing waiting events, in milliseconds.
  static constexpr int StatusFrameMs = 16;

  // Settings files. Opening one makes what it holds the current tables and map options and lists
  // them; a refused file changes nothing and its message is shown. Saving writes the current tables
  // and map options. Both are refused while a command or the editor is under way, and both put the
  // file at the top of the recent files. Return whether they succeeded.
  bool openSettingsFile(const QString& path);
  bool saveSettingsFile(const QString& path);
  // The recent settings files, the latest first, at most RecentFiles of them.
  QStringList recentSettingsFiles() const;
  static constexpr int RecentFiles = 5;

  // Writes what the choices ask for the current map: the core paints the two pictures and writes
  // every file of the request's plan on a worker thread while the window answers, with a progress
  // dialog ("Writing x (i of n)") whose Cancel stops before the next file. A long command like
  // the views; returns whether every file was written.
  bool exportTo(const ExportChoices& choices);
  // Writes the satellite and the aerial picture of the current map beside `path`: for
  // "maps/island.png", "maps/island-satellite.png" and "maps/island-aerial.png" (PNG or BMP by the
  // extension). Returns whether both were written.
  bool exportPicturesTo(const QString& path);
  // The two files exportPicturesTo(path) writes.
  static QStringList pictureFilesBeside(const QString& path);

  // New map options from the preview window, taken unless a command or the editor is under way.
  void setMapOptions(const TMapOptions& options);
  // A new source from the studio's settings panel, taken the same way; `what` names the change on
  // the undo history, and changes of one merge key one after another are one step there.
  void chooseSource(const MapSource& source, const QString& what, int mergeKey);
  // The settings, palette and map options New Map reads now.
  MapSource currentSource() const;
  // Starts from the preset `name` (settings/presets.h), keeping the seed unless the preset gives
  // one, as opening a settings file does. Returns whether it was taken.
  bool openPreset(const QString& name);
  // Every change of the settings, the palette and the map options, to undo and redo.
  EditHistory& history() { return *history_; }

 public slots:
  // A double-click on a list: opens the value editor on the selected row, if any, unless a
  // command is under way, and lists the table again once the editor has closed.
  void editSelectedSetting();
  void editSelectedColour();
  // The three long commands run the core on a worker thread (core_worker.h) while the window
  // answers. Satellite and Aerial first ask, while the preview is shown, whether to make the map
  // of the current settings when the map on hand differs from the preview (offerNewMapFirst).
  void runNewMap();
  void runSatellite();
  void runAerial();
  // The viewer could not show the picture at `path`: a message box says so and why, and offers to
  // show the view in the preview instead.
  void pictureNotOpened(const QString& path, const QString& reason);
  void showHelp();
  void showAbout();
  // File menu: each asks for a file, then does the work above.
  void openSettings();
  void saveSettingsAs();
  // File > Export...: offerNewMapFirst, the export dialog, a question before files are replaced,
  // then exportTo.
  void openExportDialog();
  // View > Preview.
  void showPreview(bool shown);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void startWithDefaults();
  // Makes `source` the current tables and map options and shows them (the history's steps).
  void makeSource(const MapSource& source);
  // Opens the value editor in `mode` on the row selected in the mode's list.
  void editSelected(ValueEditor::Mode mode);
  void buildMenu();
  // Runs one long command unless another is under way: commands never nest. Errors that end the
  // command are shown in the error box; a close asked for meanwhile happens once it has ended.
  // Returns whether the command ran to its end.
  template <typename Command>
  bool runCommand(Command&& command);
  // Renders one view of the map on the worker, saves it as that view's picture file and has the
  // viewer open it.
  void runRender(PreviewView view);
  enum class LastMapUse { Export, View };
  // When the map on hand is not the one the current settings, palette and map options make, asks
  // whether to make it first (the default: New Map runs) or to export or view the last map as it
  // is. Returns whether to go on: false when the question was cancelled, or New Map did not end
  // well or closed the window.
  bool offerNewMapFirst(LastMapUse use);
  // The differences between the current choices and those of the map on hand, in words.
  QString changedSinceNewMap() const;
  // Shows the pictures not opened, once no command runs, one message box each (offerPreviewFor).
  void tellNotOpened();
  void offerPreviewFor(const QString& path, const QString& reason);
  // Tells the studio's action line what an action did.
  void tell(const QString& text, const QString& folder = {});
  void showError(const QString& text);
  // Sends the preview what New Map would read now: the tables being edited while the editor is
  // open, the current ones otherwise.
  void updatePreview();
  // Asks before the files of the choices' plan that exist already are replaced; true to go on.
  bool confirmReplacing(const ExportChoices& choices);
  // Runs the request's plan on a worker, showing each file in `progress`; false when stopped.
  // `files` is set to the number of files written whole.
  bool runExport(const session::TRequest& request, const session::TPlan& plan,
                 QProgressDialog& progress, const std::atomic<bool>& stop, std::size_t& files);
  enum class RecentChange { PutFirst, Remove };
  void rememberRecent(const QString& path, RecentChange change);
  void rebuildRecentMenu();
  enum class FileAction { Open, Save };
  // Runs a file dialog of the program's own kind; returns the chosen file or an empty string.
  QString chooseFile(FileAction action, const QString& caption, const QString& filter,
                     const QString& suffix, const QString& name = {});

  TWorld& world_;
  TStatus& status_;
  PictureViewer& viewer_;
  ValueEditor* valueEditor_ = nullptr;
  AboutBox* aboutBox_ = nullptr;
  PreviewWindow* previewWindow_ = nullptr;
  EditHistory* history_;
  // The table the editor works on while it is open.
  std::optional<ValueEditor::Mode> editing_;
  // While pictures are exported: the progress bar, the export's step (each view painted, then
  // saved) that status reports belong to, and the share of the bar the pictures take.

  // The map options of the last New Map that ended well; none before it, or after one that failed.
  std::optional<TMapOptions> madeWith_;
  // The settings row last opened in the editor, selected again whenever the list is rebuilt.
  int editedSetting_ = 0;
  bool operationInProgress_ = false;
  bool closePending_ = false;
  // The pictures the viewer could not show, with the reasons, waiting for the command to end.
  QList<QPair<QString, QString>> notOpened_;
  // Set once a close has been taken: nothing more is started then.
  bool closed_ = false;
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

  // The controls.
  QMenuBar* menuBar_;
  QMenu* fileMenu_;
  QAction* openSettingsAction_;
  QAction* saveSettingsAction_;
  QMenu* recentMenu_;  // its items recentFile1..5
  QAction* fileSeparator_;
  QAction* exportAction_;
  QAction* exitSeparator_;
  QAction* exitAction_;
  QMenu* renderMenu_;
  QAction* newMapAction_;
  QAction* renderSeparator_;
  QAction* satelliteAction_;
  QAction* aerialAction_;
  QMenu* viewMenu_;
  QAction* previewAction_;
  QMenu* helpMenu_;
  QAction* helpAction_;
  QAction* helpSeparator_;
  QAction* aboutAction_;
  QTreeWidget* settingsList_;
  QListWidget* paletteList_;
  QStatusBar* statusBar_;
  QLabel* statusPanel_;
};

}  // namespace orvane::ui
