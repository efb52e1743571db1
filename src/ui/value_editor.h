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

class TfOV2C : public QDialog {
  Q_OBJECT

 public:
  // The mode follows the caption, which the main window sets before each showing.
  static constexpr char SettingsCaption[] = "Settings";
  static constexpr char PaletteCaption[] = "Palette";

  TfOV2C(TTables& tables, TRandom& rng, TEditSelection& selection, QWidget* parent = nullptr);

  // Copies the current table of the mode into its edit copy and shows the selected row.
  void BeginEdit();
  void DefaultOne();
  void RandomOne();
  void ResetAll();
  void RandomizeAll();
  // Copies the edit table of the mode into the current one.
  void ApplyEdits();

  void ShowSetting();
  void ShowColour();

  // Makes one of the two panels visible: the scroll bar of a setting or the three of a colour.
  void ShowSettingsPanel();
  void ShowPalettePanel();

 public slots:
  void sbDefClick();
  void sbRndClick();
  void sbRstClick();
  void sbRdzClick();
  void sbCancelClick();
  void sbOKClick();
  void ssbStgChange();
  void ssbPalRChange();
  void ssbPalGChange();
  void ssbPalBChange();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  enum class TMode { None, Settings, Palette };

  void FormActivate();
  TMode Mode() const;
  TSetting& EditedSetting();
  TColour& EditedColour();

  TTables& tables_;
  TRandom& rng_;
  TEditSelection& selection_;

  // The scroll bars' change handlers write into the edit table only while these are set.
  bool SettingLive = false;
  bool ColourLive = false;

  QLabel* slItem;
  QFrame* spStg;
  QScrollBar* ssbStg;
  QLabel* astStg;
  QFrame* spPal;
  QScrollBar* ssbPalR;
  QScrollBar* ssbPalG;
  QScrollBar* ssbPalB;
  QLabel* astPalR;
  QLabel* astPalG;
  QLabel* astPalB;
  QLabel* astPalRGB;
  QPushButton* sbDef;
  QPushButton* sbRnd;
  QPushButton* sbRst;
  QPushButton* sbRdz;
  QPushButton* sbCancel;
  QPushButton* sbOK;
};

}  // namespace orvane::ui
