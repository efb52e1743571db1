// The fonts the windows are laid out for, by family and pixel height. Where a family is missing
// the closest one present takes its place.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace orvane::ui {

QFont UiFont(const QStringList& families, int pixelSize, bool bold = false);

inline QFont TahomaFont(int pixelSize, bool bold = false) { return UiFont({QStringLiteral("Tahoma")}, pixelSize, bold); }

// MS Sans Serif is narrow; the labels sized for it need a narrow face in its place, not the
// wider default sans-serif face.
inline QFont SansSerifFont(int pixelSize, bool bold = false) {
  return UiFont({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                 QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("Arial"),
                 QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans Condensed")},
                pixelSize, bold);
}

}  // namespace orvane::ui
