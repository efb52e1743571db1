#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "model/map_options.h"
#include "picture/bmp.h"
#include "plain_forms.h"
#include "render/sampling.h"
#include "render/satellite.h"
#include "render_fixtures.h"
#include "system/save_file.h"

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
std::unique_ptr<TMap> PatternMap(int side = GridSize) {
  auto map = std::make_unique<TMap>(side);
  for (int x = 0; x < side; ++x)
    for (int y = 0; y < side; ++y)
      map->Final.SetCell(x, y,
                         {static_cast<std::uint16_t>(x + y),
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
  for (const auto& [row, percent] : {std::pair{2, 0}, std::pair{64, 12}, std::pair{192, 38},
                                     std::pair{320, 62}, std::pair{448, 88}, std::pair{509, 99}}) {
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
      if (x <= 512)
        expected = (x >= 2 && x <= 509 && y >= 2 && y <= 509) ? map->Final.Colour(x, y) : kBlack;
      if ((*buffer)[x][y] != expected) FAIL() << "pixel [" << x << ", " << y << "]";
    }
  }
}

// The picture copies the cells because a sample at a whole position is the cell itself; checked
// here against the bilinear sample over maps of random heights and colours, of every size up to
// 4097 and, for pictures narrower than the map (8193 and 16385 beyond 8192 pixels), of smaller
// maps narrowed the same way, every second, fourth or eighth cell.
struct TSatelliteCase {
  int Side;
  int Widest;
  int Pixels;
};
class PaintSatelliteSizes : public ::testing::TestWithParam<TSatelliteCase> {};

TEST_P(PaintSatelliteSizes, EqualsThePlainFormSamplingEveryShownCell) {
  const auto [side, widest, pixels] = GetParam();
  TMap map(side);
  std::mt19937 random(19);
  testing::UpdateCells(map.Final, [&](TCell& cell) {
    cell = {static_cast<std::uint16_t>(random()),
            TRGB{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                 static_cast<std::uint8_t>(random())}};
  });
  auto buffer = NewBuffer();
  auto expected = NewBuffer();
  TStatus status;
  EXPECT_EQ(SatelliteSize(side, widest), (TPictureSize{pixels, pixels}));
  EXPECT_EQ(PaintSatellite(map, *buffer, status, widest), (TPictureSize{pixels, pixels}));
  plain::PaintSatellite(map, *expected, widest);
  EXPECT_TRUE(*buffer == *expected);
}

INSTANTIATE_TEST_SUITE_P(MapsAndWidths, PaintSatelliteSizes,
                         ::testing::Values(TSatelliteCase{257, WidestSatellite, 256},
                                           TSatelliteCase{513, WidestSatellite, 512},
                                           TSatelliteCase{1025, WidestSatellite, 1024},
                                           TSatelliteCase{2049, WidestSatellite, 2048},
                                           TSatelliteCase{4097, WidestSatellite, 4096},
                                           TSatelliteCase{1025, 1024, 1024},
                                           TSatelliteCase{1025, 512, 512},
                                           TSatelliteCase{1025, 300, 256},
                                           TSatelliteCase{2049, 256, 256}),
                         [](const auto& info) {
                           return "Side" + std::to_string(info.param.Side) + "Widest" +
                                  std::to_string(info.param.Widest);
                         });

TEST(SatelliteSize, IsTheMapUpTo8193AndAtMost8192Pixels) {
  EXPECT_EQ(SatelliteSize(513), (TPictureSize{512, 512}));
  EXPECT_EQ(SatelliteSize(8193), (TPictureSize{8192, 8192}));
  EXPECT_EQ(SatelliteSize(16385), (TPictureSize{8192, 8192}));
  EXPECT_EQ(SatelliteStride(16385), 2);
}

// At every size the picture is (side - 1) pixels a side inside the same two-pixel frame, in a
// buffer of the map's side; columns beyond the map's side are kept only in a buffer of its rows.
TEST(PaintSatellite, ShowsCells2ToSideMinus4OfEveryMapSizeFramedInBlack) {
  for (int side : {257, 1025}) {
    SCOPED_TRACE(side);
    const auto map = PatternMap(side);
    auto buffer = NewBuffer();
    for (auto& column : *buffer) column.fill(kLeftOver);
    TStatus status;
    PaintSatellite(*map, *buffer, status);
    ASSERT_EQ(buffer->Width(), side);
    ASSERT_EQ(buffer->Height(), side);
    for (int x = 0; x < side; ++x) {
      for (int y = 0; y < side; ++y) {
        const bool shown = x >= 2 && x <= side - 4 && y >= 2 && y <= side - 4;
        if ((*buffer)[x][y] != (shown ? map->Final.Colour(x, y) : kBlack))
          FAIL() << "pixel [" << x << ", " << y << "]";
      }
    }
  }
  // A buffer with the map's rows and more columns keeps its columns beyond the map.
  const auto map = PatternMap(257);
  TRenderBuffer buffer(300, 257);
  for (auto& column : buffer) column.fill(kLeftOver);
  TStatus status;
  PaintSatellite(*map, buffer, status);
  EXPECT_EQ(buffer.Width(), 300);
  EXPECT_EQ(buffer[256][100], kBlack);
  EXPECT_EQ(buffer[257][100], kLeftOver);
}

TEST(PaintSatellite, ReportsEveryRowOfASmallMapAsItsFractionOfTheSide) {
  const TMap map(257);
  auto buffer = NewBuffer();
  TStatusLog log;
  TStatus status(&log);
  PaintSatellite(map, *buffer, status);
  const std::vector<std::string> texts = log.Texts();
  ASSERT_EQ(texts.size(), 1u + 252u + 1u);  // rows 2..253
  // row, percentage: row / 256
  for (const auto& [row, percent] :
       {std::pair{2, 1}, std::pair{32, 12}, std::pair{160, 62}, std::pair{253, 99}})
    EXPECT_EQ(texts[1 + row - 2], "Rendering Satellite view... " + std::to_string(percent) + "%");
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
            (std::vector<std::string>{"Ready", "Saving render...", "Ready", "Viewing render...",
                                      "Ready"}));

  // Picture pixel [2, 2] is the third column of the third row from the top.
  const std::size_t rowBytes = 512 * 3;
  const std::size_t at = 54 + (511 - 2) * rowBytes + 2 * 3;
  const TRGB cell = map->Final.Colour(2, 2);
  EXPECT_EQ(first.substr(at, 3), std::string({char(cell.B), char(cell.G), char(cell.R)}));

  for (auto& column : *buffer) column.fill(kLeftOver);
  RenderSatellite(*map, *buffer, status, viewer, path);
  EXPECT_EQ(ReadFileBytes(path), first);
}

TEST(RenderSatellite, SavesThePictureOfEveryMapSizeAtItsSize) {
  const auto map = PatternMap(1025);
  auto buffer = NewBuffer();
  TScratchDir dir;
  const std::string path = dir.File("tmpsat.bmp");
  TNoViewer viewer;
  TStatus status;
  RenderSatellite(*map, *buffer, status, viewer, path);
  const std::string file = ReadFileBytes(path);
  ASSERT_EQ(file.size(), 54u + 1024u * 1024u * 3u);
  // Picture pixel [1021, 1021], the last shown, is the third column from the right of the third
  // row from the bottom.
  const std::size_t at = 54 + 2 * 1024 * 3 + 1021 * 3;
  const TRGB cell = map->Final.Colour(1021, 1021);
  EXPECT_EQ(file.substr(at, 3), std::string({char(cell.B), char(cell.G), char(cell.R)}));
}

TEST(RenderSatellite, AFailedSaveDoesNotStartTheViewerAndLeavesReady) {
  auto map = NewMap();
  auto buffer = NewBuffer();
  TScratchDir dir;
  TRecordingViewer viewer;
  TStatus status;
  {
    TWriteDenied denied(dir.Path());
    EXPECT_THROW(RenderSatellite(*map, *buffer, status, viewer, dir.File("tmpsat.bmp")),
                 TFileError);
  }
  EXPECT_TRUE(viewer.Opened.empty());
  EXPECT_FALSE(status.Busy());
  EXPECT_EQ(status.Text(), "Ready");
}

}  // namespace
}  // namespace orvane
