// The status line and busy state that long operations report through. The core keeps the busy
// flag and the "Ready" rule; each front end supplies the display.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

class TStatusDisplay {
 public:
  virtual ~TStatusDisplay() = default;
  // Shows a status text. `busy` is true while an operation runs (the text is its own), false
  // when it has ended (the text is "Ready").
  virtual void ShowStatus(const std::string& text, bool busy) = 0;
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

  bool Busy() const { return busy_; }
  const std::string& Text() const { return text_; }
  void SetDisplay(TStatusDisplay* display) { display_ = display; }

 private:
  TStatusDisplay* display_;
  bool busy_ = false;
  std::string text_ = "Ready";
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
