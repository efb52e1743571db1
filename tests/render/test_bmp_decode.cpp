// The written pictures read back by an independent decoder (Qt's BMP reader): the right size and
// the pixels of the render buffer, whatever viewer the desktop hands them to.
#include <gtest/gtest.h>

#include <QImage>

#include "model/tables.h"
#include "render/aerial.h"
#include "render/satellite.h"
#include "render_fixtures.h"

namespace orvane {
namespace {

using testing::NewBuffer;
using testing::NewMap;
using testing::TScratchDir;

// A map whose cells all differ in colour, so that a flipped or shifted picture shows.
std::unique_ptr<TMap> PatternMap() {
  auto map = NewMap();
  for (int x = 0; x <= GridHigh; ++x)
    for (int y = 0; y <= GridHigh; ++y)
      map->Final.SetCell(x, y,
                         TCell{static_cast<std::uint16_t>(x * 40),
                               TRGB{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                                    static_cast<std::uint8_t>(x ^ y)}});
  return map;
}

void ExpectDecodesAsBuffer(const std::string& path, const TRenderBuffer& buffer, int width,
                           int height) {
  QImage image;
  ASSERT_TRUE(image.load(QString::fromStdString(path), "BMP")) << path;
  ASSERT_EQ(image.width(), width);
  ASSERT_EQ(image.height(), height);
  for (int x = 0; x < width; x += 7)
    for (int y = 0; y < height; y += 5) {
      const QRgb pixel = image.pixel(x, y);
      const TRGB& expected = buffer[x][y];
      ASSERT_EQ(
          (TRGB{static_cast<std::uint8_t>(qRed(pixel)), static_cast<std::uint8_t>(qGreen(pixel)),
                static_cast<std::uint8_t>(qBlue(pixel))}),
          expected)
          << path << " at " << x << "," << y;
    }
}

TEST(BmpDecode, BothPicturesReadBackWithTheirSizeAndPixels) {
  const auto map = PatternMap();
  TTables tables;
  TRandom rng;
  LoadDefaults(tables, rng);
  tables.SnapshotSettings = tables.CurrentSettings;
  tables.SnapshotPalette = tables.CurrentPalette;
  auto buffer = NewBuffer();
  TStatus status;
  TNoViewer viewer;
  TScratchDir dir;

  RenderSatellite(*map, *buffer, status, viewer, dir.File("tmpsat.bmp"));
  ExpectDecodesAsBuffer(dir.File("tmpsat.bmp"), *buffer, 512, 512);
  RenderAerial(*map, tables, *buffer, status, viewer, dir.File("tmpaer.bmp"));
  ExpectDecodesAsBuffer(dir.File("tmpaer.bmp"), *buffer, AerialWidth, AerialHeight);
}

}  // namespace
}  // namespace orvane
