// The preview window: the map New Map would make from the settings of the moment, as the satellite
// or the aerial view, made on a thread of its own (PreviewWorker) while the settings change. It also
// holds the map options (the map's size, the erosion's strength and talus angle), which the preview
// and New Map both read.
#pragma once

#include <cstdint>
#include <optional>
#include <tuple>

#include <QWidget>

#include "model/map_options.h"
#include "model/tables.h"
#include "ui/preview_worker.h"

class QComboBox;
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace orvane::ui {

class ActionLine;
class PictureView;
class TerrainTab;

// Object name "previewWindow"; each control's object name is its member's name without the
// trailing underscore.
class PreviewWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* Title = "Orvane 2 - Preview";

  explicit PreviewWindow(QWidget* parent = nullptr);
  ~PreviewWindow() override;

  // What New Map would read. While the window is shown, a change asks for a new picture; the map
  // options are shown in their controls.
  void setSource(const TSettingsTable& settings, const TPaletteTable& palette,
                 const TMapOptions& options);

  PreviewView view() const;
  void setView(PreviewView view);
  // The map options controls take no input while `enabled` is false (a command is under way).
  void setOptionsEnabled(bool enabled);
  // Whether a place and size were remembered from an earlier run.
  bool hasRememberedPlace() const { return remembered_; }

  PreviewWorker& worker() { return worker_; }
  PictureView& satelliteView() { return *satelliteView_; }
  PictureView& aerialView() { return *aerialView_; }
  TerrainTab& terrainTab() { return *terrainTab_; }
  QAction* saveViewAction() { return saveView_; }
  // The line saying what the last action did.
  ActionLine& actionLine() { return *actionLine_; }
  // The number of the request each view's picture answers (0: none yet), whether it was the full
  // size, and the number of the latest request.
  std::uint64_t shownRequest(PreviewView view) const;
  bool shownFinal(PreviewView view) const;
  std::uint64_t latestRequest() const { return latest_; }

 signals:
  // The user chose other map options in the window.
  void mapOptionsChosen(const orvane::TMapOptions& options);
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
  void sizeChosen(int index);
  // Puts the source's map options in the controls, without taking them as a choice.
  void showOptions();
  // The map options the controls show now, sent to the owner when they differ from the source's.
  void optionsChosen();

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
  QComboBox* sizeBox_;
  QSpinBox* erosionBox_;
  QSpinBox* talusBox_;
  QSpinBox* riversBox_;
  QSpinBox* lakesBox_;
  QPushButton* fitButton_;
  QPushButton* actualButton_;
  QLabel* stateText_;
  ActionLine* actionLine_;
};

}  // namespace orvane::ui
