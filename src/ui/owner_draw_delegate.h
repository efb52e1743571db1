// An item delegate that leaves the drawing of each row to its owner, at a fixed row height,
// whatever the row's selection or focus state.
#pragma once

#include <functional>

#include <QStyledItemDelegate>

namespace orvane::ui {

class OwnerDrawDelegate : public QStyledItemDelegate {
 public:
  using DrawItem = std::function<void(QPainter& painter, int index, const QRect& rect)>;

  OwnerDrawDelegate(DrawItem drawItem, int itemHeight, QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  DrawItem drawItem_;
  int itemHeight_;
};

}  // namespace orvane::ui
