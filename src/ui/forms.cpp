/*
 * Makes the forms and gives the main window the other three once all are built.
 */
#include "ui/forms.h"

namespace orvane::ui {

Forms::Forms(TWorld& world, TStatus& status, PictureViewer& viewer)
    : mainWindow(world, status, viewer),
      valueEditor(world.Tables, world.Rng, &mainWindow),
      aboutBox(&mainWindow) {
  mainWindow.attachForms(valueEditor, aboutBox, previewWindow);
}

}  // namespace orvane::ui
