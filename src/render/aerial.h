// The perspective view from above and behind the map's last row, with sky, haze and the sun.
#pragma once

#include <string>

#include "model/map_store.h"
#include "model/numeric.h"
#include "model/status.h"
#include "model/tables.h"
#include "render/viewer.h"

namespace orvane {

inline constexpr int AerialWidth = 1024;
inline constexpr int AerialHeight = 512;

struct TCamera {
  TReal48 OffsetX;
  TReal48 CameraY;
  TReal48 CameraHeight;
  TReal48 FocalLength;
};

struct TProjected {
  int ScreenX = 0;
  int ScreenY = 0;
  bool Visible = false;
};

// The camera over the given map.
TCamera MakeCamera(const TMap& map);

TProjected ProjectPoint(const TCamera& camera, TReal48 x, TReal48 y, TReal48 z);

// The sun's glow and disc, from the snapshot's "Direction", "Elevation" and "Sunlight".
void DrawSun(TRenderBuffer& buffer, const TTables& tables);

// Paints the whole buffer, reporting each depth row.
void PaintAerial(const TMap& map, const TTables& tables, TRenderBuffer& buffer, TStatus& status);

// Paints, saves to `path` and opens it with the viewer. Throws TFileError if the save fails.
void RenderAerial(const TMap& map, const TTables& tables, TRenderBuffer& buffer, TStatus& status, TViewer& viewer,
                  const std::string& path = "tmpaer.bmp");

}  // namespace orvane
