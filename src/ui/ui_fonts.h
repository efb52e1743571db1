// The fonts the windows are laid out for, by family and pixel height. Where a family is missing
// the closest one present takes its place.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace orvane::ui {

QFont UiFont(const QStringList& families, int pixelSize, QFont::Weight weight = QFont::Normal);

inline QFont TahomaFont(int pixelSize, QFont::Weight weight = QFont::Normal) {
  return UiFont({QStringLiteral("Tahoma")}, pixelSize, weight);
}

// MS Sans Serif is narrow; the labels sized for it need a narrow face in its place, not the
// wider default sans-serif face.
inline QFont SansSerifFont(int pixelSize, QFont::Weight weight = QFont::Normal) {
  return UiFont(
      {QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
       QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("Arial"),
       QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans Condensed")},
      pixelSize, weight);
}

}  // namespace orvane::ui
