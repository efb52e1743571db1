// The PNG encoder: pictures of several bands, compressed side by side, read back by libpng exactly,
// for every filter and sample layout.
#include <gtest/gtest.h>

#include "picture/png_stream.h"
#include "png_decode.h"

namespace orvane {
namespace {

struct TLayout {
  const char* Name;
  int BitDepth, ColourType, Channels;
};
const TLayout Layouts[] = {{"grey 8", 8, 0, 1}, {"grey 16", 16, 0, 1}, {"RGB 8", 8, 2, 3}};
const TPngCompression Compressions[] = {
    {1, TPngCompression::None, 0}, {1, TPngCompression::Sub, 3}, {6, TPngCompression::Up, 0}};

TEST(PngStream, PicturesOfManyBandsReadBackExactlyWithEveryFilter) {
  constexpr int Width = 601, Height = 907;  // about 1.6 MB of RGB samples: two bands and a piece
  for (const TLayout& layout : Layouts)
    for (const TPngCompression& compression : Compressions) {
      SCOPED_TRACE(std::string(layout.Name) + ", filter " + std::to_string(compression.Filter));
      const int bytes = layout.BitDepth / 8;
      std::vector<std::vector<std::uint8_t>> rows(
          Height, std::vector<std::uint8_t>(Width * layout.Channels * bytes));
      std::uint32_t state = 12345;
      for (int y = 0; y < Height; ++y)
        for (std::size_t i = 0; i < rows[y].size(); ++i) {
          state = state * 1103515245u + 12345u;
          // Smooth ramps with some noise, so every filter has something to do.
          rows[y][i] = static_cast<std::uint8_t>((y + static_cast<int>(i) / 7) + (state >> 29));
        }
      const auto file = Collect([&](const TByteSink& sink) {
        TPngStream png(sink, Width, Height, layout.BitDepth, layout.ColourType, compression);
        for (const auto& row : rows) png.WriteRow(row.data());
        png.Finish();
      });
      // zlib checks the joined stream and its checksum; libpng reads the picture back.
      EXPECT_EQ(testing::InflatedPngData(file).size(),
                std::size_t(Height) * (1 + Width * layout.Channels * bytes));
      const auto picture = testing::DecodePng(file);
      ASSERT_EQ(picture.Width, Width);
      ASSERT_EQ(picture.Height, Height);
      ASSERT_EQ(picture.Channels, layout.Channels);
      int wrong = 0;
      for (int y = 0; y < Height; ++y)
        for (int s = 0; s < Width * layout.Channels; ++s) {
          const int expected = bytes == 2 ? rows[y][2 * s] << 8 | rows[y][2 * s + 1] : rows[y][s];
          wrong += picture.Rows[y][s] != expected;
        }
      EXPECT_EQ(wrong, 0);
    }
}

TEST(PngStream, RefusesTheWrongNumberOfRows) {
  TMemorySink memory;
  const TByteSink sink = memory.Sink();
  const std::uint8_t row[4] = {};
  TPngStream few(sink, 4, 2, 8, 0);
  few.WriteRow(row);
  EXPECT_THROW(few.Finish(), std::logic_error);
  TPngStream many(sink, 4, 1, 8, 0);
  many.WriteRow(row);
  EXPECT_THROW(many.WriteRow(row), std::logic_error);
}

}  // namespace
}  // namespace orvane
