/*
 * Keeps an undo stack of map sources, each step holding the source before and after a change. The
 * owner supplies two functions: current_ reads the present source and make_ puts one in force.
 * Undo, redo and each push go through make_, and the two actions follow the stack's signals.
 */
#include "ui/edit_history.h"

#include <QAction>
#include <QKeySequence>
#include <QUndoCommand>

namespace orvane::ui {

// One change: the source before and after it. Taking the step again makes `after` current (the
// first time, when pushed, it already is, and making it again only shows it once more).
class EditHistory::Step : public QUndoCommand {
 public:
  Step(EditHistory& history, MapSource before, MapSource after, const QString& what, int mergeKey)
      : QUndoCommand(what),
        history_(history),
        before_(std::move(before)),
        after_(std::move(after)),
        mergeKey_(mergeKey) {}

  void undo() override { history_.make_(before_); }
  void redo() override { history_.make_(after_); }
  // Steps merge only when their keys are equal; -1 is Qt's value for a step that never merges.
  int id() const override { return mergeKey_; }
  bool mergeWith(const QUndoCommand* other) override {
    // The stack offers only a step with the same id, and only Step objects are pushed, so the cast
    // holds. The older before_ is kept: a change from 1 to 2 and then back to 1 leaves 1 on both
    // sides, so the merged step is obsolete and the stack drops it.
    after_ = static_cast<const Step*>(other)->after_;
    setObsolete(after_ == before_);
    return true;
  }

 private:
  EditHistory& history_;
  MapSource before_;
  MapSource after_;
  int mergeKey_;
};

EditHistory::EditHistory(std::function<MapSource()> current,
                         std::function<void(const MapSource&)> make, QObject* parent)
    : QObject(parent), current_(std::move(current)), make_(std::move(make)), stack_(this) {
  setObjectName(QStringLiteral("editHistory"));
  undo_ = new QAction(QStringLiteral("&Undo"), this);
  undo_->setObjectName(QStringLiteral("undoAction"));
  undo_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  redo_ = new QAction(QStringLiteral("&Redo"), this);
  redo_->setObjectName(QStringLiteral("redoAction"));
  redo_->setShortcuts(
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
  connect(undo_, &QAction::triggered, this, [this] {
    if (enabled_) stack_.undo();
  });
  connect(redo_, &QAction::triggered, this, [this] {
    if (enabled_) stack_.redo();
  });
  connect(&stack_, &QUndoStack::indexChanged, this, &EditHistory::updateActions);
  connect(&stack_, &QUndoStack::cleanChanged, this, &EditHistory::updateActions);
  updateActions();
}

// For a change already made: the caller passes the source from before it.
void EditHistory::recordChange(const MapSource& before, const QString& what, int mergeKey) {
  MapSource after = current_();
  if (after == before) return;
  stack_.push(new Step(*this, before, std::move(after), what, mergeKey));
}

void EditHistory::change(const MapSource& after, const QString& what, int mergeKey) {
  const MapSource before = current_();
  if (after == before) return;
  // push calls redo at once, and that is what puts `after` in force.
  stack_.push(new Step(*this, before, after, what, mergeKey));
}

void EditHistory::setEnabled(bool enabled) {
  enabled_ = enabled;
  updateActions();
}

void EditHistory::updateActions() {
  undo_->setEnabled(enabled_ && stack_.canUndo());
  redo_->setEnabled(enabled_ && stack_.canRedo());
  // The text follows the stack even while the actions are disabled.
  undo_->setText(stack_.canUndo() ? QStringLiteral("&Undo %1").arg(stack_.undoText())
                                  : QStringLiteral("&Undo"));
  redo_->setText(stack_.canRedo() ? QStringLiteral("&Redo %1").arg(stack_.redoText())
                                  : QStringLiteral("&Redo"));
}

}  // namespace orvane::ui
