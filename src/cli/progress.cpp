/*
 * Turns status reports into a line redrawn in place on a terminal, or one line per change of stage
 * in a log, with last_ suppressing repeats.
 */
#include "cli/progress.h"

#include <algorithm>

namespace orvane::cli {

namespace {

constexpr int BarWidth = 30;
constexpr const char* ClearToEnd = "\x1b[K";

}  // namespace

std::string ProgressLine(const TStatusReport& report) {
  if (!report.Percent) return report.Text;
  // The clamp keeps the bar lengths and the padding below from going negative.
  const int percent = std::clamp(*report.Percent, 0, 100);
  // Rounds down: 99% fills 29 of 30 cells, so only 100% fills the bar.
  const int filled = percent * BarWidth / 100;
  std::string line =
      report.Stage + " [" + std::string(filled, '#') + std::string(BarWidth - filled, ' ') + "] ";
  const std::string number = std::to_string(percent);
  line += std::string(3 - number.size(), ' ') + number + "%";
  return line;
}

void TProgressDisplay::ShowStatus(const TStatusReport& report) {
  if (!report.Busy) {
    last_.clear();
    return;
  }
  if (terminal_) {
    if (report.Text == last_) return;
    last_ = report.Text;
    out_ << '\r' << ProgressLine(report) << ClearToEnd << std::flush;
    drawn_ = true;
  } else {
    // A log reads one line per step: the step's words, without its percentages.
    if (report.Stage == last_) return;
    last_ = report.Stage;
    out_ << report.Stage << '\n' << std::flush;
  }
}

void TProgressDisplay::Clear() {
  if (!drawn_) return;
  out_ << '\r' << ClearToEnd << std::flush;
  drawn_ = false;
  // Forgetting the last text lets an identical report be drawn again after the wipe.
  last_.clear();
}

}  // namespace orvane::cli
