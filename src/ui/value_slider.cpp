/*
 * Turns a value's range into a fine and a coarse step and drives a horizontal slider with them.
 * setValueRange stores the steps that both kinds of drag read, so it comes before any drag. A
 * plain drag stays with QSlider, whose sliderMoved signal leads to the snapping; a Shift drag
 * handles its own press, moves and release.
 */
#include "ui/value_slider.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>

namespace orvane::ui {

namespace {

// The round step nearest above `step`: 1, 2, 5, 10, 20, 50, ...
int RoundStep(double step) {
  int round = 1;
  for (int scale = 1;; scale *= 10)
    for (int mantissa : {1, 2, 5}) {
      round = mantissa * scale;
      if (round >= step) return round;
    }
}

}  // namespace

ValueSteps StepsFor(int min, int max) {
  // Widened before subtracting, as max - min can overflow int. For 0..65535 the quotients 16.4 and
  // 655.4 give steps of 20 and 1000.
  const double range = static_cast<double>(max) - min;
  // About 4000 fine steps and 100 coarse ones across the range, never below 1.
  return ValueSteps{RoundStep(range / 4000), RoundStep(range / 100)};
}

ValueSlider::ValueSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  connect(this, &QSlider::sliderMoved, this, &ValueSlider::snapToCoarse);
}

void ValueSlider::setValueRange(int min, int max) {
  steps_ = StepsFor(min, max);
  setRange(min, max);
  setSingleStep(steps_.fine);
  setPageStep(steps_.coarse);
}

void ValueSlider::snapToCoarse(int position) {
  // setValue on a pressed slider emits sliderMoved too, so a Shift drag also arrives here and must
  // pass unsnapped.
  if (fineDrag_ || position == minimum() || position == maximum()) return;
  const long snapped = std::lround(static_cast<double>(position) / steps_.coarse) * steps_.coarse;
  setValue(static_cast<int>(std::clamp<long>(snapped, minimum(), maximum())));
}

void ValueSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !(event->modifiers() & Qt::ShiftModifier)) {
    QSlider::mousePressEvent(event);
    return;
  }
  fineDrag_ = true;
  anchorX_ = event->position().x();
  anchorValue_ = value();
  setSliderDown(true);
  event->accept();
}

void ValueSlider::mouseMoveEvent(QMouseEvent* event) {
  if (!fineDrag_) {
    QSlider::mouseMoveEvent(event);
    return;
  }
  const double pixels = event->position().x() - anchorX_;
  // Counted from the press, so rounding never accumulates.
  const double moved = anchorValue_ + std::round(pixels) * steps_.fine;
  setValue(static_cast<int>(std::clamp<double>(moved, minimum(), maximum())));
  event->accept();
}

void ValueSlider::mouseReleaseEvent(QMouseEvent* event) {
  if (!fineDrag_) {
    QSlider::mouseReleaseEvent(event);
    return;
  }
  fineDrag_ = false;
  setSliderDown(false);
  event->accept();
}

}  // namespace orvane::ui
