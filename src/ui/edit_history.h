// Undo and redo for every change of the settings, the palette and the map options, wherever it was
// made (the settings panel, the value editor, a settings file, a preset): each change is a step on
// one QUndoStack that holds the source before and after it.
#pragma once

#include <functional>

#include <QObject>
#include <QUndoStack>

#include "ui/map_source.h"

class QAction;

namespace orvane::ui {

class EditHistory : public QObject {
  Q_OBJECT

 public:
  // `current` reads the source as it stands; `make` makes a source the current one.
  EditHistory(std::function<MapSource()> current, std::function<void(const MapSource&)> make,
              QObject* parent = nullptr);

  // A change already made: `before` is the source as it was, the current one is what it became.
  // Nothing is recorded when nothing changed. Changes that carry the same `mergeKey` (not
  // NoMerge) one after another are one step: a slider dragged along.
  void recordChange(const MapSource& before, const QString& what, int mergeKey = NoMerge);
  // Makes `after` the current source and records the change.
  void change(const MapSource& after, const QString& what, int mergeKey = NoMerge);
  static constexpr int NoMerge = -1;

  // Edit > Undo and Edit > Redo (Ctrl+Z, Ctrl+Shift+Z), enabled while there is a step to take
  // and the history is enabled.
  QAction* undoAction() { return undo_; }
  QAction* redoAction() { return redo_; }
  // While a command runs, the steps wait.
  void setEnabled(bool enabled);

  QUndoStack& stack() { return stack_; }

 private:
  class Step;
  void updateActions();

  std::function<MapSource()> current_;
  std::function<void(const MapSource&)> make_;
  QUndoStack stack_;
  QAction* undo_;
  QAction* redo_;
  bool enabled_ = true;
};

}  // namespace orvane::ui
