/*
 * Drives the program's forms from tests, with its settings kept in a throwaway folder. That folder
 * is put in XDG_CONFIG_HOME during static initialization, and each test program clears the
 * settings before building its forms. Modal dialogs and long commands block their caller, so
 * zero-interval timers run the test's callbacks from within the event processing those calls do.
 */
#include "ui_fixtures.h"

#include <stdlib.h>

#include <filesystem>
#include <string>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>

#include "ui/app_identity.h"

namespace orvane::ui::test {

namespace {

// What the program remembers between runs (the preview's place, the recent files) goes to a folder
// of this test program's own, never to the user's configuration, and starts empty.
struct TPrivateConfiguration {
  TPrivateConfiguration() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "orvane-config-XXXXXX").string();
    // mkdtemp replaces the X's in the buffer itself, so the path is taken from it only after the
    // call.
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
    ::setenv("XDG_CONFIG_HOME", path.c_str(), 1);
  }
  ~TPrivateConfiguration() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};
const TPrivateConfiguration privateConfiguration;

}  // namespace

void TRecordingViewer::Open(const std::string& path) {
  if (!Failure.empty()) throw std::runtime_error(Failure);
  Opened.push_back(path);
  if (!NotOpened.isEmpty())
    emit notOpened(QFileInfo(QString::fromStdString(path)).absoluteFilePath(), NotOpened);
}

TTestProgram::TTestProgram() : World(std::make_unique<TWorld>()) {
  AppSettings().clear();  // each program starts as on a first run
  Forms = std::make_unique<ui::Forms>(*World, Status, Viewer);
}

TTestProgram::~TTestProgram() = default;

QString TTestProgram::StatusText() {
  auto* panel = Window().findChild<QStatusBar*>(QStringLiteral("statusBar"))->findChild<QLabel*>();
  return panel->text();
}

bool WithModal(const std::function<void()>& open, const std::function<void(QWidget*)>& act) {
  bool seen = false;
  QTimer watch;
  watch.setInterval(0);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || seen) return;
    // Set before act runs: act may process events itself, and a second timeout must not call it
    // again for the same dialog.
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
  QObject::connect(&timer, &QTimer::timeout, probe);
  timer.start();
  run();
  timer.stop();
}

TWorkingDirectory::TWorkingDirectory() : previous_(QDir::currentPath()) {
  QDir::setCurrent(dir_.path());
}

TWorkingDirectory::~TWorkingDirectory() {
  // A test may have taken rights away from the directory; they are given back here because dir_
  // removes it only after this body ends.
  QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QDir::setCurrent(previous_);
}

qint64 TWorkingDirectory::FileSize(const QString& name) const {
  const QFileInfo file(QDir(dir_.path()).filePath(name));
  return file.exists() ? file.size() : -1;
}

}  // namespace orvane::ui::test
