#include "model/status.h"

#include <exception>

namespace orvane {

void TStatus::SetStatus(std::string_view text) {
  busy_ = !text.empty();
  text_ = busy_ ? std::string(text) : std::string("Ready");
  if (display_ != nullptr) {
    display_->ShowStatus(text_, busy_);
    display_->ProcessWaitingEvents();
  }
}

TReadyOnFailure::TReadyOnFailure(TStatus& status) : status_(status), exceptions_(std::uncaught_exceptions()) {}

TReadyOnFailure::~TReadyOnFailure() {
  if (std::uncaught_exceptions() > exceptions_) {
    try {
      status_.SetStatus();
    } catch (...) {  // never throw out of a destructor during unwinding
    }
  }
}

}  // namespace orvane
