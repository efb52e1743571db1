#include "export/resample.h"

#include <algorithm>
#include <cmath>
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

void ForEachMaskBand(const TMap& map, const TMergeScales& scales, int size, const TRegion& region,
                     const TMaskBandVisit& visit) {
  const TPlaneWindow cells = WindowOf(map);
  const int side = cells.Side, columns = region.Side;
  const bool resampled = size != side;
  const auto span = [&](int first, int count) {
    return resampled ? AreaSpan(first, count, side, size) : TSpan{first, count};
  };
  const TSpan xs = span(region.X0, region.Side), ys = span(region.Y0, region.Side);
  CheckHolds(cells, xs.First, ys.First, xs.Count, ys.Count, "the masks");
  const TAxis axis = resampled ? FlatShares(side, size) : TAxis{};
  std::vector<TMaskPixel> band(static_cast<std::size_t>(MaskBandRows) * columns);
  std::vector<TMaskPixel> source;  // the cells the band reads, column by column
  for (int top = region.Y0; top < region.Y0 + region.Side; top += MaskBandRows) {
    const int rows = std::min(MaskBandRows, region.Y0 + region.Side - top);
    if (!resampled) {
      ForEachPart(columns, 512, [&](int first, int end) {
        for (int column = first; column < end; ++column)
          ColumnMasks(map, scales, region.X0 + column - cells.X0, top - cells.Y0, rows,
                      band.data() + column, static_cast<std::size_t>(columns));
      });
      visit(rows, band.data());
      continue;
    }
    // First the cells under the band, then each pixel from them.
    const TSpan down = span(top, rows);
    source.resize(static_cast<std::size_t>(xs.Count) * down.Count);
    ForEachPart(xs.Count, 512, [&](int first, int end) {
      for (int i = first; i < end; ++i)
        ColumnMasks(map, scales, xs.First + i - cells.X0, down.First - cells.Y0, down.Count,
                    source.data() + static_cast<std::size_t>(i) * down.Count, 1);
    });
    ForEachPart(columns, 512, [&](int first, int end) {
      // Plain values: a store of a byte may alias anything, and would make every pixel fetch them
      // again.
      const TMaskPixel* const cells = source.data();
      const int x0 = xs.First, y0 = down.First, height = down.Count;
      const auto cell = [=](int x, int y) -> const TMaskPixel& {
        return cells[static_cast<std::size_t>(x - x0) * height + (y - y0)];
      };
      const TShare* const shares = axis.Shares.data();
      const int* const begin = axis.Begin.data();
      TMaskPixel* const put = band.data();
      for (int column = first; column < end; ++column) {
        const int x = region.X0 + column;
        const TShare* across = shares + begin[x];
        const int nx = begin[x + 1] - begin[x];
        for (int r = 0; r < rows; ++r) {
          const int y = top + r;
          const TShare* along = shares + begin[y];
          const int ny = begin[y + 1] - begin[y];
          TMaskPixel& out = put[static_cast<std::size_t>(r) * columns + column];
          // Where every cell under the pixel is the same (a sixth of a 4097 map's pixels at 4096),
          // so is the pixel: each share is then the cells' own mask times the weights, which add
          // up to 1.
          const TMaskPixel& first = cell(across[0].Cell, along[0].Cell);
          bool same = true;
          for (int i = 0; i < nx && same; ++i)
            for (int j = 0; j < ny && same; ++j)
              same = SamePixel(cell(across[i].Cell, along[j].Cell), first);
          if (same) {
            out = first;
            continue;
          }
          // Else as ResampleMasks adds them: column by column, down each column.
          std::array<double, CoverCount> shares{};
          for (int i = 0; i < nx; ++i)
            for (int j = 0; j < ny; ++j) {
              const std::array<std::uint8_t, 8>& in = cell(across[i].Cell, along[j].Cell).W;
              const double weight = across[i].Weight * along[j].Weight;
              for (std::size_t c = 0; c < CoverCount; ++c) shares[c] += weight * in[c];
            }
          const TCoverWeights weights = RoundShares(shares);
          out = TMaskPixel{};
          std::copy(weights.begin(), weights.end(), out.W.begin());
        }
      }
    });
    visit(rows, band.data());
  }
}

}  // namespace orvane::exports
