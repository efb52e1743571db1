// Showing a written picture in the desktop's default application for its file type.
#pragma once

#include <string>

#include <QObject>
#include <QString>

#include "render/viewer.h"

namespace orvane::ui {

// The window program's viewers: they open pictures on the window's thread and say when one could
// not be shown, so that the window can tell the user.
class PictureViewer : public QObject, public TViewer {
  Q_OBJECT

 signals:
  // The picture at `path` (absolute) could not be shown; `reason` says why.
  void notOpened(const QString& path, const QString& reason);
};

// Shows nothing and never fails (benchmarks).
class NoPictureViewer : public PictureViewer {
 public:
  void Open(const std::string&) override {}
};

// Hands every picture to xdg-open and returns at once, without waiting for the application it
// starts. When xdg-open cannot be started or ends with a failure (no application for the file's
// type, for one), notOpened follows, with the last words xdg-open wrote as the reason.
class DesktopViewer : public PictureViewer {
  Q_OBJECT

 public:
  void Open(const std::string& path) override;
};

}  // namespace orvane::ui
