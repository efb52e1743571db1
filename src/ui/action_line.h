// The studio's line saying what the last action did: "New map: seed 60809, 1025 x 1025, 0.2 s",
// "Saved island.orvane", "Exported 12 files to /maps". When the action wrote files into a folder,
// a button beside the words opens that folder.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace orvane::ui {

// Object name "actionLine"; its controls "actionText" and "openFolderButton".
class ActionLine : public QWidget {
  Q_OBJECT

 public:
  explicit ActionLine(QWidget* parent = nullptr);

  // Says what an action did; `folder`, when given, is what the button opens.
  void say(const QString& text, const QString& folder = {});
  QString text() const;
  QString folder() const { return folder_; }

 private:
  void openFolder();

  QLabel* text_;
  QPushButton* openFolder_;
  QString folder_;
};

}  // namespace orvane::ui
