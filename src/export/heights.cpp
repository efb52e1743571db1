#include "export/heights.h"

#include <tiffio.h>

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfOutputFile.h>
#include <ImfThreading.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "picture/png_stream.h"

namespace orvane::exports {

namespace {

// Rows of the region as values, a band at a time: fill(band, top, rows) gets `rows` rows starting at
// region row `top`, row after row, `side` values each. The field is read down its columns.
// The columns go a block at a time through a tile whose rows lie close together, then into the band
// a row at a time: straight into the band, a column's values fall a row apart, each in a cache line
// of its own that the next column needs again.
constexpr int Band = 32;
template <typename TValue, typename TConvert>
void FillBand(const THeightField& source, const TRegion& region, int top, int rows, TValue* band,
              TConvert convert) {
  constexpr int Block = 32, TileRows = 64;
  const int side = region.Side;
  TValue tile[TileRows * Block];
  for (int left = 0; left < side; left += Block) {
    const int columns = std::min(Block, side - left);
    for (int first = 0; first < rows; first += TileRows) {
      const int count = std::min(TileRows, rows - first);
      for (int c = 0; c < columns; ++c) {
        const std::uint16_t* cells = source.Cells(region.X0 + left + c, region.Y0 + top + first);
        for (int r = 0; r < count; ++r) tile[r * Block + c] = convert(cells[r]);
      }
      for (int r = 0; r < count; ++r)
        std::copy(tile + r * Block, tile + r * Block + columns,
                  band + static_cast<std::size_t>(first + r) * side + left);
    }
  }
}

// A 16-bit sample as the file stores it: two bytes in its byte order.
using TSample16 = std::array<std::uint8_t, 2>;
static_assert(sizeof(TSample16) == 2, "samples lie back to back");
TSample16 BigEndian(std::uint16_t h) {
  return {static_cast<std::uint8_t>(h >> 8), static_cast<std::uint8_t>(h)};
}
TSample16 LittleEndian(std::uint16_t h) {
  return {static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(h >> 8)};
}
const std::uint8_t* Bytes(const TSample16* samples) { return samples->data(); }

}  // namespace

THeightRange HeightRange(const THeightField& heights, const TRegion& region) {
  CheckHolds(heights.Window(), region, "a height range");
  THeightRange range{65535, 0};
  for (int x = region.X0; x < region.X0 + region.Side; ++x) {
    const std::uint16_t* column = heights.Cells(x, region.Y0);
    const auto [lo, hi] = std::minmax_element(column, column + region.Side);
    range.Min = std::min(range.Min, *lo);
    range.Max = std::max(range.Max, *hi);
  }
  return range;
}

void WriteHeightPng16(const THeightField& heights, const TRegion& region, const TByteSink& sink) {
  CheckHolds(heights.Window(), region, "a heightmap");
  const int side = region.Side;
  TPngStream png(sink, side, side, 16, 0, TPngCompression{1, TPngCompression::Sub, 3});
  std::vector<TSample16> band(static_cast<std::size_t>(Band) * side);
  for (int top = 0; top < side; top += Band) {
    const int rows = std::min(Band, side - top);
    FillBand(heights, region, top, rows, band.data(), BigEndian);  // PNG stores 16 bits big-endian
    for (int r = 0; r < rows; ++r)
      png.WriteRow(Bytes(band.data() + static_cast<std::size_t>(r) * side));
  }
  png.Finish();
}

void WriteHeightRaw16(const THeightField& heights, const TRegion& region, const TByteSink& sink) {
  CheckHolds(heights.Window(), region, "a heightmap");
  const int side = region.Side;
  TSinkBuffer out(sink);
  std::vector<TSample16> band(static_cast<std::size_t>(Band) * side);
  for (int top = 0; top < side; top += Band) {
    const int rows = std::min(Band, side - top);
    FillBand(heights, region, top, rows, band.data(), LittleEndian);
    out.Write(Bytes(band.data()), static_cast<std::size_t>(rows) * side * sizeof(TSample16));
  }
  out.Flush();
}

namespace {

// An OpenEXR output stream in memory: the library seeks back to fill in its table of line offsets.
// The file is kept in chunks, so that it never stands in memory twice while it grows (a 16385
// map's takes some 450 MB).
class TExrMemory : public Imf::OStream {
 public:
  TExrMemory() : Imf::OStream("memory") {}
  void write(const char c[], int n) override {
    while (n > 0) {
      const std::size_t chunk = position_ / kChunk, at = position_ % kChunk;
      while (chunks_.size() <= chunk) chunks_.emplace_back(new char[kChunk]);
      const std::size_t take = std::min(static_cast<std::size_t>(n), kChunk - at);
      std::memcpy(chunks_[chunk].get() + at, c, take);
      position_ += take;
      c += take;
      n -= static_cast<int>(take);
      size_ = std::max(size_, position_);
    }
  }
  std::uint64_t tellp() override { return position_; }
  void seekp(std::uint64_t pos) override { position_ = pos; }
  // Gives the file to the sink, chunk by chunk.
  void SendTo(const TByteSink& sink) const {
    for (std::size_t at = 0; at < size_; at += kChunk)
      sink(chunks_[at / kChunk].get(), std::min(kChunk, size_ - at));
  }

 private:
  static constexpr std::size_t kChunk = std::size_t{16} << 20;
  std::vector<std::unique_ptr<char[]>> chunks_;
  std::size_t position_ = 0;
  std::size_t size_ = 0;
};

}  // namespace

void WriteHeightExr(const THeightField& heights, const TUnits& units, const TRegion& region,
                    const TByteSink& sink) {
  CheckHolds(heights.Window(), region, "a heightmap");
  const int side = region.Side;
  TExrMemory memory;
  try {
    Imf::Header header(side, side);
    // PIZ: lossless, as small as ZIP on heights (22 MB for 4097 x 4097) at two thirds of its time.
    header.compression() = Imf::PIZ_COMPRESSION;
    header.lineOrder() = Imf::INCREASING_Y;  // row 0, the top, first
    header.channels().insert("Y", Imf::Channel(Imf::FLOAT));
    // OpenEXR compresses its blocks of 16 rows on its global thread pool: one thread a core, and
    // bands of many blocks, so that every thread has work.
    const int wanted = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    try {
      if (Imf::globalThreadCount() < wanted) Imf::setGlobalThreadCount(wanted);
    } catch (const std::system_error&) {
      // No thread to be had: the pool keeps the threads it has, and with none this thread compresses.
    }
    const int threads = Imf::globalThreadCount();
    Imf::OutputFile file(memory, header, threads);
    constexpr int ExrBand = 256;
    std::vector<float> band(static_cast<std::size_t>(ExrBand) * side);
    for (int top = 0; top < side; top += ExrBand) {
      const int rows = std::min(ExrBand, side - top);
      FillBand(heights, region, top, rows, band.data(),
               [&](std::uint16_t h) { return units.Metres(h); });
      // A slice's base is where pixel (0, 0) would be; this band starts at row `top`.
      Imf::FrameBuffer frame;
      char* base = reinterpret_cast<char*>(band.data()) -
                   static_cast<std::ptrdiff_t>(top) * side * sizeof(float);
      frame.insert("Y", Imf::Slice(Imf::FLOAT, base, sizeof(float),
                                   static_cast<std::size_t>(side) * sizeof(float)));
      file.setFrameBuffer(frame);
      file.writePixels(rows);
    }
  } catch (const std::exception& error) {
    throw std::runtime_error(std::string("The EXR heightmap could not be encoded: ") +
                             error.what());
  }
  memory.SendTo(sink);
}

namespace {

// A TIFF file in memory, for libtiff's client procedures.
struct TTiffMemory {
  std::vector<unsigned char> Bytes;
  std::size_t Position = 0;
  std::string Error;
};

tmsize_t TiffRead(thandle_t handle, void* data, tmsize_t size) {
  auto* m = static_cast<TTiffMemory*>(handle);
  const std::size_t n = std::min(static_cast<std::size_t>(size),
                                 m->Bytes.size() - std::min(m->Position, m->Bytes.size()));
  if (n > 0) std::memcpy(data, m->Bytes.data() + m->Position, n);
  m->Position += n;
  return static_cast<tmsize_t>(n);
}
tmsize_t TiffWrite(thandle_t handle, void* data, tmsize_t size) {
  auto* m = static_cast<TTiffMemory*>(handle);
  const auto n = static_cast<std::size_t>(size);
  try {
    if (m->Position + n > m->Bytes.size()) m->Bytes.resize(m->Position + n);
  } catch (...) {
    return -1;
  }
  std::memcpy(m->Bytes.data() + m->Position, data, n);
  m->Position += n;
  return size;
}
toff_t TiffSeek(thandle_t handle, toff_t offset, int whence) {
  auto* m = static_cast<TTiffMemory*>(handle);
  const std::size_t from = whence == SEEK_CUR   ? m->Position
                           : whence == SEEK_END ? m->Bytes.size()
                                                : 0;
  m->Position = from + static_cast<std::size_t>(offset);
  return m->Position;
}
int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t handle) { return static_cast<TTiffMemory*>(handle)->Bytes.size(); }
int TiffMap(thandle_t, void**, toff_t*) { return 0; }
void TiffUnmap(thandle_t, void*, toff_t) {}
int TiffError(TIFF*, void* user, const char*, const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  auto* m = static_cast<TTiffMemory*>(user);
  if (m->Error.empty()) m->Error = text;
  return 1;  // handled: nothing on the terminal
}

}  // namespace

void WriteHeightTiff(const THeightField& heights, const TUnits& units, const TRegion& region,
                     const TByteSink& sink) {
  CheckHolds(heights.Window(), region, "a heightmap");
  const int side = region.Side;
  TTiffMemory memory;
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options, TiffError, &memory);
  TIFFOpenOptionsSetWarningHandlerExtR(
      options, [](TIFF*, void*, const char*, const char*, va_list) { return 1; }, nullptr);
  TIFF* tiff = TIFFClientOpenExt("memory", "wl", &memory, TiffRead, TiffWrite, TiffSeek, TiffClose,
                                 TiffSize, TiffMap, TiffUnmap, options);
  TIFFOpenOptionsFree(options);
  if (tiff == nullptr)
    throw std::runtime_error("The TIFF heightmap could not be encoded: " + memory.Error);
  bool ok = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(side)) &&
            TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(side)) &&
            TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1) &&
            TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 32) &&
            TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP) &&
            TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK) &&
            TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
            TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
            TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE) &&
            TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_FLOATINGPOINT) &&
            TIFFSetField(tiff, TIFFTAG_ZIPQUALITY, 1) &&
            TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, Band) &&
            TIFFSetField(tiff, TIFFTAG_SOFTWARE, "Orvane 2");
  std::vector<float> band(static_cast<std::size_t>(Band) * side);
  for (int top = 0; ok && top < side; top += Band) {
    const int rows = std::min(Band, side - top);
    FillBand(heights, region, top, rows, band.data(),
             [&](std::uint16_t h) { return units.Metres(h); });
    ok = TIFFWriteEncodedStrip(tiff, static_cast<std::uint32_t>(top / Band), band.data(),
                               static_cast<tmsize_t>(rows) * side * sizeof(float)) >= 0;
  }
  ok = ok && TIFFWriteDirectory(tiff);
  TIFFClose(tiff);
  if (!ok) throw std::runtime_error("The TIFF heightmap could not be encoded: " + memory.Error);
  sink(memory.Bytes.data(), memory.Bytes.size());
}

void WriteHeightmap(THeightmapFormat format, const THeightField& heights, const TUnits& units,
                    const TRegion& region, const TByteSink& sink) {
  switch (format) {
    case THeightmapFormat::Png16: return WriteHeightPng16(heights, region, sink);
    case THeightmapFormat::Raw16: return WriteHeightRaw16(heights, region, sink);
    case THeightmapFormat::Exr: return WriteHeightExr(heights, units, region, sink);
    case THeightmapFormat::Tiff: return WriteHeightTiff(heights, units, region, sink);
  }
}

}  // namespace orvane::exports
