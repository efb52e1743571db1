// The preview window, the studio: the map New Map would make from the settings of the moment, as the
// satellite or the aerial view, made on a thread of its own (PreviewWorker) while the settings
// change, and beside it the settings panel, where every setting, colour and map option (which the
// preview and New Map both read) is changed, with an Edit menu to undo and redo, a Presets menu
// and the seed browser.
#pragma once

#include <cstdint>
#include <optional>
#include <tuple>

#include <QWidget>

#include "model/map_options.h"
#include "model/tables.h"
#include "ui/map_source.h"
#include "ui/preview_worker.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

namespace orvane::ui {

class ActionLine;
class EditHistory;
class PictureView;
class SeedBrowser;
class SettingsPanel;
class TerrainTab;

// Object name "previewWindow"; each control's object name is its member's name without the
// trailing underscore.
class PreviewWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* Title = "Orvane 2 - Preview";

  explicit PreviewWindow(QWidget* parent = nullptr);
  ~PreviewWindow() override;

  // What New Map would read. While the window is shown, a change asks for a new picture; the
  // settings panel shows it.
  void setSource(const TSettingsTable& settings, const TPaletteTable& palette,
                 const TMapOptions& options);
  // The history whose steps the Edit menu takes.
  void setHistory(EditHistory& history);

  PreviewView view() const;
  void setView(PreviewView view);
  // The settings panel, the presets and the history take no input while `enabled` is false (a
  // command is under way).
  void setOptionsEnabled(bool enabled);
  // Whether a place and size were remembered from an earlier run.
  bool hasRememberedPlace() const { return remembered_; }

  PreviewWorker& worker() { return worker_; }
  PictureView& satelliteView() { return *satelliteView_; }
  PictureView& aerialView() { return *aerialView_; }
  TerrainTab& terrainTab() { return *terrainTab_; }
  SettingsPanel& settingsPanel() { return *settingsPanel_; }
  SeedBrowser& seedBrowser() { return *seedBrowser_; }
  QAction* saveViewAction() { return saveView_; }
  // The line saying what the last action did.
  ActionLine& actionLine() { return *actionLine_; }
  // The number of the request each view's picture answers (0: none yet), whether it was the full
  // size, and the number of the latest request.
  std::uint64_t shownRequest(PreviewView view) const;
  bool shownFinal(PreviewView view) const;
  std::uint64_t latestRequest() const { return latest_; }

 signals:
  // The user asked for another source in the window (see SettingsPanel::sourceChosen).
  void sourceChosen(const orvane::ui::MapSource& source, const QString& what, int mergeKey);
  // The user chose a preset from the Presets menu.
  void presetChosen(const QString& name);
  // A file was dropped on the window.
  void fileDropped(const QString& path);
  // The window was shown or hidden.
  void shownChanged(bool shown);
  // A picture has just been painted on the screen.
  void pictureShown(orvane::ui::PreviewView view, std::uint64_t request, bool final);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void requestPicture();
  void takePicture(const PreviewPicture& picture);
  void rememberPlace();
  void buildMenus(QVBoxLayout* layout);
  // A source asked for in the window: refused here, saying why, when the machine cannot hold a map
  // of its size; otherwise sent to the owner (sourceChosen).
  void chooseSource(const MapSource& source, const QString& what, int mergeKey);
  // The seed browser, on the source shown now; a seed it gives is asked for as a change.
  void browseSeeds();
  void takeSeed(int seed);

  PreviewWorker worker_;
  PreviewRequest source_;
  bool hasSource_ = false;                   // nothing is asked for before the first source
  std::optional<PreviewRequest> requested_;  // the last request sent
  std::uint64_t latest_ = 0;
  std::uint64_t shown_[3] = {0, 0, 0};
  bool shownFinal_[3] = {false, false, false};
  bool remembered_ = false;

  // The controls.
  QTabWidget* tabs_;
  PictureView* satelliteView_;
  PictureView* aerialView_;
  TerrainTab* terrainTab_;
  QAction* saveView_;   // File > Save 3D View As...
  QMenu* pictureMenu_;  // View: the satellite picture's zoom actions and their keys
  QMenu* editMenu_;
  QMenu* presetsMenu_;
  SettingsPanel* settingsPanel_;
  SeedBrowser* seedBrowser_;
  EditHistory* history_ = nullptr;
  QPushButton* fitButton_;
  QPushButton* actualButton_;
  QLabel* stateText_;
  ActionLine* actionLine_;
};

}  // namespace orvane::ui
