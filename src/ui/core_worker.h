// The window's long commands run the core on a worker thread while the window's own thread keeps
// answering. The core reports to a status of the worker's own; each report is handed to the
// window's status in order, one per pass of the window's event processing, so the window shows the
// same texts in the same order as if the core ran on its thread, and lets input in between them. A
// step that merely counts on replaces the count of the same step still waiting to be shown. A
// picture the core asks to view is opened on the window's thread, after the reports before it, while
// the worker waits.
#pragma once

#include <functional>

#include "model/status.h"
#include "render/viewer.h"

namespace orvane::ui {

using CoreWork = std::function<void(TStatus& status, TViewer& viewer)>;

// Runs work on a worker thread, handing its reports to `status` and its pictures to `viewer` on
// this thread, which keeps processing events meanwhile. Returns once the work has ended and all its
// reports are shown, and passes on what it threw. When no thread can be had, the work runs here,
// reporting to `status` and `viewer` themselves.
void RunOnWorker(TStatus& status, TViewer& viewer, const CoreWork& work);

}  // namespace orvane::ui
