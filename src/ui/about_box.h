// The About box: the program's title, version and type, the operating system and the memory.
#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;
class QTabWidget;

namespace orvane::ui {

// Object name "fAA"; each control's object name stands beside its member below.
class AboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit AboutBox(QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Fills the texts that never change and the system line, once.
  void fillTexts();
  // Brings the About page to the front and refreshes the memory figure, at every showing.
  void refreshForShowing();

  // The controls, with their object names.
  QTabWidget* pages_;         // wpcAA
  QWidget* aboutPage_;        // wtsAbout
  QLabel* iconLabel_;         // aiAAppIcon
  QLabel* titleLabel_;        // slAAppTitle
  QLabel* versionLabel_;      // slAAppVers
  QLabel* descriptionLabel_;  // slAAppInfo1
  QLabel* platformLabel_;     // slAAppInfo2
  QLabel* licenceLabel_;      // slAAppType
  QFrame* bevel_;             // abAAbout
  QLabel* systemLabel_;       // slAWinVer
  QLabel* memoryCaption_;     // slAC1
  QLabel* memoryLabel_;       // slAMemory
  QPushButton* okButton_;     // sbAOK
};

}  // namespace orvane::ui
