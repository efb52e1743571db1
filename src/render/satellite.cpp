#include "render/satellite.h"

#include <string>

#include "model/colour.h"
#include "model/numeric.h"
#include "render/bmp_writer.h"
#include "render/sampling.h"

namespace orvane {

namespace {

// The map shown per picture pixel; positions are whole numbers and so exact as 48-bit reals.
constexpr long double kScale = 1.0L;

// Only cells 2..509 are shown; the outer two rows and columns on each side stay black.
constexpr int kFirstShown = 2;
constexpr int kLastShown = 509;

}  // namespace

void PaintSatellite(const TMap& map, TRenderBuffer& buffer, TStatus& status) {
  TReadyOnFailure ready(status);
  status.SetStatus("Rendering Satellite view...");

  // Columns 513..1024 keep whatever an earlier render left there; they are never saved.
  for (int x = 0; x <= SatelliteWidth; ++x)
    for (int y = 0; y <= SatelliteHeight; ++y) buffer[x][y] = ClampRGB(0, 0, 0);

  for (int y = kFirstShown; y <= kLastShown; ++y) {
    const int percent = Round(y * 0.001953125L * 100);
    status.SetStatus("Rendering Satellite view... " + std::to_string(percent) + "%");
    for (int x = kFirstShown; x <= kLastShown; ++x) {
      const TReal48 mapX = x * kScale;
      const TReal48 mapY = y * kScale;
      buffer[x][y] = SampleColour(map, mapX, mapY);
    }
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
