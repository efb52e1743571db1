/*
 * Checks the aerial render against numbers worked out by hand: first the camera and projection,
 * then the painted land, the sun, the picture sizes and the saved file. The helpers supply flat
 * maps and snapshot tables, so an expected pixel follows from one height, one land colour and one
 * sky. Sun directions 2 to 6 draw nothing, and the land tests use them to see the land alone.
 * Scans over a whole picture stop at the first wrong pixel with FAIL, which leaves the test, so a
 * broken render gives one message and not hundreds of thousands.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "model/colour.h"
#include "render/aerial.h"
#include "render_fixtures.h"

namespace orvane {
namespace {

using testing::NewBuffer;
using testing::NewMap;
using testing::ReadFileBytes;
using testing::TRecordingViewer;
using testing::TScratchDir;
using testing::TStatusLog;

constexpr TRGB kBlack{0, 0, 0};
constexpr TRGB kSky{0, 0, 255};
// Land is pure red and sky pure blue, so the red of a blended pixel tells how near its sample was;
// the runs test compares depths that way.
constexpr TRGB kLand{255, 0, 0};

// Every depth D of the render: 2.0, 2.25, ..., 510.0.
std::vector<long double> Depths() {
  std::vector<long double> depths;
  // Quarters are exact in binary, so no depth drifts: k = 2032 gives 2 + 508 = 510.0, the last of
  // 2033 depths.
  for (int k = 0; k <= 2032; ++k) depths.push_back(2.0L + 0.25L * k);
  return depths;
}

// Snapshot tables with the given sky and sun place, and the default Sunlight.
TTables Tables(TRGB sky, int direction, int elevation) {
  TTables tables;
  tables.SnapshotPalette[ColourSky] = TColour{"Sky", sky.R, sky.G, sky.B};
  tables.SnapshotPalette[ColourSunlight] = TColour{"Sunlight", 255, 255, 240};
  tables.SnapshotSettings[RowDirection].Value = direction;
  tables.SnapshotSettings[RowElevation].Value = elevation;
  return tables;
}

// The cell under the camera is filled too, so the camera stands at height + 12000 unless the test
// resets that cell. The height must fit 16 bits, or the cast wraps it.
std::unique_ptr<TMap> FlatMap(int height, TRGB colour) {
  auto map = NewMap();
  testing::UpdateCells(map->Final, [&](TCell& cell) {
    cell = {static_cast<std::uint16_t>(height), colour};
  });
  return map;
}

// The camera stands 12000 above its cell, 3000 + 12000 = 15000, and at 530 * 512 = 271360, which
// is 18 cells past row 512. OffsetX is minus the 256 * 512 units to the middle column.
TEST(ProjectPoint, CameraStandsAboveTheMiddleOfTheLastRow) {
  auto map = NewMap();
  map->Final.Height(256, 512) = 3000;
  map->Final.Height(0, 512) = 60000;  // only the middle cell counts
  const TCamera camera = MakeCamera(*map);
  EXPECT_EQ(static_cast<long double>(camera.OffsetX), -131072.0L);
  EXPECT_EQ(static_cast<long double>(camera.CameraY), 271360.0L);
  EXPECT_EQ(static_cast<long double>(camera.CameraHeight), 15000.0L);
  EXPECT_EQ(static_cast<long double>(camera.FocalLength), 65536.0L);
}

TEST(ProjectPoint, StraightAheadAtCameraHeightIsColumn512Row128AtEveryDepth) {
  auto map = NewMap();
  map->Final.Height(256, 512) = 777;
  const TCamera camera = MakeCamera(*map);
  for (long double d : Depths()) {
    // World x 131072 cancels OffsetX and the height equals the camera's, so both differences are
    // zero and depth cannot move the point.
    const TProjected q = ProjectPoint(camera, 131072, d * 512, camera.CameraHeight);
    if (q.ScreenX != 512 || q.ScreenY != 128 || !q.Visible)
      FAIL() << "D = " << static_cast<double>(d);
  }
}

TEST(ProjectPoint, RowWidthTruncatesBothEdgesTowardTheCentre) {
  const TCamera camera = MakeCamera(*NewMap());
  for (long double d : Depths()) {
    const int width = ProjectPoint(camera, 262144, d * 512, 0).ScreenX -
                      ProjectPoint(camera, 0, d * 512, 0).ScreenX;
    // Each edge is truncated by itself, so the width is twice a whole number. At D = 2, 262144 /
    // 528 = 496.48 gives 2 * 496 = 992; at D = 510, 262144 / 20 = 13107.2 gives 26214.
    if (width != 2 * Trunc(262144 / (530 - d)))
      FAIL() << "D = " << static_cast<double>(d) << ": " << width;
  }
  EXPECT_EQ(
      ProjectPoint(camera, 262144, 1024, 0).ScreenX - ProjectPoint(camera, 0, 1024, 0).ScreenX,
      992);
  EXPECT_EQ(ProjectPoint(camera, 262144, 510 * 512, 0).ScreenX -
                ProjectPoint(camera, 0, 510 * 512, 0).ScreenX,
            26214);
}

// The camera is at 17000, so dh = 12000, and D = 2 is 528 * 512 = 270336 units away. Then 12000 *
// 1024 / 270336 = 45.45 gives row 128 + 45 = 173, and 254 * 512 units sideways give 492.6, so
// columns 512 - 492 and 512 + 492. At D = 467.5 the distance is 32000 and the drop exactly 384
// rows.
TEST(ProjectPoint, FlatMapFarthestRowSpansColumns20To1004OnRow173) {
  auto map = FlatMap(5000, kLand);
  const TCamera camera = MakeCamera(*map);
  const TProjected first = ProjectPoint(camera, 2 * 512, 2 * 512, 5000);
  const TProjected last = ProjectPoint(camera, 510 * 512, 2 * 512, 5000);
  EXPECT_EQ((std::tuple{first.ScreenX, first.ScreenY, first.Visible}), (std::tuple{20, 173, true}));
  EXPECT_EQ((std::tuple{last.ScreenX, last.ScreenY, last.Visible}), (std::tuple{1004, 173, true}));
  // Row 512 is reached at D = 467.5 and no nearer row reaches the picture.
  EXPECT_EQ(ProjectPoint(camera, 131072, 467.5L * 512, 5000).ScreenY, 512);
  EXPECT_FALSE(ProjectPoint(camera, 131072, 467.75L * 512, 5000).Visible);
}

TEST(ProjectPoint, VisibleOnlyInsideColumns0To1024AndRows0To512) {
  // With the camera at 12000 and dz = 1024 units, a unit of dx or dh is one picture pixel.
  const TCamera camera = MakeCamera(*NewMap());
  const long double y = 271360 - 1024;
  struct {
    long double dx, dh;
    int column, row;
    bool visible;
  } const cases[] = {
      {-512, -128, 0, 0, true},       {512, 384, 1024, 512, true}, {-513, 0, -1, 128, false},
      {513, 0, 1025, 128, false},     {0, -129, 512, -1, false},   {0, 385, 512, 513, false},
      {-0.5L, -0.5L, 512, 128, true},  // truncation toward zero, not down
      {-512.75L, 0, 0, 128, true},
  };
  // Visibility is judged on the truncated pixel: a dx of -512.75 becomes -512 and so column 0,
  // still inside, while -513 is column -1.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "dx " << static_cast<double>(c.dx) << ", dh " << static_cast<double>(c.dh));
    // dh is subtracted because rows count downwards: a point below the camera has a positive dh
    // and a larger row.
    const TProjected q = ProjectPoint(camera, 131072 + c.dx, y, 12000 - c.dh);
    EXPECT_EQ(q.ScreenX, c.column);
    EXPECT_EQ(q.ScreenY, c.row);
    EXPECT_EQ(q.Visible, c.visible);
  }
}

// Before the first New Map everything is zero: black land under a black sky, and the sun of
// Direction 0, Elevation 0 with black Sunlight leaves only a grey disc around (512, 256).
TEST(PaintAerial, EmptyMapAndTablesGiveBlackWithAGreyDiscAndReportEveryDepth) {
  auto map = NewMap();
  auto buffer = NewBuffer();
  // A colour that the expected picture does not contain, so a pixel the render skips shows up as
  // wrong.
  for (auto& column : *buffer) column.fill(TRGB{1, 2, 3});
  const TTables tables;
  TStatusLog log;
  TStatus status(&log);
  PaintAerial(*map, tables, *buffer, status);

  for (int x = 0; x <= 1024; ++x) {
    for (int y = 0; y <= 512; ++y) {
      // Comparing squares keeps the test in integers. Half way from white to black Sunlight is
      // 127.5, which truncates to 127; the glow of a black sun over black stays black.
      const bool disc = (512 - x) * (512 - x) + (256 - y) * (256 - y) < 15 * 15;
      const TRGB expected = disc ? TRGB{127, 127, 127} : kBlack;
      if ((*buffer)[x][y] != expected) FAIL() << "pixel [" << x << ", " << y << "]";
    }
  }

  const std::vector<std::string> texts = log.Texts();
  // The opening message, one report for each of the 2033 depths, and the closing "Ready".
  ASSERT_EQ(texts.size(), 1u + 2033u + 1u);
  EXPECT_EQ(texts.front(), "Rendering Aerial view...");
  EXPECT_EQ(texts.back(), "Ready");
  // The percentages are D / 512 with halves going to the even number: 64 / 512 = 12.5 gives 12,
  // but 192 / 512 = 37.5 gives 38. At 64.25 the value is just past the half and gives 13.
  for (const auto& [d, percent] :
       {std::pair{2.0, 0}, std::pair{64.0, 12}, std::pair{64.25, 13}, std::pair{192.0, 38},
        std::pair{320.0, 62}, std::pair{448.0, 88}, std::pair{510.0, 100}}) {
    // Entry 0 is the opening message and four reports follow per unit of D, so D = 64 is entry 1 +
    // 62 * 4 = 249.
    const auto index = static_cast<std::size_t>(1 + (d - 2.0) * 4);
    EXPECT_EQ(texts[index], "Rendering Aerial view... " + std::to_string(percent) + "%")
        << "D = " << d;
  }
}

// Land everywhere at 30000 under a camera at 12000 (the cell under the camera is 0): the farthest
// row lands on row 60 and nearer rows climb, leaving the picture above row 0 at D = 250.75.
TEST(PaintAerial, RunsAre51PixelsAndSamplesAboveTheTopPaintNothing) {
  auto map = FlatMap(30000, kLand);
  // Must come after the fill. Left at 30000, this cell would lift the camera to 42000, above the
  // land, and no sample would rise past row 0.
  map->Final.Height(256, 512) = 0;
  auto buffer = NewBuffer();
  TStatus status;
  PaintAerial(*map, Tables(kSky, 3, 45), *buffer, status);

  // Rows up to D = 8.25 land on row 60 and paint rows 60..110, nothing lower.
  EXPECT_EQ((*buffer)[512][110], BlendColour(8, 512, kSky, kLand));
  for (int x = 0; x <= 1024; ++x)
    for (int y = 111; y <= 512; ++y)
      if ((*buffer)[x][y] != kSky) FAIL() << "pixel [" << x << ", " << y << "] below the land";

  // The top rows hold land no nearer than D = 250; nearer samples would have been clipped in.
  const TRGB nearest = BlendColour(250, 512, kSky, kLand);
  // The land is 18000 above the camera. At D = 250.75 that is 128.9 rows up, truncated to 128 and
  // so row 0; at D = 251 it is 129.03, row -1. The last haze step painted here is therefore
  // Trunc(250.75) = 250.
  EXPECT_EQ((*buffer)[512][0], nearest);
  for (int x = 0; x <= 1024; ++x)
    for (int y = 0; y <= 110; ++y)
      if ((*buffer)[x][y].R > nearest.R)
        FAIL() << "pixel [" << x << ", " << y << "] from a sample above row 0";
}

TEST(PaintAerial, FlatMapShowsSkyAboveItsFarEdgeAndStopsRunsAtTheLastRow) {
  auto map = FlatMap(5000, kLand);
  auto buffer = NewBuffer();
  TStatus status;
  PaintAerial(*map, Tables(kSky, 5, 45), *buffer, status);

  // Runs extend only downwards from their sample, so the farthest row, 173, is the highest that
  // land can reach.
  for (int x = 0; x <= 1024; ++x)
    for (int y = 0; y <= 172; ++y)
      if ((*buffer)[x][y] != kSky) FAIL() << "pixel [" << x << ", " << y << "] above the far edge";
  EXPECT_EQ((*buffer)[512][173], BlendColour(8, 512, kSky, kLand));  // last painted from D = 8.25
  // The last row reaching the picture is D = 467.5, on row 512 itself.
  EXPECT_EQ((*buffer)[512][512], BlendColour(467, 512, kSky, kLand));
}

struct TSunCase {
  int direction, elevation, x, y;
  TRGB expected;
};

TEST(DrawSun, GlowsAndDrawsTheDiscOnlyForASunAhead) {
  const TRGB disc{255, 255, 247};  // half way from white to the default Sunlight
  // The sun's row is 256 - 8 * elevation. Over black, the full glow is half of Sunlight, {127,
  // 127, 120}, and fades over 512 pixels with fractions dropped: at distance 15, 127 * 497 / 512 =
  // 123 and 120 * 497 / 512 = 116; at 104, 127 * 408 / 512 = 101.
  const TSunCase cases[] = {
      {0, 16, 512, 128, disc},
      {0, 16, 526, 128, disc},             // 14 from the centre
      {0, 16, 527, 128, {123, 123, 116}},  // 15: glow only
      {0, 32, 512, 14, disc},              // centre on the top row: only the lower half shows
      {0, 32, 512, 15, {123, 123, 116}},
      {0, 0, 512, 256, disc},
      {1, 45, 1024, 0, {101, 101, 95}},  // 104 below the centre at (1024, -104)
      {7, 45, 0, 0, {101, 101, 95}},
      {1, 45, 0, 512, kBlack},        // 512 or more away: untouched
      {0, 90, 512, 0, {11, 11, 11}},  // centre at (512, -464)
  };
  auto buffer = NewBuffer();
  int drawn[2] = {-1, -1};  // the sun the buffer holds; cases of one sun follow each other
  for (const TSunCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "direction " << c.direction << ", elevation "
                                      << c.elevation << ", pixel [" << c.x << ", " << c.y << "]");
    // DrawSun blends into what the buffer already holds, so a new sun needs a black buffer again.
    // The starting -1 matches no case, so the first one draws.
    if (drawn[0] != c.direction || drawn[1] != c.elevation) {
      for (auto& column : *buffer) column.fill(kBlack);
      DrawSun(*buffer, Tables(kBlack, c.direction, c.elevation));
      drawn[0] = c.direction;
      drawn[1] = c.elevation;
    }
    EXPECT_EQ((*buffer)[c.x][c.y], c.expected);
  }
}

TEST(DrawSun, DefaultSunSetsNoDiscAndLeavesFarPixelsExactly) {
  auto buffer = NewBuffer();
  // The bytes wrap at 256. Blue stays at 50, and a glow can raise it at most half way to 240, so
  // the disc's 247 cannot arise by accident.
  for (int x = 0; x <= 1024; ++x)
    for (int y = 0; y <= 512; ++y)
      (*buffer)[x][y] = TRGB{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 50};
  const auto before = *buffer;
  DrawSun(*buffer, Tables(kBlack, 1, 45));
  for (int x = 0; x <= 1024; ++x) {
    for (int y = 0; y <= 512; ++y) {
      const long double dist =
          std::sqrt(static_cast<long double>((1024 - x) * (1024 - x) + (y + 104) * (y + 104)));
      // From 511.5 on, the distance rounds to 512 or more, where the blend leaves the pixel alone.
      // Nearer pixels are not required to change, because a faint glow can truncate to the same
      // bytes.
      const bool changedExpected = dist < 511.5L;
      if ((*buffer)[x][y] == TRGB{255, 255, 247})
        FAIL() << "disc pixel at [" << x << ", " << y << "]";
      if (!changedExpected && (*buffer)[x][y] != before[x][y])
        FAIL() << "far pixel [" << x << ", " << y << "] changed";
    }
  }
  // Guards against a DrawSun that does nothing, which would pass the whole scan above. This pixel
  // is 104 below the sun's centre.
  EXPECT_NE((*buffer)[1024][0], before[1024][0]);
}

TEST(DrawSun, SunsBehindOrBesideTheViewpointLeaveTheBufferUnchanged) {
  auto buffer = NewBuffer();
  for (int x = 0; x <= 1024; ++x)
    for (int y = 0; y <= 512; ++y)
      (*buffer)[x][y] = TRGB{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 9};
  const auto before = *buffer;
  // Elevation 0 would put the centre on row 256, well inside the picture, so a sun drawn by
  // mistake would show. One buffer serves all five directions because each must leave it as it
  // was.
  for (int direction = 2; direction <= 6; ++direction) {
    DrawSun(*buffer, Tables(kBlack, direction, 0));
    EXPECT_TRUE(*buffer == before) << "direction " << direction;
  }
}

// The width is 2 * (side - 1) up to side 2049. Side 4097 keeps 4096 x 2048, and 8193 and 16385
// share 8192 x 4096.
TEST(DefaultAerialSize, Is1024kx512kUpTo4096x2048AndThen8192x4096) {
  const std::pair<int, TPictureSize> cases[] = {
      {257, {512, 256}},    {513, {1024, 512}},   {1025, {2048, 1024}}, {2049, {4096, 2048}},
      {4097, {4096, 2048}}, {8193, {8192, 4096}}, {16385, {8192, 4096}}};
  for (const auto& [side, picture] : cases) EXPECT_EQ(DefaultAerialSize(side), picture) << side;
}

TEST(MakeCamera, StandsAtTheSamePlaceOverEveryMapSizeAndScalesWithThePicture) {
  for (const auto& [side, cameraCell] :
       {std::pair{257, 128}, std::pair{1025, 512}, std::pair{4097, 2048}}) {
    SCOPED_TRACE(side);
    TMap map(side);
    // The middle cell of the last row, (side - 1) / 2 across, lies at the same world position on
    // every map size, which is why one set of expected numbers fits all three.
    map.Final.Height(cameraCell, side - 1) = 3000;
    const TCamera camera = MakeCamera(map, {400, 202});
    EXPECT_EQ(static_cast<long double>(camera.OffsetX), -131072.0L);
    EXPECT_EQ(static_cast<long double>(camera.CameraY), 271360.0L);
    EXPECT_EQ(static_cast<long double>(camera.CameraHeight), 15000.0L);
    // Focal length times picture scale equals the picture's width, so the view keeps its angle at
    // every size. The horizon is a quarter of the way down, with 202 / 4 = 50.5 truncated to 50.
    EXPECT_EQ(static_cast<long double>(camera.FocalLength) * camera.PictureScale, 400.0L);
    EXPECT_EQ(
        (std::tuple{camera.CentreColumn, camera.HorizonRow, camera.LastColumn, camera.LastRow}),
        (std::tuple{200, 50, 400, 202}));
  }
  EXPECT_THROW(MakeCamera(*NewMap(), {402, 200}), std::invalid_argument);
}

// The coarsest map in its default picture, 512 x 256: everything black under a black sky but the
// grey disc of radius 7.5 around (256, 128), and one report per depth row D = 1.0 .. 255.0.
TEST(PaintAerial, PaintsTheDefaultPictureOfASmallMapAndReportsEveryDepth) {
  const TMap map(257);
  auto buffer = NewBuffer();
  const TTables tables;
  TStatusLog log;
  TStatus status(&log);
  EXPECT_EQ(PaintAerial(map, tables, *buffer, status), (TPictureSize{512, 256}));
  // Quarter steps from 1.0 to 255.0 are 254 * 4 + 1 = 1017 depths. The percentages below are D /
  // 256 here, so 32 gives 12.5 and rounds to the even 12.
  ASSERT_EQ(buffer->Width(), 513);
  // The buffer arrives in another size and is reshaped by the render to one column and one row
  // more than the picture.
  ASSERT_EQ(buffer->Height(), 257);
  for (int x = 0; x <= 512; ++x) {
    for (int y = 0; y <= 256; ++y) {
      // Both sides are multiplied by four to keep the radius 7.5 in integers: 7.5 squared is
      // 56.25, or 225 / 4.
      const bool disc = 4 * ((256 - x) * (256 - x) + (128 - y) * (128 - y)) < 15 * 15;
      if ((*buffer)[x][y] != (disc ? TRGB{127, 127, 127} : kBlack))
        FAIL() << "pixel [" << x << ", " << y << "]";
    }
  }
  const std::vector<std::string> texts = log.Texts();
  ASSERT_EQ(texts.size(), 1u + 1017u + 1u);
  for (const auto& [d, percent] :
       {std::pair{1.0, 0}, std::pair{32.0, 12}, std::pair{32.25, 13}, std::pair{255.0, 100}}) {
    const auto index = static_cast<std::size_t>(1 + (d - 1.0) * 4);
    EXPECT_EQ(texts[index], "Rendering Aerial view... " + std::to_string(percent) + "%")
        << "D = " << d;
  }
}

TEST(PaintAerial, RefusesAPictureSizeItCannotDrawBeforeTouchingAnything) {
  auto map = NewMap();
  auto buffer = NewBuffer();
  for (auto& column : *buffer) column.fill(TRGB{1, 2, 3});
  const auto before = *buffer;
  TStatusLog log;
  TStatus status(&log);
  // Each size fails for its own reason: 1026 leaves 2 when divided by 4, 8196 is wider than 8192,
  // 4097 is taller than 4096, and the last two are empty or a single row high.
  for (const TPictureSize picture :
       {TPictureSize{1026, 512}, TPictureSize{8196, 512}, TPictureSize{1024, 4097},
        TPictureSize{0, 0}, TPictureSize{1024, 1}}) {
    EXPECT_THROW(PaintAerial(*map, Tables(kSky, 0, 0), *buffer, status, picture),
                 std::invalid_argument)
        << picture.Width << " x " << picture.Height;
  }
  // The size has to be checked before the first status report and before the buffer is reshaped or
  // filled.
  EXPECT_TRUE(log.Shown.empty());
  EXPECT_TRUE(*buffer == before);
}

TEST(RenderAerial, SavesAPictureOfAnySizeAsked) {
  const TMap map(1025);
  auto buffer = NewBuffer();
  TScratchDir dir;
  const std::string path = dir.File("tmpaer.bmp");
  TNoViewer viewer;
  TStatus status;
  RenderAerial(map, Tables(kSky, 4, 45), *buffer, status, viewer, path, {400, 200});
  // A 54-byte header, then three bytes a pixel; rows of 1200 bytes divide by four and need no
  // padding. The buffer's extra column and row are not saved.
  EXPECT_EQ(ReadFileBytes(path).size(), 54u + 400u * 200u * 3u);
  EXPECT_EQ(buffer->Width(), 401);
  EXPECT_EQ(buffer->Height(), 201);
}

TEST(RenderAerial, SavesTheTopLeft1024x512ThenShowsIt) {
  auto map = NewMap();
  auto buffer = NewBuffer();
  TScratchDir dir;
  const std::string path = dir.File("tmpaer.bmp");
  TRecordingViewer viewer;
  TStatusLog log;
  TStatus status(&log);
  RenderAerial(*map, Tables(kSky, 4, 45), *buffer, status, viewer, path);

  const std::string file = ReadFileBytes(path);
  ASSERT_EQ(file.size(), 1572918u);
  EXPECT_EQ(viewer.Opened, std::vector<std::string>{path});
  const std::vector<std::string> texts = log.Texts();
  // Painting ends with the first "Ready"; saving and viewing then each report a start and a
  // "Ready". That order shows the file is written before the viewer is told to open it.
  EXPECT_EQ(std::vector<std::string>(texts.end() - 5, texts.end()),
            (std::vector<std::string>{"Ready", "Saving render...", "Ready", "Viewing render...",
                                      "Ready"}));
  EXPECT_FALSE(status.Busy());
}

}  // namespace
}  // namespace orvane
