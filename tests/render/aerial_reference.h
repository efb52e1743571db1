// The aerial render written the plain way, straight from its description: every real in extended
// precision and 48-bit stores, far rows first, every sample projected and every run painted. The
// render's integer forms are checked against it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "model/colour.h"
#include "model/map_store.h"
#include "model/numeric.h"
#include "model/tables.h"
#include "render/aerial.h"
#include "render/sampling.h"

namespace orvane::testing {

// Each pixel is read once and rewritten in place, so p is still the picture from before the sun,
// and a second call would add a second glow. Directions other than 0, 1 and 7 return with the
// buffer untouched.
inline void DrawSunReference(TRenderBuffer& buffer, const TTables& tables) {
  const int direction = tables.SnapshotSettings[RowDirection].Value;
  int sunX = 0;
  switch (direction) {
    case 0: sunX = 512; break;
    case 1: sunX = 1024; break;
    case 7: sunX = 0; break;
    default: return;
  }
  // The centre may lie above the picture: elevation 16 gives row 128, 32 gives row 0 and 45 gives
  // row -104, from where the glow still reaches down.
  const int sunY = 256 - 8 * tables.SnapshotSettings[RowElevation].Value;
  const TRGB sunlight = tables.SnapshotPalette[ColourSunlight].Rgb();
  const TRGB disc = BlendColour(1, 2, ClampRGB(255, 255, 255), sunlight);
  for (int x = 0; x <= RenderWidth - 1; ++x) {
    for (int y = 0; y <= RenderHeight - 1; ++y) {
      const std::int32_t across = sunX - x;
      const std::int32_t down = sunY - y;
      const TReal48 dist = std::sqrt(static_cast<long double>(across * across + down * down));
      const TRGB p = buffer[x][y];
      const TRGB glow = BlendColour(1, 2, sunlight, p);
      buffer[x][y] = BlendColour(Round(dist), 512, glow, p);
      // Must follow the blend, which it overwrites. The test is strict: a pixel exactly 15 away
      // keeps its glow.
      if (dist < 15.0L) buffer[x][y] = disc;
    }
  }
}

// The picture before the sun.
inline void PaintLandReference(const TMap& map, const TTables& tables, TRenderBuffer& buffer) {
  const TRGB sky = tables.SnapshotPalette[ColourSky].Rgb();
  for (auto& column : buffer) column.fill(sky);
  const TCamera camera = MakeCamera(map);
  TReal48 d = 2.0L;
  do {
    const TReal48 worldY = d * 512.0L;
    // Height plays no part in ScreenX, so 0 serves. At d = 2 the row is 992 pixels wide and the
    // lateral step 512 / 992 of a cell.
    const int rowWidth = ProjectPoint(camera, 262144.0L, worldY, 0).ScreenX - ProjectPoint(camera, 0, worldY, 0).ScreenX;
    const TReal48 lateralStep = 512.0L / rowWidth;
    TReal48 l = 2.0L;
    do {
      const int height = SampleHeight(map, l, d);
      const TProjected q = ProjectPoint(camera, l * 512.0L, worldY, height);
      if (q.Visible) {
        const TRGB colour = BlendColour(Trunc(d), 512, sky, SampleColour(map, l, d));
        const int lastRow = std::min(q.ScreenY + 50, RenderHeight - 1);
        for (int y = q.ScreenY; y <= lastRow; ++y) buffer[q.ScreenX][y] = colour;
      }
      // The rounding of each stored sum carries into the next, so 2 + k * lateralStep could give
      // other positions.
      l = l + lateralStep;
    } while (l <= 510.0L);
    d = d + 0.25L;
  } while (d <= 510.0L);
}

}  // namespace orvane::testing
