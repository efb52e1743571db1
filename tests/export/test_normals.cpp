// Normal maps: flat ground, known slopes in both conventions, and where the pixels land.
#include <gtest/gtest.h>

#include "export/normals.h"
#include "export_fixtures.h"

namespace orvane::exports {
namespace {

using testing::Final;

constexpr int Side = 257;
// One-metre cells and 1/128 m a height unit: 128 units a cell is a rise of 45 degrees.
const TUnits Units{1.0, 65535.0 / 128};

struct TSlopeCase {
  const char* Name;
  int (*Height)(int x, int y);
  TNormalPixel OpenGl;
  TNormalPixel DirectX;
};

// A 45-degree slope: n = (-1, 0, 1) / sqrt(2) and the like, channels (1 - 0.7071) x 127.5 = 37.4
// and (1 + 0.7071) x 127.5 = 217.6.
const TSlopeCase SlopeCases[] = {
    {"flat", [](int, int) { return 30000; }, {128, 128, 255}, {128, 128, 255}},
    {"rising east", [](int x, int) { return 128 * x; }, {37, 128, 218}, {37, 128, 218}},
    {"rising south", [](int, int y) { return 128 * y; }, {128, 218, 218}, {128, 37, 218}},
    // Rising toward row 0 (north): the normal leans south, down the picture.
    {"rising north",
     [](int, int y) { return 128 * (Side - 1 - y); },
     {128, 37, 218},
     {128, 218, 218}},
};

TEST(NormalPixel, PlanesAndSlopesInBothConventionsInsideAndAtTheEdges) {
  for (const TSlopeCase& c : SlopeCases) {
    SCOPED_TRACE(c.Name);
    const auto map = testing::HeightMap(Side, c.Height);
    for (auto [x, y] :
         {std::pair{100, 50}, std::pair{0, 0}, std::pair{Side - 1, Side - 1}, std::pair{0, 77}}) {
      EXPECT_EQ(NormalPixel(Final(*map), x, y, Units, TNormalConvention::OpenGl), c.OpenGl)
          << x << "," << y;
      EXPECT_EQ(NormalPixel(Final(*map), x, y, Units, TNormalConvention::DirectX), c.DirectX)
          << x << "," << y;
    }
  }
}

TEST(NormalPixel, CellSizeAndHeightScaleSetTheSlope) {
  // Rising 128 units a cell: 45 degrees with 1 m cells, about 26.6 degrees with 2 m cells.
  const auto map = testing::HeightMap(Side, [](int x, int) { return 128 * x; });
  const TNormalPixel steep =
      NormalPixel(Final(*map), 10, 10, TUnits{1, 65535.0 / 128}, TNormalConvention::OpenGl);
  const TNormalPixel gentle =
      NormalPixel(Final(*map), 10, 10, TUnits{2, 65535.0 / 128}, TNormalConvention::OpenGl);
  EXPECT_EQ(steep.R, 37);
  EXPECT_EQ(gentle.R, 70);  // n = (-1, 0, 2) / sqrt(5): (1 - 0.4472) x 127.5 = 70.48
}

TEST(NormalPng, IsSideBySideRgbWithEachCellAtItsColumnAndRow) {
  // A single bump at column 10, row 3 tilts its four neighbours away from it.
  const auto map =
      testing::HeightMap(Side, [](int x, int y) { return x == 10 && y == 3 ? 5120 : 0; });
  const auto picture = testing::DecodePng(testing::Bytes([&](const TByteSink& sink) {
    WriteNormalPng(Final(*map), Units, TNormalConvention::OpenGl, WholeMap(*map), sink);
  }));
  ASSERT_EQ(picture.Width, Side);
  ASSERT_EQ(picture.Height, Side);
  ASSERT_EQ(picture.BitDepth, 8);
  ASSERT_EQ(picture.Channels, 3);
  int wrong = 0;
  for (int y = 0; y < Side; ++y)
    for (int x = 0; x < Side; ++x) {
      const TNormalPixel p = NormalPixel(Final(*map), x, y, Units, TNormalConvention::OpenGl);
      wrong +=
          picture.At(x, y, 0) != p.R || picture.At(x, y, 1) != p.G || picture.At(x, y, 2) != p.B;
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(picture.At(11, 3, 0), 128);  // east of the bump: leans east, red up
  EXPECT_LT(picture.At(9, 3, 0), 128);
  EXPECT_GT(picture.At(10, 2, 1), 128);  // north of it: leans north, green up in OpenGL
  EXPECT_LT(picture.At(10, 4, 1), 128);
  EXPECT_EQ(picture.At(100, 100, 2), 255);
}

}  // namespace
}  // namespace orvane::exports
