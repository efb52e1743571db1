#include "ui/app_identity.h"

namespace orvane::ui {

QIcon AppIcon() {
  QIcon icon;
  icon.addFile(QStringLiteral(":/icons/org.orvane.Orvane2-48.png"), QSize(48, 48));
  icon.addFile(QStringLiteral(":/icons/org.orvane.Orvane2-256.png"), QSize(256, 256));
  return icon;
}

}  // namespace orvane::ui
