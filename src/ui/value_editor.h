// The value editor: one small modal dialog that edits either a settings row with one scroll bar
// ("Settings") or a palette colour with three ("Palette"), working on the edit copy of that table.
#pragma once

#include <QDialog>

#include "model/random.h"
#include "model/tables.h"

class QFrame;
class QLabel;
class QPushButton;
class QScrollBar;

namespace orvane::ui {

// The rows the editor works on. The main window sets one of them before it shows the editor and
// selects the same row again when it rebuilds its lists.
struct TEditSelection {
  int SelectedSetting = 0;
  int SelectedColour = 0;
};

// Object name "fOV2C"; each control's object name stands beside its member below.
class ValueEditor : public QDialog {
  Q_OBJECT

 public:
  // The mode follows the caption, which the main window sets before each showing.
  static constexpr char SettingsCaption[] = "Settings";
  static constexpr char PaletteCaption[] = "Palette";

  ValueEditor(TTables& tables, TRandom& rng, TEditSelection& selection, QWidget* parent = nullptr);

  // Copies the current table of the mode into its edit copy and shows the selected row.
  void beginEdit();
  void defaultOne();
  void randomOne();
  void resetAll();
  void randomizeAll();
  // Copies the edit table of the mode into the current one.
  void applyEdits();

  void showSetting();
  void showColour();

  // Makes one of the two panels visible: the scroll bar of a setting or the three of a colour.
  void showSettingsPanel();
  void showPalettePanel();

 public slots:
  // OK: the edits become the current table.
  void acceptEdits();
  // A scroll bar moved: its value goes into the edited row.
  void valueBarMoved();
  void redBarMoved();
  void greenBarMoved();
  void blueBarMoved();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  enum class TMode { None, Settings, Palette };

  TMode mode() const;
  TSetting& editedSetting();
  TColour& editedColour();

  TTables& tables_;
  TRandom& rng_;
  TEditSelection& selection_;

  // The scroll bars' change handlers write into the edit table only while these are set.
  bool settingLive_ = false;
  bool colourLive_ = false;

  // The controls, with their object names.
  QLabel* itemLabel_;                // slItem
  QFrame* settingPanel_;             // spStg
  QScrollBar* valueBar_;             // ssbStg
  QLabel* valueText_;                // astStg
  QFrame* colourPanel_;              // spPal
  QScrollBar* redBar_;               // ssbPalR
  QScrollBar* greenBar_;             // ssbPalG
  QScrollBar* blueBar_;              // ssbPalB
  QLabel* redText_;                  // astPalR
  QLabel* greenText_;                // astPalG
  QLabel* blueText_;                 // astPalB
  QLabel* swatch_;                   // astPalRGB
  QPushButton* defaultButton_;       // sbDef
  QPushButton* randomButton_;        // sbRnd
  QPushButton* resetAllButton_;      // sbRst
  QPushButton* randomizeAllButton_;  // sbRdz
  QPushButton* cancelButton_;        // sbCancel
  QPushButton* okButton_;            // sbOK
};

}  // namespace orvane::ui
