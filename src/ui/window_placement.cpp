#include "ui/window_placement.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>

namespace orvane::ui {

void CentreOnScreen(QWidget& window) {
  QScreen* screen = window.screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  // Before the first showing the frame is not known yet and the layout may not have given the
  // window its size; the laid-out client area stands in for the frame.
  QRect frame = window.frameGeometry();
  if (!window.isVisible()) {
    window.ensurePolished();
    if (window.layout() != nullptr) window.layout()->activate();
    frame = QRect(QPoint(0, 0), window.size());
  }
  frame.moveCenter(screen->availableGeometry().center());
  window.move(frame.topLeft());
}

}  // namespace orvane::ui
