// The contact sheet of a batch of seeds: each map's satellite view shrunk to a thumbnail, in a
// grid, with the seed written under each in a small built-in bitmap font.
#pragma once

#include <vector>

#include "model/colour.h"
#include "picture/picture.h"
#include "render/picture_size.h"

namespace orvane::cli {

inline constexpr int ThumbnailSide = 128;  // pixels a side
inline constexpr int SheetColumns = 10;    // thumbnails in a full row

// ThumbnailSide x ThumbnailSide pixels, row after row.
using TThumbnail = std::vector<TRGB>;

// The satellite picture (its size a multiple of ThumbnailSide, as every map size gives) shrunk by
// the average of each square of pixels, rounded to nearest.
TThumbnail MakeThumbnail(const TRenderBuffer& picture, TPictureSize size);

// The sheet: the thumbnails in rows of up to SheetColumns, in the order given, each with its seed
// centred under it, white on dark grey. Its size is the buffer's.
TRenderBuffer MakeContactSheet(const std::vector<TThumbnail>& thumbnails,
                               const std::vector<int>& seeds);

// The pixels a number takes when drawn: its width and height.
TPictureSize LabelSize(int number);

}  // namespace orvane::cli
