/*
 * Saves render buffers as BMP files in scratch folders and compares the bytes on disk with header
 * values, pixel order and file sizes spelled out here. In the size tests, FillPattern gives the
 * buffer distinguishable pixels, SaveRender writes them, and U16At and U32At pick the header
 * numbers out of the file. The other tests cover what surrounds the write: status messages,
 * replacing an existing file, a failed save, refused sizes and saving through a link.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>

#include "picture/bmp.h"
#include "render/save_render.h"
#include "render_fixtures.h"
#include "system/save_file.h"

namespace orvane {
namespace {

using testing::NewBuffer;
using testing::ReadFileBytes;
using testing::TScratchDir;
using testing::TStatusLog;
using testing::TWriteDenied;

// Reads a little-endian number by starting at its highest byte, so the bytes 36 00 00 00 (hex)
// give 54. The cast to unsigned char keeps bytes of 0x80 and above from being sign-extended into
// the upper bits. The caller must make sure that offset + 3 lies inside the string.
std::uint32_t U32At(const std::string& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
  return value;
}

// The 16-bit counterpart of U32At, low byte first: 18 00 (hex) gives 24.
std::uint16_t U16At(const std::string& bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[offset]) |
                                    (static_cast<unsigned char>(bytes[offset + 1]) << 8));
}

// Every pixel differs from its neighbours, so a swapped axis, channel or row order shows.
void FillPattern(TRenderBuffer& buffer) {
  // Red and green wrap every 256 pixels, so blue carries the number of the 256-pixel block: [300,
  // 600] becomes {44, 88, 25}, with blue 1 + 4 * 2 + 16. At the far corner of an 8192 x 4096
  // picture blue is 31 + 60 + 16 = 107, which still fits a byte.
  for (int x = 0; x < buffer.Width(); ++x)
    for (int y = 0; y < buffer.Height(); ++y)
      buffer[x][y] = TRGB{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                          static_cast<std::uint8_t>(x / 256 + 4 * (y / 256) + 16)};
}

// The sizes are literal numbers rather than computed ones, so they check the writer's arithmetic
// independently. imageSize is width * height * 3 and fileSize adds the 54 header bytes: 4 x 1
// gives 12 and 66.
struct TSizeCase {
  int width, height;
  std::uint32_t imageSize, fileSize;
};

class SaveRenderSizes : public ::testing::TestWithParam<TSizeCase> {};

// Every width used here is a multiple of four, so a row of 3 * width bytes already meets BMP's
// four-byte row alignment and the file holds no padding.
TEST_P(SaveRenderSizes, HeaderDescribesAnUnpaddedBottomUpPicture) {
  const TSizeCase c = GetParam();
  TScratchDir dir;
  // The classic buffer, or one just large enough for the picture.
  auto buffer = std::make_unique<TRenderBuffer>(std::max(RenderWidth, c.width),
                                                std::max(RenderHeight, c.height));
  FillPattern(*buffer);
  TStatus status;
  SaveRender(*buffer, dir.File("picture.bmp"), c.width, c.height, status);

  const std::string file = ReadFileBytes(dir.File("picture.bmp"));
  // An ASSERT, because the header reads and the pixel loop below index the string on the strength
  // of this size.
  ASSERT_EQ(file.size(), c.fileSize);
  EXPECT_EQ(file.substr(0, 2), "BM");
  // offset, width in bytes, expected value
  const std::tuple<int, int, std::uint32_t> fields[] = {{2, 4, c.fileSize},
                                                        {6, 2, 0},
                                                        {8, 2, 0},
                                                        {10, 4, 54},
                                                        {14, 4, 40},
                                                        {18, 4, std::uint32_t(c.width)},
                                                        {22, 4, std::uint32_t(c.height)},
                                                        {26, 2, 1},
                                                        {28, 2, 24},
                                                        {30, 4, 0},
                                                        {34, 4, c.imageSize},
                                                        {38, 4, 0},
                                                        {42, 4, 0},
                                                        {46, 4, 0},
                                                        {50, 4, 0}};
  for (const auto& [offset, size, expected] : fields) {
    SCOPED_TRACE(::testing::Message() << "header offset " << offset);
    EXPECT_EQ(size == 2 ? U16At(file, offset) : U32At(file, offset), expected);
  }
  // The header built on its own must equal the one in the file, so checking the fields above
  // covers BmpHeader too.
  const std::array<std::uint8_t, 54> header = BmpHeader(c.width, c.height);
  EXPECT_EQ(std::string(header.begin(), header.end()), file.substr(0, 54));

  // Rows bottom-up, pixels left to right, each as B, G, R; columns and rows beyond the picture never appear.
  std::size_t at = 54;
  // The position advances by three per pixel and skips nothing between rows. For 4 x 1 it runs
  // from 54 to 66, exactly the file size.
  for (int y = c.height - 1; y >= 0; --y) {
    for (int x = 0; x < c.width; ++x, at += 3) {
      const TRGB p = (*buffer)[x][y];
      if (static_cast<unsigned char>(file[at]) != p.B ||
          static_cast<unsigned char>(file[at + 1]) != p.G ||
          static_cast<unsigned char>(file[at + 2]) != p.R) {
        // The comparison is done by hand and FAIL leaves the test at the first wrong pixel; the
        // largest picture has 33,554,432 of them, and one shift would otherwise report millions of
        // failures.
        FAIL() << "pixel [" << x << ", " << y << "] at file offset " << at;
      }
    }
  }
}

// The cases run from a single row of four pixels up to 8192 x 4096, the largest size that is
// accepted; the last test in this file covers the sizes just beyond it.
INSTANTIATE_TEST_SUITE_P(
    PictureSizes, SaveRenderSizes,
    ::testing::Values(TSizeCase{512, 512, 786432, 786486}, TSizeCase{1024, 512, 1572864, 1572918},
                      TSizeCase{4, 1, 12, 66}, TSizeCase{1024, 513, 1575936, 1575990},
                      TSizeCase{4096, 4096, 50331648, 50331702},
                      TSizeCase{8192, 4096, 100663296, 100663350}),
    [](const ::testing::TestParamInfo<TSizeCase>& info) {
      return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
    });

// Pins the byte order with literal values, without the pattern or the loop of the size test. The
// bottom row comes first, so [0][511] sits at offset 54 and [511][0] fills the last three bytes;
// {10, 20, 30} is stored as 1e 14 0a (hex).
TEST(SaveRender, StoresAPixelAsBlueGreenRedAtTheCornersOfTheFile) {
  TScratchDir dir;
  auto buffer = NewBuffer();
  (*buffer)[0][511] = TRGB{1, 2, 3};     // bottom-left: first in the file
  (*buffer)[511][0] = TRGB{10, 20, 30};  // top-right: last in the file
  TStatus status;
  SaveRender(*buffer, dir.File("tmpsat.bmp"), 512, 512, status);
  const std::string file = ReadFileBytes(dir.File("tmpsat.bmp"));
  ASSERT_EQ(file.size(), 786486u);
  EXPECT_EQ(file.substr(54, 3), std::string("\x03\x02\x01", 3));
  EXPECT_EQ(file.substr(file.size() - 3), std::string("\x1e\x14\x0a", 3));
}

TEST(SaveRender, ReportsSavingThenReady) {
  TScratchDir dir;
  auto buffer = NewBuffer();
  TStatusLog log;
  TStatus status(&log);
  SaveRender(*buffer, dir.File("tmpaer.bmp"), 1024, 512, status);
  // Comparing the whole log also rules out extra messages and a different order.
  EXPECT_EQ(log.Shown, (std::vector<std::pair<std::string, bool>>{{"Saving render...", true},
                                                                  {"Ready", false}}));
}

TEST(SaveRender, ReplacesALongerFileWithExactlyTheNewPicture) {
  TScratchDir dir;
  const std::string path = dir.File("tmpsat.bmp");
  // The old file is longer than the 786,486 bytes of the new one, so overwriting it in place
  // without truncating would leave a tail of x bytes. The temporary stream closes at the end of
  // the statement, before the save starts.
  std::ofstream(path, std::ios::binary) << std::string(2'000'000, 'x');
  auto buffer = NewBuffer();
  TStatus status;
  SaveRender(*buffer, path, 512, 512, status);
  EXPECT_EQ(std::filesystem::file_size(path), 786486u);
  // One entry in the folder means the save left no helper file beside the picture.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(SaveRender, FailureInAnUnwritableFolderIsReportedAndLeavesTheOldPictureAndReady) {
  TScratchDir dir;
  const std::string path = dir.File("tmpsat.bmp");
  std::ofstream(path, std::ios::binary) << "previous picture";
  auto buffer = NewBuffer();
  TStatusLog log;
  TStatus status(&log);
  {
    // The inner block ends this guard's life before the checks below read the folder, and before
    // dir is destroyed.
    TWriteDenied denied(dir.Path());
    try {
      SaveRender(*buffer, path, 512, 512, status);
      FAIL() << "the save was reported as done";
    } catch (const TFileError& error) {
      EXPECT_EQ(error.Path, path);
      EXPECT_EQ(error.Reason, "File access denied");
    }
  }
  // The exception must not leave the status stuck on the saving message.
  EXPECT_FALSE(status.Busy());
  EXPECT_EQ(status.Text(), "Ready");
  EXPECT_EQ(log.Shown.back(), (std::pair<std::string, bool>{"Ready", false}));
  EXPECT_EQ(ReadFileBytes(path), "previous picture");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(SaveRender, RefusesSizesOutsideTheBufferBeforeTouchingAnything) {
  TScratchDir dir;
  auto buffer = NewBuffer();
  TStatusLog log;
  TStatus status(&log);
  // 1028 is a multiple of four, so it is the buffer's width that rules it out. 513 does fit the
  // buffer, but its rows would take 1539 bytes and need padding.
  for (const auto& [width, height] : {std::pair{0, 512}, std::pair{1028, 512}, std::pair{512, 514},
                                      std::pair{512, 0}, std::pair{513, 512}}) {
    SCOPED_TRACE(::testing::Message() << width << " x " << height);
    EXPECT_THROW(SaveRender(*buffer, dir.File("bad.bmp"), width, height, status),
                 std::invalid_argument);
  }
  // An empty log shows that the sizes are checked before the saving message is shown, not merely
  // before the file is opened.
  EXPECT_TRUE(log.Shown.empty());
  EXPECT_FALSE(std::filesystem::exists(dir.File("bad.bmp")));
}

// The window's pictures take the save path every output takes: through a link to the file it
// names, keeping that file's mode.
TEST(SaveRender, FollowsALinkAndKeepsTheReplacedFilesMode) {
  testing::TScratchDir dir;
  std::filesystem::create_directory(dir.Path() / "pictures");
  const std::string kept = dir.File("pictures/satellite.bmp");
  std::ofstream(kept) << "previous";
  ::chmod(kept.c_str(), 0600);
  // The target is relative, so it resolves from the folder that holds the link.
  std::filesystem::create_symlink("pictures/satellite.bmp", dir.File("tmpsat.bmp"));
  auto buffer = testing::NewBuffer();
  TStatus status;
  SaveRender(*buffer, dir.File("tmpsat.bmp"), 512, 512, status);
  // If the save had put a regular file in place of the link, read_symlink would throw here.
  EXPECT_EQ(std::filesystem::read_symlink(dir.File("tmpsat.bmp")).string(),
            "pictures/satellite.bmp");
  EXPECT_EQ(testing::ReadFileBytes(kept).size(), 786486u);
  struct stat info {};
  ASSERT_EQ(::stat(kept.c_str(), &info), 0);
  // The mask drops the file type bits of st_mode and leaves the permission bits.
  EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST(SaveRender, RefusesPicturesBeyond8192x4096EvenInALargerBuffer) {
  TScratchDir dir;
  TRenderBuffer buffer(8200, 4100);
  TStatus status;
  // Both sizes fit the 8200 x 4100 buffer and both widths are multiples of four, so neither of
  // those rules can be what refuses them.
  for (const auto& [width, height] : {std::pair{8196, 4}, std::pair{8, 4097}}) {
    SCOPED_TRACE(::testing::Message() << width << " x " << height);
    EXPECT_THROW(SaveRender(buffer, dir.File("bad.bmp"), width, height, status),
                 std::invalid_argument);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("bad.bmp")));
}

}  // namespace
}  // namespace orvane
