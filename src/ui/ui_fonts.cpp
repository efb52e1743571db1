#include "ui/ui_fonts.h"

namespace orvane::ui {

QFont UiFont(const QString& family, int pixelSize, bool bold) {
  QFont font(family);
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}

}  // namespace orvane::ui
