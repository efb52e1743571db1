/*
 * Turns status calls into one stored report and passes it to the display, if there is one, with a
 * guard that resets the report when an exception ends an operation.
 */
#include "model/status.h"

#include <exception>

#include "model/numeric.h"

namespace orvane {

void TStatus::SetStatus(std::string_view text) {
  report_.Busy = !text.empty();
  report_.Stage = report_.Busy ? std::string(text) : std::string("Ready");
  report_.Text = report_.Stage;
  report_.Fraction.reset();
  report_.Percent.reset();
  Show();
}

void TStatus::SetProgress(std::string_view stage, long double fraction) {
  // Converted before any field changes, so a throw from Round leaves the previous report intact.
  const int percent = Round(fraction * 100);
  report_.Busy = true;
  report_.Stage = std::string(stage);
  report_.Text = report_.Stage + " " + std::to_string(percent) + "%";
  report_.Fraction = fraction;
  report_.Percent = percent;
  Show();
}

void TStatus::TakeReport(const TStatusReport& report) {
  report_ = report;
  if (display_ != nullptr) display_->ShowStatus(report_);
}

void TStatus::Show() {
  if (display_ == nullptr) return;
  display_->ShowStatus(report_);
  display_->ProcessWaitingEvents();
}

TReadyOnFailure::TReadyOnFailure(TStatus& status)
    : status_(status), exceptions_(std::uncaught_exceptions()) {}

TReadyOnFailure::~TReadyOnFailure() {
  // Compared with the count at construction, not zero, so a guard created during unwinding reacts
  // only to a new exception.
  if (std::uncaught_exceptions() > exceptions_) {
    try {
      status_.SetStatus();
    } catch (...) {  // never throw out of a destructor during unwinding
    }
  }
}

}  // namespace orvane
