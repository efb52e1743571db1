#include "render/aerial.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "model/colour.h"
#include "render/bmp_writer.h"
#include "render/sampling.h"

namespace orvane {

namespace {

constexpr int kCentreColumn = 512;  // the column that looks straight along map X = 256
constexpr int kHorizonRow = 128;    // the row of points at the camera's height
constexpr long double kPictureScale = 0.015625L;  // 1/64 after the focal length

constexpr int kRunLength = 51;        // pixels painted downward from each visible sample
constexpr int kHazeSteps = 512;       // land colour at depth D carries D/512 of itself over the sky
constexpr int kGlowReach = 512;       // pixels this far from the sun keep their colour
constexpr long double kDiscRadius = 15.0L;

constexpr long double kFirstRow = 2.0L;
constexpr long double kLastRow = 510.0L;
constexpr long double kDepthStep = 0.25L;

// The world spans 512 horizontal units per cell.
constexpr long double kCellSpan = 512.0L;
constexpr long double kMapSpan = 262144.0L;  // 512 cells of 512 units

bool InsideBuffer(int x, int y) { return x >= 0 && x <= RenderWidth - 1 && y >= 0 && y <= RenderHeight - 1; }

}  // namespace

TCamera MakeCamera(const TMap& map) {
  TCamera camera;
  camera.OffsetX = 512 * -256.0L;
  camera.CameraHeight = map.Final[256][512].Height + 12000;
  camera.CameraY = 512 * 530;
  camera.FocalLength = 512 * 512 * 0.25L;
  return camera;
}

TProjected ProjectPoint(const TCamera& camera, TReal48 x, TReal48 y, TReal48 z) {
  const TReal48 dx = x + camera.OffsetX;
  const TReal48 dh = camera.CameraHeight - z;
  const TReal48 dz = camera.CameraY - y;
  TProjected q;
  q.ScreenX = Trunc(dx / dz * camera.FocalLength * kPictureScale) + kCentreColumn;
  q.ScreenY = Trunc(dh / dz * camera.FocalLength * kPictureScale) + kHorizonRow;
  q.Visible = InsideBuffer(q.ScreenX, q.ScreenY);
  return q;
}

void DrawSun(TRenderBuffer& buffer, const TTables& tables) {
  // Only a sun ahead of the viewpoint shows: light travelling toward the camera's side.
  const int direction = tables.SnapshotSettings[RowDirection].Value;
  int sunX = 0;
  switch (direction) {
    case 0: sunX = 512; break;
    case 1: sunX = 1024; break;
    case 7: sunX = 0; break;
    default: return;
  }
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
      buffer[x][y] = BlendColour(Round(dist), kGlowReach, glow, p);
      if (dist < kDiscRadius) buffer[x][y] = disc;
    }
  }
}

void PaintAerial(const TMap& map, const TTables& tables, TRenderBuffer& buffer, TStatus& status) {
  TReadyOnFailure ready(status);
  status.SetStatus("Rendering Aerial view...");

  const TRGB sky = tables.SnapshotPalette[ColourSky].Rgb();
  for (auto& column : buffer) column.fill(sky);

  const TCamera camera = MakeCamera(map);

  // Far rows first, so that nearer land paints over farther land; there is no depth buffer.
  TReal48 d = kFirstRow;
  do {
    const int percent = Round(d * 0.001953125L * 100);
    status.SetStatus("Rendering Aerial view... " + std::to_string(percent) + "%");

    const TReal48 worldY = d * kCellSpan;
    // One sample per picture column, roughly: the row's width on the picture sets the step.
    const int rowWidth =
        ProjectPoint(camera, kMapSpan, worldY, 0).ScreenX - ProjectPoint(camera, 0, worldY, 0).ScreenX;
    const TReal48 lateralStep = 512.0L / rowWidth;
    const int haze = Trunc(d);

    TReal48 l = kFirstRow;
    do {
      const int height = SampleHeight(map, l, d);
      const TProjected q = ProjectPoint(camera, l * kCellSpan, worldY, height);
      if (q.Visible) {
        const TRGB land = SampleColour(map, l, d);
        const TRGB colour = BlendColour(haze, kHazeSteps, sky, land);
        const int lastRow = std::min(q.ScreenY + kRunLength - 1, RenderHeight - 1);
        for (int y = q.ScreenY; y <= lastRow; ++y) buffer[q.ScreenX][y] = colour;
      }
      l = l + lateralStep;
    } while (l <= kLastRow);

    d = d + kDepthStep;
  } while (d <= kLastRow);

  DrawSun(buffer, tables);
  status.SetStatus();
}

void RenderAerial(const TMap& map, const TTables& tables, TRenderBuffer& buffer, TStatus& status, TViewer& viewer,
                  const std::string& path) {
  PaintAerial(map, tables, buffer, status);
  SaveRender(buffer, path, AerialWidth, AerialHeight, status);
  ViewRender(path, status, viewer);
}

}  // namespace orvane
