// The aerial render's integer forms against the real arithmetic they replace: the lateral
// positions, the projection, the blends, the sun's distances, and whole pictures, on the classic
// map and picture and on every map size and a spread of picture sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "model/colour.h"
#include "model/map_options.h"
#include "plain_forms.h"
#include "render/aerial.h"
#include "render/aerial_detail.h"
#include "render_fixtures.h"

namespace orvane {
namespace {

using namespace aerial_detail;
using testing::NewBuffer;
using testing::NewMap;

// A count of 2^-unitBits units as the real it stands for, and back.
long double Real(std::int64_t units, int unitBits) {
  return std::ldexp(static_cast<long double>(units), -unitBits);
}
std::int64_t Units(long double value, int unitBits) {
  return static_cast<std::int64_t>(std::ldexp(value, unitBits));
}

const TAerialGeometry& Classic() {
  static const TAerialGeometry classic(GridSize, {AerialWidth, AerialHeight});
  return classic;
}

// Map sizes and pictures: the defaults of every size, the extremes of the lateral step (the
// coarsest map in the widest picture, the finest in the narrowest), and widths that are not
// powers of two, whose whole quotients the real arithmetic may drop (see TAerialGeometry::Scaled).
struct TView {
  int Side;
  TPictureSize Picture;
};
const TView kViews[] = {
    {513, {1024, 512}},    {257, {512, 256}},    {1025, {2048, 1024}},  {2049, {4096, 2048}},
    {4097, {4096, 2048}},  {257, {8192, 4096}},  {4097, {4, 2}},        {513, {400, 200}},
    {1025, {1000, 300}},   {4097, {8188, 4096}}, {257, {12, 4096}},     {8193, {8192, 4096}},
    {16385, {8192, 4096}}, {16385, {4, 2}},      {16385, {6000, 3000}},
};
std::string ViewName(const TView& view) {
  return std::to_string(view.Side) + " at " + std::to_string(view.Picture.Width) + "x" +
         std::to_string(view.Picture.Height);
}

// The map cells of a depth or position of `classicCells` on a map of this scale, as a real.
long double Cells(const TAerialGeometry& g, long double classicCells) {
  return classicCells * g.Scale.Fine / g.Scale.Coarse;
}
// World units across one cell of the map.
long double CellWidth(const TAerialGeometry& g) { return 512.0L * g.Scale.Coarse / g.Scale.Fine; }

// A few depth rows of every kind: the farthest, the nearest, and some between.
std::vector<int> SomeRows(const TAerialGeometry& g, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<int> rows = {
      0, 1, g.DepthRows / 3, g.DepthRows / 2, g.DepthRows - 2, g.DepthRows - 1};
  for (int n = 0; n < 4; ++n)
    rows.push_back(static_cast<int>(random() % static_cast<unsigned>(g.DepthRows)));
  return rows;
}

TEST(Store40, RoundsLikeTheStoreOfTheRealItCounts) {
  std::mt19937_64 random(7);
  std::vector<std::int64_t> values = {
      0,
      1,
      -1,
      (std::int64_t{1} << 40) - 1,
      std::int64_t{1} << 40,
      (std::int64_t{1} << 41) + 1,  // a tie: away from zero
      (std::int64_t{1} << 41) + 3,
      -((std::int64_t{1} << 41) + 1),
      (std::int64_t{1} << 54) - 1,  // carries into the next power of two
      -((std::int64_t{1} << 53) - 1)};
  for (int width = 1; width <= 62; ++width) {
    for (int n = 0; n < 2000; ++n) {
      const std::int64_t v =
          static_cast<std::int64_t>(random() >> (64 - width)) | (std::int64_t{1} << (width - 1));
      values.push_back(n % 2 ? v : -v);
    }
  }
  for (std::int64_t v : values) {
    const long double stored = TReal48(Real(v, 36));
    if (Store40(v) != Units(stored, 36)) FAIL() << v;
  }
}

// The classic numbers k times over for a map of scale k, and the picture's numbers scaled with it.
TEST(AerialGeometry, ScalesTheClassicNumbersWithTheMapAndThePicture) {
  struct TCase {
    int side, width, height;
    int cameraCell, depthRows, firstQuarter, farthest, hazeBits;
    int centre, horizon, run, oddWidth;
    std::int64_t rowFactor, rowDivisor;
  } const cases[] = {
      {257, 512, 256, 128, 1017, 4, 1056, 8, 256, 64, 26, 1, 2, 1},
      {513, 1024, 512, 256, 2033, 8, 2112, 9, 512, 128, 51, 1, 8, 1},
      {1025, 2048, 1024, 512, 4065, 16, 4224, 10, 1024, 256, 102, 1, 32, 1},
      {2049, 4096, 2048, 1024, 8129, 32, 8448, 11, 2048, 512, 204, 1, 128, 1},
      {4097, 4096, 2048, 2048, 16257, 64, 16896, 12, 2048, 512, 204, 1, 256, 1},
      {8193, 8192, 4096, 4096, 32513, 128, 33792, 13, 4096, 1024, 408, 1, 1024, 1},
      {16385, 8192, 4096, 8192, 65025, 256, 67584, 14, 4096, 1024, 408, 1, 2048, 1},
      {513, 400, 200, 256, 2033, 8, 2112, 9, 200, 50, 20, 25, 25, 8},
      {513, 4, 2, 256, 2033, 8, 2112, 9, 2, 0, 1, 1, 1, 32},
      {257, 1000, 255, 128, 1017, 4, 1056, 8, 500, 63, 25, 125, 125, 32},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.side << " at " << c.width << " x " << c.height);
    const TAerialGeometry g(c.side, {c.width, c.height});
    EXPECT_EQ(
        (std::vector<int>{g.CameraCell, g.DepthRows, g.FirstQuarter, g.FarthestDistance,
                          g.HazeBits}),
        (std::vector<int>{c.cameraCell, c.depthRows, c.firstQuarter, c.farthest, c.hazeBits}));
    EXPECT_EQ((std::vector<int>{g.CentreColumn, g.HorizonRow, g.RunLength, g.OddWidth}),
              (std::vector<int>{c.centre, c.horizon, c.run, c.oddWidth}));
    EXPECT_EQ(g.RowFactor, c.rowFactor);
    EXPECT_EQ(g.RowDivisor, c.rowDivisor);
    EXPECT_EQ(g.FirstPosition * 4, c.firstQuarter * g.OneCell);     // 2k cells
    EXPECT_EQ(g.LastPosition * 2, g.High / 256 * 510 * g.OneCell);  // 510k cells
    EXPECT_EQ(g.CameraOffset, c.cameraCell * g.OneCell);
    EXPECT_EQ(g.PositionBits, c.side == 16385 ? 47 : c.side == 8193 ? 48 : 49);
  }
}

TEST(AerialGeometry, RefusesSidesAndPicturesItCannotDraw) {
  for (const TPictureSize picture :
       {TPictureSize{1022, 512}, TPictureSize{0, 512}, TPictureSize{8196, 512},
        TPictureSize{1024, 1}, TPictureSize{1024, 4097}}) {
    EXPECT_THROW(TAerialGeometry(513, picture), std::invalid_argument)
        << picture.Width << " x " << picture.Height;
  }
  EXPECT_THROW(TAerialGeometry(512, {1024, 512}), std::invalid_argument);
  EXPECT_NO_THROW(TAerialGeometry(4097, {8192, 4096}));
  EXPECT_NO_THROW(TAerialGeometry(257, {4, 2}));
}

// One depth row as the render meets it: its lateral positions L, one by one in 48-bit reals, and
// the column that ProjectPoint gives each of them.
void ExpectRowMatchesTheRealLoop(const TAerialGeometry& g, const TCamera& camera, int q) {
  const TReal48 d = Cells(g, 2.0L) + q * 0.25L;
  const TReal48 worldY = d * CellWidth(g);
  const int across = g.DepthDistance(q);
  const int width = ProjectPoint(camera, 262144.0L, worldY, 0).ScreenX -
                    ProjectPoint(camera, 0, worldY, 0).ScreenX;
  ASSERT_EQ(width, g.ScreenColumn(g.High * g.OneCell, across) - g.ScreenColumn(0, across))
      << "row " << q;
  const TReal48 step = static_cast<long double>(g.High) / width;
  const TRowPositions positions(Units(step, g.PositionBits), g.FirstPosition, g.LastPosition);
  TReal48 l = Cells(g, 2.0L);
  int k = 0;
  do {
    ASSERT_LT(k, positions.Count()) << "row " << q;
    const std::int64_t at = positions.At(k);
    if (at != Units(l, g.PositionBits)) FAIL() << "row " << q << ", sample " << k;
    if (g.ScreenColumn(at, across) != ProjectPoint(camera, l * CellWidth(g), worldY, 0).ScreenX)
      FAIL() << "row " << q << ", sample " << k;
    l = l + step;
    ++k;
  } while (l <= Cells(g, 510.0L));
  ASSERT_EQ(k, positions.Count()) << "row " << q;
}

TEST(RowPositions, EveryRowsPositionsAndColumnsMatchTheRealLoop) {
  const TCamera camera = MakeCamera(*NewMap());
  for (int q = 0; q < Classic().DepthRows; ++q) {
    ExpectRowMatchesTheRealLoop(Classic(), camera, q);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(RowPositions, RowsOfEveryMapSizeAndPictureMatchTheRealLoop) {
  for (const TView& view : kViews) {
    SCOPED_TRACE(ViewName(view));
    const TAerialGeometry g(view.Side, view.Picture);
    const TCamera camera = MakeCamera(TMap(view.Side), view.Picture);
    for (int q : SomeRows(g, static_cast<unsigned>(view.Side + view.Picture.Width))) {
      ExpectRowMatchesTheRealLoop(g, camera, q);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// The closed form against the plain recurrence for the step High / W of a row `width` pixels wide.
void ExpectPiecesFollowTheRecurrence(const TAerialGeometry& g, int width) {
  const std::int64_t step =
      Units(TReal48(static_cast<long double>(g.High) / width), g.PositionBits);
  ASSERT_EQ(Units(Real(step, g.PositionBits), g.PositionBits), step);
  const TRowPositions positions(step, g.FirstPosition, g.LastPosition);
  std::int64_t l = g.FirstPosition;
  int k = 0;
  for (int p = 0; p < positions.Pieces(); ++p) {
    const TRowPositions::TPiece& piece = positions.Piece(p);
    ASSERT_EQ(piece.First, k) << width;
    for (int m = 0; m < piece.Count; ++m, ++k) {
      if (piece.Start + m * piece.Step != l) FAIL() << "width " << width << ", sample " << k;
      l = TRowPositions::Next(l, step);
    }
  }
  EXPECT_GT(l, g.LastPosition) << width;
  EXPECT_EQ(k, positions.Count()) << width;
}

// Every step 512 / W, W = 992..26214, whether a row uses it or not.
TEST(RowPositions, PiecesFollowTheRecurrenceForEveryWidth) {
  for (int width = 992; width <= 26214; ++width) {
    ExpectPiecesFollowTheRecurrence(Classic(), width);
    if (::testing::Test::HasFailure()) return;
  }
}

// The widths a row can have in any picture, 2..209714, at their ends and between, on every map
// size; and the recurrence's store against the 48-bit store of the real sum.
TEST(RowPositions, PiecesFollowTheRecurrenceAtEveryMapSize) {
  std::mt19937_64 random(3);
  for (int side : MapSides) {
    SCOPED_TRACE(side);
    const TAerialGeometry g(side, {1024, 512});
    std::vector<int> widths = {2,   3,   4,    6,     7,     8,      10,     100,
                               401, 992, 1023, 26214, 52428, 104856, 209713, 209714};
    for (int n = 0; n < 40; ++n) widths.push_back(2 + static_cast<int>(random() % 209713));
    for (int width : widths) {
      ExpectPiecesFollowTheRecurrence(g, width);
      if (::testing::Test::HasFailure()) return;
    }
    for (int n = 0; n < 100000; ++n) {
      const std::int64_t l =
          g.FirstPosition +
          static_cast<std::int64_t>(random() %
                                    static_cast<std::uint64_t>(g.LastPosition - g.FirstPosition));
      const std::int64_t from = Units(TReal48(Real(l, g.PositionBits)), g.PositionBits);
      const int width = 2 + static_cast<int>(random() % 209713);
      const std::int64_t step =
          Units(TReal48(static_cast<long double>(g.High) / width), g.PositionBits);
      const TReal48 sum = Real(from, g.PositionBits) + Real(step, g.PositionBits);
      if (TRowPositions::Next(from, step) != Units(sum, g.PositionBits))
        FAIL() << from << " + " << step;
    }
  }
}

// The column ProjectPoint gives a dx of `offset` position units on the row at `across`; the offset
// must be one a 48-bit real holds.
int RealColumn(const TAerialGeometry& g, const TCamera& camera, std::int64_t offset, int across) {
  const TReal48 dx = Real(offset, g.PositionBits) * CellWidth(g);
  EXPECT_EQ(static_cast<long double>(dx), Real(offset, g.PositionBits) * CellWidth(g));
  const long double dz = across * CellWidth(g) / 4;
  return Trunc(dx / dz * camera.FocalLength * camera.PictureScale) + camera.CentreColumn;
}

// The painters follow the columns by their first offsets: ColumnStart(x) must be the least offset
// of column x, also where the real arithmetic drops a whole quotient into the column beside it.
TEST(ColumnStart, IsTheFirstOffsetOfEveryColumn) {
  for (const TView& view : kViews) {
    SCOPED_TRACE(ViewName(view));
    const TAerialGeometry g(view.Side, view.Picture);
    const TCamera camera = MakeCamera(TMap(view.Side), view.Picture);
    for (int q : SomeRows(g, static_cast<unsigned>(view.Picture.Height))) {
      const int across = g.DepthDistance(q);
      for (int x = 1; x <= view.Picture.Width; ++x) {
        const std::int64_t start = g.ColumnStart(x, across);
        for (const auto& [offset, column] : {std::pair{start - 1, x - 1}, std::pair{start, x}}) {
          if (g.ColumnOf(offset, across) != column)
            FAIL() << "row " << q << ", column " << x << ", offset " << offset;
          if (Store40(offset) == offset && RealColumn(g, camera, offset, across) != column)
            FAIL() << "row " << q << ", column " << x << ", offset " << offset
                   << " in real arithmetic";
        }
      }
    }
  }
}

// ScreenY of every height for a camera at 12000 above heights 0, 30000 and 65535, and both forms
// of the division.
void ExpectRowsMatchProjectPoint(const TView& view, const std::vector<int>& rows) {
  const TAerialGeometry g(view.Side, view.Picture);
  for (int cameraCell : {0, 30000, 65535}) {
    TMap map(view.Side);
    map.Final.Height(g.CameraCell, g.High) = static_cast<std::uint16_t>(cameraCell);
    const TCamera camera = MakeCamera(map, view.Picture);
    for (int q : rows) {
      const TReal48 worldY = (Cells(g, 2.0L) + q * 0.25L) * CellWidth(g);
      const TRowDivider divider(g, g.DepthDistance(q));
      for (int h = 0; h <= 65535; ++h) {
        const int expected = ProjectPoint(camera, 131072.0L, worldY, h).ScreenY;
        if (g.ScreenRow(cameraCell + 12000 - h, g.DepthDistance(q)) != expected ||
            divider.ScreenRow(cameraCell + 12000 - h) != expected)
          FAIL() << ViewName(view) << ": camera cell " << cameraCell << ", row " << q << ", height "
                 << h;
      }
    }
  }
}

TEST(ScreenRow, MatchesProjectPointForEveryHeight) {
  ExpectRowsMatchProjectPoint({513, {1024, 512}}, {0, 1, 2, 400, 1016, 1862, 1863, 2031, 2032});
}

TEST(ScreenRow, MatchesProjectPointForEveryHeightAtEveryMapSizeAndPicture) {
  for (const TView& view : kViews) {
    const TAerialGeometry g(view.Side, view.Picture);
    std::vector<int> rows = SomeRows(g, static_cast<unsigned>(view.Side));
    rows.resize(5);
    ExpectRowsMatchProjectPoint(view, rows);
    if (::testing::Test::HasFailure()) return;
  }
}

// The multiplication by the reciprocal against the division, for every row and every height
// difference that can occur (camera 12000..77535 above heights 0..65535).
TEST(ScreenRow, ReciprocalEqualsTheDivisionEverywhere) {
  for (int q = 0; q < Classic().DepthRows; ++q) {
    const int across = Classic().DepthDistance(q);
    const TRowDivider divider(Classic(), across);
    for (int dh = -65535; dh <= 77535; ++dh)
      if (divider.ScreenRow(dh) != Classic().ScreenRow(dh, across))
        FAIL() << "row " << q << ", dh " << dh;
  }
}

// The same for every row of every view, over the ends of the range and differences spread
// through it.
TEST(ScreenRow, ReciprocalEqualsTheDivisionAtEveryMapSizeAndPicture) {
  std::vector<int> differences = {-65535, -65534, -1, 0, 1, 77534, 77535};
  for (int dh = -65535; dh <= 77535; dh += 97) differences.push_back(dh);
  for (const TView& view : kViews) {
    const TAerialGeometry g(view.Side, view.Picture);
    for (int q = 0; q < g.DepthRows; ++q) {
      const int across = g.DepthDistance(q);
      const TRowDivider divider(g, across);
      for (int dh : differences)
        if (divider.ScreenRow(dh) != g.ScreenRow(dh, across))
          FAIL() << ViewName(view) << ": row " << q << ", dh " << dh;
    }
  }
}

TEST(Blends, PowerOfTwoStepsMatchBlendColourForEveryChannelPair) {
  for (int from = 0; from <= 255; ++from) {
    for (int to = 0; to <= 255; ++to) {
      const TRGB a{static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(to),
                   static_cast<std::uint8_t>(from ^ to)};
      const TRGB b{static_cast<std::uint8_t>(to), static_cast<std::uint8_t>(from),
                   static_cast<std::uint8_t>(255 - to)};
      const TRGB half = BlendColour(1, 2, a, b);
      if (half != TRGB{static_cast<std::uint8_t>(BlendHalf(a.R, b.R)),
                       static_cast<std::uint8_t>(BlendHalf(a.G, b.G)),
                       static_cast<std::uint8_t>(BlendHalf(a.B, b.B))})
        FAIL() << from << ", " << to;
      for (int step = 0; step <= 512; ++step)
        if (BlendColour(step, 512, a, b).R != BlendShift(step, from, to, 9))
          FAIL() << from << ", " << to << ", " << step;
    }
  }
}

// The haze over 512 k steps (256..4096) and the glow over W / 2 (2..4096): every step with every
// fifth channel value, and every channel pair at the awkward steps, against the real blend.
TEST(Blends, ShiftedStepsMatchThePlainBlendForEveryPowerOfTwo) {
  std::mt19937 random(5);
  for (int bits = 1; bits <= 12; ++bits) {
    const int steps = 1 << bits;
    for (int step = 0; step <= steps; ++step) {
      for (int from = 0; from <= 255; from += 5) {
        for (int to = 0; to <= 255; to += 5) {
          const TRGB a{static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(255 - to), 0};
          const TRGB b{static_cast<std::uint8_t>(to), static_cast<std::uint8_t>(from), 255};
          const TRGB expected = plain::BlendColour(step, steps, a, b);
          if (expected.R != BlendShift(step, a.R, b.R, bits) ||
              expected.G != BlendShift(step, a.G, b.G, bits))
            FAIL() << step << "/" << steps << ": " << from << ", " << to;
        }
      }
    }
    std::vector<int> awkward = {1, 2, steps / 3, steps / 2 - 1, steps / 2 + 1, steps - 1};
    for (int n = 0; n < 4; ++n)
      awkward.push_back(static_cast<int>(random() % static_cast<unsigned>(steps + 1)));
    for (int step : awkward) {
      for (int from = 0; from <= 255; ++from) {
        for (int to = 0; to <= 255; ++to) {
          const TRGB a{static_cast<std::uint8_t>(from), 0, 0};
          const TRGB b{static_cast<std::uint8_t>(to), 0, 0};
          if (plain::BlendColour(step, steps, a, b).R != BlendShift(step, from, to, bits))
            FAIL() << step << "/" << steps << ": " << from << ", " << to;
        }
      }
    }
  }
}

// Every sum of squares from the sun to a pixel of the classic buffer: at most 1024^2 + (512 + 464)^2.
TEST(SunDistance, RoundedDistanceAndDiscMatchTheRealRootForEverySumOfSquares) {
  for (std::int32_t n = 0; n <= 1024 * 1024 + 976 * 976; ++n) {
    const TReal48 dist = std::sqrt(static_cast<long double>(n));
    if (RoundedDistance(n) != Round(dist)) FAIL() << n;
    if ((dist < 15.0L) != (n < 225)) FAIL() << n;
  }
}

// The glow of any picture changes the pixels with ROUND(Dist) below its steps, W / 2 <= 4096: every
// n up to 4095^2 + 4095. ROUND(Store48(sqrt(n))) and RoundedDistance(n) both never fall as n rises
// (each step is a monotone rounding), so they agree for every n once they agree on both sides of
// every place where RoundedDistance moves up, k^2 + k to k^2 + k + 1.
TEST(SunDistance, RoundedDistanceMovesWhereTheRealRootRoundsUpToEveryGlow) {
  const auto real = [](std::int32_t n) {
    return Round(TReal48(std::sqrt(static_cast<long double>(n))));
  };
  for (std::int32_t k = 0; k <= 4096; ++k) {
    const std::int32_t last = k * k + k;
    if (RoundedDistance(last) != k || real(last) != k) FAIL() << k;
    if (RoundedDistance(last + 1) != k + 1 || real(last + 1) != k + 1) FAIL() << k;
  }
}

// Dist < 15 H / 512 is n x 512^2 < 225 H^2 for every picture height: both never turn true again
// as n rises, so they agree everywhere once they switch at the same n.
TEST(SunDistance, DiscIsTheSumsOfSquaresBelowTheRadiusSquaredForEveryHeight) {
  for (std::int64_t h = 2; h <= MaxAerialHeight; ++h) {
    const long double radius = 15.0L * h / 512;
    const std::int64_t firstOutside =
        (225 * h * h + 512 * 512 - 1) / (512 * 512);  // least n with n 512^2 >= 225 h^2
    const auto inside = [&](std::int64_t n) {
      return TReal48(std::sqrt(static_cast<long double>(n))) < radius;
    };
    if (firstOutside > 0 && !inside(firstOutside - 1)) FAIL() << "height " << h;
    if (inside(firstOutside)) FAIL() << "height " << h;
  }
}

TTables SunTables(int direction, int elevation) {
  TTables tables;
  tables.SnapshotPalette[ColourSky] = TColour{"Sky", 158, 227, 248};
  tables.SnapshotPalette[ColourSunlight] = TColour{"Sunlight", 255, 255, 240};
  tables.SnapshotSettings[RowDirection].Value = direction;
  tables.SnapshotSettings[RowElevation].Value = elevation;
  return tables;
}

// The sun over random pixels in a buffer for a width x height picture.
void ExpectSunsEqualThePlainForm(TPictureSize picture, std::initializer_list<int> elevations) {
  std::mt19937 random(11);
  TRenderBuffer buffer(picture.Width + 1, picture.Height + 1);
  for (int direction : {0, 1, 7}) {
    for (int elevation : elevations) {
      for (auto& column : buffer)
        for (TRGB& pixel : column)
          pixel = TRGB{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                       static_cast<std::uint8_t>(random())};
      TRenderBuffer expected = buffer;
      TTables tables = SunTables(direction, elevation);
      tables.SnapshotPalette[ColourSunlight] =
          TColour{"Sunlight", static_cast<std::uint8_t>(random()),
                  static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random())};
      DrawSun(buffer, tables);
      plain::DrawSun(expected, tables);
      EXPECT_TRUE(buffer == expected) << picture.Width << " x " << picture.Height << ": direction "
                                      << direction << ", elevation " << elevation;
    }
  }
}

TEST(DrawSun, EqualsThePlainFormOverRandomBuffers) {
  ExpectSunsEqualThePlainForm({1024, 512}, {0, 1, 16, 32, 45, 63, 90});
}

// Glows of 2..4096 steps, of a power of two and not, discs larger than the glow, and suns whose
// row rounds.
TEST(DrawSun, EqualsThePlainFormForEveryKindOfPicture) {
  ExpectSunsEqualThePlainForm({512, 256}, {0, 1, 45, 90});
  ExpectSunsEqualThePlainForm({400, 200}, {0, 3, 17, 45, 90});
  ExpectSunsEqualThePlainForm({4, 4096}, {0, 45, 90});
  ExpectSunsEqualThePlainForm({12, 1000}, {0, 13, 90});
  ExpectSunsEqualThePlainForm({2048, 1024}, {33});
  ExpectSunsEqualThePlainForm({8192, 60}, {0, 31});
}

// Whole pictures from maps that stress different parts: a flat map (long runs clipped at the
// bottom), noise over the full height range (samples above row 0, runs cut short by nearer
// ones), and hills rising far above a low camera. The hills are the same land at every size.
std::unique_ptr<TMap> TestMap(int kind, int side = GridSize) {
  auto map = std::make_unique<TMap>(side);
  const TMapScale scale = ScaleOf(side);
  std::mt19937 random(static_cast<unsigned>(kind) + 5);
  for (int x = 0; x < side; ++x) {
    for (int y = 0; y < side; ++y) {
      TCell cell;
      switch (kind) {
        case 0: cell = {5000, TRGB{200, 90, 30}}; break;
        case 1:
          cell = {static_cast<std::uint16_t>(random()),
                  TRGB{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                       static_cast<std::uint8_t>(random())}};
          break;
        default: {
          const double cx = static_cast<double>(x) * scale.Coarse / scale.Fine;
          const double cy = static_cast<double>(y) * scale.Coarse / scale.Fine;
          const double h = 26000 + 24000 * std::sin(cx / 23.0) * std::cos(cy / 17.0) +
                           9000 * std::sin(cx * cy / 4000.0);
          cell = {static_cast<std::uint16_t>(std::clamp(h, 0.0, 65535.0)),
                  TRGB{static_cast<std::uint8_t>(cx / 2), static_cast<std::uint8_t>(cy / 2),
                       static_cast<std::uint8_t>(static_cast<int>(h) >> 8)}};
          break;
        }
      }
      map->Final.SetCell(x, y, cell);
    }
  }
  if (kind == 2) map->Final.Height(scale.Cells(256), side - 1) = 0;
  return map;
}

TEST(PaintAerial, EqualsThePlainPaintingOnTestMaps) {
  for (int kind = 0; kind <= 2; ++kind) {
    const auto map = TestMap(kind);
    const TTables tables = SunTables(kind == 2 ? 0 : 4, 20);
    auto buffer = NewBuffer();
    TStatus status;
    PaintAerial(*map, tables, *buffer, status);
    auto expected = NewBuffer();
    plain::PaintAerialLand(*map, tables, *expected);
    plain::DrawSun(*expected, tables);
    EXPECT_TRUE(*buffer == *expected) << "map " << kind;
  }
}

struct TPaintCase {
  int Side;
  TPictureSize Picture;
  int Kind;  // of TestMap
};

class PaintAerialSizes : public ::testing::TestWithParam<TPaintCase> {};

TEST_P(PaintAerialSizes, EqualsThePlainPainting) {
  const TPaintCase c = GetParam();
  const auto map = TestMap(c.Kind, c.Side);
  const TTables tables = SunTables(c.Kind == 2 ? 0 : 1, 20);
  TRenderBuffer buffer;
  TStatus status;
  EXPECT_EQ(PaintAerial(*map, tables, buffer, status, c.Picture), c.Picture);
  TRenderBuffer expected;
  plain::PaintAerialLand(*map, tables, expected, c.Picture);
  plain::DrawSun(expected, tables);
  ASSERT_EQ(buffer.Width(), c.Picture.Width + 1);
  ASSERT_EQ(buffer.Height(), c.Picture.Height + 1);
  EXPECT_TRUE(buffer == expected);
}

// The coarsest map at its default picture, mid sizes at theirs and at widths that are not powers
// of two, tall and tiny pictures (runs of many words, runs of one row), and the finest maps in a
// small picture.
const TPaintCase kPaintCases[] = {
    {257, {512, 256}, 0},   {257, {512, 256}, 1}, {257, {512, 256}, 2}, {257, {1000, 300}, 1},
    {513, {1024, 1024}, 1}, {513, {4, 2}, 2},     {513, {400, 200}, 2}, {1025, {2048, 1024}, 2},
    {1025, {400, 200}, 1},  {2049, {128, 64}, 1}, {4097, {64, 32}, 2},
};

std::string PaintCaseName(const ::testing::TestParamInfo<TPaintCase>& info) {
  static const char* const kKinds[] = {"Flat", "Noise", "Hills"};
  return std::to_string(info.param.Side) + "_" + std::to_string(info.param.Picture.Width) + "x" +
         std::to_string(info.param.Picture.Height) + "_" + kKinds[info.param.Kind];
}

INSTANTIATE_TEST_SUITE_P(MapSizesAndPictures, PaintAerialSizes, ::testing::ValuesIn(kPaintCases),
                         PaintCaseName);

}  // namespace
}  // namespace orvane
