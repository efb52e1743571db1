#include "render/aerial.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "model/colour.h"
#include "model/huge_memory.h"
#include "render/aerial_detail.h"
#include "render/bmp_writer.h"

namespace orvane {

namespace {

using namespace aerial_camera;

bool InsideBuffer(int x, int y) { return x >= 0 && x <= RenderWidth - 1 && y >= 0 && y <= RenderHeight - 1; }

}  // namespace

TCamera MakeCamera(const TMap& map) {
  TCamera camera;
  camera.OffsetX = CellWidth * -static_cast<long double>(CameraCellX);
  camera.CameraHeight = map.Final.Height(CameraCellX, GridHigh) + CameraLift;
  camera.CameraY = CellWidth * CameraCellY;
  camera.FocalLength = FocalLength;
  return camera;
}

TProjected ProjectPoint(const TCamera& camera, TReal48 x, TReal48 y, TReal48 z) {
  const TReal48 dx = x + camera.OffsetX;
  const TReal48 dh = camera.CameraHeight - z;
  const TReal48 dz = camera.CameraY - y;
  TProjected q;
  q.ScreenX = Trunc(dx / dz * camera.FocalLength * PictureScale) + CentreColumn;
  q.ScreenY = Trunc(dh / dz * camera.FocalLength * PictureScale) + HorizonRow;
  q.Visible = InsideBuffer(q.ScreenX, q.ScreenY);
  return q;
}

void DrawSun(TRenderBuffer& buffer, const TTables& tables) {
  using namespace aerial_detail;
  // Only a sun ahead of the viewpoint shows: light travelling toward the camera's side.
  const int direction = tables.SnapshotSettings[RowDirection].Value;
  int sunX = 0;
  switch (direction) {
    case 0: sunX = CentreColumn; break;  // straight ahead
    case 1: sunX = AerialWidth; break;   // ahead and to the right: the picture's right edge
    case 7: sunX = 0; break;
    default: return;
  }
  const int sunY = 256 - 8 * tables.SnapshotSettings[RowElevation].Value;
  const TRGB sunlight = tables.SnapshotPalette[ColourSunlight].Rgb();
  const TRGB disc = BlendColour(1, 2, ClampRGB(255, 255, 255), sunlight);

  // A pixel whose rounded distance reaches GlowReach keeps its colour (the blend's step is held
  // at 512, which gives its end colour exactly), so only the pixels with n = across^2 + down^2 at
  // most 511^2 + 511 change: those with RoundedDistance(n) <= 511. The disc is Dist < 15, that is
  // n < 225 (sqrt(224) is far below 15, sqrt(225) is 15 exactly).
  constexpr std::int32_t kChanged = (GlowReach - 1) * (GlowReach - 1) + (GlowReach - 1);
  constexpr std::int32_t kDisc = 225;
  const int firstX = std::max(0, sunX - (GlowReach - 1));
  const int lastX = std::min(RenderWidth - 1, sunX + (GlowReach - 1));
  for (int x = firstX; x <= lastX; ++x) {
    const std::int32_t across = sunX - x;
    const std::int32_t rest = kChanged - across * across;
    // The reach down and up from the sun's row: the largest `down` with down^2 <= rest.
    int reach = static_cast<int>(std::sqrt(static_cast<double>(rest)));
    while (reach * reach > rest) --reach;
    while ((reach + 1) * (reach + 1) <= rest) ++reach;
    const int firstY = std::max(0, sunY - reach);
    const int lastY = std::min(RenderHeight - 1, sunY + reach);
    const auto column = buffer[static_cast<std::size_t>(x)];
    for (int y = firstY; y <= lastY; ++y) {
      const std::int32_t down = sunY - y;
      const std::int32_t n = across * across + down * down;
      TRGB& pixel = column[static_cast<std::size_t>(y)];
      if (n < kDisc) {
        pixel = disc;
        continue;
      }
      const int k = RoundedDistance(n);
      const auto channel = [k](int sun, int p) {
        return static_cast<std::uint8_t>(Blend512(k, BlendHalf(sun, p), p));
      };
      pixel = TRGB{channel(sunlight.R, pixel.R), channel(sunlight.G, pixel.G), channel(sunlight.B, pixel.B)};
    }
  }
}

namespace {

using namespace aerial_detail;

// The Final layer laid out by map row (Y outer), so that the samples of a depth row, which run
// along X, read neighbouring memory.
struct TMapByRow {
  THugeArray<std::uint16_t> Height;  // [j x GridSize + i]
  THugeArray<TRGB> Colour;

  explicit TMapByRow(const TMapLayer& final)
      : Height(static_cast<std::size_t>(GridSize) * GridSize), Colour(static_cast<std::size_t>(GridSize) * GridSize) {
    constexpr int kBlock = 16;  // columns read together, so that every read line is used whole
    for (int i0 = 0; i0 < GridSize; i0 += kBlock) {
      const int i1 = std::min(i0 + kBlock, GridSize);
      for (int j = 0; j < GridSize; ++j) {
        const std::size_t row = static_cast<std::size_t>(j) * GridSize;
        for (int i = i0; i < i1; ++i) {
          Height[row + static_cast<std::size_t>(i)] = final.Height(i, j);
          Colour[row + static_cast<std::size_t>(i)] = final.Colour(i, j);
        }
      }
    }
  }
};

// The bilinear step of SampleHeight and SampleColour at a position with a fraction of `fraction`
// 2^-45 units: TRUNC(fraction x (to - from) + from). Every intermediate is exact in extended
// precision (at most 45 + 17 significant bits) and the value lies between `from` and `to`, so the
// truncation is the floor, which the arithmetic shift gives.
inline std::int32_t AlongX(std::int64_t fraction, std::int32_t from, std::int32_t to) {
  return from + static_cast<std::int32_t>((fraction * (to - from)) >> kPositionBits);
}
// The same along Y, whose fraction is a whole number of quarters (D moves in steps of 0.25).
inline std::int32_t AlongY(int quarters, std::int32_t from, std::int32_t to) {
  return from + ((quarters * (to - from)) >> 2);
}

// Paints the depth rows nearest first, which gives the picture that painting them farthest
// first (each write replacing the last) gives: a pixel ends with the colour of the last write
// that covers it, which is the first one in the reverse order. Each column remembers which rows
// are already final, so every pixel is written once, a sample that could only paint final pixels
// costs no colour, and a column whose rows are final from some row down skips every sample that
// cannot rise above it.
class TReversePainter {
 public:
  // Paints the picture columns firstColumn..lastColumn only; painters of disjoint columns can run
  // side by side, as no sample writes outside its own column.
  TReversePainter(const TMapByRow& map, std::int32_t cameraHeight, TRGB sky, TRenderBuffer& buffer, int firstColumn,
                  int lastColumn)
      : map_(map), sky_(sky), buffer_(buffer), cameraHeight_(cameraHeight), firstColumn_(firstColumn),
        lastColumn_(lastColumn) {
    finalFrom_.fill(RenderHeight);
    for (auto& words : covered_) words.fill(0);
    openColumns_.fill(0);
    openColumns_[RenderHeight] = lastColumn - firstColumn + 1;
  }

  void PaintRow(int q) {
    const int depth4 = 8 + q;  // 4 D
    const int j = depth4 >> 2;
    quarters_ = depth4 & 3;
    haze_ = depth4 >> 2;  // TRUNC(D)
    const int across = DepthDistance(q);
    const TRowDivider divider(across);

    // Heights that reach the picture: ScreenY <= 512 from `lowest` up, ScreenY >= 0 up to
    // `highest`. ScreenY falls as the height rises.
    const std::int32_t lowest = FirstHeight([&](std::int32_t h) { return Row(h, divider) <= RenderHeight - 1; });
    const std::int32_t highest = FirstHeight([&](std::int32_t h) { return Row(h, divider) < 0; }) - 1;
    if (lowest > highest) return;
    // Every column final from `topRow` down leaves the row nothing to paint.
    while (openColumns_[static_cast<std::size_t>(mostOpen_)] == 0) --mostOpen_;
    if (Row(highest, divider) >= mostOpen_) return;

    // The row's width on the picture sets the step: about one picture column per sample.
    const int rowWidth = ScreenColumn(GridHigh * kOneCell, across) - ScreenColumn(0, across);
    const TReal48 lateralStep = static_cast<long double>(GridHigh) / rowWidth;
    const TRowPositions positions(
        static_cast<std::int64_t>(std::ldexp(static_cast<long double>(lateralStep), kPositionBits)));

    // ScreenX does not depend on the height and never falls as L rises: the samples that land
    // in the painter's columns (all within 0..1024) are one run of indices.
    const int count = positions.Count();
    const int firstIn =
        FirstIndex(positions, 0, count, [&](std::int64_t l) { return ScreenColumn(l, across) >= firstColumn_; });
    const int lastIn =
        FirstIndex(positions, firstIn, count, [&](std::int64_t l) { return ScreenColumn(l, across) > lastColumn_; }) - 1;
    if (firstIn > lastIn) return;

    // The highest picture row that each cell's samples can reach: a bilinear sample stays within
    // the range of the cell's four corners (RenderHeight: the cell does not reach the picture).
    near_ = &map_.Height[static_cast<std::size_t>(j) * GridSize];
    far_ = near_ + GridSize;
    nearColour_ = &map_.Colour[static_cast<std::size_t>(j) * GridSize];
    farColour_ = nearColour_ + GridSize;
    const int firstCell = static_cast<int>(positions.At(firstIn) >> kPositionBits);
    const int lastCell = static_cast<int>(positions.At(lastIn) >> kPositionBits);
    bool anyCell = false;
    for (int i = firstCell; i <= lastCell; ++i) {
      const std::int32_t cellHighest = std::max(std::max(near_[i], near_[i + 1]), std::max(far_[i], far_[i + 1]));
      const int top = cellHighest < lowest ? RenderHeight : Row(std::min(cellHighest, highest), divider);
      cellTop_[static_cast<std::size_t>(i)] = top;
      anyCell = anyCell || top < mostOpen_;
    }
    if (!anyCell) return;

    // Columns are followed leftward from the last sample's: column x takes the offsets from
    // ColumnStart(x) up, as the division toward zero of ScreenColumn assigns them.
    const std::int64_t unit = static_cast<std::int64_t>(across) << kColumnShift;
    int x = ScreenColumn(positions.At(lastIn), across);
    std::int64_t xStart = ColumnStart(x, unit);

    for (int p = positions.Pieces() - 1; p >= 0; --p) {
      const TRowPositions::TPiece& piece = positions.Piece(p);
      const int from = std::max(piece.First, firstIn);
      const int to = std::min(piece.First + piece.Count - 1, lastIn);
      if (from > to) continue;
      const std::int64_t step = piece.Step;
      std::int64_t l = piece.Start + (to - piece.First) * step;
      for (int k = to; k >= from; --k, l -= step) {
        const std::int64_t offset = LateralOffset(l);
        while (offset < xStart) xStart = ColumnStart(--x, unit);
        const int open = finalFrom_[static_cast<std::size_t>(x)];
        const int i = static_cast<int>(l >> kPositionBits);
        if (cellTop_[static_cast<std::size_t>(i)] >= open) continue;

        const std::int64_t fraction = l & (kOneCell - 1);
        const std::int32_t a = AlongX(fraction, near_[i], near_[i + 1]);
        const std::int32_t b = AlongX(fraction, far_[i], far_[i + 1]);
        const std::int32_t height = AlongY(quarters_, a, b);
        if (height < lowest || height > highest) continue;
        const int y0 = Row(height, divider);
        if (y0 >= open) continue;
        Paint(x, y0, i, fraction);
      }
    }
  }

 private:
  static constexpr int kWords = (RenderHeight + 63) / 64;

  int Row(std::int32_t height, const TRowDivider& divider) const { return divider.ScreenRow(cameraHeight_ - height); }

  // The least height 0..65536 for which `reached` holds; `reached` never turns false again as the
  // height rises.
  template <typename Reached>
  static std::int32_t FirstHeight(Reached reached) {
    std::int32_t low = 0, high = 65536;
    while (low < high) {
      const std::int32_t mid = (low + high) / 2;
      if (reached(mid)) high = mid; else low = mid + 1;
    }
    return low;
  }

  // The least index in [low, high) whose position satisfies `reached` (high if none), for a
  // condition that never turns false again as L rises.
  template <typename Reached>
  static int FirstIndex(const TRowPositions& positions, int low, int high, Reached reached) {
    while (low < high) {
      const int mid = low + (high - low) / 2;
      if (reached(positions.At(mid))) high = mid; else low = mid + 1;
    }
    return low;
  }

  // The least offset (2^-36 world units) that projects to column x, for `unit` = dz x 2^26:
  // (x - 512) x unit to the right of the centre; the truncation toward zero gives column 512 the
  // offsets above -unit, and a column left of it the offsets above -(513 - x) x unit.
  static std::int64_t ColumnStart(int x, std::int64_t unit) {
    if (x > CentreColumn) return (x - CentreColumn) * unit;
    return -(CentreColumn + 1 - x) * unit + 1;
  }

  // The sample of cell i at `fraction` paints its run from row y0 in column x: the rows of the
  // run that are not final yet take the hazed land colour and become final.
  [[gnu::noinline]] void Paint(int x, int y0, int i, std::int64_t fraction) {
    // A run of at most 51 rows touches at most two words of the column's final rows.
    const int y1 = std::min(y0 + RunLength - 1, RenderHeight - 1);
    auto& words = covered_[static_cast<std::size_t>(x)];
    const int w0 = y0 >> 6;
    const int w1 = y1 >> 6;
    const std::uint64_t fromY0 = ~std::uint64_t{0} << (y0 & 63);
    const std::uint64_t toY1 = (std::uint64_t{2} << (y1 & 63)) - 1;  // all ones for bit 63
    const std::uint64_t span0 = w0 == w1 ? fromY0 & toY1 : fromY0;
    const std::uint64_t span1 = w0 == w1 ? 0 : toY1;
    const std::uint64_t fresh0 = span0 & ~words[static_cast<std::size_t>(w0)];
    const std::uint64_t fresh1 = span1 & ~words[static_cast<std::size_t>(w1)];
    if ((fresh0 | fresh1) == 0) return;
    words[static_cast<std::size_t>(w0)] |= span0;
    words[static_cast<std::size_t>(w1)] |= span1;

    const TRGB c00 = nearColour_[i], c10 = nearColour_[i + 1];
    const TRGB c01 = farColour_[i], c11 = farColour_[i + 1];
    const auto channel = [&](std::uint8_t sky, std::uint8_t v00, std::uint8_t v10, std::uint8_t v01, std::uint8_t v11) {
      const std::int32_t land = AlongY(quarters_, AlongX(fraction, v00, v10), AlongX(fraction, v01, v11));
      return static_cast<std::uint8_t>(Blend512(haze_, sky, land));
    };
    const TRGB colour{channel(sky_.R, c00.R, c10.R, c01.R, c11.R), channel(sky_.G, c00.G, c10.G, c01.G, c11.G),
                      channel(sky_.B, c00.B, c10.B, c01.B, c11.B)};

    TRGB* const column = buffer_[static_cast<std::size_t>(x)].data();
    const auto fill = [&](std::uint64_t bits, int base) {
      while (bits != 0) {
        const int first = std::countr_zero(bits);
        const int length = std::countr_one(bits >> first);
        std::fill_n(column + base + first, length, colour);
        bits &= length + first == 64 ? 0 : ~std::uint64_t{0} << (first + length);
      }
    };
    fill(fresh0, w0 * 64);
    fill(fresh1, w1 * 64);

    int& open = finalFrom_[static_cast<std::size_t>(x)];
    if (y1 + 1 < open) return;
    const int wasOpen = open;
    while (open > 0 && ((words[static_cast<std::size_t>((open - 1) >> 6)] >> ((open - 1) & 63)) & 1) != 0) --open;
    --openColumns_[static_cast<std::size_t>(wasOpen)];
    ++openColumns_[static_cast<std::size_t>(open)];
  }

  const TMapByRow& map_;
  const TRGB sky_;
  TRenderBuffer& buffer_;
  const std::int32_t cameraHeight_;
  const int firstColumn_;
  const int lastColumn_;

  // The row being painted: its map rows j and j + 1, its fraction along Y and its haze.
  const std::uint16_t* near_ = nullptr;
  const std::uint16_t* far_ = nullptr;
  const TRGB* nearColour_ = nullptr;
  const TRGB* farColour_ = nullptr;
  int quarters_ = 0;
  int haze_ = 0;
  std::array<int, GridSize> cellTop_{};

  // Per column: the rows already final, and the first row from which all rows down are final;
  // how many columns have each such first row, and the greatest of them.
  std::array<std::array<std::uint64_t, kWords>, RenderWidth> covered_;
  std::array<int, RenderWidth> finalFrom_;
  std::array<int, RenderHeight + 1> openColumns_;
  int mostOpen_ = RenderHeight;
};

}  // namespace

void PaintAerial(const TMap& map, const TTables& tables, TRenderBuffer& buffer, TStatus& status) {
  TReadyOnFailure ready(status);
  status.SetStatus("Rendering Aerial view...");

  const TRGB sky = tables.SnapshotPalette[ColourSky].Rgb();
  for (auto& column : buffer) column.fill(sky);

  // The depth rows are reported far to near, D = 2.0, 2.25, ..., 510.0, one report per row,
  // while the painters take them near to far (see TReversePainter). The picture's two halves are
  // painted side by side, the right one on a second thread; each column's pixels depend only on
  // the samples that land in it, so the picture is the same whichever thread paints a column.
  const TMapByRow rows(map.Final);
  const std::int32_t cameraHeight = map.Final.Height(CameraCellX, GridHigh) + CameraLift;
  constexpr int kSplit = CentreColumn;
  auto left = std::make_unique<TReversePainter>(rows, cameraHeight, sky, buffer, 0, kSplit - 1);
  auto right = std::make_unique<TReversePainter>(rows, cameraHeight, sky, buffer, kSplit, RenderWidth - 1);
  std::jthread helper;
  try {
    helper = std::jthread([&right] {
      for (int q = kDepthRows - 1; q >= 0; --q) right->PaintRow(q);
    });
  } catch (const std::system_error&) {
    // No second thread: this one paints both halves.
  }
  const bool bothHere = !helper.joinable();

  TReal48 d = FirstDepth;
  int reported = 0;
  do {
    status.SetProgress("Rendering Aerial view...", d * (1.0L / GridHigh));
    const int q = kDepthRows - 1 - reported;
    left->PaintRow(q);
    if (bothHere) right->PaintRow(q);
    ++reported;
    d = d + DepthStep;
  } while (d <= LastDepth);
  if (helper.joinable()) helper.join();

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
