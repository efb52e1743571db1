// The PNG encoder: pictures of several bands, compressed side by side, read back by libpng exactly,
// for every filter and sample layout.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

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

// The checksum of every length around a chunk of sixteen and around the point where the sums are
// reduced, of random bytes and of bytes all 255 (the largest sums), from the start and after the
// checksum of earlier bytes.
TEST(Adler32, EqualsZlibs) {
  std::vector<std::uint8_t> noise(70000), full(70000, 255);
  std::uint32_t state = 7;
  for (std::uint8_t& byte : noise)
    byte = static_cast<std::uint8_t>((state = state * 1103515245u + 12345u) >> 24);
  for (const std::vector<std::uint8_t>* bytes : {&noise, &full})
    for (const std::size_t size :
         {0, 1, 15, 16, 17, 255, 5535, 5536, 5551, 5552, 5553, 11104, 11105, 65535, 70000})
      for (const std::uint32_t before : {1u, 0u, 0xFFF0FFF0u, 0xABCD1234u % 65521u}) {
        const std::uint32_t zlib =
            static_cast<std::uint32_t>(adler32(before, bytes->data(), static_cast<uInt>(size)));
        ASSERT_EQ(Adler32(before, bytes->data(), size), zlib)
            << size << " bytes after " << before << (bytes == &full ? ", all 255" : "");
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
