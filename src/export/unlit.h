// The map's colours without light: the covers blended as New Map lays them, before the lighting and
// the shadows are added. A 3D view lights them itself; the albedo picture is them as they are, for
// engines that light the land themselves.
#pragma once

#include <vector>

#include "export/region.h"
#include "model/colour.h"
#include "model/map_store.h"
#include "model/tables.h"
#include "picture/png_stream.h"
#include "system/sink.h"

namespace orvane::exports {

// Whether the trees' own colours are laid in. Without them, a cell where a tree stands shows the
// ground under it: the rock with its sand, snow and water, as where no plant grows.
enum class TTreeColours { Without, With };

// One colour a cell, in the map's own order (index x x side + y): rock, then foliage, sand, snow and
// water blended in by their heights with the merge scales of MergeScales(tables), exactly as New Map
// merges them, but with no lighting or shadow between the snow and the water.
std::vector<TRGB> UnlitColours(const TMap& map, const TTables& tables,
                               TTreeColours trees = TTreeColours::With);

// The albedo: colours (one a cell, index x x side + y, `side` a side) of the region as an 8-bit RGB
// PNG, one pixel a cell, laid out and aligned like the heightmaps (export/region.h): no frame, no
// light, no shadow.
void WriteAlbedoPng(const std::vector<TRGB>& colours, int side, const TRegion& region,
                    const TByteSink& sink);
// How the albedo files are compressed: colours take no filter and zlib's level 1, 21 MB at 4097
// against 34 MB with the runs after the "sub" filter that the other pictures take, in a little
// less time. The pictures of the colour planes (a mesh's texture) keep the runs.
inline constexpr TPngCompression AlbedoCompression{1, TPngCompression::None, 0};
inline constexpr TPngCompression TextureCompression{1, TPngCompression::Sub, 3};
// The same for the colours of the cells `window` holds (index x x window.Rows + y), the region in the
// whole's coordinates.
void WriteAlbedoPng(const std::vector<TRGB>& colours, const TPlaneWindow& window,
                    const TRegion& region, const TByteSink& sink,
                    TPngCompression compression = TextureCompression);
// The albedo file (AlbedoCompression) of the map's unlit colours (UnlitColours), each cell's made as
// its row is written, so that no whole plane of colours is held; the region in the whole map's
// coordinates.
// Fast form of WriteAlbedoPng(UnlitColours); proof: test_unlit
// AlbedoFromTheMap.EqualsThePictureOfTheColourPlane.
void WriteAlbedoPng(const TMap& map, const TTables& tables, TTreeColours trees,
                    const TRegion& region, const TByteSink& sink);

}  // namespace orvane::exports
