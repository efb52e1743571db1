// A PNG encoder that takes its picture a row at a time and passes the file on to a sink as it goes,
// so that no export holds a whole picture in memory.
//
// Deflate is the slow part of a PNG, so the rows are gathered into bands of about a megabyte and
// each band is compressed on a thread of its own while the next is made; the bands are independent
// deflate blocks joined into one zlib stream (each ends on a byte boundary), the way parallel gzip
// does it, and the file is passed on band by band in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <future>
#include <vector>

#include "system/sink.h"

namespace orvane {

// How a picture is compressed. The exports take runs only (Z_RLE) after the "sub" filter: on masks,
// heights and normals of a 4097 map it compresses as well as or better than zlib's level 1 and runs
// two to three times as fast; on colours it is within 6 % of level 1.
struct TPngCompression {
  enum TFilter : std::uint8_t { None = 0, Sub = 1, Up = 2 };
  int Level = 1;         // zlib 0..9
  TFilter Filter = Sub;  // one PNG filter for every row
  int Strategy = 3;      // zlib strategy: 0 default, 3 runs only (Z_RLE)
};

// The Adler-32 checksum of `size` bytes after `adler` (1 before any byte), as zlib's adler32 gives
// it: sixteen bytes at a time, their sum and their weighted sum in SSE2 lanes.
// Fast form of zlib's adler32; proof: test_picture Adler32.EqualsZlibs.
std::uint32_t Adler32(std::uint32_t adler, const std::uint8_t* data, std::size_t size);

class TPngStream {
 public:
  // colourType: 0 grey, 2 RGB, 6 RGBA (PNG's numbers); bitDepth 8 or 16.
  TPngStream(const TByteSink& sink, int width, int height, int bitDepth, int colourType,
             TPngCompression compression = {});
  ~TPngStream();  // waits for bands still being compressed; passes nothing more on
  TPngStream(const TPngStream&) = delete;
  TPngStream& operator=(const TPngStream&) = delete;

  // The next row, width x channels samples (16-bit samples big-endian). A failure of the sink
  // passes through as its own exception.
  void WriteRow(const std::uint8_t* row);
  // After the last row: ends the file and hands on every remaining byte.
  void Finish();

  struct TBand {
    std::vector<std::uint8_t> Raw;  // handed back for the next band to fill
    std::vector<std::uint8_t> Deflated;
    std::uint32_t Adler = 1;
  };

 private:
  void Launch(bool last);
  void WriteOldest();
  void Chunk(const char* type, const std::uint8_t* data, std::size_t size);

  TSinkBuffer out_;
  TPngCompression compression_;
  std::size_t rowBytes_;
  std::size_t pixelBytes_;
  int height_;
  int rows_ = 0;
  std::vector<std::uint8_t> previous_;  // the last row as given, for the "up" filter
  std::vector<std::uint8_t> band_;      // filtered rows, each after its filter byte
  std::size_t bandLimit_;
  std::deque<std::future<TBand>> pending_;
  // Buffers of bands already written, used again: fresh megabytes would cost a page fault a page.
  std::vector<std::vector<std::uint8_t>> spareRaw_, spareDeflated_;
  std::uint32_t adler_ = 1;
  bool headerWritten_ = false;
};

}  // namespace orvane
