// The view straight down: one picture pixel per map cell, framed in black.
#pragma once

#include <string>

#include "model/map_store.h"
#include "model/status.h"
#include "picture/picture.h"
#include "render/picture_size.h"
#include "render/viewer.h"

namespace orvane {

// The picture of a map of `side` cells: (side - 1) x (side - 1) pixels, 512 x 512 for the classic map.
constexpr TPictureSize SatelliteSize(int side) { return {side - 1, side - 1}; }

// Paints the satellite picture of a map of side s into the buffer's columns and rows 0..s - 1: pixel
// [X, Y] is Final cell [X, Y] for the cells 2..s - 4, inside a black frame two pixels wide (the
// picture's last column and row, s - 1, are painted black too and never saved). A buffer of s rows
// and at least s columns is kept and its other columns are left alone (the classic 1025 x 513
// buffer: columns 513..1024); any other buffer is made s x s. Reports each row; returns the
// picture's size.
// Fast form of plain::PaintSatellite; proof: test_satellite PaintSatellite.EqualsThePlainFormSamplingEveryShownCell.
TPictureSize PaintSatellite(const TMap& map, TRenderBuffer& buffer, TStatus& status);

// Paints, saves to `path` and opens it with the viewer. Throws TFileError if the save fails.
void RenderSatellite(const TMap& map, TRenderBuffer& buffer, TStatus& status, TViewer& viewer,
                     const std::string& path);

}  // namespace orvane
