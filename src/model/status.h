// The status line and busy state that long operations report through. The core keeps the busy
// flag and the "Ready" rule, and reports what it is doing as data: the words of the step under
// way and, while the step counts its work, how far it has come. Each front end supplies the
// display and draws the report its own way.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// One status report.
struct TStatusReport {
  // The whole status text, as the window's status line shows it: the step's words, followed by a
  // blank and the percentage while the step counts ("Rendering Aerial view... 45%"), or "Ready".
  std::string Text;
  // True while an operation runs; false once it has ended (Text is then "Ready").
  bool Busy = false;
  // The step's words without any figure ("Rendering Aerial view..."); a new Stage is a new step.
  std::string Stage;
  // How far the step has come, 0..1, for a step that counts its work; the percentage in Text is
  // this fraction in hundredths, rounded to the nearest whole number, ties to even.
  std::optional<long double> Fraction;
  std::optional<int> Percent;
};

class TStatusDisplay {
 public:
  virtual ~TStatusDisplay() = default;
  virtual void ShowStatus(const TStatusReport& report) = 0;
  // Handles whatever input and repaints are waiting; the only point where another command can
  // arrive while an operation runs.
  virtual void ProcessWaitingEvents() {}
};

class TStatus {
 public:
  explicit TStatus(TStatusDisplay* display = nullptr) : display_(display) {}

  // A text sets Busy and shows the text; no text clears Busy and shows "Ready". Then waiting
  // events are processed.
  void SetStatus(std::string_view text = {});

  // A counting step: sets Busy and shows `stage`, a blank, the percentage and "%", the percentage
  // being ROUND(fraction x 100) in extended precision (ties to even). Then waiting events are
  // processed.
  void SetProgress(std::string_view stage, long double fraction);

  // Takes a report made by another status (one the core reported to on a worker thread) as this
  // one's and shows it. Waiting events are not processed: the report is handed over by the event
  // processing itself.
  void TakeReport(const TStatusReport& report);

  bool Busy() const { return report_.Busy; }
  const std::string& Text() const { return report_.Text; }
  const TStatusReport& Report() const { return report_; }
  void SetDisplay(TStatusDisplay* display) { display_ = display; }

 private:
  void Show();

  TStatusDisplay* display_;
  TStatusReport report_{"Ready", false, "Ready", std::nullopt, std::nullopt};
};

// Returns the status to "Ready" if an operation is left by an exception, so that a failed
// operation never leaves the busy state on.
class TReadyOnFailure {
 public:
  explicit TReadyOnFailure(TStatus& status);
  ~TReadyOnFailure();
  TReadyOnFailure(const TReadyOnFailure&) = delete;
  TReadyOnFailure& operator=(const TReadyOnFailure&) = delete;

 private:
  TStatus& status_;
  int exceptions_;
};

}  // namespace orvane
