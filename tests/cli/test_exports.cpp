// The tool's own files: PNG pictures, the 16-bit heightmap, raw samples, and whole-file writes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>

#include <memory>
#include <string>

#include "cli_fixtures.h"
#include "export/heights.h"
#include "export/region.h"
#include "picture/bmp.h"
#include "picture/picture_file.h"
#include "png_reader.h"
#include "system/save_file.h"
#include "system/write_file.h"

namespace orvane::cli {
namespace {

// Heights that differ along both axes and in both bytes, with the extremes at known cells.
std::unique_ptr<TMap> PatternedMap() {
  auto map = std::make_unique<TMap>();
  // The cast wraps modulo 65536: cell [512, 512] gives 132096, stored as 1024. The unequal steps
  // make a swap of the axes show.
  for (int x = 0; x < GridSize; ++x)
    for (int y = 0; y < GridSize; ++y)
      map->Final.Height(x, y) = static_cast<std::uint16_t>(x * 251 + y * 7);
  // Set after the fill, which would overwrite them. The opposite corners [512, 0] and [0, 512] get
  // different values, so a transposed image is caught, and 0x0102 has two different bytes to
  // reveal their order.
  map->Final.Height(0, 0) = 0;
  map->Final.Height(512, 0) = 65535;
  map->Final.Height(0, 512) = 0x0102;
  map->Rock.Height(5, 5) = 999;  // other layers play no part
  return map;
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  WriteWholeFile(path, bytes.data(), bytes.size());
}

TEST(HeightmapPng, ReadsBackAs16BitGreyWithEveryHeightUnscaledAndXAcross) {
  const auto map = PatternedMap();
  testing::TScratchDir dir;
  // The writer hands its bytes to a sink; they are gathered in memory first and then saved as one
  // file for the reader.
  WriteBytes(dir.File("h.png"), Collect([&](const TByteSink& sink) {
               exports::WriteHeightPng16(exports::THeightField(*map, exports::THeightLayer::Final),
                                         exports::WholeMap(*map), sink);
             }));

  const testing::TPngImage image = testing::ReadPng(dir.File("h.png"));
  ASSERT_TRUE(image.Ok);
  EXPECT_EQ(image.Width, 513u);
  EXPECT_EQ(image.Height, 513u);
  EXPECT_EQ(image.BitDepth, 16);
  EXPECT_EQ(image.ColourType, PNG_COLOR_TYPE_GRAY);
  // Mismatches are counted, so a broken writer gives one failure and not up to 263169 of them.
  int wrong = 0;
  for (int y = 0; y < GridSize; ++y)
    for (int x = 0; x < GridSize; ++x) {
      const auto& row = image.Rows[y];
      // PNG stores 16-bit samples high byte first, the reverse of the raw format tested below.
      const int sample = row[2 * x] << 8 | row[2 * x + 1];
      wrong += sample != map->Final.Height(x, y);
    }
  EXPECT_EQ(wrong, 0);
}

TEST(HeightmapRaw, IsRowByRowLittleEndianWithXInner) {
  const auto map = PatternedMap();
  const std::vector<std::uint8_t> raw = Collect([&](const TByteSink& sink) {
    exports::WriteHeightRaw16(exports::THeightField(*map, exports::THeightLayer::Final),
                              exports::WholeMap(*map), sink);
  });
  // Must hold before the lambda indexes the bytes: 526338 in all.
  ASSERT_EQ(raw.size(), 513u * 513u * 2u);
  auto sample = [&](int x, int y) {
    const std::size_t at = 2 * (static_cast<std::size_t>(y) * 513 + x);
    return raw[at] | raw[at + 1] << 8;
  };
  // Row 512 starts at 2 * 512 * 513 = 525312, and 0x0102 is stored there as 02 01.
  EXPECT_EQ(raw[2 * 512 * 513], 0x02) << "cell [0, 512], low byte first";
  EXPECT_EQ(raw[2 * 512 * 513 + 1], 0x01);
  EXPECT_EQ(sample(512, 0), 65535);
  int wrong = 0;
  for (int y = 0; y < GridSize; ++y)
    for (int x = 0; x < GridSize; ++x) wrong += sample(x, y) != map->Final.Height(x, y);
  EXPECT_EQ(wrong, 0);
}

TEST(PicturePng, HoldsTheBuffersTopLeftPixelsAsRgbTopRowFirst) {
  auto buffer = std::make_unique<TRenderBuffer>();
  // Red and green repeat every 256 pixels, so blue carries the rest of both coordinates: pixel
  // [300, 10] is 44, 10, 64, while [44, 10] has blue 0.
  for (int x = 0; x < RenderWidth; ++x)
    for (int y = 0; y < RenderHeight; ++y)
      (*buffer)[x][y] = TRGB{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                             static_cast<std::uint8_t>(x / 256 * 64 + y / 256)};
  testing::TScratchDir dir;

  // The second size overwrites the first picture and takes in columns 512 to 1023.
  for (const auto& [width, height] : {std::pair{512, 512}, std::pair{1024, 512}}) {
    WriteBytes(dir.File("p.png"), Collect([&](const TByteSink& sink) {
                 WritePicturePng(*buffer, width, height, sink);
               }));
    const testing::TPngImage image = testing::ReadPng(dir.File("p.png"));
    ASSERT_TRUE(image.Ok);
    EXPECT_EQ(image.Width, static_cast<std::uint32_t>(width));
    EXPECT_EQ(image.Height, static_cast<std::uint32_t>(height));
    EXPECT_EQ(image.BitDepth, 8);
    EXPECT_EQ(image.ColourType, PNG_COLOR_TYPE_RGB);
    int wrong = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // The buffer is indexed by column first and the PNG by row first, with three bytes a
        // pixel.
        const TRGB& pixel = (*buffer)[x][y];
        const std::uint8_t* stored = &image.Rows[y][3 * x];
        wrong += stored[0] != pixel.R || stored[1] != pixel.G || stored[2] != pixel.B;
      }
    EXPECT_EQ(wrong, 0) << width << " x " << height;
  }
}

// Writing over the old bytes without cutting the file would leave "abc3456789". The listing also
// shows that no helper file stays behind.
TEST(WholeFile, ReplacesALongerFileCompletely) {
  testing::TScratchDir dir;
  const std::string path = dir.File("out.r16");
  WriteWholeFile(path, "0123456789", 10);
  WriteWholeFile(path, "abc", 3);
  EXPECT_EQ(testing::ReadFileBytes(path), "abc");
  EXPECT_THAT(dir.Entries(), ::testing::ElementsAre("out.r16"));
}

TEST(WholeFile, AFailureNamesTheFileAndReasonAndLeavesNothingBehind) {
  testing::TScratchDir dir;
  ::chmod(dir.Path().c_str(), 0755);
  // Mode 0555 lets the folder be listed and entered but lets no file be created in it.
  std::filesystem::create_directory(dir.Path() / "locked");
  ::chmod((dir.Path() / "locked").c_str(), 0555);
  const std::string path = dir.File("locked/h.png");
  try {
    // Root passes permission checks whatever the mode, so the mode alone would not make the write
    // fail under such a user.
    testing::TUnprivilegedFiles unprivileged;
    WriteWholeFile(path, "abc", 3);
    ADD_FAILURE() << "the write should have failed";
  } catch (const TFileError& error) {
    // The error must carry the path exactly as the caller gave it.
    EXPECT_EQ(error.Path, path);
    EXPECT_EQ(error.Reason, "File access denied");
  }
  EXPECT_THAT(dir.Entries(), ::testing::ElementsAre("locked"));
}

}  // namespace
}  // namespace orvane::cli
