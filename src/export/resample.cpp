#include "export/resample.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <future>
#include <stdexcept>
#include <utility>

#include "system/parallel.h"

namespace orvane::exports {

namespace {

// Where output cell i of `size` samples a line of `side` cells: between cells Low and Low + 1, at
// fraction T of the way.
struct TSample {
  int Low;
  double T;
};
TSample SampleAt(int i, int side, int size) {
  const double at = static_cast<double>(i) * (side - 1) / (size - 1);
  const int low = std::min(static_cast<int>(at), side - 2);
  return TSample{low, at - low};
}

// The source cells output pixel i covers along one axis, each with the share of the pixel's width
// it covers (the shares add up to 1).
struct TShare {
  int Cell;
  double Weight;
};
std::vector<TShare> PixelShares(int i, int side, int size) {
  std::vector<TShare> shares;
  const double width = static_cast<double>(side) / size;  // source cells per output pixel
  const double from = i * width, to = (i + 1) * width;
  for (int cell = static_cast<int>(from); cell < side && cell < to; ++cell) {
    const double overlap = std::min<double>(cell + 1, to) - std::max<double>(cell, from);
    if (overlap > 0) shares.push_back({cell, overlap / width});
  }
  return shares;
}
std::vector<std::vector<TShare>> AreaShares(int side, int size) {
  std::vector<std::vector<TShare>> shares(static_cast<std::size_t>(size));
  for (int i = 0; i < size; ++i) shares[static_cast<std::size_t>(i)] = PixelShares(i, side, size);
  return shares;
}

// Every pixel's cells along one axis, flat: pixel i's are Shares[Begin[i] .. Begin[i + 1]).
struct TAxis {
  std::vector<int> Begin;
  std::vector<TShare> Shares;
};
TAxis FlatShares(int side, int size) {
  TAxis a;
  for (int i = 0; i < size; ++i) {
    a.Begin.push_back(static_cast<int>(a.Shares.size()));
    for (const TShare& share : PixelShares(i, side, size)) a.Shares.push_back(share);
  }
  a.Begin.push_back(static_cast<int>(a.Shares.size()));
  return a;
}

// A pixel's six masks from their shares, rounded as the masks themselves are: whole parts first,
// then the missing units to the largest remainders (ties to the cover laid last).
inline TCoverWeights RoundShares(const std::array<double, CoverCount>& shares) {
  std::array<int, CoverCount> whole{};
  std::array<double, CoverCount> remainder{};
  int given = 0;
  for (int c = 0; c < CoverCount; ++c) {
    // A share is never below 0: the conversion truncates as floor would.
    whole[c] = static_cast<int>(shares[c] + 1e-9);
    remainder[c] = shares[c] - whole[c];
    given += whole[c];
  }
  for (int missing = 255 - given; missing > 0; --missing) {
    int best = CoverCount - 1;
    for (int c = CoverCount - 2; c >= 0; --c)
      if (remainder[c] > remainder[best]) best = c;
    ++whole[best];
    remainder[best] = -1;
  }
  TCoverWeights out;
  for (int c = 0; c < CoverCount; ++c) out[c] = static_cast<std::uint8_t>(whole[c]);
  return out;
}

// The output cells along one axis whose source cells [first(i), last(i)] (both growing with i)
// lie in [low, high]: [begin, end).
template <typename TFirst, typename TLast>
std::pair<int, int> OutputsWithin(int low, int high, int size, TFirst first, TLast last) {
  int begin = 0;
  while (begin < size && first(begin) < low) ++begin;
  int end = begin;
  while (end < size && last(end) <= high) ++end;
  return {begin, end};
}

// The output window whose cells read only cells `from` holds along both axes, `span(i, 1)` giving
// the source cells output cell i reads along one axis.
template <typename TSpanOf>
TPlaneWindow OutputWindow(const TPlaneWindow& from, int size, TSpanOf span) {
  if (from.IsWhole()) return TPlaneWindow::Whole(size);
  const auto first = [&](int i) { return span(i, 1).First; };
  const auto last = [&](int i) { return span(i, 1).First + span(i, 1).Count - 1; };
  const auto [x0, x1] = OutputsWithin(from.X0, from.X0 + from.Columns - 1, size, first, last);
  const auto [y0, y1] = OutputsWithin(from.Y0, from.Y0 + from.Rows - 1, size, first, last);
  if (x1 <= x0 || y1 <= y0) return TPlaneWindow{0, 0, 0, 0, size};
  return TPlaneWindow{x0, y0, x1 - x0, y1 - y0, size};
}

// For every output pixel (x, y) of `to`, visit(its index in `to`, the source cells it covers with
// their weights, as a callable over (source index in `from`, weight)). Columns are shared among the
// cores; each pixel is worked out alone, so the result does not depend on the number of threads
// nor on the window.
template <typename TVisit>
void ForEachPixel(const TPlaneWindow& from, const TPlaneWindow& to, TVisit visit) {
  const TSpan xs = AreaSpan(to.X0, to.Columns, from.Side, to.Side),
              ys = AreaSpan(to.Y0, to.Rows, from.Side, to.Side);
  CheckHolds(from, xs.First, ys.First, xs.Count, ys.Count, "a resampled picture");
  const auto shares = AreaShares(from.Side, to.Side);
  ForEachPart(to.Columns, 64, [&](int first, int end) {
    for (int x = to.X0 + first; x < to.X0 + end; ++x)
      for (int y = to.Y0; y < to.Y0 + to.Rows; ++y) {
        const auto cells = [&](auto&& take) {
          for (const TShare& sx : shares[static_cast<std::size_t>(x)])
            for (const TShare& sy : shares[static_cast<std::size_t>(y)])
              take(from.Index(sx.Cell, sy.Cell), sx.Weight * sy.Weight);
        };
        visit(to.Index(x, y), cells);
      }
  });
}

template <typename T>
TPlane<T> ResampleScalar(const TPlane<T>& plane, const TPlaneWindow& from, const TPlaneWindow& to) {
  TPlane<T> out(to.Cells());
  ForEachPixel(from, to, [&](std::size_t at, auto cells) {
    double sum = 0;
    cells([&](std::size_t cell, double weight) { sum += weight * plane[cell]; });
    out[at] = static_cast<T>(std::lround(sum));
  });
  return out;
}

// Where each row of the output window `to` samples the heights (SampleAt), worked out once for
// every column.
std::vector<TSample> RowSamples(const THeightField& heights, const TPlaneWindow& to) {
  std::vector<TSample> rows(static_cast<std::size_t>(to.Rows));
  for (int r = 0; r < to.Rows; ++r)
    rows[static_cast<std::size_t>(r)] = SampleAt(to.Y0 + r, heights.Side(), to.Side);
  return rows;
}

// Column x of the output window `to` of the heights, interpolated bilinearly: put(row, value) for
// every row of the window (`rows` its RowSamples).
template <typename TPut>
void InterpolateColumn(const THeightField& heights, const TPlaneWindow& to,
                       const std::vector<TSample>& rows, int x, TPut put) {
  const int side = heights.Side(), size = to.Side;
  const int top = heights.Window().Y0;  // the row the columns below start at
  const TSample sx = SampleAt(x, side, size);
  const std::uint16_t* left = heights.Column(sx.Low);
  const std::uint16_t* right = heights.Column(sx.Low + 1);
  for (int r = 0; r < to.Rows; ++r) {
    const TSample sy = rows[static_cast<std::size_t>(r)];
    const int a = sy.Low - top, b = sy.Low + 1 - top;
    const double upper = left[a] + sx.T * (right[a] - left[a]);
    const double lower = left[b] + sx.T * (right[b] - left[b]);
    put(r, upper + sy.T * (lower - upper));
  }
}

void CheckInterpolated(const THeightField& heights, const TPlaneWindow& to) {
  const TSpan xs = InterpolatedSpan(to.X0, to.Columns, heights.Side(), to.Side),
              ys = InterpolatedSpan(to.Y0, to.Rows, heights.Side(), to.Side);
  CheckHolds(heights.Window(), xs.First, ys.First, xs.Count, ys.Count, "a resampled heightmap");
}

}  // namespace

TSpan InterpolatedSpan(int first, int count, int side, int size) {
  if (count <= 0) return TSpan{};
  const int low = SampleAt(first, side, size).Low;
  const int high = SampleAt(first + count - 1, side, size).Low + 1;
  return TSpan{low, high - low + 1};
}

TSpan AreaSpan(int first, int count, int side, int size) {
  if (count <= 0) return TSpan{};
  const int low = PixelShares(first, side, size).front().Cell;
  const int high = PixelShares(first + count - 1, side, size).back().Cell;
  return TSpan{low, high - low + 1};
}

TPlaneWindow InterpolatedWindow(const TPlaneWindow& from, int size) {
  return OutputWindow(from, size,
                      [&](int i, int n) { return InterpolatedSpan(i, n, from.Side, size); });
}

TPlaneWindow AreaWindow(const TPlaneWindow& from, int size) {
  return OutputWindow(from, size, [&](int i, int n) { return AreaSpan(i, n, from.Side, size); });
}

std::vector<std::uint16_t> InterpolateHeights(const THeightField& heights, const TPlaneWindow& to) {
  CheckInterpolated(heights, to);
  std::vector<std::uint16_t> out(to.Cells());
  const std::vector<TSample> rows = RowSamples(heights, to);
  ForEachPart(to.Columns, 64, [&](int first, int end) {
    for (int c = first; c < end; ++c)
      InterpolateColumn(
          heights, to, rows, to.X0 + c,
          [cells = out.data() + static_cast<std::size_t>(c) * to.Rows](int r, double v) {
            cells[r] = static_cast<std::uint16_t>(std::clamp<long>(std::lround(v), 0, 65535));
          });
  });
  return out;
}

std::vector<std::uint16_t> ResampleHeights(const THeightField& heights, int size) {
  if (!heights.Window().IsWhole())
    throw std::invalid_argument("a stretched heightmap needs the whole map");
  const int side = heights.Side();
  const TPlaneWindow whole = TPlaneWindow::Whole(size);
  const std::vector<TSample> rows = RowSamples(heights, whole);
  // First the interpolated range (each part's, then together: the same whatever the parts), so
  // that the stretch is known before any height is written.
  std::vector<std::pair<double, double>> ranges(static_cast<std::size_t>(size), {65535.0, 0.0});
  ForEachPart(size, 64, [&](int first, int end) {
    for (int x = first; x < end; ++x)
      InterpolateColumn(heights, whole, rows, x,
                        [&, &range = ranges[static_cast<std::size_t>(x)]](int, double v) {
                          range = {std::min(range.first, v), std::max(range.second, v)};
                        });
  });
  double from = 65535, to = 0;
  for (const auto& [lo, hi] : ranges) from = std::min(from, lo), to = std::max(to, hi);
  // The stretch that puts the map's own lowest and highest heights back.
  int low = 65535, high = 0;
  for (int x = 0; x < side; ++x) {
    const auto [lo, hi] = std::minmax_element(heights.Column(x), heights.Column(x) + side);
    low = std::min<int>(low, *lo);
    high = std::max<int>(high, *hi);
  }
  const double span = to - from;
  std::vector<std::uint16_t> out(static_cast<std::size_t>(size) * size);
  ForEachPart(size, 64, [&](int first, int end) {
    for (int x = first; x < end; ++x)
      InterpolateColumn(
          heights, whole, rows, x,
          [&, cells = out.data() + static_cast<std::size_t>(x) * size](int y, double v) {
            const double stretched = span > 0 ? low + (v - from) * (high - low) / span : low;
            cells[y] =
                static_cast<std::uint16_t>(std::clamp<long>(std::lround(stretched), low, high));
          });
  });
  return out;
}

TPlane<std::uint8_t> ResampleByArea(const TPlane<std::uint8_t>& plane, int side, int size) {
  return ResampleScalar(plane, TPlaneWindow::Whole(side), TPlaneWindow::Whole(size));
}

TPlane<std::uint16_t> ResampleByArea(const TPlane<std::uint16_t>& plane, int side, int size) {
  return ResampleScalar(plane, TPlaneWindow::Whole(side), TPlaneWindow::Whole(size));
}

TPlane<TRGB> ResampleByArea(const TPlane<TRGB>& plane, int side, int size) {
  return ResampleByArea(plane, TPlaneWindow::Whole(side), TPlaneWindow::Whole(size));
}

TPlane<std::uint8_t> ResampleByArea(const TPlane<std::uint8_t>& plane, const TPlaneWindow& from,
                                    const TPlaneWindow& to) {
  return ResampleScalar(plane, from, to);
}

TPlane<std::uint16_t> ResampleByArea(const TPlane<std::uint16_t>& plane, const TPlaneWindow& from,
                                     const TPlaneWindow& to) {
  return ResampleScalar(plane, from, to);
}

TPlane<TRGB> ResampleByArea(const TPlane<TRGB>& plane, const TPlaneWindow& from,
                            const TPlaneWindow& to) {
  TPlane<TRGB> out(to.Cells());
  ForEachPixel(from, to, [&](std::size_t at, auto cells) {
    double r = 0, g = 0, b = 0;
    cells([&](std::size_t cell, double weight) {
      r += weight * plane[cell].R;
      g += weight * plane[cell].G;
      b += weight * plane[cell].B;
    });
    const auto channel = [](double v) {
      return static_cast<std::uint8_t>(std::clamp<long>(std::lround(v), 0, 255));
    };
    out[at] = TRGB{channel(r), channel(g), channel(b)};
  });
  return out;
}

TMaskPlanes ResampleMasks(const TMaskPlanes& masks, int side, int size) {
  return ResampleMasks(masks, TPlaneWindow::Whole(side), TPlaneWindow::Whole(size));
}

TMaskPlanes ResampleMasks(const TMaskPlanes& masks, const TPlaneWindow& from,
                          const TPlaneWindow& to) {
  const TSpan xs = AreaSpan(to.X0, to.Columns, from.Side, to.Side),
              ys = AreaSpan(to.Y0, to.Rows, from.Side, to.Side);
  CheckHolds(from, xs.First, ys.First, xs.Count, ys.Count, "a resampled picture");
  const TAxis axis = FlatShares(from.Side, to.Side);
  TMaskPlanes out;
  for (auto& plane : out) plane.resize(to.Cells());
  // Plain pointers: a store of a byte may alias anything, and would make every read of a plane
  // fetch its vector's pointer again.
  std::array<const std::uint8_t*, CoverCount> in;
  std::array<std::uint8_t*, CoverCount> put;
  for (int c = 0; c < CoverCount; ++c) in[c] = masks[c].data(), put[c] = out[c].data();
  ForEachPart(to.Columns, 64, [&](int firstColumn, int endColumn) {
    for (int x = to.X0 + firstColumn; x < to.X0 + endColumn; ++x) {
      const TShare* across = axis.Shares.data() + axis.Begin[x];
      const int nx = axis.Begin[x + 1] - axis.Begin[x];
      for (int y = to.Y0; y < to.Y0 + to.Rows; ++y) {
        const TShare* down = axis.Shares.data() + axis.Begin[y];
        const int ny = axis.Begin[y + 1] - axis.Begin[y];
        const std::size_t at = to.Index(x, y);
        // The shares, as the plain form adds them: column by column, down each column.
        std::array<double, CoverCount> shares{};
        for (int i = 0; i < nx; ++i)
          for (int j = 0; j < ny; ++j) {
            const std::size_t cell = from.Index(across[i].Cell, down[j].Cell);
            const double weight = across[i].Weight * down[j].Weight;
            for (int c = 0; c < CoverCount; ++c) shares[c] += weight * in[c][cell];
          }
        const TCoverWeights weights = RoundShares(shares);
        for (int c = 0; c < CoverCount; ++c) put[c][at] = weights[c];
      }
    }
  });
  return out;
}

namespace {

// The output columns a block of a band takes at once: the cells under them (a few more columns than
// the block, MaskBandRows and a few more rows) stay in the first level cache while the block's
// pixels are made row by row.
constexpr int BlockColumns = 64;

// The masks of a band's pixels, from the map's layers: each block of columns first gathers the
// cells under it, column by column, down the layers' columns, then makes the pixels a row at a
// time, so that the band is written in the order it is stored.
class TMaskBands {
 public:
  TMaskBands(const TMap& map, const TMergeScales& scales, int size, const TRegion& region)
      : map_(map), scales_(scales), cells_(WindowOf(map)), size_(size), region_(region) {
    const int side = cells_.Side;
    resampled_ = size != side;
    const TSpan xs = Span(region.X0, region.Side), ys = Span(region.Y0, region.Side);
    CheckHolds(cells_, xs.First, ys.First, xs.Count, ys.Count, "the masks");
    if (resampled_) axis_ = FlatShares(side, size);
  }

  int Count() const { return (region_.Side + MaskBandRows - 1) / MaskBandRows; }
  int Rows(int band) const { return std::min(MaskBandRows, region_.Side - band * MaskBandRows); }

  // Band `band`'s pixels into out (Rows(band) x region.Side), the blocks shared among the cores.
  void Make(int band, TMaskPixel* out) const {
    const int blocks = (region_.Side + BlockColumns - 1) / BlockColumns;
    ForEachItem(blocks, [&](int block) {
      thread_local std::vector<TMaskPixel> cells;
      MakeBlock(band, block * BlockColumns, std::min(region_.Side, (block + 1) * BlockColumns),
                cells, out);
    });
  }

 private:
  TSpan Span(int first, int count) const {
    return resampled_ ? AreaSpan(first, count, cells_.Side, size_) : TSpan{first, count};
  }

  // Columns [first, end) of the band (of the region's columns).
  void MakeBlock(int band, int first, int end, std::vector<TMaskPixel>& cells,
                 TMaskPixel* out) const {
    const int top = region_.Y0 + band * MaskBandRows, rows = Rows(band), columns = region_.Side;
    const TSpan across = Span(region_.X0 + first, end - first), down = Span(top, rows);
    cells.resize(static_cast<std::size_t>(across.Count) * down.Count);
    for (int i = 0; i < across.Count; ++i) {
      if (i + Ahead < across.Count) Prefetch(across.First + i + Ahead - cells_.X0, down);
      ColumnMasks(map_, scales_, across.First + i - cells_.X0, down.First - cells_.Y0, down.Count,
                  cells.data() + static_cast<std::size_t>(i) * down.Count, 1);
    }
    const TMaskPixel* const under = cells.data();
    if (!resampled_) {
      for (int r = 0; r < rows; ++r) {
        TMaskPixel* put = out + static_cast<std::size_t>(r) * columns;
        for (int column = first; column < end; ++column)
          put[column] = under[static_cast<std::size_t>(column - first) * rows + r];
      }
      return;
    }
    const TShare* const shares = axis_.Shares.data();
    const int* const begin = axis_.Begin.data();
    const int x0 = across.First, y0 = down.First, height = down.Count;
    for (int r = 0; r < rows; ++r) {
      const int y = top + r;
      const TShare* along = shares + begin[y];
      const int ny = begin[y + 1] - begin[y];
      TMaskPixel* put = out + static_cast<std::size_t>(r) * columns;
      const TMaskPixel* const cells = under + (along[0].Cell - y0);
      for (int column = first; column < end; ++column) {
        const int x = region_.X0 + column, nx = begin[x + 1] - begin[x];
        put[column] = nx == 2 && ny == 2
                          ? Pixel<2, 2>(cells, height, shares + begin[x], nx, x0, along, ny)
                          : Pixel<0, 0>(cells, height, shares + begin[x], nx, x0, along, ny);
      }
    }
  }

  // Starts loading the layers' cells of map column x under the band.
  void Prefetch(int x, const TSpan& down) const {
    const int y = down.First - cells_.Y0, last = y + down.Count - 1;
    for (const TMapLayer* layer : {&map_.Foliage, &map_.Sand, &map_.Snow, &map_.Water}) {
      const std::uint16_t* column = layer->HeightColumn(x);
      for (int at = y; at <= last + 31; at += 32) __builtin_prefetch(column + std::min(at, last));
    }
  }
  static constexpr int Ahead = 4;  // columns prefetched ahead

  // One pixel over nx x ny cells: cells[(cell x - x0) x height + (cell y - along[0].Cell)] is the
  // cell at (x, y) once `row` points at along[0]'s row. FixedX and FixedY, when not 0, are nx and
  // ny known in advance (2 x 2 at most pixels one cell smaller than the map), so that the loops
  // unroll.
  template <int FixedX, int FixedY>
  static TMaskPixel Pixel(const TMaskPixel* row, int height, const TShare* across, int nx, int x0,
                          const TShare* along, int ny) {
    if constexpr (FixedX > 0) nx = FixedX;
    if constexpr (FixedY > 0) ny = FixedY;
    const auto cell = [&](int i, int j) -> const TMaskPixel& {
      return row[static_cast<std::size_t>(across[i].Cell - x0) * height + j];
    };
    // Where every cell under the pixel is the same, so is the pixel: each share is then the cells'
    // own mask times the weights, which add up to 1.
    const TMaskPixel& first = cell(0, 0);
    bool same = true;
    for (int i = 0; i < nx; ++i)
      for (int j = 0; j < ny; ++j) same &= SamePixel(cell(i, j), first);
    if (same) return first;
    // Else as ResampleMasks adds them: column by column, down each column; the covers two by two,
    // each in a lane of its own, the same sums as one at a time. The sums start at the first term:
    // 0 + x is x for every product here (none is -0).
    __m128d s01 = _mm_setzero_pd(), s23 = s01, s45 = s01;
    const __m128i zero = _mm_setzero_si128();
    for (int i = 0; i < nx; ++i)
      for (int j = 0; j < ny; ++j) {
        const __m128i bytes =
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cell(i, j).W.data()));
        const __m128i words = _mm_unpacklo_epi8(bytes, zero);
        const __m128i low = _mm_unpacklo_epi16(words, zero), high = _mm_unpackhi_epi16(words, zero);
        const __m128d weight = _mm_set1_pd(across[i].Weight * along[j].Weight);
        const __m128d t01 = _mm_mul_pd(weight, _mm_cvtepi32_pd(low)),
                      t23 = _mm_mul_pd(weight, _mm_cvtepi32_pd(_mm_shuffle_epi32(low, 0x4E))),
                      t45 = _mm_mul_pd(weight, _mm_cvtepi32_pd(high));
        if (i == 0 && j == 0) {
          s01 = t01, s23 = t23, s45 = t45;
        } else {
          s01 = _mm_add_pd(s01, t01), s23 = _mm_add_pd(s23, t23), s45 = _mm_add_pd(s45, t45);
        }
      }
    // Rounded as RoundShares rounds them, the pixel made as one word: bytes stored one by one and
    // read back as a word would wait on each other.
    const __m128d nudge = _mm_set1_pd(1e-9);
    const __m128i w01 = _mm_cvttpd_epi32(_mm_add_pd(s01, nudge)),
                  w23 = _mm_cvttpd_epi32(_mm_add_pd(s23, nudge)),
                  w45 = _mm_cvttpd_epi32(_mm_add_pd(s45, nudge));
    alignas(16) std::array<double, CoverCount> remainder;
    _mm_store_pd(remainder.data(), _mm_sub_pd(s01, _mm_cvtepi32_pd(w01)));
    _mm_store_pd(remainder.data() + 2, _mm_sub_pd(s23, _mm_cvtepi32_pd(w23)));
    _mm_store_pd(remainder.data() + 4, _mm_sub_pd(s45, _mm_cvtepi32_pd(w45)));
    // Two ints in the low half of each (the high half 0): six wholes, at most 255 each, in the low
    // eight bytes, which one sum of absolute differences adds up.
    const __m128i wholes =
        _mm_packus_epi16(_mm_packs_epi32(_mm_unpacklo_epi64(w01, w23), w45), zero);
    std::uint64_t word = static_cast<std::uint64_t>(_mm_cvtsi128_si64(wholes));
    const int given = _mm_cvtsi128_si32(_mm_sad_epu8(wholes, zero));
    for (int missing = 255 - given; missing > 0; --missing) {
      int best = CoverCount - 1;
      for (int c = CoverCount - 2; c >= 0; --c)
        if (remainder[c] > remainder[best]) best = c;
      word += std::uint64_t{1} << (8 * best);
      remainder[best] = -1;
    }
    TMaskPixel pixel;
    std::memcpy(pixel.W.data(), &word, sizeof word);
    return pixel;
  }

  const TMap& map_;
  const TMergeScales scales_;
  const TPlaneWindow cells_;
  const int size_;
  const TRegion region_;
  bool resampled_ = false;
  TAxis axis_;
};

}  // namespace

void ForEachMaskBand(const TMap& map, const TMergeScales& scales, int size, const TRegion& region,
                     const TMaskBandVisit& visit) {
  const TMaskBands bands(map, scales, size, region);
  // Two bands: the next is made while the last is visited.
  const std::size_t bandCells = static_cast<std::size_t>(MaskBandRows) * region.Side;
  std::array<std::vector<TMaskPixel>, 2> made;
  for (auto& band : made) band.resize(bandCells);
  const int count = bands.Count();
  if (count == 0) return;
  bands.Make(0, made[0].data());
  // One thread a map (a batch of seeds): one band after another.
  const bool beside = WorkerCount() > 1;
  for (int band = 0; band < count; ++band) {
    const bool last = band + 1 == count;
    if (last || !beside) {
      visit(bands.Rows(band), made[band % 2].data());
      if (!last) bands.Make(band + 1, made[(band + 1) % 2].data());
      continue;
    }
    std::future<void> next =
        StartTask([&, band] { bands.Make(band + 1, made[(band + 1) % 2].data()); });
    try {
      visit(bands.Rows(band), made[band % 2].data());
    } catch (...) {
      next.wait();
      throw;
    }
    next.get();
  }
}

}  // namespace orvane::exports
