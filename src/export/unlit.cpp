#include "export/unlit.h"

#include <algorithm>

#include "export/bands.h"
#include "export/masks.h"
#include "system/parallel.h"

namespace orvane::exports {

namespace {

void PrefetchBytes(const void* from, std::size_t bytes) {
  const char* const first = static_cast<const char*>(from);
  for (std::size_t at = 0; at < bytes; at += 64) __builtin_prefetch(first + at);
  __builtin_prefetch(first + bytes - 1);
}

// A cell's colour without light: the five layers laid onto it one after another, as New Map merges
// them.
class TUnlit {
 public:
  TUnlit(const TMap& map, const TTables& tables, TTreeColours trees)
      : scales_(MergeScales(tables)),
        rock_(1),
        foliage_(scales_.Foliage),
        sand_(scales_.Sand),
        snow_(scales_.Snow),
        water_(scales_.Water),
        skipTrees_(trees == TTreeColours::Without),
        rockHeights_(map.Rock.Heights()),
        foliageHeights_(map.Foliage.Heights()),
        sandHeights_(map.Sand.Heights()),
        snowHeights_(map.Snow.Heights()),
        waterHeights_(map.Water.Heights()),
        rockColours_(map.Rock.Colours()),
        foliageColours_(map.Foliage.Colours()),
        sandColours_(map.Sand.Colours()),
        snowColours_(map.Snow.Colours()),
        waterColours_(map.Water.Colours()) {}

  // Of the map's cell i (index x x side + y of the map's own cells).
  TRGB operator()(std::size_t i) const {
    const int plants = skipTrees_ && foliageHeights_[i] >= TreeHeightMin ? 0 : foliageHeights_[i];
    // Rock is merged onto empty, black ground with a scale of 1: its colour wherever there is rock.
    TRGB colour = rock_(rockHeights_[i], TRGB{}, rockColours_[i]);
    colour = foliage_(plants, colour, foliageColours_[i]);
    colour = sand_(sandHeights_[i], colour, sandColours_[i]);
    colour = snow_(snowHeights_[i], colour, snowColours_[i]);
    return water_(waterHeights_[i], colour, waterColours_[i]);
  }

  // Starts loading the layers' cells [i, i + count): a column's part of a band is a few cache lines
  // of each of the ten planes, too short a run for the processor to fetch ahead by itself.
  void Prefetch(std::size_t i, int count) const {
    for (const std::uint16_t* heights :
         {rockHeights_, foliageHeights_, sandHeights_, snowHeights_, waterHeights_})
      PrefetchBytes(heights + i, count * sizeof(std::uint16_t));
    for (const TRGB* colours :
         {rockColours_, foliageColours_, sandColours_, snowColours_, waterColours_})
      PrefetchBytes(colours + i, count * sizeof(TRGB));
  }

 private:
  TMergeScales scales_;
  TFixedStepsBlend rock_, foliage_, sand_, snow_, water_;
  bool skipTrees_;
  const std::uint16_t *rockHeights_, *foliageHeights_, *sandHeights_, *snowHeights_, *waterHeights_;
  const TRGB *rockColours_, *foliageColours_, *sandColours_, *snowColours_, *waterColours_;
};

}  // namespace

std::vector<TRGB> UnlitColours(const TMap& map, const TTables& tables, TTreeColours trees) {
  const TUnlit unlit(map, tables, trees);
  const int side = map.Side();
  std::vector<TRGB> out(map.Final.Cells());
  // Each cell on its own: the columns are shared among the cores.
  ForEachPart(side, 256, [&](int first, int end) {
    // Copies of their own: a store of a byte may alias anything, and would make every cell fetch
    // the layers' pointers again.
    const TUnlit cells = unlit;
    TRGB* const put = out.data();
    const std::size_t to = static_cast<std::size_t>(end) * side;
    for (std::size_t i = static_cast<std::size_t>(first) * side; i < to; ++i) put[i] = cells(i);
  });
  return out;
}

void WriteAlbedoPng(const TMap& map, const TTables& tables, TTreeColours trees,
                    const TRegion& region, const TByteSink& sink) {
  const TPlaneWindow window = WindowOf(map);
  CheckHolds(window, region, "an albedo");
  const TUnlit unlit(map, tables, trees);
  TPngStream png(sink, region.Side, region.Side, 8, 2, AlbedoCompression);
  WriteBands(png, region, 3, [&](int x, int y0, int rows, std::uint8_t* out, std::size_t stride) {
    // A copy of its own: a store of a byte may alias anything, and would make every cell fetch the
    // layers' pointers again.
    const TUnlit cells = unlit;
    const std::size_t first = window.Index(x, y0);
    constexpr int Ahead = 2;  // columns loaded ahead
    if (x + Ahead < window.X0 + window.Columns) cells.Prefetch(window.Index(x + Ahead, y0), rows);
    for (int r = 0; r < rows; ++r, out += stride) {
      const TRGB colour = cells(first + static_cast<std::size_t>(r));
      out[0] = colour.R;
      out[1] = colour.G;
      out[2] = colour.B;
    }
  });
}

void WriteAlbedoPng(const std::vector<TRGB>& colours, int side, const TRegion& region,
                    const TByteSink& sink) {
  WriteAlbedoPng(colours, TPlaneWindow::Whole(side), region, sink);
}

void WriteAlbedoPng(const std::vector<TRGB>& colours, const TPlaneWindow& window,
                    const TRegion& region, const TByteSink& sink, TPngCompression compression) {
  CheckHolds(window, region, "an albedo");
  TPngStream png(sink, region.Side, region.Side, 8, 2, compression);
  WriteBands(png, region, 3, [&](int x, int y0, int rows, std::uint8_t* out, std::size_t stride) {
    const TRGB* cells = colours.data() + window.Index(x, y0);
    for (int r = 0; r < rows; ++r, out += stride) {
      out[0] = cells[r].R;
      out[1] = cells[r].G;
      out[2] = cells[r].B;
    }
  });
}

}  // namespace orvane::exports
