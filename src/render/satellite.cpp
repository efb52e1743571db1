#include "render/satellite.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "model/colour.h"
#include "model/numeric.h"
#include "render/save_render.h"

namespace orvane {

namespace {

// The picture's black frame: two pixels on every side, at every map size.
constexpr int kFrame = 2;

// Rows copied together: each column's stretch of a band is one copy.
constexpr int kBand = 64;

}  // namespace

TPictureSize PaintSatellite(const TMap& map, TRenderBuffer& buffer, TStatus& status) {
  TReadyOnFailure ready(status);
  status.SetStatus("Rendering Satellite view...");

  const int side = map.Side();
  const int high = side - 1;  // the picture is columns and rows 0..high - 1
  const TPictureSize picture = SatelliteSize(side);
  if (buffer.Height() != side || buffer.Width() < side) buffer.Resize(side, side);

  // Only cells kFrame..high - 1 - kFrame are shown (2..509 on the classic map); the rest of columns
  // and rows 0..high is black. Columns from side on keep whatever an earlier render left there.
  const int firstShown = kFrame;
  const int lastShown = high - 1 - kFrame;
  const TRGB black = ClampRGB(0, 0, 0);
  for (int x = 0; x <= high; ++x) {
    const auto column = buffer[static_cast<std::size_t>(x)];
    if (x < firstShown || x > lastShown) {
      std::fill_n(column.data(), side, black);  // rows 0..high: the whole column
      continue;
    }
    std::fill_n(column.data(), firstShown, black);
    std::fill_n(column.data() + lastShown + 1, high - lastShown, black);
  }

  // SampleColour(x, y) at whole positions: both fractions are 0, so each interpolation step gives
  // TRUNC(0 x d + c) = c exactly and the sample is the cell's own colour. The cells are copied a
  // band of rows at a time, each column's stretch in one piece, and each row is reported.
  for (int y0 = firstShown; y0 <= lastShown; y0 += kBand) {
    const int y1 = std::min(y0 + kBand - 1, lastShown);
    for (int y = y0; y <= y1; ++y)
      status.SetProgress("Rendering Satellite view...",
                         static_cast<long double>(y) / high);  // y x 2^-9 at 513
    const std::size_t bytes = static_cast<std::size_t>(y1 - y0 + 1) * sizeof(TRGB);
    for (int x = firstShown; x <= lastShown; ++x)
      std::memcpy(static_cast<void*>(buffer[static_cast<std::size_t>(x)].data() + y0),
                  map.Final.ColourColumn(x) + y0, bytes);
  }

  status.SetStatus();
  return picture;
}

void RenderSatellite(const TMap& map, TRenderBuffer& buffer, TStatus& status, TViewer& viewer,
                     const std::string& path) {
  const TPictureSize picture = PaintSatellite(map, buffer, status);
  SaveRender(buffer, path, picture.Width, picture.Height, status);
  ViewRender(path, status, viewer);
}

}  // namespace orvane
