// A picture on a widget. Zoomable (the satellite view): fitted to the widget at first, zoomed with the
// wheel around the cursor, panned by dragging, shown 1:1 with the 1 key and fitted again with 0 or F
// (or a double-click). Not zoomable (the aerial view): always as wide as the widget.
//
// The keys are the shortcuts of the zoomable view's actions (its actions(), for a menu to show), and
// act only while the picture itself has the focus: never while a number field has it.
#pragma once

#include <QImage>
#include <QList>
#include <QPointF>
#include <QString>
#include <QWidget>

namespace orvane::ui {

// Copies of the picture at half its size, a quarter and so on, the last one at most `smallest`
// pixels wide; none for a picture that is no wider than that.
QList<QImage> ReducedCopies(const QImage& picture, int smallest = 1024);

class PictureView : public QWidget {
  Q_OBJECT

 public:
  // Zoomable: fitted, zoomed and dragged as above; FitWidth: always as wide as the widget.
  enum class Mode { Zoomable, FitWidth };

  explicit PictureView(Mode mode, QWidget* parent = nullptr);

  // Shows the picture. A zoomed or panned view keeps its place when the new one has the same size,
  // and keeps showing the same part of the land when it has the same shape at another size.
  // `reduced` are copies of it at half, a quarter... of its size (ReducedCopies), so that a large
  // picture shown small is drawn from a copy near the size it is shown at.
  void setPicture(const QImage& picture, const QList<QImage>& reduced = {});
  const QImage& picture() const { return picture_; }
  // Shown instead of a picture while there is none (or the last one failed).
  void setMessage(const QString& message);

  // Picture pixels per widget pixel: 1 at 1:1.
  double scale() const { return scale_; }
  // Where the picture's top-left corner stands on the widget.
  QPointF offset() const { return offset_; }
  bool fitted() const { return fitted_; }
  // The picture point under a widget point.
  QPointF pictureAt(const QPointF& widgetPoint) const { return (widgetPoint - offset_) / scale_; }

  void fit();
  void actualSize();
  // Multiplies the scale by `factor`, keeping the picture point under `anchor` where it is.
  void zoomAround(const QPointF& anchor, double factor);

  static constexpr double MinScale = 1.0 / 16;
  static constexpr double MaxScale = 32;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void place();  // fits, or fits the width, as the view's kind asks
  void addZoomActions();

  bool zoomable_;
  QImage picture_;
  QList<QImage> reduced_;
  QString message_;
  double scale_ = 1;
  QPointF offset_;
  bool fitted_ = true;
  bool dragging_ = false;
  QPointF dragFrom_;
};

}  // namespace orvane::ui
