// The view straight down: one picture pixel per map cell, framed in black.
#pragma once

#include <string>

#include "model/map_store.h"
#include "model/status.h"
#include "picture/picture.h"
#include "render/picture_size.h"
#include "render/viewer.h"

namespace orvane {

// The widest satellite picture made unless a wider one is asked for: a larger map shows every
// second (fourth, ...) cell.
inline constexpr int WidestSatellite = 8192;

// The cells along a side that one pixel stands for: the least power of two that brings the
// picture of a map of `side` cells to `widest` pixels or fewer (1 for every map up to 8193).
constexpr int SatelliteStride(int side, int widest = WidestSatellite) {
  int stride = 1;
  while ((side - 1) / stride > widest) stride *= 2;
  return stride;
}

// The picture of a map of `side` cells: (side - 1) / stride pixels a side, 512 x 512 for the
// classic map, 8192 x 8192 for 8193 and 16385.
constexpr TPictureSize SatelliteSize(int side, int widest = WidestSatellite) {
  const int pixels = (side - 1) / SatelliteStride(side, widest);
  return {pixels, pixels};
}

// Paints the satellite picture of a map into the buffer's columns and rows 0..n, for a picture of
// n x n pixels (SatelliteSize) at a stride of t cells a pixel: pixel [X, Y] is Final cell [t X, t Y]
// for the pixels 2..n - 3, inside a black frame two pixels wide (the picture's last column and row,
// n, are painted black too and never saved). A buffer of n + 1 rows and at least n + 1 columns is
// kept and its other columns are left alone (the classic 1025 x 513 buffer: columns 513..1024); any
// other buffer is made n + 1 pixels a side. Reports each row; returns the picture's size.
// Fast form of plain::PaintSatellite; proof: test_satellite PaintSatellite.EqualsThePlainFormSamplingEveryShownCell.
TPictureSize PaintSatellite(const TMap& map, TRenderBuffer& buffer, TStatus& status,
                            int widest = WidestSatellite);

// Paints, saves to `path` and opens it with the viewer. Throws TFileError if the save fails.
void RenderSatellite(const TMap& map, TRenderBuffer& buffer, TStatus& status, TViewer& viewer,
                     const std::string& path);

}  // namespace orvane
