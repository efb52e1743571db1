// The About box: the program's title, version and type, the operating system and the memory.
#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;
class QTabWidget;

namespace orvane::ui {

class TfAA : public QDialog {
  Q_OBJECT

 public:
  explicit TfAA(QWidget* parent = nullptr);

 public slots:
  void sbAOKClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Fills the texts that never change and the system line, once.
  void FormCreate();
  // Brings the About page to the front and refreshes the memory figure, at every showing.
  void FormActivate();

  QTabWidget* wpcAA;
  QWidget* wtsAbout;
  QLabel* aiAAppIcon;
  QLabel* slAAppTitle;
  QLabel* slAAppVers;
  QLabel* slAAppInfo1;
  QLabel* slAAppInfo2;
  QLabel* slAAppType;
  QFrame* abAAbout;
  QLabel* slAWinVer;
  QLabel* slAC1;
  QLabel* slAMemory;
  QPushButton* sbAOK;
};

}  // namespace orvane::ui
