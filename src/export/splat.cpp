#include "export/splat.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "export/bands.h"
#include "export/resample.h"

namespace orvane::exports {

int SplatCount(TSplatLayout layout) { return layout == TSplatLayout::Pairs ? 2 : 1; }

std::vector<std::vector<TCover>> SplatChannels(TSplatLayout layout, int index) {
  using C = TCover;
  if (layout == TSplatLayout::Single)
    return {{C::Rock}, {C::Grass, C::Trees}, {C::Sand, C::Water}, {C::Snow}};
  if (index == 0) return {{C::Rock}, {C::Grass}, {C::Trees}, {C::Sand}};
  return {{C::Snow}, {C::Water}, {}, {}};
}

TPngCompression SplatCompression(TSplatLayout layout, int index) {
  if (layout == TSplatLayout::Pairs && index == 0) return {0, TPngCompression::None, 0};
  return {1, TPngCompression::Sub, 3};
}

void WriteSplatPng(const TMaskPlanes& masks, int side, TSplatLayout layout, int index,
                   const TRegion& region, const TByteSink& sink) {
  constexpr int Rgba = 6;  // PNG's colour type for RGB with alpha
  // Each channel adds up at most two planes (none where it is 0).
  std::array<std::array<const std::uint8_t*, 2>, 4> planes{};
  const auto channels = SplatChannels(layout, index);
  for (std::size_t c = 0; c < 4; ++c)
    for (std::size_t k = 0; k < channels[c].size(); ++k)
      planes[c][k] = masks[static_cast<int>(channels[c][k])].data();
  TPngStream png(sink, region.Side, region.Side, 8, Rgba, SplatCompression(layout, index));
  WriteBands(png, region, 4, [&](int x, int y0, int rows, std::uint8_t* out, std::size_t stride) {
    const std::size_t first = static_cast<std::size_t>(x) * side + y0;
    // Channel by channel, so that the rows' loop holds no test of the planes.
    for (std::size_t c = 0; c < 4; ++c) {
      const std::uint8_t* a = planes[c][0] ? planes[c][0] + first : nullptr;
      const std::uint8_t* b = planes[c][1] ? planes[c][1] + first : nullptr;
      std::uint8_t* to = out + c;
      if (!a)
        for (int r = 0; r < rows; ++r) to[r * stride] = 0;
      else if (!b)
        for (int r = 0; r < rows; ++r) to[r * stride] = a[r];
      else
        for (int r = 0; r < rows; ++r) to[r * stride] = static_cast<std::uint8_t>(a[r] + b[r]);
    }
  });
}

void WriteSplatPngs(const TMap& map, const TMergeScales& scales, int size, TSplatLayout layout,
                    const TRegion& region, std::span<const TByteSink> sinks) {
  constexpr int Rgba = 6;
  const int count = SplatCount(layout);
  if (static_cast<int>(sinks.size()) != count)
    throw std::invalid_argument("a splat layout's pictures need a sink each");
  // For each picture and channel, the two covers it adds up: a missing one is a pixel's byte 6,
  // which is always 0.
  std::array<std::array<std::array<std::size_t, 2>, 4>, 2> covers{};
  std::vector<std::unique_ptr<TPngStream>> pngs;
  for (int i = 0; i < count; ++i) {
    const auto channels = SplatChannels(layout, i);
    for (std::size_t c = 0; c < 4; ++c)
      for (std::size_t k = 0; k < 2; ++k)
        covers[i][c][k] =
            k < channels[c].size() ? static_cast<std::size_t>(channels[c][k]) : CoverCount;
    pngs.push_back(std::make_unique<TPngStream>(sinks[static_cast<std::size_t>(i)], region.Side,
                                                region.Side, 8, Rgba, SplatCompression(layout, i)));
  }
  // A picture whose channels are four bytes of the pixel in a row (Unity's pairs: rock, grass,
  // trees, sand, then snow, water and the two bytes that are always 0) copies them: the byte it
  // starts at, or -1.
  std::array<int, 2> straight{-1, -1};
  for (int i = 0; i < count; ++i) {
    const auto byte = [&](std::size_t c) {
      const std::size_t k = covers[i][c][0];
      return covers[i][c][1] == CoverCount && k < CoverCount ? static_cast<int>(k) : -1;
    };
    const int first = byte(0);
    bool inOrder = first >= 0;
    for (std::size_t c = 1; c < 4 && inOrder; ++c) {
      // A channel that is 0 reads byte 6 or 7 of the pixel, both always 0.
      const int at = first + static_cast<int>(c);
      inOrder = byte(c) == at || (covers[i][c][0] == CoverCount && at >= CoverCount && at < 8);
    }
    if (inOrder) straight[static_cast<std::size_t>(i)] = first;
  }
  // A few rows of each picture at a time: the next band of masks is being made on the other core.
  constexpr int Rows = 32;
  const std::size_t rowBytes = static_cast<std::size_t>(region.Side) * 4;
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(count) * Rows * rowBytes);
  const auto row = [&](int i, int r) {
    return rows.data() + (static_cast<std::size_t>(i) * Rows + r) * rowBytes;
  };
  ForEachMaskBand(map, scales, size, region, [&](int bandRows, const TMaskPixel* pixels) {
    for (int top = 0; top < bandRows; top += Rows) {
      const int n = std::min(Rows, bandRows - top);
      for (int i = 0; i < count; ++i) {
        if (const int first = straight[static_cast<std::size_t>(i)]; first >= 0) {
          for (int r = 0; r < n; ++r) {
            const TMaskPixel* in = pixels + static_cast<std::size_t>(top + r) * region.Side;
            std::uint8_t* out = row(i, r);
            for (int column = 0; column < region.Side; ++column)
              std::memcpy(out + static_cast<std::size_t>(column) * 4, in[column].W.data() + first,
                          4);
          }
          continue;
        }
        // A copy of its own: a store of a byte may alias anything.
        const std::array<std::array<std::size_t, 2>, 4> sums = covers[i];
        for (int r = 0; r < n; ++r) {
          const TMaskPixel* in = pixels + static_cast<std::size_t>(top + r) * region.Side;
          std::uint8_t* out = row(i, r);
          for (int column = 0; column < region.Side; ++column) {
            const std::array<std::uint8_t, 8> w = in[column].W;
            std::uint8_t* pixel = out + static_cast<std::size_t>(column) * 4;
            for (std::size_t c = 0; c < 4; ++c)
              pixel[c] = static_cast<std::uint8_t>(w[sums[c][0]] + w[sums[c][1]]);
          }
        }
      }
      for (int i = 0; i < count; ++i)
        for (int r = 0; r < n; ++r) pngs[i]->WriteRow(row(i, r));
    }
  });
  for (auto& png : pngs) png->Finish();
}

}  // namespace orvane::exports
