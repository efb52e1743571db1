// Cover masks: one 8-bit greyscale picture per cover, how much of that cover the map's colour shows
// at each cell.
//
// The rule. New Map lays the covers onto Final one after another, rock, foliage, sand, snow, water,
// each blending Final's colour toward its own by t = min(h / scale, 1), h the cover's height at the
// cell and scale 1 for rock, 5 for foliage, 5 for sand, 100 for snow and "Clarity" for water
// (Clarity <= 0 blends fully everywhere: t = 1). What stays visible of each cover is therefore
//   water   = t_water
//   snow    = t_snow (1 - t_water)
//   sand    = t_sand (1 - t_snow)(1 - t_water)
//   foliage = t_foliage (1 - t_sand)(1 - t_snow)(1 - t_water)
//   rock    = the rest, (1 - t_foliage)(1 - t_sand)(1 - t_snow)(1 - t_water)
// Foliage counts as trees where its height is 600 or more (trees stand 600..799 high) and as grass
// otherwise. The weights are exact fractions; each is scaled to 255 and rounded so that the six
// masks add up to exactly 255 at every cell: each mask takes the whole part of its share, and the
// units still missing go to the largest remainders (ties to the cover laid last: water, snow, sand,
// foliage, rock).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "export/region.h"
#include "model/map_store.h"
#include "model/tables.h"
#include "system/sink.h"

namespace orvane::exports {

enum class TCover : int { Rock, Grass, Trees, Sand, Snow, Water };
inline constexpr int CoverCount = 6;
inline constexpr std::array<TCover, CoverCount> Covers = {
    TCover::Rock, TCover::Grass, TCover::Trees, TCover::Sand, TCover::Snow, TCover::Water};

// "rock", "grass", "trees", "sand", "snow", "water": the suffix of each mask's file name.
const char* CoverName(TCover cover);

inline constexpr int TreeHeightMin = 600;  // foliage this high is a tree

// The blend scales of New Map's merges (generate: rock.cpp, foliage.cpp, sand.cpp, snow.cpp,
// water.cpp). Rock's scale plays no part: rock is what the other covers leave.
struct TMergeScales {
  int Foliage = 5;
  int Sand = 5;
  int Snow = 100;
  int Water = 2000;  // the snapshot's "Clarity"
};
// The scales New Map used for the map made from these tables (Clarity from the snapshot).
TMergeScales MergeScales(const TTables& tables);

// Mask values of one cell, indexed by TCover; they add up to 255.
using TCoverWeights = std::array<std::uint8_t, CoverCount>;
TCoverWeights CoverWeights(const TMergeScales& scales, int foliage, int sand, int snow, int water);

// One cell's or pixel's six masks, indexed by TCover, in a word of its own (the last two bytes 0),
// so that equal pixels compare as one word.
struct TMaskPixel {
  alignas(8) std::array<std::uint8_t, 8> W{};
};
inline bool SamePixel(const TMaskPixel& a, const TMaskPixel& b) {
  std::uint64_t x, y;
  std::memcpy(&x, a.W.data(), sizeof x);
  std::memcpy(&y, b.W.data(), sizeof y);
  return x == y;
}

// The masks of the map's cells [x, y0 .. y0 + rows - 1] (in the map's own cells, as HeightColumn
// takes them), the same as CoverWeights, into out[0], out[stride], ...: eight cells at a time
// where each shows one cover alone, CoverWeights where they blend.
// Fast form of CoverWeights; proof: test_masks ColumnMasks.EqualEachCellsCoverWeights.
void ColumnMasks(const TMap& map, const TMergeScales& scales, int x, int y0, int rows,
                 TMaskPixel* out, std::size_t stride);

// The six masks of the whole map as planes (index x x side + y), indexed by TCover.
using TMaskPlanes = std::array<std::vector<std::uint8_t>, CoverCount>;
TMaskPlanes CoverMasks(const TMap& map, const TMergeScales& scales);

// The six masks of the region (in the whole map's coordinates, TMap::Window), each an 8-bit
// greyscale PNG `region.Side` pixels a side into sinks[cover], all six in one pass over the map.
void WriteMaskPngs(const TMap& map, const TMergeScales& scales, const TRegion& region,
                   const std::array<TByteSink, CoverCount>& sinks);
// The same at `size` a side, the region in that picture's coordinates: by area (ForEachMaskBand,
// export/resample.h), with no whole plane of masks held.
// Fast form of WriteTracePng of ResampleMasks(CoverMasks); proof: test_masks
// MasksAtASize.EqualThePicturesOfTheResampledPlanes.
void WriteMaskPngs(const TMap& map, const TMergeScales& scales, int size, const TRegion& region,
                   const std::array<TByteSink, CoverCount>& sinks);

// A trace of the erosion or the water (TMap::Flow, Sediment, River or Lake, 0..255 a cell, index
// x x side + y) as an
// 8-bit greyscale PNG of the region, laid out like the masks.
void WriteTracePng(const std::vector<std::uint8_t>& trace, int side, const TRegion& region,
                   const TByteSink& sink);
// The same for a trace of the cells `window` holds (index x x window.Rows + y), the region in the
// whole's coordinates.
void WriteTracePng(const std::vector<std::uint8_t>& trace, const TPlaneWindow& window,
                   const TRegion& region, const TByteSink& sink);

// The drainage area (TMap::Drainage, index x x side + y) as a 16-bit greyscale PNG of the region:
// v = round(65535 x log2(A) / 24) for A cells draining through the cell, so A = 2^(24 v / 65535).
void WriteDrainagePng(const std::vector<std::uint16_t>& drainage, int side, const TRegion& region,
                      const TByteSink& sink);
void WriteDrainagePng(const std::vector<std::uint16_t>& drainage, const TPlaneWindow& window,
                      const TRegion& region, const TByteSink& sink);

}  // namespace orvane::exports
