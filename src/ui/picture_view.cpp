/*
 * Shows a picture through one mapping, widget point = offset_ + picture point * scale_, which
 * painting, zooming, dragging and resizing share. A zoomable view starts fitted and is fitted
 * again on each resize until a zoom or a drag clears fitted_; fit() sets it once more. The other
 * kind takes its scale from the widget's width whenever it is placed.
 */
#include "ui/picture_view.h"

#include <algorithm>
#include <cmath>

#include <QAction>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace orvane::ui {

// Each copy is made from the one before it, not from the original. With `smallest` 1024, a picture
// 3000 wide gives copies 1500 and 750 wide. The loop also ends at a height of 1, so a very flat
// picture can stop while still wider than `smallest`.
QList<QImage> ReducedCopies(const QImage& picture, int smallest) {
  QList<QImage> copies;
  QImage copy = picture;
  while (copy.width() > smallest && copy.height() > 1) {
    copy = copy.scaled(copy.width() / 2, std::max(1, copy.height() / 2), Qt::IgnoreAspectRatio,
                       Qt::SmoothTransformation);
    copies << copy;
  }
  return copies;
}

PictureView::PictureView(Mode mode, QWidget* parent)
    : QWidget(parent), zoomable_(mode == Mode::Zoomable) {
  setFocusPolicy(zoomable_ ? Qt::StrongFocus : Qt::NoFocus);
  setMinimumSize(128, 64);
  // Qt no longer clears the background for this widget, so paintEvent has to fill the whole
  // rectangle itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  if (zoomable_) {
    setToolTip(
        QStringLiteral("Wheel: zoom  -  drag: move  -  1: actual size  -  0 or double-click: fit"));
    addZoomActions();
  }
}

void PictureView::setPicture(const QImage& picture, const QList<QImage>& reduced) {
  const QSize before = picture_.size();
  picture_ = picture;
  reduced_ = reduced;
  message_.clear();
  // Compares the proportions by cross-multiplying: 512 x 256 followed by 2048 x 1024 gives 2048 *
  // 256 = 512 * 1024. An empty size before means there was no picture, so there is no place to
  // keep.
  const bool sameLand =
      !before.isEmpty() && picture.width() * before.height() == before.width() * picture.height();
  if (zoomable_ && !fitted_ && sameLand && picture.size() != before) {
    // The same land in finer or coarser pixels (a large map after its quick picture): the same part
    // of it stays in view.
    scale_ *= static_cast<double>(before.width()) / picture.width();
  } else if (picture.size() != before || fitted_ || !zoomable_) {
    place();
  }
  update();
}

void PictureView::setMessage(const QString& message) {
  message_ = message;
  update();
}

void PictureView::place() {
  if (picture_.isNull() || width() <= 0 || height() <= 0) return;
  if (zoomable_) {
    fit();
    return;
  }
  // The width alone decides the scale. A picture taller than the widget at that scale gets a
  // negative offset and is cut equally at top and bottom.
  scale_ = static_cast<double>(width()) / picture_.width();
  offset_ = QPointF(0, (height() - picture_.height() * scale_) / 2);
}

void PictureView::fit() {
  // Set even while there is no picture, so that the next one is placed fitted.
  fitted_ = true;
  if (picture_.isNull()) return;
  // The smaller ratio keeps the whole picture in view: a 1000 x 1000 picture on an 800 x 400
  // widget gets min(0.8, 0.4) = 0.4 and the offset (200, 0).
  scale_ = std::min(static_cast<double>(width()) / picture_.width(),
                    static_cast<double>(height()) / picture_.height());
  offset_ = QPointF((width() - picture_.width() * scale_) / 2,
                    (height() - picture_.height() * scale_) / 2);
  update();
}

void PictureView::actualSize() {
  if (!zoomable_ || picture_.isNull()) return;
  zoomAround(QPointF(width() / 2.0, height() / 2.0), 1 / scale_);
}

void PictureView::zoomAround(const QPointF& anchor, double factor) {
  if (!zoomable_ || picture_.isNull()) return;
  const double scale = std::clamp(scale_ * factor, MinScale, MaxScale);
  // Has to be read before scale_ changes, because pictureAt uses the mapping in force. With offset
  // 0 and scale 1, anchor 100 is over picture point 100; at scale 2 the offset becomes 100 - 200 =
  // -100, which leaves that point under the anchor.
  const QPointF under = pictureAt(anchor);
  scale_ = scale;
  offset_ = anchor - under * scale_;
  fitted_ = false;
  update();
}

void PictureView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(48, 48, 48));
  if (!picture_.isNull()) {
    // Enlarged, each picture pixel stays a sharp square; reduced, neighbours are averaged, from the
    // smallest copy still at least as large as shown.
    const QRectF target(offset_, QSizeF(picture_.width() * scale_, picture_.height() * scale_));
    const QImage* source = &picture_;
    // The copies run from large to small, so the last match is the smallest that will do: drawn
    // 900 wide, a 4096 picture with copies of 2048 and 1024 uses the 1024 one.
    for (const QImage& copy : reduced_)
      if (copy.width() >= target.width()) source = &copy;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, scale_ < 1);
    painter.drawImage(target, *source);
  }
  if (!message_.isEmpty()) {
    painter.setPen(Qt::white);
    const QRect band(0, height() / 2 - 20, width(), 40);
    painter.fillRect(band, QColor(0, 0, 0, 160));
    painter.drawText(band, Qt::AlignCenter | Qt::TextWordWrap, message_);
  }
}

void PictureView::resizeEvent(QResizeEvent* event) {
  const QPointF oldCentre(event->oldSize().width() / 2.0, event->oldSize().height() / 2.0);
  QWidget::resizeEvent(event);
  // A widget's first resize has no valid old size, hence no old middle to keep.
  if (fitted_ || !zoomable_ || event->oldSize().isEmpty()) {
    place();
    return;
  }
  // A zoomed view keeps the picture point that was in the middle in the middle.
  const QPointF under = pictureAt(oldCentre);
  offset_ = QPointF(width() / 2.0, height() / 2.0) - under * scale_;
}

void PictureView::wheelEvent(QWheelEvent* event) {
  if (!zoomable_) return QWidget::wheelEvent(event);
  // An ordinary wheel notch is 120 units. Finer devices send parts of it, and the power makes two
  // halves zoom exactly as far as one whole notch.
  const double notches = event->angleDelta().y() / 120.0;
  if (notches != 0) zoomAround(event->position(), std::pow(1.25, notches));
  event->accept();
}

void PictureView::mousePressEvent(QMouseEvent* event) {
  if (zoomable_ && event->button() == Qt::LeftButton) {
    dragging_ = true;
    dragFrom_ = event->position();
    setCursor(Qt::ClosedHandCursor);
  }
  QWidget::mousePressEvent(event);
}

void PictureView::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_) {
    offset_ += event->position() - dragFrom_;
    dragFrom_ = event->position();
    fitted_ = false;
    update();
  }
  QWidget::mouseMoveEvent(event);
}

void PictureView::mouseReleaseEvent(QMouseEvent* event) {
  if (dragging_ && event->button() == Qt::LeftButton) {
    dragging_ = false;
    unsetCursor();
  }
  QWidget::mouseReleaseEvent(event);
}

void PictureView::mouseDoubleClickEvent(QMouseEvent* event) {
  // The base handler called next passes the event to mousePressEvent, so holding the second click
  // drags the picture from its fitted place.
  if (zoomable_) fit();
  QWidget::mouseDoubleClickEvent(event);
}

void PictureView::addZoomActions() {
  const auto add = [this](const char* name, const QString& text, QList<QKeySequence> keys,
                          auto act) {
    auto* action = new QAction(text, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WidgetShortcut);
    connect(action, &QAction::triggered, this, act);
    addAction(action);
  };
  const auto centre = [this] { return QPointF(width() / 2.0, height() / 2.0); };
  add("fitAction", QStringLiteral("&Fit"), {Qt::Key_0, Qt::Key_F}, [this] { fit(); });
  add("actualSizeAction", QStringLiteral("&Actual Size"), {Qt::Key_1}, [this] { actualSize(); });
  add("zoomInAction", QStringLiteral("Zoom &In"),
      {Qt::Key_Plus, Qt::Key_Equal, QKeySequence(QKeySequence::ZoomIn)},
      [this, centre] { zoomAround(centre(), 1.25); });
  add("zoomOutAction", QStringLiteral("Zoom &Out"),
      {Qt::Key_Minus, QKeySequence(QKeySequence::ZoomOut)},
      [this, centre] { zoomAround(centre(), 1 / 1.25); });
}

}  // namespace orvane::ui
