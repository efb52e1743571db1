/*
 * Builds the forms over a fresh world and runs test callbacks while a blocking call is in
 * progress. A zero-interval timer fires whenever that call processes events, which a modal dialog
 * does in its own nested loop. The working directory is switched for an object's life and then put
 * back.
 */
#include "ui_test_support.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>

namespace orvane::ui::test {

TTestProgram::TTestProgram() : World(std::make_unique<TWorld>()) {
  Forms = std::make_unique<ui::Forms>(*World, Status, Viewer);
}

TTestProgram::~TTestProgram() = default;

QString TTestProgram::StatusText() {
  auto* panel = Window().findChild<QStatusBar*>(QStringLiteral("wsbOV2"))->findChild<QLabel*>();
  return panel->text();
}

bool WithModal(const std::function<void()>& open, const std::function<void(QWidget*)>& act) {
  bool seen = false;
  QTimer watch;
  watch.setInterval(0);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || seen) return;
    seen = true;
    watch.stop();
    act(modal);
  });
  watch.start();
  open();
  watch.stop();
  return seen;
}

void ProbeWhile(const std::function<void()>& run, const std::function<void()>& probe) {
  QTimer timer;
  timer.setInterval(0);
  // If run never processes events, the timer cannot fire and probe is not called at all.
  QObject::connect(&timer, &QTimer::timeout, probe);
  timer.start();
  run();
  timer.stop();
}

TWorkingDirectory::TWorkingDirectory() : previous_(QDir::currentPath()) { QDir::setCurrent(dir_.path()); }

TWorkingDirectory::~TWorkingDirectory() {
  QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QDir::setCurrent(previous_);
}

qint64 TWorkingDirectory::FileSize(const QString& name) const {
  const QFileInfo file(QDir(dir_.path()).filePath(name));
  // An empty file gives 0, so -1 can only mean that it is missing.
  return file.exists() ? file.size() : -1;
}

}  // namespace orvane::ui::test
