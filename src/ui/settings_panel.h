// The settings panel beside the preview: every settings row and map option as a spin box to type
// into with a slider beside it, every palette colour as a hex field with a swatch that opens the
// colour picker, and the seed's own tools (previous, next, random, the seeds tried, the browser).
// The panel shows a source and asks for changes; its owner decides and shows what holds then.
#pragma once

#include <functional>
#include <vector>

#include <QWidget>

#include "ui/map_source.h"

class QComboBox;
class QGridLayout;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QToolButton;
class QVBoxLayout;

namespace orvane::ui {

class ValueSlider;

// Object name "settingsPanel". A row's controls are named from its name in plain words: Water
// Level's are "waterLevelBox" and "waterLevelSlider", Sky's "skyHex" and "skyButton"; the map
// options' "sizeBox", "erosionBox", "talusBox", "riversBox", "lakesBox" and "edgesBox".
class SettingsPanel : public QWidget {
  Q_OBJECT

 public:
  explicit SettingsPanel(QWidget* parent = nullptr);

  // Shows `source` in every control without asking for anything.
  void showSource(const MapSource& source);
  const MapSource& source() const { return source_; }

  // The seeds shown so far, the latest first (at most SeedHistoryLength).
  const std::vector<int>& seedHistory() const { return seedHistory_; }
  static constexpr int SeedHistoryLength = 20;

  // The name a control of the row called `name` is known by: "Height (Min)" -> "heightMin".
  static QString plainName(const QString& name);

 signals:
  // The user asked for `source` in place of the one shown; `what` names the change ("Water
  // Level"). Changes with the same merge key (not EditHistory::NoMerge) are one slider's drag.
  void sourceChosen(const orvane::ui::MapSource& source, const QString& what, int mergeKey);
  // The seed browser was asked for.
  void browseSeedsAsked();

 private:
  using Setter = std::function<void(MapSource&, int)>;
  using Getter = std::function<int(const MapSource&)>;

  void buildSettings(QVBoxLayout* layout);
  void buildSeedTools(QGridLayout* grid, int row);
  void buildColours(QVBoxLayout* layout);
  void buildOptions(QVBoxLayout* layout);
  // A spin box and a slider for one number on `grid`'s row `row`.
  void addNumber(QGridLayout* grid, int row, const QString& label, int min, int max, Getter get,
                 Setter set);
  void addColour(QGridLayout* grid, int row, int column, int index);
  // Asks for the shown source changed by `set`, when that changes anything.
  void choose(const Setter& set, int value, const QString& what, int mergeKey);
  void chooseSeed(int seed);
  void rememberSeed(int seed);
  void rebuildSeedMenu();

  MapSource source_;
  std::vector<std::function<void(const MapSource&)>> shows_;  // each control's part of showSource
  std::vector<int> seedHistory_;
  int drags_ = 0;  // the slider drags so far: each drag's merge key

  QPushButton* previousSeedButton_;
  QPushButton* nextSeedButton_;
  QPushButton* randomSeedButton_;
  QToolButton* seedHistoryButton_;
  QMenu* seedHistoryMenu_;
  QPushButton* browseSeedsButton_;
  QComboBox* sizeBox_;
  QComboBox* edgesBox_;
};

}  // namespace orvane::ui
