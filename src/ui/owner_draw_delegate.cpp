/*
 * Draws list rows through the owner's callback and gives each the same fixed height.
 */
#include "ui/owner_draw_delegate.h"

#include <QPainter>

namespace orvane::ui {

OwnerDrawDelegate::OwnerDrawDelegate(DrawItem drawItem, int itemHeight, QObject* parent)
    : QStyledItemDelegate(parent), drawItem_(std::move(drawItem)), itemHeight_(itemHeight) {}

void OwnerDrawDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  // A view paints its rows with one painter, so a pen, font or clip set by the callback must not
  // carry over to the next row.
  painter->save();
  drawItem_(*painter, index.row(), option.rect);
  painter->restore();
}

QSize OwnerDrawDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return {option.rect.width(), itemHeight_};
}

}  // namespace orvane::ui
