// Any output size: the exports' planes made N x N (ExportSizeMin..ExportSizeMax) from the map's
// side x side, for engines that want their own sizes (Unreal's 1009, 2017, 4033 and 8129, Unity's
// power-of-two splat maps). The map keeps its own side; only the files change.
//
// Heights: each output cell i (of 0..N-1) samples the map at i (side - 1) / (N - 1), so the
// corners stay the corners and the land spans the same metres; between cells the heights are
// interpolated bilinearly. A whole picture is then stretched: one linear stretch maps the result's
// lowest and highest height onto the map's own lowest and highest (rounded to whole units), so a
// peak or a pit that falls between samples is not lost: the land's minimum and maximum stay within
// one unit. Tiles are not stretched (rounded to the nearest unit only): the stretch needs the whole
// map's lowest and highest heights, which a tile built alone cannot know, and every output cell
// must stay a function of the cells around it.
//
// Masks, traces and colours are resampled by area: each output pixel covers side / N source cells a
// side, and takes the mean of the cells it covers, each weighted by the area it shares with the
// pixel. The six cover masks are weighed together and rounded as the masks themselves are (each
// takes the whole part of its share, the missing units going to the largest remainders), so they
// still add up to exactly 255 at every pixel.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "export/ground.h"
#include "export/masks.h"
#include "export/region.h"
#include "model/colour.h"

namespace orvane::exports {

inline constexpr int ExportSizeMin = 33;
inline constexpr int ExportSizeMax = 8193;

// The heights of `heights` (a whole field) at `size` cells a side, in the map's order
// (index x x size + y), stretched.
std::vector<std::uint16_t> ResampleHeights(const THeightField& heights, int size);

// The cells of the output at `size` a side that are made from the cells `from` holds alone: by
// bilinear interpolation (heights) or by area (everything else). Always the whole output for a
// whole `from`; a window for a window (empty when it holds too little).
TPlaneWindow InterpolatedWindow(const TPlaneWindow& from, int size);
TPlaneWindow AreaWindow(const TPlaneWindow& from, int size);
// The cells of a plane of `side` that output cells [first, first + count) of `size` read along one
// axis: by interpolation, by area.
struct TSpan {
  int First = 0;
  int Count = 0;
};
TSpan InterpolatedSpan(int first, int count, int side, int size);
TSpan AreaSpan(int first, int count, int side, int size);

// The output cells `to` (InterpolatedWindow of the heights' window) of the heights at to.Side,
// unstretched, in its order (index x x to.Rows + y): each the same as the whole's.
std::vector<std::uint16_t> InterpolateHeights(const THeightField& heights, const TPlaneWindow& to);

// One plane of values a cell, index x x side + y.
template <typename T>
using TPlane = std::vector<T>;

// A plane of `side` cells a side by area at `size` a side, rounded to the nearest whole value.
TPlane<std::uint8_t> ResampleByArea(const TPlane<std::uint8_t>& plane, int side, int size);
TPlane<std::uint16_t> ResampleByArea(const TPlane<std::uint16_t>& plane, int side, int size);
TPlane<TRGB> ResampleByArea(const TPlane<TRGB>& plane, int side, int size);
// The same for the cells `from` holds (index x x from.Rows + y): the output cells `to` (AreaWindow of
// `from`) at to.Side, each the same as the whole's.
TPlane<std::uint8_t> ResampleByArea(const TPlane<std::uint8_t>& plane, const TPlaneWindow& from,
                                    const TPlaneWindow& to);
TPlane<std::uint16_t> ResampleByArea(const TPlane<std::uint16_t>& plane, const TPlaneWindow& from,
                                     const TPlaneWindow& to);
TPlane<TRGB> ResampleByArea(const TPlane<TRGB>& plane, const TPlaneWindow& from,
                            const TPlaneWindow& to);

// The six cover masks (CoverMasks), by area at `size`: still 255 together at every pixel.
// Fast form of plain::ResampleMasks; proof: test_resample MaskResample.EqualsThePlainForm*.
TMaskPlanes ResampleMasks(const TMaskPlanes& masks, int side, int size);
TMaskPlanes ResampleMasks(const TMaskPlanes& masks, const TPlaneWindow& from,
                          const TPlaneWindow& to);

// The rows of a band of ForEachMaskBand, but the last.
inline constexpr int MaskBandRows = 128;
using TMaskBandVisit = std::function<void(int rows, const TMaskPixel* pixels)>;

// The six cover masks of the map at `size` a side, for the pixels of `region` (in the picture's
// coordinates), a band of MaskBandRows rows at a time from the region's top: visit(rows, pixels)
// for each, pixels[r x region.Side + column] the masks of pixel (region.X0 + column, row r of the
// band). Made from the map's layers band by band, so that no whole plane is held: at the map's own
// side the masks as they are (CoverMasks), else by area (ResampleMasks), each pixel the same as
// theirs. The map may hold a window of the whole (TMap::Window) that has the cells the pixels read.
// Fast form of plain::ResampleMasks(CoverMasks); proof: test_resample MaskBands.*.
void ForEachMaskBand(const TMap& map, const TMergeScales& scales, int size, const TRegion& region,
                     const TMaskBandVisit& visit);

}  // namespace orvane::exports
