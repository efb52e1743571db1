// The windowing system's 24-bit colour value (R + 256 x G + 65536 x B) as a Qt colour.
#pragma once

#include <cstdint>

#include <QColor>

namespace orvane::ui {

inline QColor SystemColour(std::int32_t packed) {
  return QColor(packed & 0xFF, (packed >> 8) & 0xFF, (packed >> 16) & 0xFF);
}

}  // namespace orvane::ui
