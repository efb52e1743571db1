/*
 * Starts one xdg-open process per picture and reports a failure later through notOpened. Open only
 * starts the process; the signal handlers gather its error output in a buffer they share and
 * delete the process object when it is done.
 */
#include "ui/desktop_viewer.h"

#include <memory>

#include <QFileInfo>
#include <QProcess>

namespace orvane::ui {

namespace {

constexpr const char* Opener = "xdg-open";
// The most of xdg-open's error output kept for the reason: its last words.
constexpr qsizetype ReasonBytes = 1024;

}  // namespace

void DesktopViewer::Open(const std::string& path) {
  const QString absolute = QFileInfo(QString::fromStdString(path)).absoluteFilePath();
  auto* opener = new QProcess(this);
  opener->setStandardOutputFile(QProcess::nullDevice());
  // With some desktops xdg-open runs the application itself until it closes; only the end of its
  // error output is kept.
  auto errors = std::make_shared<QByteArray>();
  connect(opener, &QProcess::readyReadStandardError, opener, [opener, errors] {
    errors->append(opener->readAllStandardError());
    // With 1000 bytes kept and 100 more read, the oldest 76 go, leaving 1024.
    if (errors->size() > ReasonBytes) errors->remove(0, errors->size() - ReasonBytes);
  });
  connect(opener, &QProcess::errorOccurred, this,
          [this, opener, absolute](QProcess::ProcessError error) {
            // A failed start is never followed by finished, so it is dealt with here; a crash is
            // reported there instead.
            if (error != QProcess::FailedToStart) return;
            emit notOpened(absolute, QStringLiteral("%1 could not be started: %2")
                                         .arg(QString::fromLatin1(Opener), opener->errorString()));
            opener->deleteLater();
          });
  connect(opener, &QProcess::finished, this,
          [this, opener, absolute, errors](int code, QProcess::ExitStatus status) {
            opener->deleteLater();
            if (status == QProcess::NormalExit && code == 0) return;
            // A crash or a nonzero code gets here; when xdg-open wrote nothing, the exit code
            // serves as the reason.
            const QString said = QString::fromLocal8Bit(*errors).trimmed();
            emit notOpened(absolute, !said.isEmpty() ? said
                                                     : QStringLiteral("%1 ended with status %2")
                                                           .arg(QString::fromLatin1(Opener))
                                                           .arg(code));
          });
  opener->start(QString::fromLatin1(Opener), {absolute});
}

}  // namespace orvane::ui
