// The render buffer: a picture of any size, addressed [X][Y] column by column.
#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

#include "model/map_store.h"
#include "picture/picture.h"

namespace orvane {
namespace {

constexpr TRGB kBlack{0, 0, 0};

// Every pixel its own colour, so that a swapped axis or a shifted column shows.
void FillPattern(TRenderBuffer& buffer) {
  for (int x = 0; x < buffer.Width(); ++x)
    for (int y = 0; y < buffer.Height(); ++y)
      buffer[x][y] = TRGB{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                          static_cast<std::uint8_t>(x ^ y)};
}

bool AllBlack(const TRenderBuffer& buffer) {
  for (const auto& column : buffer)
    for (const TRGB& pixel : column)
      if (pixel != kBlack) return false;
  return true;
}

TEST(RenderBuffer, ANewBufferIsTheClassic1025x513InBlack) {
  const TRenderBuffer buffer;
  EXPECT_EQ(buffer.Width(), RenderWidth);
  EXPECT_EQ(buffer.Height(), RenderHeight);
  EXPECT_TRUE(AllBlack(buffer));
}

TEST(RenderBuffer, ColumnsFollowEachOtherAndTheirPixelsRunDownTheColumn) {
  TRenderBuffer buffer(7, 5);
  FillPattern(buffer);
  EXPECT_EQ(buffer[3].size(), 5u);
  EXPECT_EQ(buffer[3].data(), buffer.data() + 3 * 5);
  EXPECT_EQ(buffer.data()[3 * 5 + 4], (TRGB{3, 4, 7}));
  int columns = 0;
  for (const auto& column : buffer) {
    EXPECT_EQ(column.data(), buffer[static_cast<std::size_t>(columns)].data());
    ++columns;
  }
  EXPECT_EQ(columns, 7);
}

TEST(RenderBuffer, ResizingKeepsThePixelsOfTheSameSizeAndBlackensAnyOther) {
  TRenderBuffer buffer(64, 32);
  FillPattern(buffer);
  const TRenderBuffer before = buffer;
  buffer.Resize(64, 32);
  EXPECT_TRUE(buffer == before);

  // Smaller (in the memory already held), then larger than ever (in memory of its own), then
  // the first size again: black every time.
  for (const auto& [width, height] : {std::pair{16, 8}, std::pair{65, 40}, std::pair{64, 32}}) {
    SCOPED_TRACE(::testing::Message() << width << " x " << height);
    FillPattern(buffer);
    buffer.Resize(width, height);
    EXPECT_EQ(buffer.Width(), width);
    EXPECT_EQ(buffer.Height(), height);
    EXPECT_TRUE(AllBlack(buffer));
  }
  EXPECT_THROW(buffer.Resize(0, 5), std::invalid_argument);
  EXPECT_THROW(TRenderBuffer(5, 0), std::invalid_argument);
}

TEST(RenderBuffer, CopiesHoldTheSameSizeAndPixelsAndCompareEqual) {
  TRenderBuffer buffer(9, 4);
  FillPattern(buffer);
  TRenderBuffer copy;
  copy = buffer;
  EXPECT_EQ(copy.Width(), 9);
  EXPECT_EQ(copy.Height(), 4);
  EXPECT_TRUE(copy == buffer);
  copy[8][3] = TRGB{1, 1, 1};
  EXPECT_FALSE(copy == buffer);
  // The same pixels in another shape are another picture.
  EXPECT_FALSE(TRenderBuffer(6, 6) == TRenderBuffer(4, 9));

  // A move hands the pixels over.
  const TRGB* const pixels = copy.data();
  TRenderBuffer moved = std::move(copy);
  EXPECT_EQ(moved.data(), pixels);
  EXPECT_EQ(moved[8][3], (TRGB{1, 1, 1}));
  buffer = std::move(moved);
  EXPECT_EQ(buffer.data(), pixels);
  EXPECT_EQ(buffer.Width(), 9);
}

}  // namespace
}  // namespace orvane
