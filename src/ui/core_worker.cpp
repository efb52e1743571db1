#include "ui/core_worker.h"

#include <deque>
#include <exception>
#include <future>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <variant>

#include <QEventLoop>
#include <QTimer>

namespace orvane::ui {

namespace {

// What the worker hands to the window's thread: a status report, or a call the worker waits for.
using Step = std::variant<TStatusReport, std::packaged_task<void()>>;

// A count that moves on within the same step replaces the count still waiting.
bool CountsOn(const Step& waiting, const TStatusReport& report) {
  const auto* last = std::get_if<TStatusReport>(&waiting);
  return last != nullptr && last->Busy && report.Busy && last->Percent && report.Percent &&
         last->Stage == report.Stage;
}

// The steps between the worker and the window's thread. The worker adds them; on the window's
// thread a zero timer, running only while steps wait, takes one at each pass of event processing,
// and once the worker has ended and nothing waits, ends the loop.
class Handover : public TStatusDisplay, public TViewer {
 public:
  Handover(TStatus& status, TViewer& viewer) : status_(status), viewer_(viewer) {
    pass_.setInterval(0);
    QObject::connect(&pass_, &QTimer::timeout, [this] { takeOne(); });
  }

  // On the worker.
  void ShowStatus(const TStatusReport& report) override {
    std::lock_guard lock(mutex_);
    if (!waiting_.empty() && CountsOn(waiting_.back(), report))
      std::get<TStatusReport>(waiting_.back()) = report;
    else
      add(report);
  }

  void Open(const std::string& path) override {
    std::packaged_task<void()> open([this, path] { viewer_.Open(path); });
    std::future<void> opened = open.get_future();
    {
      std::lock_guard lock(mutex_);
      add(std::move(open));
    }
    opened.get();  // passes on what the viewer threw
  }

  void finish() {
    std::lock_guard lock(mutex_);
    finished_ = true;
    wake();
  }

  // On the window's thread: runs the loop until the worker has finished and every step is taken.
  void takeAll() { loop_.exec(); }

 private:
  void add(Step step) {
    waiting_.push_back(std::move(step));
    if (waiting_.size() == 1) wake();
  }

  // Called on the worker. By the slot's name: the call is then made and read within Qt alone, whose
  // own locking orders it (the thread sanitizer sees no locking of Qt's, and would take a call
  // object built here and read there for a race).
  void wake() { QMetaObject::invokeMethod(&pass_, "start", Qt::QueuedConnection); }

  void takeOne() {
    std::optional<Step> step;
    bool ended = false;
    {
      std::lock_guard lock(mutex_);
      if (!waiting_.empty()) {
        step.emplace(std::move(waiting_.front()));
        waiting_.pop_front();
      }
      ended = waiting_.empty() && finished_;
      if (waiting_.empty()) pass_.stop();
    }
    if (step) {
      if (auto* report = std::get_if<TStatusReport>(&*step))
        status_.TakeReport(*report);
      else
        std::get<std::packaged_task<void()>> (*step)();
    }
    if (ended) loop_.quit();
  }

  TStatus& status_;
  TViewer& viewer_;
  QEventLoop loop_;
  QTimer pass_;
  std::mutex mutex_;
  std::deque<Step> waiting_;
  bool finished_ = false;
};

}  // namespace

void RunOnWorker(TStatus& status, TViewer& viewer, const CoreWork& work) {
  Handover handover(status, viewer);
  TStatus workerStatus(&handover);
  std::exception_ptr failure;
  std::jthread worker;
  try {
    worker = std::jthread([&] {
      try {
        work(workerStatus, handover);
      } catch (...) {
        failure = std::current_exception();
      }
      handover.finish();
    });
  } catch (const std::system_error&) {
    work(status, viewer);  // no thread to be had: here, as the classic program did
    return;
  }
  handover.takeAll();
  worker.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace orvane::ui
