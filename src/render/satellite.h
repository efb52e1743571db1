// The view straight down: one picture pixel per map cell, framed in black.
#pragma once

#include <string>

#include "model/map_store.h"
#include "model/status.h"
#include "render/viewer.h"

namespace orvane {

inline constexpr int SatelliteWidth = 512;
inline constexpr int SatelliteHeight = 512;

// Paints the satellite picture into the buffer (columns and rows 0..512), reporting each row.
// Fast form of plain::PaintSatellite; proof: test_satellite PaintSatellite.EqualsThePlainFormSamplingEveryShownCell.
void PaintSatellite(const TMap& map, TRenderBuffer& buffer, TStatus& status);

// Paints, saves to `path` and opens it with the viewer. Throws TFileError if the save fails.
void RenderSatellite(const TMap& map, TRenderBuffer& buffer, TStatus& status, TViewer& viewer,
                     const std::string& path = "tmpsat.bmp");

}  // namespace orvane
