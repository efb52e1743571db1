// The aerial render's integer forms against the real arithmetic they replace: the lateral
// positions, the projection, the blends, the sun's distances, and whole pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "model/colour.h"
#include "render/aerial.h"
#include "render/aerial_detail.h"
#include "plain_forms.h"
#include "render_test_support.h"

namespace orvane {
namespace {

using namespace aerial_detail;
using testing::NewBuffer;
using testing::NewMap;

// A count of 2^-36 units as the real it stands for, and back.
long double Real(std::int64_t units, int unitBits) { return std::ldexp(static_cast<long double>(units), -unitBits); }
std::int64_t Units(long double value, int unitBits) { return static_cast<std::int64_t>(std::ldexp(value, unitBits)); }

TEST(Store40, RoundsLikeTheStoreOfTheRealItCounts) {
  std::mt19937_64 random(7);
  std::vector<std::int64_t> values = {0, 1, -1, (std::int64_t{1} << 40) - 1, std::int64_t{1} << 40,
                                      (std::int64_t{1} << 41) + 1,  // a tie: away from zero
                                      (std::int64_t{1} << 41) + 3, -((std::int64_t{1} << 41) + 1),
                                      (std::int64_t{1} << 54) - 1,  // carries into the next power of two
                                      -((std::int64_t{1} << 53) - 1)};
  for (int width = 1; width <= 62; ++width) {
    for (int n = 0; n < 2000; ++n) {
      const std::int64_t v = static_cast<std::int64_t>(random() >> (64 - width)) | (std::int64_t{1} << (width - 1));
      values.push_back(n % 2 ? v : -v);
    }
  }
  for (std::int64_t v : values) {
    const long double stored = TReal48(Real(v, 36));
    if (Store40(v) != Units(stored, 36)) FAIL() << v;
  }
}

// Every depth row as the render meets it: its lateral positions L, one by one in 48-bit reals,
// and the column that ProjectPoint gives each of them.
TEST(RowPositions, EveryRowsPositionsAndColumnsMatchTheRealLoop) {
  const TCamera camera = MakeCamera(*NewMap());
  for (int q = 0; q < kDepthRows; ++q) {
    const TReal48 d = 2.0L + q * 0.25L;
    const TReal48 worldY = d * 512.0L;
    const int width = ProjectPoint(camera, 262144.0L, worldY, 0).ScreenX - ProjectPoint(camera, 0, worldY, 0).ScreenX;
    ASSERT_EQ(width, ScreenColumn(512 * kOneCell, DepthDistance(q)) - ScreenColumn(0, DepthDistance(q))) << q;
    const TReal48 step = 512.0L / width;
    const TRowPositions positions(Units(step, kPositionBits));
    TReal48 l = 2.0L;
    int k = 0;
    do {
      ASSERT_LT(k, positions.Count()) << "row " << q;
      const std::int64_t at = positions.At(k);
      if (at != Units(l, kPositionBits)) FAIL() << "row " << q << ", sample " << k;
      if (ScreenColumn(at, DepthDistance(q)) != ProjectPoint(camera, l * 512.0L, worldY, 0).ScreenX)
        FAIL() << "row " << q << ", sample " << k;
      l = l + step;
      ++k;
    } while (l <= 510.0L);
    ASSERT_EQ(k, positions.Count()) << "row " << q;
  }
}

// The closed form against the plain recurrence for every step 512 / W, W = 992..26214, whether a
// row uses it or not.
TEST(RowPositions, PiecesFollowTheRecurrenceForEveryWidth) {
  for (int width = 992; width <= 26214; ++width) {
    const std::int64_t step = Units(TReal48(512.0L / width), kPositionBits);
    ASSERT_EQ(Units(Real(step, kPositionBits), kPositionBits), step);
    const TRowPositions positions(step);
    std::int64_t l = kFirstPosition;
    int k = 0;
    for (int p = 0; p < positions.Pieces(); ++p) {
      const TRowPositions::TPiece& piece = positions.Piece(p);
      ASSERT_EQ(piece.First, k) << width;
      for (int m = 0; m < piece.Count; ++m, ++k) {
        if (piece.Start + m * piece.Step != l) FAIL() << "width " << width << ", sample " << k;
        l = TRowPositions::Next(l, step);
      }
    }
    EXPECT_GT(l, kLastPosition) << width;
    EXPECT_EQ(k, positions.Count()) << width;
  }
  // The recurrence's store is the 48-bit store of the real sum.
  std::mt19937_64 random(3);
  for (int n = 0; n < 100000; ++n) {
    const std::int64_t l = kFirstPosition + static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(508 * kOneCell));
    const std::int64_t from = Units(TReal48(Real(l, kPositionBits)), kPositionBits);
    const std::int64_t step = Units(TReal48(512.0L / (992 + static_cast<int>(random() % 25223))), kPositionBits);
    const TReal48 sum = Real(from, kPositionBits) + Real(step, kPositionBits);
    if (TRowPositions::Next(from, step) != Units(sum, kPositionBits)) FAIL() << from << " + " << step;
  }
}

TEST(ScreenRow, MatchesProjectPointForEveryHeight) {
  for (int cameraCell : {0, 30000, 65535}) {
    auto map = NewMap();
    map->Final.Height(256, 512) = static_cast<std::uint16_t>(cameraCell);
    const TCamera camera = MakeCamera(*map);
    for (int q : {0, 1, 2, 400, 1016, 1862, 1863, 2031, 2032}) {
      const TReal48 worldY = (2.0L + q * 0.25L) * 512.0L;
      const TRowDivider divider(DepthDistance(q));
      for (int h = 0; h <= 65535; ++h) {
        const int expected = ProjectPoint(camera, 131072.0L, worldY, h).ScreenY;
        if (ScreenRow(cameraCell + 12000 - h, DepthDistance(q)) != expected ||
            divider.ScreenRow(cameraCell + 12000 - h) != expected)
          FAIL() << "camera cell " << cameraCell << ", row " << q << ", height " << h;
      }
    }
  }
}

// The multiplication by the reciprocal against the division, for every row and every height
// difference that can occur (camera 12000..77535 above heights 0..65535).
TEST(ScreenRow, ReciprocalEqualsTheDivisionEverywhere) {
  for (int q = 0; q < kDepthRows; ++q) {
    const int across = DepthDistance(q);
    const TRowDivider divider(across);
    for (int dh = -65535; dh <= 77535; ++dh)
      if (divider.ScreenRow(dh) != ScreenRow(dh, across)) FAIL() << "row " << q << ", dh " << dh;
  }
}

TEST(Blends, PowerOfTwoStepsMatchBlendColourForEveryChannelPair) {
  for (int from = 0; from <= 255; ++from) {
    for (int to = 0; to <= 255; ++to) {
      const TRGB a{static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(to), static_cast<std::uint8_t>(from ^ to)};
      const TRGB b{static_cast<std::uint8_t>(to), static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(255 - to)};
      const TRGB half = BlendColour(1, 2, a, b);
      if (half != TRGB{static_cast<std::uint8_t>(BlendHalf(a.R, b.R)), static_cast<std::uint8_t>(BlendHalf(a.G, b.G)),
                       static_cast<std::uint8_t>(BlendHalf(a.B, b.B))})
        FAIL() << from << ", " << to;
      for (int step = 0; step <= 512; ++step)
        if (BlendColour(step, 512, a, b).R != Blend512(step, from, to)) FAIL() << from << ", " << to << ", " << step;
    }
  }
}

// Every sum of squares from the sun to a buffer pixel: at most 1024^2 + (512 + 464)^2.
TEST(SunDistance, RoundedDistanceAndDiscMatchTheRealRootForEverySumOfSquares) {
  for (std::int32_t n = 0; n <= 1024 * 1024 + 976 * 976; ++n) {
    const TReal48 dist = std::sqrt(static_cast<long double>(n));
    if (RoundedDistance(n) != Round(dist)) FAIL() << n;
    if ((dist < 15.0L) != (n < 225)) FAIL() << n;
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

TEST(DrawSun, EqualsThePlainFormOverRandomBuffers) {
  std::mt19937 random(11);
  auto buffer = NewBuffer();
  auto expected = NewBuffer();
  for (int direction : {0, 1, 7}) {
    for (int elevation : {0, 1, 16, 32, 45, 63, 90}) {
      for (auto& column : *buffer)
        for (TRGB& pixel : column)
          pixel = TRGB{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                       static_cast<std::uint8_t>(random())};
      *expected = *buffer;
      TTables tables = SunTables(direction, elevation);
      tables.SnapshotPalette[ColourSunlight] =
          TColour{"Sunlight", static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                  static_cast<std::uint8_t>(random())};
      DrawSun(*buffer, tables);
      plain::DrawSun(*expected, tables);
      EXPECT_TRUE(*buffer == *expected) << "direction " << direction << ", elevation " << elevation;
    }
  }
}

// Whole pictures from maps that stress different parts: a flat map (long runs clipped at the
// bottom), noise over the full height range (samples above row 0, runs cut short by nearer
// ones), and hills rising far above a low camera.
std::unique_ptr<TMap> TestMap(int kind) {
  auto map = NewMap();
  std::mt19937 random(static_cast<unsigned>(kind) + 5);
  for (int x = 0; x <= GridHigh; ++x) {
    for (int y = 0; y <= GridHigh; ++y) {
      TCell cell;
      switch (kind) {
        case 0:
          cell = {5000, TRGB{200, 90, 30}};
          break;
        case 1:
          cell = {static_cast<std::uint16_t>(random()),
                  TRGB{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                       static_cast<std::uint8_t>(random())}};
          break;
        default: {
          const double h = 26000 + 24000 * std::sin(x / 23.0) * std::cos(y / 17.0) + 9000 * std::sin(x * y / 4000.0);
          cell = {static_cast<std::uint16_t>(std::clamp(h, 0.0, 65535.0)),
                  TRGB{static_cast<std::uint8_t>(x / 2), static_cast<std::uint8_t>(y / 2),
                       static_cast<std::uint8_t>(static_cast<int>(h) >> 8)}};
          break;
        }
      }
      map->Final.SetCell(x, y, cell);
    }
  }
  if (kind == 2) map->Final.Height(256, 512) = 0;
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

}  // namespace
}  // namespace orvane
