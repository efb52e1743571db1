// The program's forms, created in this order: the main window, the value editor, the About box and
// the preview window. The main window is the first and so the application's main window; the preview
// window stands on its own beside it, hidden until View > Preview shows it.
#pragma once

#include "model/status.h"
#include "session/world.h"
#include "ui/about_box.h"
#include "ui/desktop_viewer.h"
#include "ui/main_window.h"
#include "ui/preview_window.h"
#include "ui/value_editor.h"

namespace orvane::ui {

struct Forms {
  // The world, the status line and the viewer outlive the forms.
  Forms(TWorld& world, TStatus& status, PictureViewer& viewer);

  MainWindow mainWindow;
  ValueEditor valueEditor;
  AboutBox aboutBox;
  PreviewWindow previewWindow;
};

}  // namespace orvane::ui
