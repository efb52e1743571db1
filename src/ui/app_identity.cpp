#include "ui/app_identity.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QPixmap>

namespace orvane::ui {

QString AppVersion() { return QStringLiteral(ORVANE_VERSION); }

QIcon AppIcon() {
  // Decoded once: the application, the main window and the About box all show the same icon.
  // It is released with the application object, before the rest of the toolkit goes.
  static QIcon icon;
  if (icon.isNull()) {
    for (const char* file :
         {":/icons/org.orvane.Orvane2-48.png", ":/icons/org.orvane.Orvane2-256.png"}) {
      // Read as PNG and nothing else: left to guess, the reader would ask every image-format
      // plug-in whether it knows the file.
      QImageReader reader(QString::fromLatin1(file), "png");
      reader.setAutoDetectImageFormat(false);
      icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    qAddPostRoutine([] { icon = QIcon(); });
  }
  return icon;
}

}  // namespace orvane::ui
