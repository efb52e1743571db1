#include "render/satellite.h"

#include <string>

#include "model/colour.h"
#include "model/numeric.h"
#include "render/bmp_writer.h"

namespace orvane {

namespace {

// Only cells 2..509 are shown; the outer two rows and columns on each side stay black.
constexpr int kFirstShown = 2;
constexpr int kLastShown = 509;

}  // namespace

void PaintSatellite(const TMap& map, TRenderBuffer& buffer, TStatus& status) {
  TReadyOnFailure ready(status);
  status.SetStatus("Rendering Satellite view...");

  // Columns 513..1024 keep whatever an earlier render left there; they are never saved.
  const TRGB black = ClampRGB(0, 0, 0);
  for (int x = 0; x <= SatelliteWidth; ++x) buffer[x].fill(black);  // rows 0..512: the whole column

  for (int y = kFirstShown; y <= kLastShown; ++y) {
    status.SetProgress("Rendering Satellite view...", y * (1.0L / GridHigh));  // exact: 1/512
    // SampleColour(x, y) at whole positions: both fractions are 0, so each interpolation step
    // gives TRUNC(0 x d + c) = c exactly and the sample is the cell's own colour.
    for (int x = kFirstShown; x <= kLastShown; ++x) buffer[x][y] = map.Final.Colour(x, y);
  }

  status.SetStatus();
}

void RenderSatellite(const TMap& map, TRenderBuffer& buffer, TStatus& status, TViewer& viewer,
                     const std::string& path) {
  PaintSatellite(map, buffer, status);
  SaveRender(buffer, path, SatelliteWidth, SatelliteHeight, status);
  ViewRender(path, status, viewer);
}

}  // namespace orvane
