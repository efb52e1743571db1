// Placing top-level windows.
#pragma once

class QWidget;

namespace orvane::ui {

// Moves the window so that it stands in the middle of the screen it is on.
void CentreOnScreen(QWidget& window);

}  // namespace orvane::ui
