/*
 * Runs ViewRender on a picture that exists and on one that does not: the viewer gets the path only
 * in the first case, while both show the same two status changes.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "render/viewer.h"
#include "render_fixtures.h"

namespace orvane {
namespace {

using testing::TRecordingViewer;
using testing::TScratchDir;
using testing::TStatusLog;

const std::vector<std::pair<std::string, bool>> kViewingThenReady = {{"Viewing render...", true},
                                                                     {"Ready", false}};

TEST(ViewRender, HandsAnExistingPictureToTheViewer) {
  TScratchDir dir;
  const std::string path = dir.File("tmpaer.bmp");
  // Two bytes are enough: the test needs the file to exist, not to hold a readable picture.
  std::ofstream(path) << "BM";
  TRecordingViewer viewer;
  TStatusLog log;
  TStatus status(&log);
  ViewRender(path, status, viewer);
  EXPECT_EQ(viewer.Opened, std::vector<std::string>{path});
  EXPECT_EQ(log.Shown, kViewingThenReady);
}

TEST(ViewRender, AMissingPictureStartsNothingAndOnlyChangesTheStatus) {
  TScratchDir dir;
  TRecordingViewer viewer;
  TStatusLog log;
  TStatus status(&log);
  ViewRender(dir.File("tmpsat.bmp"), status, viewer);
  EXPECT_TRUE(viewer.Opened.empty());
  EXPECT_EQ(log.Shown, kViewingThenReady);
}

}  // namespace
}  // namespace orvane
