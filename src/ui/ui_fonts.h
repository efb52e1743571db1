// The fonts the windows are laid out for, by family and pixel height. Where a family is missing
// Qt substitutes the closest one it has.
#pragma once

#include <QFont>
#include <QString>

namespace orvane::ui {

QFont UiFont(const QString& family, int pixelSize, bool bold = false);

inline QFont TahomaFont(int pixelSize, bool bold = false) { return UiFont(QStringLiteral("Tahoma"), pixelSize, bold); }
inline QFont SansSerifFont(int pixelSize, bool bold = false) {
  return UiFont(QStringLiteral("MS Sans Serif"), pixelSize, bold);
}

}  // namespace orvane::ui
