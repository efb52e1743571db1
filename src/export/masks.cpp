#include "export/masks.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "export/bands.h"
#include "export/resample.h"
#include "picture/png_stream.h"
#include "system/parallel.h"

namespace orvane::exports {

const char* CoverName(TCover cover) {
  static constexpr const char* names[CoverCount] = {"rock", "grass", "trees",
                                                    "sand", "snow",  "water"};
  return names[static_cast<int>(cover)];
}

TMergeScales MergeScales(const TTables& tables) {
  TMergeScales scales;
  scales.Water = tables.SnapshotSettings[RowClarity].Value;
  return scales;
}

namespace {

// t = a / s for one merge: a = min(h, s) of s, or 1 of 1 when the scale blends fully.
struct TShare {
  std::int64_t A;
  std::int64_t S;
};
TShare Share(int height, int scale) {
  if (scale <= 0) return {1, 1};
  return {std::clamp<std::int64_t>(height, 0, scale), scale};
}

// The cover that shows alone at a cell, or -1 where covers blend: from the top down, every cover
// absent until one covers fully (or none does, and rock shows). Most cells are one of these.
int AloneCover(const TMergeScales& scales, int foliage, int sand, int snow, int water) {
  if (scales.Water <= 0 || water >= scales.Water) return static_cast<int>(TCover::Water);
  if (water > 0) return -1;
  if (snow >= scales.Snow) return static_cast<int>(TCover::Snow);
  if (snow > 0) return -1;
  if (sand >= scales.Sand) return static_cast<int>(TCover::Sand);
  if (sand > 0) return -1;
  if (foliage >= scales.Foliage)
    return static_cast<int>(foliage >= TreeHeightMin ? TCover::Trees : TCover::Grass);
  if (foliage > 0) return -1;
  return static_cast<int>(TCover::Rock);
}

}  // namespace

TCoverWeights CoverWeights(const TMergeScales& scales, int foliage, int sand, int snow, int water) {
  const TShare f = Share(foliage, scales.Foliage), d = Share(sand, scales.Sand),
               n = Share(snow, scales.Snow), w = Share(water, scales.Water);
  const int foliageCover =
      static_cast<int>(foliage >= TreeHeightMin ? TCover::Trees : TCover::Grass);
  TCoverWeights out{};
  if (const int alone = AloneCover(scales, foliage, sand, snow, water); alone >= 0) {
    out[alone] = 255;
    return out;
  }
  // Numerators over the common denominator D = sF sD sN sW, laid last to first.
  const std::int64_t denominator = f.S * d.S * n.S * w.S;
  const std::int64_t openW = w.S - w.A, openN = n.S - n.A, openD = d.S - d.A, openF = f.S - f.A;
  constexpr int order[5] = {static_cast<int>(TCover::Water), static_cast<int>(TCover::Snow),
                            static_cast<int>(TCover::Sand), -1, static_cast<int>(TCover::Rock)};
  std::int64_t weights[5] = {
      w.A * f.S * d.S * n.S,       n.A * openW * f.S * d.S,       d.A * openN * openW * f.S,
      f.A * openD * openN * openW, openF * openD * openN * openW,
  };
  int given = 0;
  std::int64_t remainders[5];
  int whole[5];
  for (int i = 0; i < 5; ++i) {
    const std::int64_t scaled = weights[i] * 255;
    whole[i] = static_cast<int>(scaled / denominator);
    remainders[i] = scaled - whole[i] * denominator;
    given += whole[i];
  }
  for (int missing = 255 - given; missing > 0; --missing) {
    int best = 0;
    for (int i = 1; i < 5; ++i)
      if (remainders[i] > remainders[best]) best = i;
    ++whole[best];
    remainders[best] = -1;
  }
  for (int i = 0; i < 5; ++i)
    out[order[i] < 0 ? foliageCover : order[i]] = static_cast<std::uint8_t>(whole[i]);
  return out;
}

namespace {

// Eight cells' AloneCover at once, in the lanes of `covers`, and in `blends` a lane of all ones
// where the covers blend (that lane's cover is then left to CoverWeights). For scales of 1..65535.
struct TAloneCovers {
  __m128i Covers;
  __m128i Blends;
};
inline TAloneCovers AloneCovers(const TMergeScales& scales, const std::uint16_t* foliage,
                                const std::uint16_t* sand, const std::uint16_t* snow,
                                const std::uint16_t* water) {
  const __m128i zero = _mm_setzero_si128();
  const auto load = [](const std::uint16_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  };
  // v >= s where s - v saturates to 0; v != 0 is the complement of v == 0.
  const auto atLeast = [&](__m128i v, int s) {
    return _mm_cmpeq_epi16(_mm_subs_epu16(_mm_set1_epi16(static_cast<short>(s)), v), zero);
  };
  const __m128i f = load(foliage), d = load(sand), n = load(snow), w = load(water);
  const __m128i noF = _mm_cmpeq_epi16(f, zero), noD = _mm_cmpeq_epi16(d, zero),
                noN = _mm_cmpeq_epi16(n, zero), noW = _mm_cmpeq_epi16(w, zero);
  // The highest cover present decides: alone where it covers fully, a blend where it does not.
  const __m128i partF = _mm_andnot_si128(atLeast(f, scales.Foliage), _mm_andnot_si128(noF, noD)),
                partD = _mm_andnot_si128(atLeast(d, scales.Sand), _mm_andnot_si128(noD, noN)),
                partN = _mm_andnot_si128(atLeast(n, scales.Snow), _mm_andnot_si128(noN, noW)),
                partW = _mm_andnot_si128(atLeast(w, scales.Water),
                                         _mm_xor_si128(noW, _mm_set1_epi16(-1)));
  const __m128i above = _mm_and_si128(noN, noW);  // no snow nor water over the sand
  const __m128i blends = _mm_or_si128(
      _mm_or_si128(_mm_and_si128(_mm_and_si128(partF, noD), above), _mm_and_si128(partD, above)),
      _mm_or_si128(_mm_and_si128(partN, noW), partW));
  // From the lowest cover up, each present one taking the cell.
  const auto take = [](__m128i cover, __m128i present, int value) {
    return _mm_or_si128(_mm_and_si128(present, _mm_set1_epi16(static_cast<short>(value))),
                        _mm_andnot_si128(present, cover));
  };
  const __m128i trees = atLeast(f, TreeHeightMin);
  __m128i cover = _mm_set1_epi16(static_cast<short>(TCover::Rock));
  cover = take(cover, _mm_andnot_si128(noF, _mm_set1_epi16(-1)), static_cast<int>(TCover::Grass));
  cover = take(cover, _mm_andnot_si128(noF, trees), static_cast<int>(TCover::Trees));
  cover = take(cover, _mm_xor_si128(noD, _mm_set1_epi16(-1)), static_cast<int>(TCover::Sand));
  cover = take(cover, _mm_xor_si128(noN, _mm_set1_epi16(-1)), static_cast<int>(TCover::Snow));
  cover = take(cover, _mm_xor_si128(noW, _mm_set1_epi16(-1)), static_cast<int>(TCover::Water));
  return TAloneCovers{cover, blends};
}

}  // namespace

void ColumnMasks(const TMap& map, const TMergeScales& mergeScales, int x, int y0, int rows,
                 TMaskPixel* out, std::size_t stride) {
  const TMergeScales scales = mergeScales;  // stores of bytes would make it be read again
  const std::uint16_t* foliage = map.Foliage.HeightColumn(x) + y0;
  const std::uint16_t* sand = map.Sand.HeightColumn(x) + y0;
  const std::uint16_t* snow = map.Snow.HeightColumn(x) + y0;
  const std::uint16_t* water = map.Water.HeightColumn(x) + y0;
  int r = 0;
  // Eight cells at a time, most showing one cover alone; the blends one by one.
  const auto inRange = [](int scale) { return scale >= 1 && scale <= 65535; };
  if (inRange(scales.Foliage) && inRange(scales.Sand) && inRange(scales.Snow) &&
      inRange(scales.Water))
    for (; r + 8 <= rows; r += 8) {
      const TAloneCovers alone = AloneCovers(scales, foliage + r, sand + r, snow + r, water + r);
      alignas(16) std::uint16_t covers[8], blends[8];
      _mm_store_si128(reinterpret_cast<__m128i*>(covers), alone.Covers);
      _mm_store_si128(reinterpret_cast<__m128i*>(blends), alone.Blends);
      for (int k = 0; k < 8; ++k, out += stride) {
        TMaskPixel pixel;
        if (blends[k]) {
          const TCoverWeights weights =
              CoverWeights(scales, foliage[r + k], sand[r + k], snow[r + k], water[r + k]);
          std::copy(weights.begin(), weights.end(), pixel.W.begin());
        } else {
          const std::uint64_t word = std::uint64_t{255} << (8 * covers[k]);
          std::memcpy(pixel.W.data(), &word, sizeof word);
        }
        *out = pixel;
      }
    }
  for (; r < rows; ++r, out += stride) {
    TMaskPixel pixel;
    if (const int alone = AloneCover(scales, foliage[r], sand[r], snow[r], water[r]); alone >= 0)
      pixel.W[static_cast<std::size_t>(alone)] = 255;
    else {
      const TCoverWeights weights = CoverWeights(scales, foliage[r], sand[r], snow[r], water[r]);
      std::copy(weights.begin(), weights.end(), pixel.W.begin());
    }
    *out = pixel;
  }
}

TMaskPlanes CoverMasks(const TMap& map, const TMergeScales& scales) {
  const int side = map.Side();
  TMaskPlanes planes;
  for (auto& plane : planes) plane.resize(map.Final.Cells());
  // Plain pointers: a store of a byte may alias anything, and would make every store fetch the
  // plane's vector's pointer again.
  std::array<std::uint8_t*, CoverCount> put;
  for (int c = 0; c < CoverCount; ++c) put[c] = planes[c].data();
  ForEachPart(side, 256, [&](int first, int end) {
    for (int x = first; x < end; ++x) {
      const std::uint16_t* foliage = map.Foliage.HeightColumn(x);
      const std::uint16_t* sand = map.Sand.HeightColumn(x);
      const std::uint16_t* snow = map.Snow.HeightColumn(x);
      const std::uint16_t* water = map.Water.HeightColumn(x);
      for (int y = 0; y < side; ++y) {
        const std::size_t at = static_cast<std::size_t>(x) * side + y;
        // A cover alone takes 255 and leaves the others at the planes' 0.
        if (const int alone = AloneCover(scales, foliage[y], sand[y], snow[y], water[y]);
            alone >= 0) {
          put[alone][at] = 255;
          continue;
        }
        const TCoverWeights weights = CoverWeights(scales, foliage[y], sand[y], snow[y], water[y]);
        for (int c = 0; c < CoverCount; ++c) put[c][at] = weights[c];
      }
    }
  });
  return planes;
}

void WriteMaskPngs(const TMap& map, const TMergeScales& scales, const TRegion& region,
                   const std::array<TByteSink, CoverCount>& sinks) {
  const TPlaneWindow window = WindowOf(map);
  CheckHolds(window, region, "a mask");
  const int side = region.Side;
  // Masks are runs of 0 and 255 with soft seams: runs-only deflate after the "sub" filter turns
  // every run into zeros and is several times quicker than the default search.
  std::vector<std::unique_ptr<TPngStream>> pngs;
  for (int c = 0; c < CoverCount; ++c)
    pngs.push_back(std::make_unique<TPngStream>(sinks[c], side, side, 8, 0,
                                                TPngCompression{1, TPngCompression::Sub, 3}));

  // The map is stored column by column and the pictures go row by row: a band of rows at a time,
  // read down each column.
  constexpr int Band = 32;
  std::vector<std::uint8_t> band(static_cast<std::size_t>(CoverCount) * Band * side);
  auto at = [&](int cover, int row, int column) -> std::uint8_t& {
    return band[(static_cast<std::size_t>(cover) * Band + row) * side + column];
  };
  for (int top = 0; top < side; top += Band) {
    const int rows = std::min(Band, side - top);
    // Each column's cells are worked out on their own: the columns are shared among the cores.
    ForEachPart(side, 512, [&](int first, int end) {
      for (int column = first; column < end; ++column) {
        const int x = region.X0 - window.X0 + column, y0 = region.Y0 - window.Y0 + top;
        const std::uint16_t* foliage = map.Foliage.HeightColumn(x) + y0;
        const std::uint16_t* sand = map.Sand.HeightColumn(x) + y0;
        const std::uint16_t* snow = map.Snow.HeightColumn(x) + y0;
        const std::uint16_t* water = map.Water.HeightColumn(x) + y0;
        for (int r = 0; r < rows; ++r) {
          const int alone = AloneCover(scales, foliage[r], sand[r], snow[r], water[r]);
          if (alone >= 0) {
            for (int c = 0; c < CoverCount; ++c) at(c, r, column) = c == alone ? 255 : 0;
            continue;
          }
          const TCoverWeights weights =
              CoverWeights(scales, foliage[r], sand[r], snow[r], water[r]);
          for (int c = 0; c < CoverCount; ++c) at(c, r, column) = weights[c];
        }
      }
    });
    for (int c = 0; c < CoverCount; ++c)
      for (int r = 0; r < rows; ++r) pngs[c]->WriteRow(&at(c, r, 0));
  }
  for (auto& png : pngs) png->Finish();
}

void WriteMaskPngs(const TMap& map, const TMergeScales& scales, int size, const TRegion& region,
                   const std::array<TByteSink, CoverCount>& sinks) {
  if (size == map.Window().Side) {
    WriteMaskPngs(map, scales, region, sinks);
    return;
  }
  std::vector<std::unique_ptr<TPngStream>> pngs;
  for (int c = 0; c < CoverCount; ++c)
    pngs.push_back(std::make_unique<TPngStream>(sinks[c], region.Side, region.Side, 8, 0));
  std::vector<std::uint8_t> row(static_cast<std::size_t>(region.Side));
  ForEachMaskBand(map, scales, size, region, [&](int rows, const TMaskPixel* pixels) {
    for (int c = 0; c < CoverCount; ++c)
      for (int r = 0; r < rows; ++r) {
        const TMaskPixel* in = pixels + static_cast<std::size_t>(r) * region.Side;
        for (int column = 0; column < region.Side; ++column) row[column] = in[column].W[c];
        pngs[c]->WriteRow(row.data());
      }
  });
  for (auto& png : pngs) png->Finish();
}

void WriteTracePng(const std::vector<std::uint8_t>& trace, int side, const TRegion& region,
                   const TByteSink& sink) {
  WriteTracePng(trace, TPlaneWindow::Whole(side), region, sink);
}

void WriteTracePng(const std::vector<std::uint8_t>& trace, const TPlaneWindow& window,
                   const TRegion& region, const TByteSink& sink) {
  CheckHolds(window, region, "a trace");
  constexpr int kGrey = 0;  // PNG's colour type for greyscale
  TPngStream png(sink, region.Side, region.Side, 8, kGrey);
  WriteBands(png, region, 1, [&](int x, int y0, int rows, std::uint8_t* out, std::size_t stride) {
    const std::uint8_t* cells = trace.data() + window.Index(x, y0);
    for (int r = 0; r < rows; ++r, out += stride) *out = cells[r];
  });
}

void WriteDrainagePng(const std::vector<std::uint16_t>& drainage, int side, const TRegion& region,
                      const TByteSink& sink) {
  WriteDrainagePng(drainage, TPlaneWindow::Whole(side), region, sink);
}

void WriteDrainagePng(const std::vector<std::uint16_t>& drainage, const TPlaneWindow& window,
                      const TRegion& region, const TByteSink& sink) {
  CheckHolds(window, region, "the drainage");
  constexpr int kGrey = 0;
  TPngStream png(sink, region.Side, region.Side, 16, kGrey);
  WriteBands(png, region, 2, [&](int x, int y0, int rows, std::uint8_t* out, std::size_t stride) {
    const std::uint16_t* cells = drainage.data() + window.Index(x, y0);
    for (int r = 0; r < rows; ++r, out += stride) {
      out[0] = static_cast<std::uint8_t>(cells[r] >> 8);  // big-endian
      out[1] = static_cast<std::uint8_t>(cells[r] & 0xFF);
    }
  });
}

}  // namespace orvane::exports
