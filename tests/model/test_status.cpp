#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "model/status.h"

namespace orvane {
namespace {

struct TRecordingDisplay : TStatusDisplay {
  std::vector<std::pair<std::string, bool>> shown;
  int eventsProcessed = 0;
  void ShowStatus(const std::string& text, bool busy) override { shown.emplace_back(text, busy); }
  void ProcessWaitingEvents() override { ++eventsProcessed; }
};

TEST(SetStatus, ATextSetsBusyAndNoTextShowsReady) {
  TRecordingDisplay display;
  TStatus status(&display);
  EXPECT_FALSE(status.Busy());
  status.SetStatus("Adding rock...");
  EXPECT_TRUE(status.Busy());
  status.SetStatus();
  EXPECT_FALSE(status.Busy());
  status.SetStatus();  // again when already idle
  EXPECT_FALSE(status.Busy());
  const std::vector<std::pair<std::string, bool>> expected = {
      {"Adding rock...", true}, {"Ready", false}, {"Ready", false}};
  EXPECT_EQ(display.shown, expected);
  EXPECT_EQ(display.eventsProcessed, 3);
}

TEST(SetStatus, AnOperationLeftByAnExceptionEndsReady) {
  TRecordingDisplay display;
  TStatus status(&display);
  EXPECT_THROW(
      {
        TReadyOnFailure guard(status);
        status.SetStatus("Lighting...");
        throw std::runtime_error("aborted");
      },
      std::runtime_error);
  EXPECT_FALSE(status.Busy());
  EXPECT_EQ(display.shown.back().first, "Ready");

  {  // a normal exit leaves the status alone
    TReadyOnFailure guard(status);
    status.SetStatus("Shadowing...");
  }
  EXPECT_TRUE(status.Busy());
}

}  // namespace
}  // namespace orvane
