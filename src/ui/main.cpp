// Orvane 2, the window program: one world, one status line, three forms, then the event loop
// until the main window closes.
#include <sys/mman.h>

#include <cstdlib>
#include <future>
#include <memory>
#include <new>

#include <QApplication>

#include "model/status.h"
#include "model/world.h"
#include "ui/app_identity.h"
#include "ui/desktop_viewer.h"
#include "ui/forms.h"
#include "ui/window_placement.h"

namespace {

// The world is some 11 MB cleared to zero. In ordinary 4 KB pages that is thousands of page
// faults, tens of milliseconds at start-up (and again at the first New Map) on machines where
// faults are dear; it is given memory of its own, on huge pages where the system offers them.
constexpr std::size_t HugePage = std::size_t{2} << 20;
constexpr std::size_t WorldMemory = (sizeof(orvane::TWorld) + HugePage - 1) / HugePage * HugePage;

struct TWorldDeleter {
  void operator()(orvane::TWorld* world) const {
    world->~TWorld();
    std::free(world);
  }
};
using TWorldPtr = std::unique_ptr<orvane::TWorld, TWorldDeleter>;

TWorldPtr MakeWorld() {
  void* memory = std::aligned_alloc(HugePage, WorldMemory);
  if (memory == nullptr) throw std::bad_alloc();
  ::madvise(memory, WorldMemory, MADV_HUGEPAGE);  // only advice: without huge pages, nothing changes
  try {
    return TWorldPtr(new (memory) orvane::TWorld());
  } catch (...) {
    std::free(memory);
    throw;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The world is made on a helper thread while the application connects to the display; nothing
  // touches it before the forms are created.
  auto worldReady = std::async(std::launch::async, MakeWorld);

  // The menu bar stays in the window, whose fixed size counts it; this also spares a query for a
  // desktop-wide menu service at start-up.
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
  QApplication app(argc, argv);
  // The name is also the title: no display name, which some desktops would append to every caption.
  QApplication::setApplicationName(QString::fromLatin1(orvane::ui::AppTitle));
  QApplication::setApplicationVersion(QStringLiteral("1.0"));
  QGuiApplication::setDesktopFileName(QString::fromLatin1(orvane::ui::DesktopFileName));
  QApplication::setWindowIcon(orvane::ui::AppIcon());

  const TWorldPtr world = worldReady.get();
  orvane::TStatus status;
  orvane::ui::TDesktopViewer viewer;
  orvane::ui::TForms forms(*world, status, viewer);

  orvane::ui::CentreOnScreen(forms.fOV2);
  forms.fOV2.show();
  return QApplication::exec();
}
