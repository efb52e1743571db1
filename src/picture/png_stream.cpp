/*
 * Turns picture rows into a PNG byte stream, deflating bands of rows in tasks. The constructor
 * emits the signature and IHDR, WriteRow filters rows into band_, and Launch hands a full band to
 * a task that runs Compress. WriteOldest takes results from the front of pending_, so the IDAT
 * chunks leave in picture order whichever task finishes first. The caller passes exactly the
 * height's number of rows and then calls Finish, which adds the last band, the combined checksum
 * and IEND.
 */
#include "picture/png_stream.h"

#include <emmintrin.h>
#include <zlib.h>

#include <algorithm>
#include <stdexcept>

#include "system/parallel.h"

namespace orvane {

namespace {

// Samples in a pixel of the colour type: grey 1, RGB 3, RGBA 4.
int SamplesPerPixel(int colourType) { return colourType == 6 ? 4 : colourType == 2 ? 3 : 1; }

// A band closes at the first whole row that reaches this size: RGB rows 4097 pixels wide take
// 12292 bytes with the filter byte, so 86 rows make a band.
constexpr std::size_t BandBytes = std::size_t{1} << 20;
constexpr std::size_t InFlight = 2;  // bands being compressed at once

void PutBigEndian(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value >> 24);
  at[1] = static_cast<std::uint8_t>(value >> 16);
  at[2] = static_cast<std::uint8_t>(value >> 8);
  at[3] = static_cast<std::uint8_t>(value);
}

// One band as raw deflate blocks: the last band ends the stream, every other ends on a byte
// boundary with an empty stored block (a sync flush), so the bands can simply follow each other.
TPngStream::TBand Compress(std::vector<std::uint8_t> raw, std::vector<std::uint8_t> deflated,
                           int level, int strategy, bool last) {
  TPngStream::TBand band;
  band.Raw = std::move(raw);
  band.Deflated = std::move(deflated);
  const std::vector<std::uint8_t>& in = band.Raw;
  // Starts from 1 because the band does not know what precedes it; WriteOldest folds the result
  // into the running checksum.
  band.Adler = Adler32(1, in.data(), in.size());
  z_stream z{};
  // Negative window bits ask for raw deflate with a 32 KB window and no zlib wrapper. WriteOldest
  // and Finish add the header and checksum once for the joined bands.
  if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy) != Z_OK)
    throw std::runtime_error("The PNG picture could not be compressed");
  band.Deflated.resize(deflateBound(&z, static_cast<uLong>(in.size())) + 64);
  z.next_in = const_cast<std::uint8_t*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
  for (;;) {
    // Recomputed from total_out on every pass, because the resize below may move the buffer.
    z.next_out = band.Deflated.data() + z.total_out;
    z.avail_out = static_cast<uInt>(band.Deflated.size() - z.total_out);
    const int result = deflate(&z, flush);
    if (result == Z_STREAM_ERROR) {
      deflateEnd(&z);
      throw std::runtime_error("The PNG picture could not be compressed");
    }
    // A full output buffer may mean that more is waiting, so the loop ends only with room left
    // over, and for the last band only once the stream has ended.
    if (z.avail_out != 0 && (!last || result == Z_STREAM_END)) break;
    band.Deflated.resize(band.Deflated.size() * 2);
  }
  band.Deflated.resize(z.total_out);
  deflateEnd(&z);
  return band;
}

}  // namespace

std::uint32_t Adler32(std::uint32_t adler, const std::uint8_t* data, std::size_t size) {
  constexpr std::uint64_t Base = 65521;
  // The chunks of sixteen bytes between reductions of the sums, as zlib reduces them every 5552
  // bytes: the weighted sums' 32-bit lanes stay far from full.
  constexpr std::size_t Chunks = 5552 / 16;
  std::uint64_t a = adler & 0xFFFF, b = adler >> 16;
  const __m128i zero = _mm_setzero_si128();
  const __m128i first = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
  const __m128i last = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
  const auto total64 = [](__m128i v) {
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(v)) +
           static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v)));
  };
  while (size >= 16) {
    const std::size_t n = std::min(size / 16, Chunks);
    // For each chunk x_0 .. x_15: a gains their sum, b gains 16 a (a as the chunk begins) and
    // 16 x_0 + 15 x_1 + ... + x_15.
    __m128i sums = zero, before = zero, weighted = zero;
    for (std::size_t k = 0; k < n; ++k, data += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
      // Must come before sums takes in this chunk: it collects the bytes of earlier chunks, which
      // count sixteen more times in b.
      before = _mm_add_epi64(before, sums);
      sums = _mm_add_epi64(sums, _mm_sad_epu8(bytes, zero));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(bytes, zero), first));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(bytes, zero), last));
    }
    size -= n * 16;
    alignas(16) std::uint32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), weighted);
    // Sixteen bytes of 1 after a = 1, b = 0 give weighted 136, so b = 16 + 136 = 152 and a = 17,
    // as adding byte by byte does.
    b += 16 * (n * a + total64(before)) + lanes[0] + lanes[1] + lanes[2] + lanes[3];
    a += total64(sums);
    a %= Base;
    b %= Base;
  }
  for (; size > 0; --size) {
    a += *data++;
    b += a;
  }
  return static_cast<std::uint32_t>((b % Base) << 16 | (a % Base));
}

// rowBytes_ must stay declared before previous_ and bandLimit_, whose initialisers read it.
TPngStream::TPngStream(const TByteSink& sink, int width, int height, int bitDepth, int colourType,
                       TPngCompression compression)
    : out_(sink),
      compression_(compression),
      rowBytes_(static_cast<std::size_t>(width) * SamplesPerPixel(colourType) * (bitDepth / 8)),
      pixelBytes_(static_cast<std::size_t>(SamplesPerPixel(colourType)) * (bitDepth / 8)),
      height_(height),
      previous_(rowBytes_),
      bandLimit_(std::max(BandBytes, rowBytes_ + 1)) {
  static constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out_.Write(signature, sizeof signature);
  std::uint8_t header[13];
  PutBigEndian(header, static_cast<std::uint32_t>(width));
  PutBigEndian(header + 4, static_cast<std::uint32_t>(height));
  header[8] = static_cast<std::uint8_t>(bitDepth);
  header[9] = static_cast<std::uint8_t>(colourType);
  header[10] = 0;  // deflate
  header[11] = 0;  // the five filters
  header[12] = 0;  // not interlaced
  Chunk("IHDR", header, sizeof header);
  // A band is below its limit before its last row is added, so this capacity spares WriteRow any
  // reallocation.
  band_.reserve(bandLimit_ + rowBytes_ + 1);
}

TPngStream::~TPngStream() {
  // A future whose get() threw in WriteOldest is still queued but no longer valid, hence the
  // check. wait() does not rethrow a task's failure, so none escapes the destructor.
  for (auto& band : pending_)
    if (band.valid()) band.wait();
}

void TPngStream::WriteRow(const std::uint8_t* row) {
  if (rows_ >= height_) throw std::logic_error("more PNG rows than the picture has");
  const std::size_t at = band_.size();
  band_.resize(at + 1 + rowBytes_);
  std::uint8_t* out = band_.data() + at;
  *out++ = compression_.Filter;
  switch (compression_.Filter) {
    case TPngCompression::None: std::copy(row, row + rowBytes_, out); break;
    case TPngCompression::Sub:
      // Differences wrap modulo 256: 4 after 250 is stored as 10. The first pixel has no left
      // neighbour and is stored as it is.
      for (std::size_t i = 0; i < rowBytes_; ++i)
        out[i] = static_cast<std::uint8_t>(row[i] - (i >= pixelBytes_ ? row[i - pixelBytes_] : 0));
      break;
    case TPngCompression::Up:
      for (std::size_t i = 0; i < rowBytes_; ++i)
        out[i] = static_cast<std::uint8_t>(row[i] - previous_[i]);
      // Saved after the loop, which still needs the row above. previous_ starts as zeros, so the
      // first row is stored unchanged.
      std::copy(row, row + rowBytes_, previous_.begin());
      break;
  }
  ++rows_;
  // The picture's final row never launches a band here; it stays for Finish, whose band must end
  // the deflate stream.
  if (band_.size() >= bandLimit_ && rows_ < height_) Launch(false);
}

void TPngStream::Finish() {
  if (rows_ != height_) throw std::logic_error("fewer PNG rows than the picture has");
  Launch(true);
  while (!pending_.empty()) WriteOldest();
  std::uint8_t adler[4];
  PutBigEndian(adler, adler_);
  Chunk("IDAT", adler, sizeof adler);
  Chunk("IEND", nullptr, 0);
  out_.Flush();
}

void TPngStream::Launch(bool last) {
  // Blocks until the oldest band is done when two are pending, which bounds the memory held if
  // rows arrive faster than they compress.
  if (pending_.size() >= InFlight) WriteOldest();
  std::vector<std::uint8_t> next, deflated;
  if (!spareRaw_.empty()) {
    next = std::move(spareRaw_.back());
    spareRaw_.pop_back();
  }
  if (!spareDeflated_.empty()) {
    deflated = std::move(spareDeflated_.back());
    spareDeflated_.pop_back();
  }
  next.clear();
  next.reserve(bandLimit_ + rowBytes_ + 1);
  // Leaves band_ empty with its capacity reserved, while the task gets the filled buffer as its
  // own.
  next.swap(band_);
  pending_.push_back(
      StartTask([next = std::move(next), deflated = std::move(deflated), level = compression_.Level,
                 strategy = compression_.Strategy, last]() mutable {
        return Compress(std::move(next), std::move(deflated), level, strategy, last);
      }));
}

void TPngStream::WriteOldest() {
  // Waits for the band and rethrows any exception that Compress threw.
  TBand band = pending_.front().get();
  pending_.pop_front();
  // Combining depends on order and on the uncompressed length, so Raw must still be intact here.
  adler_ = static_cast<std::uint32_t>(
      adler32_combine(adler_, band.Adler, static_cast<z_off_t>(band.Raw.size())));
  if (!headerWritten_) {
    // The zlib stream's header: deflate with a 32 KB window, check bits making it a multiple of 31.
    const int level = compression_.Level <= 1   ? 0
                      : compression_.Level <= 5 ? 1
                      : compression_.Level == 6 ? 2
                                                : 3;
    // At level 1 flg0 is 0, and 0x7800 leaves 30 modulo 31, so the second byte becomes 1.
    const unsigned cmf = 0x78, flg0 = static_cast<unsigned>(level) << 6;
    const std::uint8_t zlib[2] = {
        static_cast<std::uint8_t>(cmf),
        static_cast<std::uint8_t>(flg0 + (31 - (cmf * 256 + flg0) % 31) % 31)};
    Chunk("IDAT", zlib, sizeof zlib);
    headerWritten_ = true;
  }
  Chunk("IDAT", band.Deflated.data(), band.Deflated.size());
  spareRaw_.push_back(std::move(band.Raw));
  spareDeflated_.push_back(std::move(band.Deflated));
}

void TPngStream::Chunk(const char* type, const std::uint8_t* data, std::size_t size) {
  std::uint8_t head[8];
  PutBigEndian(head, static_cast<std::uint32_t>(size));
  std::copy(type, type + 4, head + 4);
  out_.Write(head, sizeof head);
  if (size > 0) out_.Write(data, size);
  // The CRC covers the type and the data, but not the length.
  uLong crc = crc32(0, head + 4, 4);
  // zlib's crc32 returns its initial value for a null pointer, so without the size check IEND
  // would lose the CRC of its type.
  if (size > 0) crc = crc32(crc, data, static_cast<uInt>(size));
  std::uint8_t tail[4];
  PutBigEndian(tail, static_cast<std::uint32_t>(crc));
  out_.Write(tail, sizeof tail);
}

}  // namespace orvane
