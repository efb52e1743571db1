// File > Export...: what to write for the current map and under which name. The dialog only
// gathers the choices; the core writes the files (export/export_set.h).
#pragma once

#include <QDialog>
#include <QStringList>

#include <optional>

#include "export/export_set.h"
#include "session/request.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace orvane::ui {

// Everything the dialog asks for. Every file is named from base, a path without an extension:
// for "maps/island", maps/island-satellite.png, maps/island-height.exr, maps/island-rock.png,
// maps/island-normals.png, maps/island-mesh.glb and so on.
struct ExportChoices {
  QString base;
  // An engine's complete set (export/engines.h), named from base, in place of the heightmap,
  // masks, normal map, albedo and mesh; none: those as chosen.
  std::optional<exports::TEngine> engine;
  bool pictures = true;
  bool picturesAsBmp = false;
  bool heightmap = false;
  exports::THeightmapFormat heightmapFormat = exports::THeightmapFormat::Png16;
  bool sidecar = true;
  bool finalHeights = false;  // heights with the trees and the water surface; else the bare ground
  bool masks = false;
  bool normals = false;
  bool normalsDirectX = false;
  bool mesh = false;
  exports::TMeshFormat meshFormat = exports::TMeshFormat::Glb;
  int meshStep = 1;
  // Metres; 0: the full grid (at meshStep), more: a simplified mesh (the mesh's or Blender's).
  double meshError = 0;
  bool albedo = false;
  bool albedoTrees = false;  // the trees' colours in the albedo and the mesh's texture
  bool trees = false;        // the trees as a list (.csv)
  int tiles = 1;
  // The side of heightmaps, masks, normal maps and albedos (an engine's too): 0 the map's own,
  // else 33..8193; -1 when the text typed is no size (the dialog refuses it).
  int exportSize = 0;
  double cellSize = 1;
  double heightScale = 0;  // 0: the default for the map's side

  // The two pictures' names, "-satellite" and "-aerial", when pictures is set.
  QStringList pictureFiles() const;
  // The request the choices make for the current map, of `side` cells: the two pictures and the
  // exports for other programs.
  session::TRequest exportRequest(int side) const;

 private:
  // The heightmap, masks, normal map, albedo and mesh as chosen one by one.
  void ownChoices(exports::TExportRequest& exports) const;
};

// Object name "exportDialog"; each control's object name stands beside its member below. Remembers
// the last choices (but not the name) between runs.
class ExportDialog : public QDialog {
  Q_OBJECT

 public:
  // `base` is the name offered; `side` the current map's, for the default height scale shown.
  ExportDialog(const QString& base, int side, QWidget* parent = nullptr);

  ExportChoices choices() const;
  void setChoices(const ExportChoices& choices);

  void accept() override;

 private:
  void browse();
  void updateEnabled();

  int side_;
  QComboBox* engine_;            // engineBox
  QLineEdit* name_;              // nameEdit
  QPushButton* browseButton_;    // browseButton
  QCheckBox* pictures_;          // picturesCheck
  QComboBox* pictureFormat_;     // pictureFormatBox
  QCheckBox* heightmap_;         // heightmapCheck
  QComboBox* heightmapFormat_;   // heightmapFormatBox
  QCheckBox* sidecar_;           // sidecarCheck
  QCheckBox* masks_;             // masksCheck
  QCheckBox* normals_;           // normalsCheck
  QComboBox* convention_;        // normalsConventionBox
  QCheckBox* mesh_;              // meshCheck
  QComboBox* meshFormat_;        // meshFormatBox
  QSpinBox* meshStep_;           // meshStepBox
  QCheckBox* albedo_;            // albedoCheck
  QCheckBox* albedoTrees_;       // albedoTreesCheck
  QCheckBox* trees_;             // treesCheck
  QComboBox* heights_;           // heightsBox
  QDoubleSpinBox* meshError_;    // meshErrorBox
  QComboBox* tiles_;             // tilesBox
  QComboBox* exportSize_;        // exportSizeBox (a size typed or chosen)
  QDoubleSpinBox* cellSize_;     // cellSizeBox
  QDoubleSpinBox* heightScale_;  // heightScaleBox
  QPushButton* okButton_;        // okButton
};

}  // namespace orvane::ui
