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

// Copies the shown cells a band of rows at a time: at a stride of one, each column's stretch of a
// band is one copy; otherwise every stride-th cell of every stride-th column.
void CopyShownCells(const TMap& map, TRenderBuffer& buffer, TStatus& status, int stride,
                    int firstShown, int lastShown, int pixels) {
  for (int y0 = firstShown; y0 <= lastShown; y0 += kBand) {
    const int y1 = std::min(y0 + kBand - 1, lastShown);
    for (int y = y0; y <= y1; ++y)
      status.SetProgress("Rendering Satellite view...",
                         static_cast<long double>(y) / pixels);  // y x 2^-9 at 513
    for (int x = firstShown; x <= lastShown; ++x) {
      TRGB* to = buffer[static_cast<std::size_t>(x)].data() + y0;
      const TRGB* from =
          map.Final.ColourColumn(x * stride) + static_cast<std::ptrdiff_t>(y0) * stride;
      if (stride == 1) {
        std::memcpy(static_cast<void*>(to), from,
                    static_cast<std::size_t>(y1 - y0 + 1) * sizeof(TRGB));
        continue;
      }
      for (int y = y0; y <= y1; ++y, from += stride) *to++ = *from;
    }
  }
}

}  // namespace

TPictureSize PaintSatellite(const TMap& map, TRenderBuffer& buffer, TStatus& status, int widest) {
  TReadyOnFailure ready(status);
  status.SetStatus("Rendering Satellite view...");

  const int stride = SatelliteStride(map.Side(), widest);
  const TPictureSize picture = SatelliteSize(map.Side(), widest);
  const int last = picture.Width;  // the picture is columns and rows 0..last - 1
  const int rows = last + 1;
  if (buffer.Height() != rows || buffer.Width() < rows) buffer.Resize(rows, rows);

  // Only pixels kFrame..last - 1 - kFrame are shown (2..509 on the classic map); the rest of
  // columns and rows 0..last is black. Columns from `rows` on keep whatever an earlier render left.
  const int firstShown = kFrame;
  const int lastShown = last - 1 - kFrame;
  const TRGB black = ClampRGB(0, 0, 0);
  for (int x = 0; x <= last; ++x) {
    const auto column = buffer[static_cast<std::size_t>(x)];
    if (x < firstShown || x > lastShown) {
      std::fill_n(column.data(), rows, black);  // rows 0..last: the whole column
      continue;
    }
    std::fill_n(column.data(), firstShown, black);
    std::fill_n(column.data() + lastShown + 1, last - lastShown, black);
  }

  // SampleColour(x, y) at whole positions: both fractions are 0, so each interpolation step gives
  // TRUNC(0 x d + c) = c exactly and the sample is the cell's own colour. Each row is reported.
  CopyShownCells(map, buffer, status, stride, firstShown, lastShown, last);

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
