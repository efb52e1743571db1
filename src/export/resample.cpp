#include "export/resample.h"

#include <algorithm>
#include <cmath>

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
std::vector<std::vector<TShare>> AreaShares(int side, int size) {
  std::vector<std::vector<TShare>> shares(static_cast<std::size_t>(size));
  const double width = static_cast<double>(side) / size;  // source cells per output pixel
  for (int i = 0; i < size; ++i) {
    const double from = i * width, to = (i + 1) * width;
    for (int cell = static_cast<int>(from); cell < side && cell < to; ++cell) {
      const double overlap = std::min<double>(cell + 1, to) - std::max<double>(cell, from);
      if (overlap > 0) shares[static_cast<std::size_t>(i)].push_back({cell, overlap / width});
    }
  }
  return shares;
}

// For every output pixel (x, y), visit(index x x size + y, the source cells it covers with their
// weights, as a callable over (source index, weight)). Columns are shared among the cores; each
// pixel is worked out alone, so the result does not depend on the number of threads.
template <typename TVisit>
void ForEachPixel(int side, int size, TVisit visit) {
  const auto shares = AreaShares(side, size);
  ForEachPart(size, 64, [&](int first, int end) {
    for (int x = first; x < end; ++x)
      for (int y = 0; y < size; ++y) {
        const auto cells = [&](auto&& take) {
          for (const TShare& sx : shares[static_cast<std::size_t>(x)])
            for (const TShare& sy : shares[static_cast<std::size_t>(y)])
              take(static_cast<std::size_t>(sx.Cell) * side + sy.Cell, sx.Weight * sy.Weight);
        };
        visit(static_cast<std::size_t>(x) * size + y, cells);
      }
  });
}

template <typename T>
TPlane<T> ResampleScalar(const TPlane<T>& plane, int side, int size) {
  TPlane<T> out(static_cast<std::size_t>(size) * size);
  ForEachPixel(side, size, [&](std::size_t at, auto cells) {
    double sum = 0;
    cells([&](std::size_t cell, double weight) { sum += weight * plane[cell]; });
    out[at] = static_cast<T>(std::lround(sum));
  });
  return out;
}

}  // namespace

std::vector<std::uint16_t> ResampleHeights(const THeightField& heights, int size) {
  const int side = heights.Side();
  // Column x of the output, interpolated bilinearly: put(y, value) for every y.
  const auto column = [&](int x, auto&& put) {
    const TSample sx = SampleAt(x, side, size);
    const std::uint16_t* left = heights.Column(sx.Low);
    const std::uint16_t* right = heights.Column(sx.Low + 1);
    for (int y = 0; y < size; ++y) {
      const TSample sy = SampleAt(y, side, size);
      const double top = left[sy.Low] + sx.T * (right[sy.Low] - left[sy.Low]);
      const double bottom = left[sy.Low + 1] + sx.T * (right[sy.Low + 1] - left[sy.Low + 1]);
      put(y, top + sy.T * (bottom - top));
    }
  };
  // First the interpolated range (each part's, then together: the same whatever the parts), so
  // that the stretch is known before any height is written.
  std::vector<std::pair<double, double>> ranges(static_cast<std::size_t>(size), {65535.0, 0.0});
  ForEachPart(size, 64, [&](int first, int end) {
    for (int x = first; x < end; ++x)
      column(x, [&, &range = ranges[static_cast<std::size_t>(x)]](int, double v) {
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
      column(x, [&, cells = out.data() + static_cast<std::size_t>(x) * size](int y, double v) {
        const double stretched = span > 0 ? low + (v - from) * (high - low) / span : low;
        cells[y] = static_cast<std::uint16_t>(std::clamp<long>(std::lround(stretched), low, high));
      });
  });
  return out;
}

TPlane<std::uint8_t> ResampleByArea(const TPlane<std::uint8_t>& plane, int side, int size) {
  return ResampleScalar(plane, side, size);
}

TPlane<std::uint16_t> ResampleByArea(const TPlane<std::uint16_t>& plane, int side, int size) {
  return ResampleScalar(plane, side, size);
}

TPlane<TRGB> ResampleByArea(const TPlane<TRGB>& plane, int side, int size) {
  TPlane<TRGB> out(static_cast<std::size_t>(size) * size);
  ForEachPixel(side, size, [&](std::size_t at, auto cells) {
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
  TMaskPlanes out;
  for (auto& plane : out) plane.resize(static_cast<std::size_t>(size) * size);
  ForEachPixel(side, size, [&](std::size_t at, auto cells) {
    std::array<double, CoverCount> shares{};
    cells([&](std::size_t cell, double weight) {
      for (int c = 0; c < CoverCount; ++c) shares[c] += weight * masks[c][cell];
    });
    // Whole parts first, then the missing units to the largest remainders (ties to the cover laid
    // last), as the masks are rounded.
    std::array<int, CoverCount> whole{};
    std::array<double, CoverCount> remainder{};
    int given = 0;
    for (int c = 0; c < CoverCount; ++c) {
      whole[c] = static_cast<int>(std::floor(shares[c] + 1e-9));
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
    for (int c = 0; c < CoverCount; ++c) out[c][at] = static_cast<std::uint8_t>(whole[c]);
  });
  return out;
}

}  // namespace orvane::exports
