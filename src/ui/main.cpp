// Orvane 2, the window program: one world, one status line, its forms, then the event loop until
// the main window closes. `orvane2 FILE.orvane` opens a settings file once the window is up.
#include <QApplication>
#include <QStringList>
#include <QTimer>

#include "model/status.h"
#include "session/world.h"
#include "system/parallel.h"
#include "ui/app_identity.h"
#include "ui/desktop_viewer.h"
#include "ui/forms.h"
#include "ui/window_placement.h"

int main(int argc, char** argv) {
  // The world, some 11 MB cleared to zero on huge pages where the system offers them, is made on
  // a helper thread while the application connects to the display; nothing touches it before the
  // forms are created (or here and now, when no thread can be had).
  auto worldReady = orvane::StartTask(orvane::NewWorld);

  // The menu bar stays in the window, whose fixed size counts it; this also spares a query for a
  // desktop-wide menu service at start-up.
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
  QApplication app(argc, argv);
  // The name is also the title: no display name, which some desktops would append to every caption.
  QApplication::setApplicationName(QString::fromLatin1(orvane::ui::AppTitle));
  QApplication::setApplicationVersion(orvane::ui::AppVersion());
  QGuiApplication::setDesktopFileName(QString::fromLatin1(orvane::ui::DesktopFileName));
  QApplication::setWindowIcon(orvane::ui::AppIcon());

  const auto world = worldReady.get();
  orvane::TStatus status;
  orvane::ui::DesktopViewer viewer;
  orvane::ui::Forms forms(*world, status, viewer);

  orvane::ui::CentreOnScreen(forms.mainWindow);
  forms.mainWindow.show();
  const QStringList files = QApplication::arguments().mid(1);
  if (!files.isEmpty())
    QTimer::singleShot(0, &forms.mainWindow,
                       [&forms, file = files.first()] { forms.mainWindow.openSettingsFile(file); });
  return QApplication::exec();
}
