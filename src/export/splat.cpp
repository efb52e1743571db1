#include "export/splat.h"

#include <array>

#include "export/bands.h"

namespace orvane::exports {

int SplatCount(TSplatLayout layout) { return layout == TSplatLayout::Pairs ? 2 : 1; }

std::vector<std::vector<TCover>> SplatChannels(TSplatLayout layout, int index) {
  using C = TCover;
  if (layout == TSplatLayout::Single)
    return {{C::Rock}, {C::Grass, C::Trees}, {C::Sand, C::Water}, {C::Snow}};
  if (index == 0) return {{C::Rock}, {C::Grass}, {C::Trees}, {C::Sand}};
  return {{C::Snow}, {C::Water}, {}, {}};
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
  TPngStream png(sink, region.Side, region.Side, 8, Rgba,
                 TPngCompression{1, TPngCompression::Sub, 3});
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

}  // namespace orvane::exports
