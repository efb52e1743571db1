// What the tool shows while it works: the core's status reports on the error stream, as a redrawn
// progress bar on a terminal or as one plain line per step otherwise.
#pragma once

#include <ostream>
#include <string>

#include "model/status.h"

namespace orvane::cli {

// How progress is written: one line redrawn in place (the stream is a terminal), or plain lines.
enum class TProgressStyle { Lines, Bar };

class TProgressDisplay : public TStatusDisplay {
 public:
  TProgressDisplay(std::ostream& out, TProgressStyle style)
      : out_(out), terminal_(style == TProgressStyle::Bar) {}

  // On a terminal, shows each new text once, a counting step as a bar; otherwise one line per step
  // (its words, without percentages). "Ready" between steps is not shown.
  void ShowStatus(const TStatusReport& report) override;

  // Takes the progress line off the terminal, so that other output starts on a clean line.
  // The next status draws it again.
  void Clear();

 private:
  std::ostream& out_;
  bool terminal_;
  std::string last_;    // the text (terminal) or step (lines) shown last, empty after "Ready"
  bool drawn_ = false;  // a progress line stands on the terminal
};

// The terminal line for a report: the text as it is, or, for a counting step, its words followed
// by a bar and the percentage.
std::string ProgressLine(const TStatusReport& report);

}  // namespace orvane::cli
