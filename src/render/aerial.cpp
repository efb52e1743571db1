#include "render/aerial.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "model/colour.h"
#include "model/map_options.h"
#include "render/aerial_detail.h"
#include "render/save_render.h"

namespace orvane {

namespace {

using namespace aerial_camera;

std::string SizeText(TPictureSize picture) {
  return std::to_string(picture.Width) + " x " + std::to_string(picture.Height);
}

void CheckAerialSize(TPictureSize picture) {
  if (!IsAerialSize(picture))
    throw std::invalid_argument("not an aerial picture size: " + SizeText(picture));
}

}  // namespace

TPictureSize DefaultAerialSize(int side) {
  const TMapScale scale = ScaleOf(side);
  const int widest = side > LargestClassicDefaultSide ? MaxAerialWidth : MaxDefaultAerialWidth;
  const int width = std::min(AerialWidth * scale.Fine / scale.Coarse, widest);
  return {width, width * AerialHeight / AerialWidth};
}

TCamera MakeCamera(const TMap& map) { return MakeCamera(map, DefaultAerialSize(map.Side())); }

TCamera MakeCamera(const TMap& map, TPictureSize picture) {
  if (!IsMapSide(map.Side()))
    throw std::invalid_argument("not a map side: " + std::to_string(map.Side()));
  CheckAerialSize(picture);
  const TMapScale scale = ScaleOf(map.Side());
  TCamera camera;
  camera.OffsetX = CellWidth * -static_cast<long double>(CameraCellX);
  camera.CameraHeight = map.Final.Height(scale.Cells(CameraCellX), map.High()) + CameraLift;
  camera.CameraY = CellWidth * CameraCellY;
  camera.FocalLength = FocalLength;
  camera.PictureScale = PictureScale * picture.Width / AerialWidth;  // exact: W / 65536
  camera.CentreColumn = picture.Width * CentreColumn / AerialWidth;
  camera.HorizonRow = picture.Height * HorizonRow / AerialHeight;
  camera.LastColumn = picture.Width;
  camera.LastRow = picture.Height;
  return camera;
}

TProjected ProjectPoint(const TCamera& camera, TReal48 x, TReal48 y, TReal48 z) {
  const TReal48 dx = x + camera.OffsetX;
  const TReal48 dh = camera.CameraHeight - z;
  const TReal48 dz = camera.CameraY - y;
  TProjected q;
  q.ScreenX = Trunc(dx / dz * camera.FocalLength * camera.PictureScale) + camera.CentreColumn;
  q.ScreenY = Trunc(dh / dz * camera.FocalLength * camera.PictureScale) + camera.HorizonRow;
  q.Visible = q.ScreenX >= 0 && q.ScreenX <= camera.LastColumn && q.ScreenY >= 0 &&
              q.ScreenY <= camera.LastRow;
  return q;
}

namespace {

// The largest r with r^2 <= n, for 0 <= n < 2^40.
std::int64_t IntegerRoot(std::int64_t n) {
  auto r = static_cast<std::int64_t>(std::sqrt(static_cast<double>(n)));
  while (r * r > n) --r;
  while ((r + 1) * (r + 1) <= n) ++r;
  return r;
}

// floor(a / b) for b > 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

}  // namespace

void DrawSun(TRenderBuffer& buffer, const TTables& tables) {
  using namespace aerial_detail;
  const TPictureSize picture{buffer.Width() - 1, buffer.Height() - 1};
  CheckAerialSize(picture);
  const int width = picture.Width;
  const int height = picture.Height;

  // Only a sun ahead of the viewpoint shows: light travelling toward the camera's side.
  const int direction = tables.SnapshotSettings[RowDirection].Value;
  int sunX = 0;
  switch (direction) {
    case 0: sunX = width * CentreColumn / AerialWidth; break;  // straight ahead
    case 1: sunX = width; break;  // ahead and to the right: the right edge
    case 7: sunX = 0; break;
    default: return;
  }
  // (SunRow - SunRowsPerDegree x Elevation) x H / 512, rounded (halves down the picture).
  const std::int64_t sunY =
      FloorDiv(static_cast<std::int64_t>(SunRow - SunRowsPerDegree *
                                                      tables.SnapshotSettings[RowElevation].Value) *
                       height +
                   AerialHeight / 2,
               AerialHeight);
  const TRGB sunlight = tables.SnapshotPalette[ColourSunlight].Rgb();
  const TRGB disc = BlendColour(1, 2, ClampRGB(255, 255, 255), sunlight);

  // A pixel whose rounded distance reaches the glow's steps, GlowReach x W / 1024, keeps its
  // colour (the blend's step is held at its steps, which gives its end colour exactly), so only
  // the pixels with n = across^2 + down^2 at most (steps - 1)^2 + steps - 1 change by the glow:
  // those with RoundedDistance(n) <= steps - 1. The disc is Dist < DiscRadius x H / 512, that is
  // n x 512^2 < DiscRadius^2 x H^2 (see SunDistance.DiscIsTheSumsOfSquaresBelowTheRadiusSquared).
  const int steps = GlowReach * width / AerialWidth;
  const std::int64_t glowLast = static_cast<std::int64_t>(steps - 1) * (steps - 1) + (steps - 1);
  const std::int64_t discLast =
      (static_cast<std::int64_t>(DiscRadius) * DiscRadius * height * height - 1) /
      (std::int64_t{AerialHeight} * AerialHeight);
  const std::int64_t changedLast = std::max(glowLast, discLast);
  const bool shift = IsPowerOfTwo(steps);
  const int bits = Log2(steps);
  const TFixedStepsBlend blend(steps);

  const std::int64_t reachX = IntegerRoot(changedLast);
  const int firstX = static_cast<int>(std::max<std::int64_t>(0, sunX - reachX));
  const int lastX = static_cast<int>(std::min<std::int64_t>(width, sunX + reachX));
  for (int x = firstX; x <= lastX; ++x) {
    const std::int64_t across = sunX - x;
    // The reach down and up from the sun's row: the largest `down` with down^2 <= rest.
    const std::int64_t reach = IntegerRoot(changedLast - across * across);
    const int firstY = static_cast<int>(std::max<std::int64_t>(0, sunY - reach));
    const int lastY = static_cast<int>(std::min<std::int64_t>(height, sunY + reach));
    const auto column = buffer[static_cast<std::size_t>(x)];
    for (int y = firstY; y <= lastY; ++y) {
      const std::int64_t down = sunY - y;
      const std::int64_t n = across * across + down * down;
      TRGB& pixel = column[static_cast<std::size_t>(y)];
      if (n <= discLast) {
        pixel = disc;
        continue;
      }
      if (n > glowLast) continue;
      const int k = RoundedDistance(static_cast<std::int32_t>(n));
      const TRGB glow{static_cast<std::uint8_t>(BlendHalf(sunlight.R, pixel.R)),
                      static_cast<std::uint8_t>(BlendHalf(sunlight.G, pixel.G)),
                      static_cast<std::uint8_t>(BlendHalf(sunlight.B, pixel.B))};
      if (shift) {
        pixel = TRGB{static_cast<std::uint8_t>(BlendShift(k, glow.R, pixel.R, bits)),
                     static_cast<std::uint8_t>(BlendShift(k, glow.G, pixel.G, bits)),
                     static_cast<std::uint8_t>(BlendShift(k, glow.B, pixel.B, bits))};
      } else {
        pixel = blend(k, glow, pixel);
      }
    }
  }
}

namespace {

using namespace aerial_detail;

// Map rows of the Final layer laid out row by row (Y outer), so that the samples of a depth row,
// which run along X, read neighbouring memory. A painter holds one band of rows, and of those only
// the cells it has needed; the painters go from the map's last row toward row 0, so a band ends
// at the row after the one that opens it.
class TRowBand {
 public:
  static constexpr int kRows = 64;  // a band holds kRows + 1 map rows

  explicit TRowBand(const TMapLayer& final)
      : final_(final),
        side_(final.Side()),
        heights_(static_cast<std::size_t>(kRows + 1) * static_cast<std::size_t>(side_)),
        colours_(static_cast<std::size_t>(kRows + 1) * static_cast<std::size_t>(side_)) {}

  // Makes map rows j and j + 1 readable for the cells first..last.
  void Prepare(int j, int first, int last) {
    if (top_ < 0 || j < top_ || j + 1 > top_ + kRows) {
      top_ = std::max(0, j + 1 - kRows);
      filledFirst_ = first;
      filledLast_ = first - 1;  // none yet
    }
    if (filledFirst_ > filledLast_) {
      Fill(first, last);
      filledFirst_ = first;
      filledLast_ = last;
      return;
    }
    if (first < filledFirst_) {
      Fill(first, filledFirst_ - 1);
      filledFirst_ = first;
    }
    if (last > filledLast_) {
      Fill(filledLast_ + 1, last);
      filledLast_ = last;
    }
  }

  const std::uint16_t* Heights(int j) const { return heights_.data() + Row(j); }
  const TRGB* Colours(int j) const { return colours_.data() + Row(j); }

 private:
  std::size_t Row(int j) const {
    return static_cast<std::size_t>(j - top_) * static_cast<std::size_t>(side_);
  }

  void Fill(int first, int last) {
    constexpr int kBlock = 16;  // columns read together, so that every read line is used whole
    const int lastRow = std::min(top_ + kRows, side_ - 1);
    for (int i0 = first; i0 <= last; i0 += kBlock) {
      const int i1 = std::min(i0 + kBlock - 1, last);
      for (int j = top_; j <= lastRow; ++j) {
        std::uint16_t* const heights = heights_.data() + Row(j);
        TRGB* const colours = colours_.data() + Row(j);
        for (int i = i0; i <= i1; ++i) {
          heights[i] = final_.HeightColumn(i)[j];
          colours[i] = final_.ColourColumn(i)[j];
        }
      }
    }
  }

  const TMapLayer& final_;
  const int side_;
  std::vector<std::uint16_t> heights_;
  std::vector<TRGB> colours_;
  int top_ = -1;  // the band's first row; none before the first Prepare
  int filledFirst_ = 0;
  int filledLast_ = -1;
};

// The bilinear step of SampleHeight and SampleColour at a position whose fraction is `fraction`
// 2^-39 cells (a stored position of 1 cell or more has no finer bits): TRUNC(fraction x (to -
// from) + from). Every intermediate is exact in extended precision (at most 39 + 17 significant
// bits) and the value lies between `from` and `to`, so the truncation is the floor, which the
// arithmetic shift gives.
inline std::int32_t AlongX(std::int64_t fraction, std::int32_t from, std::int32_t to) {
  return from + static_cast<std::int32_t>((fraction * (to - from)) >> kFractionBits);
}
// The same along Y, whose fraction is a whole number of quarters (D moves in steps of 0.25).
inline std::int32_t AlongY(int quarters, std::int32_t from, std::int32_t to) {
  return from + ((quarters * (to - from)) >> kQuarterBits);
}

// Paints the depth rows nearest first, which gives the picture that painting them farthest
// first (each write replacing the last) gives: a pixel ends with the colour of the last write
// that covers it, which is the first one in the reverse order. Each column remembers which rows
// are already final, so every pixel is written once, a sample that could only paint final pixels
// costs no colour, and a column whose rows are final from some row down skips every sample that
// cannot rise above it. kEvenWidth: the picture's width is a power of two, which keeps whole
// quotients whole (see TAerialGeometry::Scaled) and the columns evenly spaced.
template <bool kEvenWidth>
class TReversePainter {
 public:
  // Paints the picture columns firstColumn..lastColumn only; painters of disjoint columns can run
  // side by side, as no sample writes outside its own column.
  TReversePainter(const TAerialGeometry& view, const TMapLayer& final, std::int32_t cameraHeight,
                  TRGB sky, TRenderBuffer& buffer, int firstColumn, int lastColumn)
      : view_(view),
        band_(final),
        sky_(sky),
        pixels_(buffer.data()),
        rows_(static_cast<std::size_t>(buffer.Height())),
        cameraHeight_(cameraHeight),
        hazeBits_(view.HazeBits),
        firstColumn_(firstColumn),
        lastColumn_(lastColumn),
        lastRow_(view.Height),
        runLength_(view.RunLength),
        words_((view.Height + 1 + 63) / 64),
        covered_(static_cast<std::size_t>(view.Width + 1) * static_cast<std::size_t>(words_), 0),
        finalFrom_(static_cast<std::size_t>(view.Width + 1), view.Height + 1),
        openColumns_(static_cast<std::size_t>(view.Height + 2), 0),
        cellTop_(static_cast<std::size_t>(view.Side)),
        mostOpen_(view.Height + 1) {
    openColumns_[static_cast<std::size_t>(view.Height + 1)] = lastColumn - firstColumn + 1;
  }

  void PaintRow(int q) {
    const int depth4 = view_.FirstQuarter + q;  // 4 D
    const int j = depth4 >> kQuarterBits;
    quarters_ = depth4 & (kQuartersPerCell - 1);
    haze_ = j;  // TRUNC(D)
    const int across = view_.DepthDistance(q);
    const TRowDivider divider(view_, across);

    // Heights that reach the picture: ScreenY <= H from `lowest` up, ScreenY >= 0 up to
    // `highest`. ScreenY falls as the height rises.
    const std::int32_t lowest =
        FirstHeight([&](std::int32_t h) { return Row(h, divider) <= lastRow_; });
    const std::int32_t highest =
        FirstHeight([&](std::int32_t h) { return Row(h, divider) < 0; }) - 1;
    if (lowest > highest) return;
    // Every column final from `topRow` down leaves the row nothing to paint.
    while (openColumns_[static_cast<std::size_t>(mostOpen_)] == 0) --mostOpen_;
    if (Row(highest, divider) >= mostOpen_) return;

    // The row's width on the picture sets the step: about one picture column per sample.
    const int rowWidth =
        view_.ScreenColumn(static_cast<std::int64_t>(view_.High) * view_.OneCell, across) -
        view_.ScreenColumn(0, across);
    if (rowWidth < kNarrowestRow) throw std::logic_error("a depth row narrower than any foreseen");
    const TReal48 lateralStep = static_cast<long double>(view_.High) / rowWidth;
    const long double stepUnits =
        std::ldexp(static_cast<long double>(lateralStep), view_.PositionBits);
    const auto step = static_cast<std::int64_t>(stepUnits);
    if (step != stepUnits) throw std::logic_error("a lateral step finer than the position unit");
    const TRowPositions positions(step, view_.FirstPosition, view_.LastPosition);

    // ScreenX does not depend on the height and never falls as L rises: the samples that land
    // in the painter's columns (all within 0..W) are one run of indices.
    const int count = positions.Count();
    const int firstIn = FirstIndex(positions, 0, count, [&](std::int64_t l) {
      return view_.ScreenColumn(l, across) >= firstColumn_;
    });
    const int lastIn =
        FirstIndex(positions, firstIn, count,
                   [&](std::int64_t l) { return view_.ScreenColumn(l, across) > lastColumn_; }) -
        1;
    if (firstIn > lastIn) return;

    // The highest picture row that each cell's samples can reach: a bilinear sample stays within
    // the range of the cell's four corners (H + 1: the cell does not reach the picture).
    const int firstCell = static_cast<int>(positions.At(firstIn) >> view_.PositionBits);
    const int lastCell = static_cast<int>(positions.At(lastIn) >> view_.PositionBits);
    band_.Prepare(j, firstCell, lastCell + 1);
    near_ = band_.Heights(j);
    far_ = band_.Heights(j + 1);
    nearColour_ = band_.Colours(j);
    farColour_ = band_.Colours(j + 1);
    bool anyCell = false;
    for (int i = firstCell; i <= lastCell; ++i) {
      const std::int32_t cellHighest =
          std::max(std::max(near_[i], near_[i + 1]), std::max(far_[i], far_[i + 1]));
      const int top =
          cellHighest < lowest ? lastRow_ + 1 : Row(std::min(cellHighest, highest), divider);
      cellTop_[static_cast<std::size_t>(i)] = top;
      anyCell = anyCell || top < mostOpen_;
    }
    if (!anyCell) return;

    // Columns are followed leftward from the last sample's: column x takes the offsets from
    // ColumnStart(x) up, as ScreenColumn assigns them. For a width that is a power of two the
    // columns are `unit` offsets apart, except that the centre column takes 2 unit - 1.
    int x = view_.ScreenColumn(positions.At(lastIn), across);
    std::int64_t xStart = view_.ColumnStart(x, across);
    const std::int64_t unit = static_cast<std::int64_t>(across)
                              << (view_.ColumnShift - view_.WidthBits);
    const int centre = view_.CentreColumn;
    const std::int64_t cameraOffset = view_.CameraOffset;
    const int* const finalFrom = finalFrom_.data();
    const int* const cellTop = cellTop_.data();

    for (int p = positions.Pieces() - 1; p >= 0; --p) {
      const TRowPositions::TPiece& piece = positions.Piece(p);
      const int from = std::max(piece.First, firstIn);
      const int to = std::min(piece.First + piece.Count - 1, lastIn);
      if (from > to) continue;
      const std::int64_t step = piece.Step;
      std::int64_t l = piece.Start + (to - piece.First) * step;
      for (int k = to; k >= from; --k, l -= step) {
        const std::int64_t offset = Store40(l - cameraOffset);  // LateralOffset
        while (offset < xStart) {
          --x;
          if constexpr (kEvenWidth)
            xStart = x == centre ? 1 - unit : xStart - unit;
          else
            xStart = view_.ColumnStart(x, across);
        }
        const int open = finalFrom[x];
        const int i = static_cast<int>(l >> view_.PositionBits);
        if (cellTop[i] >= open) continue;

        const std::int64_t fraction =
            (l & (view_.OneCell - 1)) >> (view_.PositionBits - kFractionBits);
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
  int Row(std::int32_t height, const TRowDivider& divider) const {
    return divider.ScreenRowOf<kEvenWidth>(cameraHeight_ - height);
  }

  // The least height 0..65536 for which `reached` holds; `reached` never turns false again as the
  // height rises.
  template <typename Reached>
  static std::int32_t FirstHeight(Reached reached) {
    std::int32_t low = 0, high = 65536;
    while (low < high) {
      const std::int32_t mid = (low + high) / 2;
      if (reached(mid))
        high = mid;
      else
        low = mid + 1;
    }
    return low;
  }

  // The least index in [low, high) whose position satisfies `reached` (high if none), for a
  // condition that never turns false again as L rises.
  template <typename Reached>
  static int FirstIndex(const TRowPositions& positions, int low, int high, Reached reached) {
    while (low < high) {
      const int mid = low + (high - low) / 2;
      if (reached(positions.At(mid)))
        high = mid;
      else
        low = mid + 1;
    }
    return low;
  }

  // The hazed land colour of cell i's sample at `fraction`.
  TRGB Colour(int i, std::int64_t fraction) const {
    const TRGB c00 = nearColour_[i], c10 = nearColour_[i + 1];
    const TRGB c01 = farColour_[i], c11 = farColour_[i + 1];
    const int bits = hazeBits_;
    const auto channel = [&](std::uint8_t sky, std::uint8_t v00, std::uint8_t v10, std::uint8_t v01,
                             std::uint8_t v11) {
      const std::int32_t land =
          AlongY(quarters_, AlongX(fraction, v00, v10), AlongX(fraction, v01, v11));
      return static_cast<std::uint8_t>(BlendShift(haze_, sky, land, bits));
    };
    return TRGB{channel(sky_.R, c00.R, c10.R, c01.R, c11.R),
                channel(sky_.G, c00.G, c10.G, c01.G, c11.G),
                channel(sky_.B, c00.B, c10.B, c01.B, c11.B)};
  }

  // Writes `colour` over the rows whose bits are set, word `w` of a column.
  static void Fill(TRGB* column, std::uint64_t bits, int w, TRGB colour) {
    const int base = w * 64;
    while (bits != 0) {
      const int first = std::countr_zero(bits);
      const int length = std::countr_one(bits >> first);
      std::fill_n(column + base + first, length, colour);
      bits &= length + first == 64 ? 0 : ~std::uint64_t{0} << (first + length);
    }
  }

  // The rows y0..y1 of word w: all ones where they meet it.
  static std::uint64_t Span(int w, int y0, int y1) {
    const int from = std::max(y0 - w * 64, 0);
    const int to = std::min(y1 - w * 64, 63);
    return (~std::uint64_t{0} << from) &
           (to == 63 ? ~std::uint64_t{0} : (std::uint64_t{2} << to) - 1);
  }

  // The sample of cell i at `fraction` paints its run from row y0 in column x: the rows of the
  // run that are not final yet take the hazed land colour and become final.
  [[gnu::noinline]] void Paint(int x, int y0, int i, std::int64_t fraction) {
    const int y1 = std::min(y0 + runLength_ - 1, lastRow_);
    std::uint64_t* const words =
        covered_.data() + static_cast<std::size_t>(x) * static_cast<std::size_t>(words_);
    TRGB* const column = pixels_ + static_cast<std::size_t>(x) * rows_;
    const int w0 = y0 >> 6;
    const int w1 = y1 >> 6;
    if (w1 - w0 <= 1) {
      // A run of at most 65 rows (the classic 51) touches at most two words.
      const std::uint64_t fromY0 = ~std::uint64_t{0} << (y0 & 63);
      const std::uint64_t toY1 = (std::uint64_t{2} << (y1 & 63)) - 1;  // all ones for bit 63
      const std::uint64_t span0 = w0 == w1 ? fromY0 & toY1 : fromY0;
      const std::uint64_t span1 = w0 == w1 ? 0 : toY1;
      const std::uint64_t fresh0 = span0 & ~words[w0];
      const std::uint64_t fresh1 = span1 & ~words[w1];
      if ((fresh0 | fresh1) == 0) return;
      words[w0] |= span0;
      words[w1] |= span1;
      const TRGB colour = Colour(i, fraction);
      Fill(column, fresh0, w0, colour);
      Fill(column, fresh1, w1, colour);
    } else {
      bool fresh = false;
      for (int w = w0; w <= w1 && !fresh; ++w) fresh = (Span(w, y0, y1) & ~words[w]) != 0;
      if (!fresh) return;
      const TRGB colour = Colour(i, fraction);
      for (int w = w0; w <= w1; ++w) {
        const std::uint64_t span = Span(w, y0, y1);
        Fill(column, span & ~words[w], w, colour);
        words[w] |= span;
      }
    }

    int& open = finalFrom_[static_cast<std::size_t>(x)];
    if (y1 + 1 < open) return;
    const int wasOpen = open;
    while (open > 0 && ((words[(open - 1) >> 6] >> ((open - 1) & 63)) & 1) != 0) --open;
    --openColumns_[static_cast<std::size_t>(wasOpen)];
    ++openColumns_[static_cast<std::size_t>(open)];
  }

  const TAerialGeometry& view_;
  TRowBand band_;
  const TRGB sky_;
  TRGB* const pixels_;  // the buffer's columns, rows_ pixels each
  const std::size_t rows_;
  const std::int32_t cameraHeight_;
  const int hazeBits_;
  const int firstColumn_;
  const int lastColumn_;
  const int lastRow_;
  const int runLength_;

  // The row being painted: its map rows j and j + 1, its fraction along Y and its haze.
  const std::uint16_t* near_ = nullptr;
  const std::uint16_t* far_ = nullptr;
  const TRGB* nearColour_ = nullptr;
  const TRGB* farColour_ = nullptr;
  int quarters_ = 0;
  int haze_ = 0;

  // Per column: the rows already final (words_ words a column), and the first row from which all
  // rows down are final; how many columns have each such first row, and the greatest of them.
  const int words_;
  std::vector<std::uint64_t> covered_;
  std::vector<int> finalFrom_;
  std::vector<int> openColumns_;
  std::vector<int> cellTop_;
  int mostOpen_;
};

}  // namespace

namespace {

// The depth rows are reported far to near, D = 2k, 2k + 0.25, ..., 510k, one report per row,
// while the painters take them near to far (see TReversePainter). The picture's two halves are
// painted side by side, the right one on a second thread; each column's pixels depend only on
// the samples that land in it, so the picture is the same whichever thread paints a column.
template <bool kEvenWidth>
void PaintDepthRows(const TAerialGeometry& view, const TMapLayer& final, TRGB sky,
                    TRenderBuffer& buffer, TStatus& status) {
  const std::int32_t cameraHeight = final.Height(view.CameraCell, view.High) + CameraLift;
  const int split = view.CentreColumn;
  using TPainter = TReversePainter<kEvenWidth>;
  auto left = std::make_unique<TPainter>(view, final, cameraHeight, sky, buffer, 0, split - 1);
  auto right =
      std::make_unique<TPainter>(view, final, cameraHeight, sky, buffer, split, view.Width);
  std::exception_ptr helperFailure;
  std::jthread helper;
  try {
    helper = std::jthread([&right, &view, &helperFailure] {
      try {
        for (int q = view.DepthRows - 1; q >= 0; --q) right->PaintRow(q);
      } catch (...) {
        helperFailure = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
    // No second thread: this one paints both halves.
  }
  const bool bothHere = !helper.joinable();

  const long double firstDepth = FirstDepth * view.Scale.Fine / view.Scale.Coarse;
  const long double lastDepth = LastDepth * view.Scale.Fine / view.Scale.Coarse;
  TReal48 d = firstDepth;
  int reported = 0;
  do {
    if (reported == view.DepthRows) throw std::logic_error("the depth rows miscounted");
    status.SetProgress("Rendering Aerial view...", d / view.High);  // d x 2^-9 on the classic map
    const int q = view.DepthRows - 1 - reported;
    left->PaintRow(q);
    if (bothHere) right->PaintRow(q);
    ++reported;
    d = d + DepthStep;
  } while (d <= lastDepth);
  if (helper.joinable()) helper.join();
  if (helperFailure) std::rethrow_exception(helperFailure);
  if (reported != view.DepthRows) throw std::logic_error("the depth rows miscounted");
}

}  // namespace

TPictureSize PaintAerial(const TMap& map, const TTables& tables, TRenderBuffer& buffer,
                         TStatus& status) {
  return PaintAerial(map, tables, buffer, status, DefaultAerialSize(map.Side()));
}

TPictureSize PaintAerial(const TMap& map, const TTables& tables, TRenderBuffer& buffer,
                         TStatus& status, TPictureSize picture) {
  const TAerialGeometry view(map.Side(), picture);  // checks the map and the picture first
  TReadyOnFailure ready(status);
  status.SetStatus("Rendering Aerial view...");

  buffer.Resize(picture.Width + 1, picture.Height + 1);
  const TRGB sky = tables.SnapshotPalette[ColourSky].Rgb();
  for (auto& column : buffer) column.fill(sky);

  if (view.OddWidth == 1)
    PaintDepthRows<true>(view, map.Final, sky, buffer, status);
  else
    PaintDepthRows<false>(view, map.Final, sky, buffer, status);

  DrawSun(buffer, tables);
  status.SetStatus();
  return picture;
}

void RenderAerial(const TMap& map, const TTables& tables, TRenderBuffer& buffer, TStatus& status,
                  TViewer& viewer, const std::string& path) {
  RenderAerial(map, tables, buffer, status, viewer, path, DefaultAerialSize(map.Side()));
}

void RenderAerial(const TMap& map, const TTables& tables, TRenderBuffer& buffer, TStatus& status,
                  TViewer& viewer, const std::string& path, TPictureSize picture) {
  PaintAerial(map, tables, buffer, status, picture);
  SaveRender(buffer, path, picture.Width, picture.Height, status);
  ViewRender(path, status, viewer);
}

}  // namespace orvane
