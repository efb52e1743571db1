#include "export/splat.h"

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
  const auto channels = SplatChannels(layout, index);
  TPngStream png(sink, region.Side, region.Side, 8, Rgba,
                 TPngCompression{1, TPngCompression::Sub, 3});
  WriteBands(png, region, 4, [&](int x, int y0, int rows, std::uint8_t* out, std::size_t stride) {
    const std::size_t first = static_cast<std::size_t>(x) * side + y0;
    for (int r = 0; r < rows; ++r, out += stride)
      for (int c = 0; c < 4; ++c) {
        int sum = 0;
        for (TCover cover : channels[static_cast<std::size_t>(c)])
          sum += masks[static_cast<int>(cover)][first + r];
        out[c] = static_cast<std::uint8_t>(sum);
      }
  });
}

}  // namespace orvane::exports
