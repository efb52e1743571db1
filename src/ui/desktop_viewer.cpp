#include "ui/desktop_viewer.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace orvane::ui {

bool ShellOpen(const std::string& path) {
  const QString absolute = QFileInfo(QString::fromStdString(path)).absoluteFilePath();
  return QDesktopServices::openUrl(QUrl::fromLocalFile(absolute));
}

void DesktopViewer::Open(const std::string& path) { ShellOpen(path); }

}  // namespace orvane::ui
