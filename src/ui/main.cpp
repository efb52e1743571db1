// Orvane 2, the window program: one world, one status line, three forms, then the event loop
// until the main window closes.
#include <memory>

#include <QApplication>

#include "model/status.h"
#include "model/world.h"
#include "ui/app_identity.h"
#include "ui/desktop_viewer.h"
#include "ui/forms.h"
#include "ui/window_placement.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The name is also the title: no display name, which some desktops would append to every caption.
  QApplication::setApplicationName(QString::fromLatin1(orvane::ui::AppTitle));
  QApplication::setApplicationVersion(QStringLiteral("1.0"));
  QGuiApplication::setDesktopFileName(QString::fromLatin1(orvane::ui::DesktopFileName));
  QApplication::setWindowIcon(orvane::ui::AppIcon());

  const auto world = orvane::NewWorld();
  orvane::TStatus status;
  orvane::ui::TDesktopViewer viewer;
  orvane::ui::TForms forms(*world, status, viewer);

  orvane::ui::CentreOnScreen(forms.fOV2);
  forms.fOV2.show();
  return QApplication::exec();
}
