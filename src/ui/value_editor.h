// The value editor: one small modal dialog that edits either a settings row with one scroll bar
// ("Settings") or a palette colour with three ("Palette"), working on the edit copy of that table.
#pragma once

#include <memory>

#include <QDialog>

#include "model/random.h"
#include "model/tables.h"

class QFrame;
class QLabel;
class QPushButton;
class QScrollBar;

namespace orvane::ui {

// Object name "valueEditor"; each control's object name is its member's name without the
// trailing underscore.
class ValueEditor : public QDialog {
  Q_OBJECT

 public:
  // What the editor works on: a settings row (caption "Settings") or a palette colour ("Palette").
  enum class Mode { Settings, Palette };

  ValueEditor(TTables& tables, TRandom& rng, QWidget* parent = nullptr);
  ~ValueEditor() override;

  // Shows the editor modally on row `row` of the mode's table, with the mode's caption and panel,
  // and returns the dialog's result once it has closed: Accepted when OK has copied the edits into
  // the current table. Every showing starts from a fresh edit copy of the current table.
  int edit(Mode mode, int row);

  Mode mode() const { return mode_; }

 signals:
  // The edit copy of the mode's table has changed: a scroll bar moved, or Default, Random, Reset all
  // or Randomize all was pressed. The table may be read at once.
  void editTableChanged();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // The work of one mode on its tables, the same for both: each button's operation on the edit
  // copy, and the copies between it and the current table.
  class Operations;
  template <typename Table>
  class TableOperations;

  // Put the edited row on the mode's panel. The loads set the scroll bars from a freshly copied row
  // without writing back; the shows bring the bars, the figures and the swatch up to date.
  void loadSetting();
  void loadColour();
  void showSetting();
  void showColour();
  // A scroll bar moved: its value goes into the edited row.
  void valueBarMoved();
  void redBarMoved();
  void greenBarMoved();
  void blueBarMoved();
  TSetting& editedSetting();
  TColour& editedColour();

  TTables& tables_;
  // Until the first edit() the editor stands on settings row 0.
  Mode mode_ = Mode::Settings;
  int row_ = 0;
  std::unique_ptr<Operations> settingsOperations_;
  std::unique_ptr<Operations> paletteOperations_;
  Operations* operations_;  // the mode's

  // The scroll bars' change handlers write into the edit table only while these are set.
  bool settingLive_ = false;
  bool colourLive_ = false;

  // The controls.
  QLabel* itemLabel_;
  QFrame* settingPanel_;
  QScrollBar* valueBar_;
  QLabel* valueText_;
  QFrame* colourPanel_;
  QScrollBar* redBar_;
  QScrollBar* greenBar_;
  QScrollBar* blueBar_;
  QLabel* redText_;
  QLabel* greenText_;
  QLabel* blueText_;
  QLabel* swatch_;
  QPushButton* defaultButton_;
  QPushButton* randomButton_;
  QPushButton* resetAllButton_;
  QPushButton* randomizeAllButton_;
  QPushButton* cancelButton_;
  QPushButton* okButton_;
};

}  // namespace orvane::ui
