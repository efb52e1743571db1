#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "render/bmp_writer.h"
#include "render/sampling.h"
#include "render/satellite.h"
#include "plain_forms.h"
#include "render_test_support.h"

namespace orvane {
namespace {

using testing::NewBuffer;
using testing::NewMap;
using testing::ReadFileBytes;
using testing::TRecordingViewer;
using testing::TScratchDir;
using testing::TStatusLog;
using testing::TWriteDenied;

constexpr TRGB kBlack{0, 0, 0};
constexpr TRGB kLeftOver{9, 99, 199};

// A map whose every cell has a colour of its own and nothing black.
std::unique_ptr<TMap> PatternMap() {
  auto map = NewMap();
  for (int x = 0; x <= GridHigh; ++x)
    for (int y = 0; y <= GridHigh; ++y)
      map->Final.SetCell(x, y, {static_cast<std::uint16_t>(x + y),
                          TRGB{static_cast<std::uint8_t>(x | 1), static_cast<std::uint8_t>(y | 1),
                               static_cast<std::uint8_t>(1 + (x >> 8) + 2 * (y >> 8))}});
  return map;
}

TEST(PaintSatellite, ReportsEveryRowWithItsPercentageBeforeReady) {
  auto map = NewMap();
  auto buffer = NewBuffer();
  TStatusLog log;
  TStatus status(&log);
  PaintSatellite(*map, *buffer, status);

  const std::vector<std::string> texts = log.Texts();
  ASSERT_EQ(texts.size(), 1u + 508u + 1u);
  EXPECT_EQ(texts.front(), "Rendering Satellite view...");
  EXPECT_EQ(texts.back(), "Ready");
  EXPECT_FALSE(status.Busy());
  // row, percentage; halves round to even and 100% is never reached
  for (const auto& [row, percent] : {std::pair{2, 0}, std::pair{64, 12}, std::pair{192, 38}, std::pair{320, 62},
                                     std::pair{448, 88}, std::pair{509, 99}}) {
    EXPECT_EQ(texts[1 + row - 2], "Rendering Satellite view... " + std::to_string(percent) + "%");
  }
}

TEST(PaintSatellite, CopiesCells2To509FramedInBlackAndLeavesTheRestOfTheBuffer) {
  auto map = PatternMap();
  auto buffer = NewBuffer();
  for (auto& column : *buffer) column.fill(kLeftOver);
  TStatus status;
  PaintSatellite(*map, *buffer, status);

  for (int x = 0; x <= 1024; ++x) {
    for (int y = 0; y <= 512; ++y) {
      TRGB expected = kLeftOver;
      if (x <= 512) expected = (x >= 2 && x <= 509 && y >= 2 && y <= 509) ? map->Final.Colour(x, y) : kBlack;
      if ((*buffer)[x][y] != expected) FAIL() << "pixel [" << x << ", " << y << "]";
    }
  }
}

// The picture copies the cells because a sample at a whole position is the cell itself; checked
// here against the bilinear sample over a map of random heights and colours.
TEST(PaintSatellite, EqualsThePlainFormSamplingEveryShownCell) {
  auto map = NewMap();
  std::mt19937 random(19);
  testing::UpdateCells(map->Final, [&](TCell& cell) {
      cell = {static_cast<std::uint16_t>(random()), TRGB{static_cast<std::uint8_t>(random()),
                                                         static_cast<std::uint8_t>(random()),
                                                         static_cast<std::uint8_t>(random())}};
  });
  auto buffer = NewBuffer();
  auto expected = NewBuffer();
  TStatus status;
  PaintSatellite(*map, *buffer, status);
  plain::PaintSatellite(*map, *expected);
  EXPECT_TRUE(*buffer == *expected);
}

TEST(RenderSatellite, SavesThenShowsThePictureAndGivesTheSameFileTwice) {
  auto map = PatternMap();
  auto buffer = NewBuffer();
  TScratchDir dir;
  const std::string path = dir.File("tmpsat.bmp");
  TRecordingViewer viewer;
  TStatusLog log;
  TStatus status(&log);

  RenderSatellite(*map, *buffer, status, viewer, path);
  const std::string first = ReadFileBytes(path);
  ASSERT_EQ(first.size(), 786486u);
  EXPECT_EQ(viewer.Opened, std::vector<std::string>{path});
  const std::vector<std::string> texts = log.Texts();
  EXPECT_EQ(std::vector<std::string>(texts.end() - 5, texts.end()),
            (std::vector<std::string>{"Ready", "Saving render...", "Ready", "Viewing render...", "Ready"}));

  // Picture pixel [2, 2] is the third column of the third row from the top.
  const std::size_t rowBytes = 512 * 3;
  const std::size_t at = 54 + (511 - 2) * rowBytes + 2 * 3;
  const TRGB cell = map->Final.Colour(2, 2);
  EXPECT_EQ(first.substr(at, 3), std::string({char(cell.B), char(cell.G), char(cell.R)}));

  for (auto& column : *buffer) column.fill(kLeftOver);
  RenderSatellite(*map, *buffer, status, viewer, path);
  EXPECT_EQ(ReadFileBytes(path), first);
}

TEST(RenderSatellite, AFailedSaveDoesNotStartTheViewerAndLeavesReady) {
  auto map = NewMap();
  auto buffer = NewBuffer();
  TScratchDir dir;
  TRecordingViewer viewer;
  TStatus status;
  {
    TWriteDenied denied(dir.Path());
    EXPECT_THROW(RenderSatellite(*map, *buffer, status, viewer, dir.File("tmpsat.bmp")), TFileError);
  }
  EXPECT_TRUE(viewer.Opened.empty());
  EXPECT_FALSE(status.Busy());
  EXPECT_EQ(status.Text(), "Ready");
}

}  // namespace
}  // namespace orvane
