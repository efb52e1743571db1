// Heightmaps: the 16-bit formats for any region, and the float formats read back through their own
// libraries, in metres, with each cell at its column and row.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>

#include <fstream>

#include "export/heights.h"
#include "export_fixtures.h"
#include "scratch_files.h"

namespace orvane::exports {
namespace {

using testing::Final;

// At this side the pattern below runs past its modulus: 256 * 251 + 256 * 7 + 1 is 66049, so
// heights wrap and neighbouring high columns are not simply ascending.
constexpr int Side = 257;

// Heights that differ along both axes and in both bytes, extremes at known cells.
std::unique_ptr<TMap> PatternedMap() {
  // The + 1 keeps the pattern within 1 to 60000, so 0 and 65535 occur only where they are set by
  // hand below. The unequal factors expose swapped axes: cell (1, 0) holds 252 and cell (0, 1)
  // holds 8.
  auto map = testing::HeightMap(Side, [](int x, int y) { return (x * 251 + y * 7) % 60000 + 1; });
  map->Final.Height(0, 0) = 0;
  map->Final.Height(Side - 1, 0) = 65535;
  map->Final.Height(0, Side - 1) = 0x0102;
  map->Rock.Height(5, 5) = 999;  // other layers play no part
  return map;
}

// An odd scale on purpose to the tests: one unit is about 0.01526 m, so a writer that left heights
// in units, or scaled them twice, could not match Units.Metres.
const TUnits Units{2.0, 1000.0};  // 65535 is 1000 m

struct TRegionCase {
  const char* Name;
  TRegion Region;
};
// The tile covers columns 64 to 128 and rows 128 to 192. Its two origins differ, so swapping X0
// and Y0 reads other cells, and it holds none of the hand-set extremes, so scaling to a region's
// own range would show too.
const TRegionCase Regions[] = {{"whole map", {0, 0, Side}}, {"a tile", {64, 128, 65}}};

TEST(HeightRange, IsTheLowestAndHighestHeightOfTheRegion) {
  const auto map = PatternedMap();
  const THeightRange whole = HeightRange(Final(*map), WholeMap(*map));
  EXPECT_EQ(whole.Min, 0);
  EXPECT_EQ(whole.Max, 65535);
  // Columns 1 to 3 and rows 1 to 3, where the pattern has not wrapped yet: the lowest height is at
  // (1, 1), 259, and the highest at (3, 3), 775.
  const THeightRange tile = HeightRange(Final(*map), TRegion{1, 1, 3});
  EXPECT_EQ(tile.Min, 251 + 7 + 1);
  EXPECT_EQ(tile.Max, 3 * 251 + 3 * 7 + 1);
}

TEST(HeightPng16, HoldsEveryHeightUnscaledWithXAcross) {
  const auto map = PatternedMap();
  for (const auto& c : Regions) {
    SCOPED_TRACE(c.Name);
    const auto picture = testing::DecodePng(
        testing::Bytes([&](const TByteSink& s) { WriteHeightPng16(Final(*map), c.Region, s); }));
    ASSERT_EQ(picture.Width, c.Region.Side);
    ASSERT_EQ(picture.Height, c.Region.Side);
    ASSERT_EQ(picture.BitDepth, 16);
    ASSERT_EQ(picture.Channels, 1);
    // Mismatches are counted and checked once, so a wrong axis gives one failure instead of up to
    // 66049.
    int wrong = 0;
    for (int y = 0; y < c.Region.Side; ++y)
      for (int x = 0; x < c.Region.Side; ++x)
        wrong += picture.At(x, y) != map->Final.Height(c.Region.X0 + x, c.Region.Y0 + y);
    EXPECT_EQ(wrong, 0);
  }
}

TEST(HeightRaw16, IsRowByRowLittleEndianWithXInner) {
  const auto map = PatternedMap();
  for (const auto& c : Regions) {
    SCOPED_TRACE(c.Name);
    const auto raw =
        testing::Bytes([&](const TByteSink& s) { WriteHeightRaw16(Final(*map), c.Region, s); });
    const int side = c.Region.Side;
    // The loop below indexes the bytes directly, so a short file has to end the test here. The
    // whole map takes 257 * 257 * 2 = 132098 bytes.
    ASSERT_EQ(raw.size(), std::size_t(side) * side * 2);
    int wrong = 0;
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        // Cell (0, 256) of the whole map starts at byte 2 * 256 * 257 = 131584. It holds 0x0102,
        // so 02 must come before 01; the reverse order would read as 0x0201.
        const std::size_t at = 2 * (std::size_t(y) * side + x);
        wrong +=
            (raw[at] | raw[at + 1] << 8) != map->Final.Height(c.Region.X0 + x, c.Region.Y0 + y);
      }
    EXPECT_EQ(wrong, 0);
  }
}

// The file written by `format` into the scratch folder.
std::string WriteFile(const orvane::testing::TScratchDir& dir, const std::string& name,
                      THeightmapFormat format, const TMap& map, const TRegion& region) {
  const auto bytes = testing::Bytes(
      [&](const TByteSink& s) { WriteHeightmap(format, Final(map), Units, region, s); });
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before a
  // reader opens the path. Opening it truncates, which lets the second region reuse the first
  // one's name.
  std::ofstream(dir.File(name), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return dir.File(name);
}

TEST(HeightExr, IsOneFloatChannelInMetresRowZeroAtTheTop) {
  const auto map = PatternedMap();
  orvane::testing::TScratchDir dir;
  for (const auto& c : Regions) {
    SCOPED_TRACE(c.Name);
    const int side = c.Region.Side;
    Imf::InputFile file(WriteFile(dir, "h.exr", THeightmapFormat::Exr, *map, c.Region).c_str());
    // A data window's max is inclusive, hence the + 1 in both checks: 65 columns run from 0 to 64.
    const Imath::Box2i window = file.header().dataWindow();
    ASSERT_EQ(window.max.x - window.min.x + 1, side);
    ASSERT_EQ(window.max.y - window.min.y + 1, side);
    const Imf::Channel* channel = file.header().channels().findChannel("Y");
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->type, Imf::FLOAT);
    std::vector<float> pixels(std::size_t(side) * side);
    Imf::FrameBuffer frame;
    // OpenEXR finds a pixel at base + x * xStride + y * yStride, with x and y in data window
    // coordinates. Passing the vector's start as the base therefore relies on a window that begins
    // at (0, 0).
    frame.insert("Y", Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(pixels.data()), sizeof(float),
                                 side * sizeof(float)));
    file.setFrameBuffer(frame);
    file.readPixels(window.min.y, window.max.y);
    int wrong = 0;
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x)
        wrong += pixels[std::size_t(y) * side + x] !=
                 Units.Metres(map->Final.Height(c.Region.X0 + x, c.Region.Y0 + y));
    EXPECT_EQ(wrong, 0);
  }
  EXPECT_FLOAT_EQ(Units.Metres(65535), 1000.0f);
}

TEST(HeightTiff, IsOneFloatSampleInMetresRowZeroAtTheTop) {
  const auto map = PatternedMap();
  orvane::testing::TScratchDir dir;
  for (const auto& c : Regions) {
    SCOPED_TRACE(c.Name);
    const int side = c.Region.Side;
    TIFF* tiff =
        TIFFOpen(WriteFile(dir, "h.tif", THeightmapFormat::Tiff, *map, c.Region).c_str(), "r");
    ASSERT_NE(tiff, nullptr);
    // TIFFGetField is variadic and writes through the pointers unchecked, so these widths must
    // match the tags: 32 bits for the two sizes, 16 for the other three.
    std::uint32_t width = 0, height = 0;
    std::uint16_t bits = 0, samples = 0, format = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    EXPECT_EQ(width, std::uint32_t(side));
    EXPECT_EQ(height, std::uint32_t(side));
    EXPECT_EQ(bits, 32);
    EXPECT_EQ(samples, 1);
    EXPECT_EQ(format, SAMPLEFORMAT_IEEEFP);
    // One scanline is exactly side floats, given one 32-bit sample a pixel.
    std::vector<float> row(side);
    int wrong = 0;
    for (int y = 0; y < side; ++y) {
      ASSERT_EQ(TIFFReadScanline(tiff, row.data(), static_cast<std::uint32_t>(y)), 1);
      for (int x = 0; x < side; ++x)
        wrong += row[x] != Units.Metres(map->Final.Height(c.Region.X0 + x, c.Region.Y0 + y));
    }
    // Closed before the next region writes h.tif again.
    TIFFClose(tiff);
    EXPECT_EQ(wrong, 0);
  }
}

TEST(Units, TheDefaultHeightScaleKeepsTheAerialViewsProportionsAtEverySize) {
  // One height unit is 1/512 of a classic cell; a map of side 512 k + 1 has k cells to a classic one.
  EXPECT_DOUBLE_EQ(DefaultUnits(513).MetresPerUnit(), 1.0 / 512);
  // The scale follows the cell size, so a map with larger cells keeps its shape.
  EXPECT_DOUBLE_EQ(DefaultUnits(513, 3).MetresPerUnit(), 3.0 / 512);
  // 4097 is 512 * 8 + 1, so k is 8; for 257 below, k is a half.
  EXPECT_DOUBLE_EQ(DefaultUnits(4097).MetresPerUnit(), 8.0 / 512);
  EXPECT_DOUBLE_EQ(DefaultUnits(257).MetresPerUnit(), 0.5 / 512);
  // The height of 65535 units: 65535 / 512 is 127.998, hence the tolerance.
  EXPECT_NEAR(DefaultUnits(513).HeightScale, 128.0, 0.01);
}

}  // namespace
}  // namespace orvane::exports
