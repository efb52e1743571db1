/*
 * Checks what a status reports and when its display hears of it. SetStatus and SetProgress change
 * the report, and with a display attached each SetStatus call shows it and lets waiting events
 * run; TakeReport shows a report made by another status without running events. TReadyOnFailure
 * covers the case where an operation is left by an exception, so that the program does not stay
 * busy.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "model/status.h"

namespace orvane {
namespace {

// Keeps the text and busy flag of each report in order, and counts event processing apart from
// showing, so the tests can tell the two effects from each other.
struct TRecordingDisplay : TStatusDisplay {
  std::vector<std::pair<std::string, bool>> shown;
  int eventsProcessed = 0;
  void ShowStatus(const TStatusReport& report) override {
    shown.emplace_back(report.Text, report.Busy);
  }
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
  // A repeated call is not swallowed: it shows Ready once more and processes events again, hence
  // three of each below.
  status.SetStatus();  // again when already idle
  EXPECT_FALSE(status.Busy());
  const std::vector<std::pair<std::string, bool>> expected = {
      {"Adding rock...", true}, {"Ready", false}, {"Ready", false}};
  EXPECT_EQ(display.shown, expected);
  EXPECT_EQ(display.eventsProcessed, 3);
}

TEST(SetStatus, ACountingStepReportsItsWordsAndFractionBesideTheText) {
  // The percentage in the text is ROUND(fraction x 100), ties to even: row 64 of 512 shows 12.
  const struct {
    long double Fraction;
    const char* Text;
    // Two rows are exact ties: 64 / 512 is 12.5% and goes down to the even 12, while 192 / 512 is
    // 37.5% and goes up to 38. Row 509 is 99.4%, so 100 is not shown early.
    int Percent;
  } cases[] = {{2 / 512.0L, "Rendering Satellite view... 0%", 0},
               {64 / 512.0L, "Rendering Satellite view... 12%", 12},
               {192 / 512.0L, "Rendering Satellite view... 38%", 38},
               {509 / 512.0L, "Rendering Satellite view... 99%", 99}};
  for (const auto& c : cases) {
    // No display is attached, so the report has to be complete without one.
    TStatus status;
    status.SetProgress("Rendering Satellite view...", c.Fraction);
    const TStatusReport& report = status.Report();
    EXPECT_EQ(report.Text, c.Text);
    EXPECT_TRUE(report.Busy);
    EXPECT_EQ(report.Stage, "Rendering Satellite view...");
    EXPECT_EQ(report.Fraction, c.Fraction);
    EXPECT_EQ(report.Percent, c.Percent);
  }
  TStatus status;
  status.SetProgress("Rendering Aerial view...", 0.5L);
  // The fraction of the previous step must be cleared, or a step that does not count would show a
  // stale percentage.
  status.SetStatus("Saving render...");
  EXPECT_FALSE(status.Report().Fraction.has_value()) << "a plain step carries no fraction";
  EXPECT_FALSE(status.Report().Percent.has_value());
}

TEST(TakeReport, ShowsAnotherStatussReportAsItsOwnWithoutProcessingEvents) {
  TStatus worker;
  worker.SetProgress("Eroding...", 0.25L);
  TRecordingDisplay display;
  TStatus shown(&display);
  // The worker has no display of its own; its report reaches the screen through this call. The
  // zero event count at the end marks the difference from SetStatus.
  shown.TakeReport(worker.Report());
  EXPECT_TRUE(shown.Busy());
  EXPECT_EQ(shown.Text(), "Eroding... 25%");
  EXPECT_EQ(shown.Report().Percent, 25);
  worker.SetStatus();
  shown.TakeReport(worker.Report());
  const std::vector<std::pair<std::string, bool>> expected = {{"Eroding... 25%", true},
                                                              {"Ready", false}};
  EXPECT_EQ(display.shown, expected);
  EXPECT_EQ(display.eventsProcessed, 0);
}

TEST(SetStatus, AnOperationLeftByAnExceptionEndsReady) {
  TRecordingDisplay display;
  TStatus status(&display);
  // The guard is created before the status turns busy, so unwinding destroys it and sets Ready
  // before the exception reaches this check.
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
    // The inner block makes the destructor run before the final check. It must recognise a normal
    // exit, because the operation's text has to survive there.
    TReadyOnFailure guard(status);
    status.SetStatus("Shadowing...");
  }
  EXPECT_TRUE(status.Busy());
}

}  // namespace
}  // namespace orvane
