// The preview's "3D" tab: the 3D view (terrain_view.h) with its height exaggeration and Home, or,
// where OpenGL 3.3 cannot be had, a line saying so. It keeps the camera and the exaggeration with
// the window's place (AppSettings) and saves the view as a PNG (Save 3D View As...).
#pragma once

#include <memory>

#include <QDialog>
#include <QWidget>

#include "ui/terrain_mesh.h"

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace orvane::ui {

class TerrainView;

// Object name "terrainTab".
class TerrainTab : public QWidget {
  Q_OBJECT

 public:
  explicit TerrainTab(QWidget* parent = nullptr);
  ~TerrainTab() override;

  // Null when OpenGL 3.3 cannot be had; the tab then shows why.
  TerrainView* view() { return view_; }
  // The widget that holds the view's window (object name "view3d"), null with the view.
  QWidget* viewWidget() { return view3d_; }
  bool hasLand() const;
  void setTerrain(std::shared_ptr<const TTerrainData> data);
  void setMessage(const QString& text);

  // Asks for a file name and a size, then writes the view there; false if cancelled or it failed
  // (the user was told).
  bool saveViewAs();
  // Draws the current view at `size` and writes it as a PNG, whole or not at all; the reason if not.
  bool saveView(const QString& path, QSize size, QString* error = nullptr);

  // Keeps the camera and exaggeration in the settings (done also when the tab goes).
  void rememberCamera() const;

 private:
  TerrainView* view_ = nullptr;
  QWidget* view3d_ = nullptr;  // the view's window container
  QLabel* message_ = nullptr;
  QDoubleSpinBox* exaggeration_ = nullptr;
  QPushButton* home_ = nullptr;
  QLabel* info_ = nullptr;
};

// The size and file the view is saved as. Object name "saveViewDialog".
class SaveViewDialog : public QDialog {
  Q_OBJECT

 public:
  SaveViewDialog(QSize windowSize, QWidget* parent = nullptr);
  QString path() const;
  QSize pictureSize() const;

 private:
  QLineEdit* name_;   // object name "fileName"
  QSpinBox* width_;   // object name "viewWidth"
  QSpinBox* height_;  // object name "viewHeight"
};

}  // namespace orvane::ui
