// The progress display: plain lines for logs, one redrawn bar line on a terminal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "cli/progress.h"
#include "model/status.h"

namespace orvane::cli {
namespace {

// What the aerial view reports: a starting text, then one percentage per depth row.
void ReportLikeTheAerialView(TStatus& status) {
  status.SetStatus("Rendering Aerial view...");
  for (int row = 0; row < 2033; ++row)
    status.SetProgress("Rendering Aerial view...", row / 2032.0L);
  status.SetStatus();
}

TEST(Progress, PlainLinesShowEachTextOnceAndLeaveOutReady) {
  std::ostringstream err;
  TProgressDisplay display(err, TProgressStyle::Lines);
  TStatus status(&display);

  status.SetStatus("Lighting...");
  status.SetStatus("Shadowing...");
  status.SetStatus("Lighting...");
  status.SetStatus();
  status.SetStatus("Saving render...");
  status.SetStatus();
  status.SetStatus("Saving render...");  // a new operation with the same text
  status.SetStatus();

  EXPECT_EQ(err.str(),
            "Lighting...\nShadowing...\nLighting...\nSaving render...\nSaving render...\n");
}

TEST(Progress, PlainLinesShowACountingStepOnceWithoutItsPercentages) {
  std::ostringstream err;
  TProgressDisplay display(err, TProgressStyle::Lines);
  TStatus status(&display);
  ReportLikeTheAerialView(status);
  // A counting step that begins without a text of its own, as erosion's does.
  status.SetStatus("Eroding...");
  status.SetProgress("Eroding...", 0.3L);
  status.SetProgress("Eroding...", 0.9L);
  status.SetProgress("Adding rock...", 0.5L);

  EXPECT_EQ(err.str(), "Rendering Aerial view...\nEroding...\nAdding rock...\n");
}

TEST(Progress, ATerminalRedrawsOneLineAndClearsIt) {
  std::ostringstream err;
  TProgressDisplay display(err, TProgressStyle::Bar);
  TStatus status(&display);
  ReportLikeTheAerialView(status);
  display.Clear();

  const std::string text = err.str();
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 1 + 101 + 1);
  EXPECT_THAT(text, ::testing::EndsWith("\r\x1b[K"));
  EXPECT_THAT(text, ::testing::HasSubstr(
                        "\rRendering Aerial view... [###############               ]  50%\x1b[K"));
}

TEST(Progress, ClearingANonTerminalWritesNothing) {
  std::ostringstream err;
  TProgressDisplay display(err, TProgressStyle::Lines);
  TStatus status(&display);
  status.SetStatus("Adding rock...");
  display.Clear();
  EXPECT_EQ(err.str(), "Adding rock...\n");
}

TEST(Progress, ABarIsDrawnOnlyForACountingStep) {
  // A step that reports its progress as data gets a bar; a text, whatever its words, stays as it is.
  const struct {
    const char* Stage;
    long double Fraction;
    const char* Line;
  } counting[] = {
      {"Rendering Satellite view...", 2 / 512.0L,
       "Rendering Satellite view... [                              ]   0%"},
      {"Rendering Satellite view...", 509 / 512.0L,
       "Rendering Satellite view... [############################# ]  99%"},
      {"Rendering Aerial view...", 510 / 512.0L,
       "Rendering Aerial view... [##############################] 100%"},
  };
  for (const auto& c : counting) {
    TStatus status;
    status.SetProgress(c.Stage, c.Fraction);
    EXPECT_EQ(ProgressLine(status.Report()), c.Line) << c.Stage;
  }
  for (const char* text : {"Rendering Aerial view...", "Adding rock...", "50%", "Odd 25%"}) {
    TStatus status;
    status.SetStatus(text);
    EXPECT_EQ(ProgressLine(status.Report()), text);
  }
}

}  // namespace
}  // namespace orvane::cli
