// The About box: the program's title, version and type, the operating system and the memory.
#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;
class QTabWidget;

namespace orvane::ui {

// Object name "aboutBox"; each control's object name is its member's name without the
// trailing underscore.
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

  // The controls.
  QTabWidget* pages_;
  QWidget* aboutPage_;
  QLabel* iconLabel_;
  QLabel* titleLabel_;
  QLabel* versionLabel_;
  QLabel* descriptionLabel_;
  QLabel* platformLabel_;
  QLabel* licenceLabel_;
  QFrame* bevel_;
  QLabel* systemLabel_;
  QLabel* memoryCaption_;
  QLabel* memoryLabel_;
  QPushButton* okButton_;
};

}  // namespace orvane::ui
