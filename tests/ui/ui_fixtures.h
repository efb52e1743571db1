// What the window tests share: the forms over a world of their own, a viewer that only records (or fails),
// a way to act inside a modal dialog, a temporary working directory and a reduced file identity.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <QString>
#include <QTemporaryDir>

#include "model/status.h"
#include "render/viewer.h"
#include "scratch_files.h"
#include "session/world.h"
#include "ui/desktop_viewer.h"
#include "ui/forms.h"

class QWidget;

namespace orvane::ui::test {

class TRecordingViewer : public PictureViewer {
 public:
  void Open(const std::string& path) override;
  std::vector<std::string> Opened;
  // When set, Open fails with this message instead of recording.
  std::string Failure;
  // When set, Open records the picture and then says it could not be shown, for this reason.
  QString NotOpened;
};

// The program's three forms, built the way the program builds them, over their own world.
struct TTestProgram {
  TTestProgram();
  ~TTestProgram();

  std::unique_ptr<TWorld> World;
  TStatus Status;
  TRecordingViewer Viewer;
  std::unique_ptr<ui::Forms> Forms;

  MainWindow& Window() { return Forms->mainWindow; }
  ValueEditor& Editor() { return Forms->valueEditor; }
  AboutBox& About() { return Forms->aboutBox; }
  TTables& Tables() { return World->Tables; }
  // The text of the status bar's panel.
  QString StatusText();
};

// Calls `open`, which is expected to show a modal dialog and return once it has closed. As soon as
// a modal dialog is up, `act` is called once with it and must close it. Returns whether a modal
// dialog was seen; if `open` shows none, `act` is never called.
bool WithModal(const std::function<void()>& open, const std::function<void(QWidget*)>& act);

// Calls `probe` at every pass of event processing while `run` runs (that is, at every status
// update of a long command), then stops.
void ProbeWhile(const std::function<void()>& run, const std::function<void()>& probe);

// Makes a fresh temporary directory the working directory for the object's life.
class TWorkingDirectory {
 public:
  TWorkingDirectory();
  ~TWorkingDirectory();
  bool IsValid() const { return dir_.isValid(); }
  QString Path() const { return dir_.path(); }
  // The size of a file in the directory, -1 if there is none.
  qint64 FileSize(const QString& name) const;

 private:
  QTemporaryDir dir_;
  QString previous_;
};

using orvane::testing::TUnprivilegedFiles;

}  // namespace orvane::ui::test
