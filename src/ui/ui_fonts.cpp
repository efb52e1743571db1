/*
 * Builds a font from an ordered family list, with sans-serif as the fallback style hint.
 */
#include "ui/ui_fonts.h"

namespace orvane::ui {

QFont UiFont(const QStringList& families, int pixelSize, QFont::Weight weight) {
  QFont font;
  font.setFamilies(families);
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelSize);
  font.setWeight(weight);
  return font;
}

}  // namespace orvane::ui
