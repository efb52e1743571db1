// A slider for a value with a wide range: a plain drag moves in coarse steps, a drag begun with
// Shift held moves a fine step per pixel wherever the pointer goes, and the arrow keys move a fine
// step.
#pragma once

#include <QSlider>

namespace orvane::ui {

// The steps for a value of `min`..`max`: a fine one (arrow keys, a Shift drag's pixel) and a coarse
// one (a plain drag snaps to it, Page Up and Page Down).
struct ValueSteps {
  int fine = 1;
  int coarse = 1;
};
ValueSteps StepsFor(int min, int max);

class ValueSlider : public QSlider {
  Q_OBJECT

 public:
  explicit ValueSlider(QWidget* parent = nullptr);

  // The range and its steps.
  void setValueRange(int min, int max);
  const ValueSteps& steps() const { return steps_; }
  // Whether a drag (either kind) is under way.
  bool dragging() const { return isSliderDown(); }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // Snaps a plain drag's value to a multiple of the coarse step (the range's ends stay reachable).
  void snapToCoarse(int position);

  ValueSteps steps_;
  bool fineDrag_ = false;
  double anchorX_ = 0;
  int anchorValue_ = 0;
};

}  // namespace orvane::ui
