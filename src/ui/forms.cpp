#include "ui/forms.h"

namespace orvane::ui {

Forms::Forms(TWorld& world, TStatus& status, TViewer& viewer)
    : mainWindow(world, status, viewer, selection),
      valueEditor(world.Tables, world.Rng, selection, &mainWindow),
      aboutBox(&mainWindow) {
  mainWindow.attachForms(valueEditor, aboutBox);
}

}  // namespace orvane::ui
