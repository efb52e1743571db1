// File > Export...: what to write for the current map and under which name. The dialog only
// gathers the choices; the core writes the files (export/export_set.h).
#pragma once

#include <QDialog>
#include <QStringList>

#include "export/export_set.h"
#include "session/request.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace orvane::ui {

// Everything the dialog asks for. Every file is named from Base, a path without an extension:
// for "maps/island", maps/island-satellite.png, maps/island-height.exr, maps/island-rock.png,
// maps/island-normals.png, maps/island-mesh.glb and so on.
struct TExportChoices {
  QString Base;
  bool Pictures = true;
  bool PicturesAsBmp = false;
  bool Heightmap = false;
  exports::THeightmapFormat HeightmapFormat = exports::THeightmapFormat::Png16;
  bool Sidecar = true;
  bool Masks = false;
  bool Normals = false;
  bool NormalsDirectX = false;
  bool Mesh = false;
  exports::TMeshFormat MeshFormat = exports::TMeshFormat::Glb;
  int MeshStep = 1;
  int Tiles = 1;
  double CellSize = 1;
  double HeightScale = 0;  // 0: the default for the map's side

  // The two pictures' names, "-satellite" and "-aerial", when Pictures.
  QStringList PictureFiles() const;
  // The request the choices make for the current map, of `side` cells: the two pictures and the
  // exports for other programs.
  session::TRequest Request(int side) const;
};

// Object name "dlgExport"; each control's object name stands beside its member below. Remembers
// the last choices (but not the name) between runs.
class ExportDialog : public QDialog {
  Q_OBJECT

 public:
  // `base` is the name offered; `side` the current map's, for the default height scale shown.
  ExportDialog(const QString& base, int side, QWidget* parent = nullptr);

  TExportChoices choices() const;
  void setChoices(const TExportChoices& choices);

  void accept() override;

 private:
  void browse();
  void updateEnabled();

  int side_;
  QLineEdit* name_;             // edExportName
  QPushButton* browseButton_;   // btExportBrowse
  QCheckBox* pictures_;         // cbExportPictures
  QComboBox* pictureFormat_;    // cmbExportPictureFormat
  QCheckBox* heightmap_;        // cbExportHeightmap
  QComboBox* heightmapFormat_;  // cmbExportHeightmapFormat
  QCheckBox* sidecar_;          // cbExportSidecar
  QCheckBox* masks_;            // cbExportMasks
  QCheckBox* normals_;          // cbExportNormals
  QComboBox* convention_;       // cmbExportNormalsConvention
  QCheckBox* mesh_;             // cbExportMesh
  QComboBox* meshFormat_;       // cmbExportMeshFormat
  QSpinBox* meshStep_;          // spExportMeshStep
  QComboBox* tiles_;            // cmbExportTiles
  QDoubleSpinBox* cellSize_;    // spExportCellSize
  QDoubleSpinBox* heightScale_;  // spExportHeightScale
  QPushButton* okButton_;       // btExportOK
};

}  // namespace orvane::ui
