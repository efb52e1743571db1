// The integer forms behind the aerial render. Every real that the render keeps (the lateral
// position L, the projected offsets) is a whole number of some power-of-two unit, so the 48-bit
// stores and the divisions of the projection can be carried out on integers with the same
// results, bit for bit. Each function here says why; the tests compare each with the real
// arithmetic of ProjectPoint, SampleHeight, SampleColour and BlendColour.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "model/colour.h"
#include "model/map_options.h"
#include "model/map_store.h"
#include "render/aerial.h"

namespace orvane::aerial_detail {

// Every factor below is derived from the camera (aerial_camera), the map sizes and the picture
// limits, and the derivations are checked here (or, for what depends on the map and the picture,
// in TAerialGeometry), so that a change of any of them changes the factors with it or stops the
// build.
namespace camera = aerial_camera;

// log2 of a power of two.
constexpr int Log2(long long v) { return std::bit_width(static_cast<unsigned long long>(v)) - 1; }
constexpr bool IsPowerOfTwo(long long v) { return v > 0 && (v & (v - 1)) == 0; }

// The coarsest and the finest map drawn: k = 1/2 and k = 32.
inline constexpr TMapScale kCoarsest = ScaleOf(MapSides.front());
inline constexpr TMapScale kFinest = ScaleOf(MapSides.back());
static_assert(IsPowerOfTwo(kCoarsest.Coarse) && IsPowerOfTwo(kFinest.Fine));

// The first and the last position of a depth row, and the first and the last depth: whole cells
// of the classic map (k times as many of a map of scale k).
inline constexpr int kFirstCell = 2;
inline constexpr int kLastCell = GridHigh - 2;
static_assert(camera::FirstDepth == kFirstCell && camera::LastDepth == kLastCell);

// The depth rows are a quarter cell apart: D = FirstDepth k + q / 4.
inline constexpr int kQuartersPerCell = static_cast<int>(1 / camera::DepthStep);
static_assert(kQuartersPerCell * camera::DepthStep == 1 && IsPowerOfTwo(kQuartersPerCell));
inline constexpr int kQuarterBits = Log2(kQuartersPerCell);  // 2

// World units from the camera to the nearest and to the farthest depth row, the same at every
// size, and half the map's width.
inline constexpr long long kNearestDz =
    static_cast<long long>(camera::CameraCellY - kLastCell) * camera::CellWidth;
inline constexpr long long kFarthestDz =
    static_cast<long long>(camera::CameraCellY - kFirstCell) * camera::CellWidth;
inline constexpr long long kHalfWidth =
    static_cast<long long>(camera::CameraCellX) * camera::CellWidth;  // 131072

// A row's width in pixels is 2 TRUNC(W x kHalfWidth / dz) or up to 2 less (see ScreenColumn): at
// most 209714 (W = 8192 on the nearest row) and at least 2 (W = 4 on the farthest row).
inline constexpr long long kWidestRow = 2 * (MaxAerialWidth * kHalfWidth / kNearestDz);
inline constexpr long long kNarrowestRow = 2 * (MinAerialWidth * kHalfWidth / kFarthestDz);
static_assert(IsPowerOfTwo(MinAerialWidth) &&
              kNarrowestRow >= 2);  // the narrowest width drops nothing

// Lateral positions L (cells of the map drawn) are whole numbers of 2^-PositionBits cells, the unit
// chosen per map (TAerialGeometry::PositionBits). The lateral step is the map's width, 2 CameraCellX
// k cells, over the row's width, at least 512 k / 209714 >= 2^-m for the least such m, and a 48-bit
// real (40 significant bits) of 2^-m or more is a whole number of 2^-(m + 39); a stored L is 1 cell
// or more (2k >= 1) and so a whole number of 2^-39 cells. Both fit, and their sum is exact, when
// PositionBits >= m + 39. The largest sum met is 510 k cells and the largest step, 512 k / 2
// cells; it must stay below 2^(62 - PositionBits) to leave room for every difference and sum of
// positions. The unit is 2^-49 cells up to k = 8 and coarser beyond, where the steps are longer.
constexpr int LeastPowerReaching(long long cells, long long width) {
  int m = 0;
  while ((cells << m) < width) ++m;
  return m;  // cells x 2^m >= width: cells / width >= 2^-m
}
inline constexpr int kSignificantBits = 40;
inline constexpr int kFractionBits = kSignificantBits - 1;  // 39
inline constexpr int kFinestPositionBits = 49;
static_assert(kFirstCell * kCoarsest.Fine >= kCoarsest.Coarse, "every position is 1 cell or more");

// The position unit of a map of scale k, as above.
constexpr int PositionBitsOf(TMapScale scale) {
  const long long mapWidth = 2LL * camera::CameraCellX * scale.Fine / scale.Coarse;
  const long long largestSum =
      static_cast<long long>(kLastCell) * scale.Fine / scale.Coarse + mapWidth / kNarrowestRow + 1;
  int bits = kFinestPositionBits;
  while (largestSum >= (1LL << (62 - bits))) --bits;
  return bits;
}
constexpr bool PositionsAreExact(TMapScale scale) {
  const long long mapWidth = 2LL * camera::CameraCellX * scale.Fine / scale.Coarse;
  return PositionBitsOf(scale) >= LeastPowerReaching(mapWidth, kWidestRow) + kFractionBits;
}
static_assert(PositionsAreExact(kCoarsest) && PositionsAreExact(kFinest));
static_assert(PositionBitsOf(ScaleOf(4097)) == kFinestPositionBits,
              "the classic sizes keep the unit of 2^-49 cells");

// dz moves by CellWidth / 4 classic world units (CellWidth / 4k on a map of scale k) a row.
inline constexpr long long kDepthUnit =
    static_cast<long long>(camera::CellWidth * camera::DepthStep);  // 128
static_assert(kDepthUnit == camera::CellWidth * camera::DepthStep && IsPowerOfTwo(kDepthUnit));

// The height differences met: the camera 0..65535 + CameraLift above heights 0..65535.
inline constexpr int kHighestAbove = 65535 + camera::CameraLift;

// The 48-bit store of a real held as a whole number of a power-of-two unit: the magnitude keeps
// its 40 most significant bits, the 41st rounding half away from zero (a carry out of the 40 bits
// leaves a power of two, which is what the format holds). Scaling by a power of two commutes with
// the store, so this is Store48 for every unit, as long as the value stays far from the format's
// exponent limits, which the render's values do.
// Fast form of Store48; proof: test_aerial_exact Store40.RoundsLikeTheStoreOfTheRealItCounts.
inline std::int64_t Store40(std::int64_t units) {
  const std::uint64_t magnitude =
      units < 0 ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
  const int width = std::bit_width(magnitude);
  if (width <= kSignificantBits) return units;
  const int dropped = width - kSignificantBits;
  const std::uint64_t rounded =
      (magnitude + (std::uint64_t{1} << (dropped - 1))) & ~((std::uint64_t{1} << dropped) - 1);
  return units < 0 ? -static_cast<std::int64_t>(rounded) : static_cast<std::int64_t>(rounded);
}

// Everything the render derives from the map's size and the picture's: on a map of scale k every
// distance in cells is k times the classic one, and the picture's numbers scale with its size.
struct TAerialGeometry {
  // Throws std::invalid_argument for a side that is not a map side or a picture that is not
  // IsAerialSize, std::logic_error where a derivation below does not hold.
  TAerialGeometry(int side, TPictureSize picture);

  // The map.
  int Side = 0;
  int High = 0;  // the last index, 512 k
  TMapScale Scale;
  int CameraCell = 0;        // 256 k: the camera's column, above the last row
  int DepthRows = 0;         // 2032 k + 1 rows, D = 2k + q / 4 for q = 0.., far to near
  int FirstQuarter = 0;      // 4 D of row 0: 8 k
  int FarthestDistance = 0;  // dz of row 0 in quarter cells: 4 (530 - 2) k = 2112 k
  int HazeBits = 0;          // the haze blend's steps, 512 k, are 2^HazeBits
  int PositionBits = kFinestPositionBits;  // positions are whole numbers of 2^-PositionBits cells
  std::int64_t OneCell = 0;                // 2^PositionBits
  // dx / dz for dx in position units and dz = across quarter cells is offset / (across x
  // 2^ColumnShift).
  int ColumnShift = 0;             // PositionBits - 2
  std::int64_t FirstPosition = 0;  // 2k cells: L starts here
  std::int64_t LastPosition = 0;   // 510k cells: L runs while L <= this
  std::int64_t CameraOffset = 0;   // 256k cells

  // The picture.
  int Width = 0;         // W
  int Height = 0;        // H
  int CentreColumn = 0;  // W / 2
  int HorizonRow = 0;    // H / 4, rounded down
  int RunLength = 0;     // 51 H / 512, rounded (halves up), at least 1
  int WidthBits = 0;     // W = 2^WidthBits x OddWidth
  int OddWidth = 1;
  // W dh / dz = RowFactor dh / (RowDivisor across), the fraction W Fine / (128 Coarse) reduced.
  std::int64_t RowFactor = 0;
  std::int64_t RowDivisor = 0;
  int RowShift = 0;  // TRowDivider's reciprocals are 2^RowShift / divisor

  // dz / (CellWidth / 4k) for depth row q: a whole number FarthestDistance - q, 80 k..2112 k.
  int DepthDistance(int q) const { return FarthestDistance - q; }

  // What the real arithmetic gives for W dx / dz or W dh / dz whose exact value is the whole number
  // n: TRUNC(fl(fl(n / W) x W)). fl(n / W) is exact when W is a power of two, and the result n;
  // otherwise the product may fall short of n toward zero, and the result is n - 1 or 1 - n. The
  // division of the projection is correctly rounded, so fl(dx / dz) = fl(n / W) and the result
  // depends on n and W only.
  int Scaled(std::int64_t n) const {
    if (OddWidth == 1 || n == 0) return static_cast<int>(n);
    return Trunc(static_cast<long double>(n) / Width * Width);
  }

  // dx = Store48(x - CameraCellX x CellWidth) in position units for a position in the same units.
  std::int64_t LateralOffset(std::int64_t position) const {
    return Store40(position - CameraOffset);
  }

  // ScreenX of a map position L (units above) on the row at DepthDistance `across`.
  // ScreenX is CentreColumn + TRUNC(dx / dz x FocalLength x PictureScale), and the two factors are
  // W apart from powers of two, so it is CentreColumn + TRUNC(fl(fl(dx / dz) x W)). Let v = W dx / dz
  // exactly. With |dx| < 2^(t+1), dx is a multiple of 2^(t-39) (its 40 bits) and dz (world units)
  // is a whole number, so a v that is not whole lies at least 2^(t-39) / dz from one (t < 18),
  // while the two roundings move it by less than |v| 2^-62 < W 2^(t-61) / dz, far less for
  // W <= 2^13: the truncation acts as on the exact v, which integer division (toward zero) gives:
  // v = OddWidth x offset / (across x 2^(ColumnShift - WidthBits)). A whole v is Scaled(v).
  // Fast form of ProjectPoint's ScreenX; proof: test_aerial_exact RowPositions.*MatchTheRealLoop.
  int ScreenColumn(std::int64_t position, int across) const {
    return ColumnOf(LateralOffset(position), across);
  }

  // The same for a stored offset dx (position units).
  int ColumnOf(std::int64_t offset, int across) const {
    const std::int64_t unit = static_cast<std::int64_t>(across) << (ColumnShift - WidthBits);
    if (OddWidth == 1) return CentreColumn + static_cast<int>(offset / unit);
    const __int128 n = static_cast<__int128>(offset) * OddWidth;
    const auto v = static_cast<std::int64_t>(n / unit);
    return CentreColumn + (static_cast<__int128>(v) * unit == n ? Scaled(v) : static_cast<int>(v));
  }

  // The least offset (position units) that ColumnOf puts in column x on the row at `across`,
  // for the painters, which follow the columns leftward. Right of the centre column, column x
  // starts where v reaches c = x - CentreColumn, at offset c D / OddWidth with D = across x
  // 2^(ColumnShift - WidthBits); at and left of the centre it starts just above v = c - 1 (truncation
  // toward zero). Where that boundary is a whole offset, v is whole there and Scaled may move
  // the boundary offset itself into the neighbouring column.
  // Proof: test_aerial_exact ColumnStart.IsTheFirstOffsetOfEveryColumn.
  std::int64_t ColumnStart(int x, int across) const {
    const int s = ColumnShift - WidthBits;
    const std::int64_t c = x - CentreColumn;
    if (OddWidth == 1) {
      const std::int64_t unit = static_cast<std::int64_t>(across) << s;
      return c > 0 ? c * unit : (c - 1) * unit + 1;
    }
    // The boundary m 2^s / OddWidth, floored: m = a OddWidth + b with 0 <= b < OddWidth; as
    // OddWidth is odd, b 2^s / OddWidth is whole only for b = 0.
    const std::int64_t m = (c > 0 ? c : c - 1) * across;
    std::int64_t a = m / OddWidth;
    std::int64_t b = m % OddWidth;
    if (b < 0) {
      b += OddWidth;
      --a;
    }
    const std::int64_t below = (a << s) + (b << s) / OddWidth;
    const bool whole = b == 0;
    if (c > 0) return whole ? below + (Scaled(c) != c ? 1 : 0) : below + 1;
    return below + 1 - (whole && Scaled(c - 1) != c - 1 ? 1 : 0);
  }

  // ScreenY for a height difference dh = CameraHeight - H (a whole number, stored exactly) on the
  // row at DepthDistance `across`: HorizonRow + TRUNC(fl(fl(dh / dz) x W)). As for the column, a
  // W dh / dz that is not whole lies at least 1/dz from a whole number, far beyond the roundings
  // (|W dh / dz| < 2^16); so it is HorizonRow + (RowFactor dh) div (RowDivisor across), or
  // Scaled of it where the division leaves no remainder.
  // Fast form of ProjectPoint's ScreenY; proof: test_aerial_exact ScreenRow.MatchesProjectPointForEveryHeight*.
  int ScreenRow(int heightAbove, int across) const {
    const std::int64_t n = RowFactor * heightAbove;
    const std::int64_t d = RowDivisor * across;
    const std::int64_t v = n / d;
    return HorizonRow + (v * d == n ? Scaled(v) : static_cast<int>(v));
  }
};

// ScreenRow with the division by d = RowDivisor x across done as a multiplication by
// m = ceil(2^s / d), s = RowShift. For 0 <= n and e = m x d - 2^s < d, n x m / 2^s = n / d +
// n e / (d 2^s) exceeds n / d by less than 1 / d as long as n d < 2^s, so its floor is n div d; a
// negative n takes the same path on its magnitude. TAerialGeometry picks the least s with n d < 2^s
// for the largest n and d, and checks that n m stays below 2^63 for the largest n and m.
// Fast form of TAerialGeometry::ScreenRow; proof: test_aerial_exact ScreenRow.ReciprocalEqualsTheDivision*.
class TRowDivider {
 public:
  TRowDivider(const TAerialGeometry& geometry, int across)
      : geometry_(&geometry),
        factor_(geometry.RowFactor),
        divisor_(geometry.RowDivisor * across),
        multiplier_(((std::int64_t{1} << geometry.RowShift) + divisor_ - 1) / divisor_),
        shift_(geometry.RowShift),
        horizon_(geometry.HorizonRow),
        wholeMatters_(geometry.OddWidth != 1) {}

  int ScreenRow(int heightAbove) const {
    return wholeMatters_ ? ScreenRowOf<false>(heightAbove) : ScreenRowOf<true>(heightAbove);
  }

  // The same for a caller that knows whether the picture's width is a power of two (no whole
  // quotient is dropped then).
  template <bool kEvenWidth>
  int ScreenRowOf(int heightAbove) const {
    const std::int64_t n = factor_ * heightAbove;
    std::int64_t v = n >= 0 ? (n * multiplier_) >> shift_ : -((-n * multiplier_) >> shift_);
    if constexpr (!kEvenWidth) {
      if (v != 0 && v * divisor_ == n) v = geometry_->Scaled(v);
    }
    return horizon_ + static_cast<int>(v);
  }

 private:
  const TAerialGeometry* geometry_;
  std::int64_t factor_;
  std::int64_t divisor_;
  std::int64_t multiplier_;
  int shift_;
  int horizon_;
  bool wholeMatters_;
};

// The sequence of lateral positions of one depth row: L := first, then L := Store48(L + step)
// while L <= last, for a step held in the units above. Between powers of two the store rounds
// every sum to that binade's grain g; L is already a multiple of g there, so each step adds the
// same amount, the step rounded half up to g. The sequence is thus arithmetic within each of the
// (at most eight: last / first < 2^8) binades; the step that leaves a binade is rounded at the
// grain of the binade the sum lands in, and starts the next piece.
// Fast form of the loop L := Store48(L + step); proof: test_aerial_exact RowPositions.*.
class TRowPositions {
 public:
  TRowPositions(std::int64_t step, std::int64_t first, std::int64_t last);

  // Samples in the row (positions L <= last; the first always).
  int Count() const { return count_; }
  // The k-th position, 0 <= k < Count().
  std::int64_t At(int k) const;

  struct TPiece {
    int First = 0;           // index of the piece's first position
    int Count = 0;           // positions in the piece
    std::int64_t Start = 0;  // the first position
    std::int64_t Step = 0;   // the step within the piece
  };
  int Pieces() const { return pieces_; }
  const TPiece& Piece(int p) const { return piece_[static_cast<std::size_t>(p)]; }

  // One step of the direct recurrence: Store48(position + step).
  static std::int64_t Next(std::int64_t position, std::int64_t step) {
    return Store40(position + step);
  }

 private:
  std::array<TPiece, 10> piece_{};
  int pieces_ = 0;
  int count_ = 0;
};

// A channel Step/2^bits of the way from `from` to `to`, as BlendColour(step, 2^bits, ...) gives it
// (the haze: 2^bits = 512 k; the glow of a picture 2^(bits+1) wide). The quotient (to - from) /
// 2^bits is exact (a power of two), and so are its product with Step <= 2^bits and the sum with
// `from` (21 significant bits at most), which lies between `from` and `to` and so is not
// negative: TRUNC is the floor of (from x 2^bits + (to - from) x Step) / 2^bits.
// Fast form of plain::BlendColour; proof: test_aerial_exact Blends.*.
inline int BlendShift(int step, int from, int to, int bits) {
  return ((from << bits) + (to - from) * step) >> bits;
}

// Half way from `from` to `to` (BlendColour(1, 2, ...)): (to - from) / 2 + from is exact and not
// negative, so its truncation is (from + to) div 2.
// Fast form of BlendColour(1, 2, ...); proof: test_aerial_exact Blends.PowerOfTwoStepsMatchBlendColourForEveryChannelPair.
inline int BlendHalf(int from, int to) { return (from + to) >> 1; }

// ROUND of the sun distance Dist = Store48(sqrt(n)) for a whole sum of squares n <= 2^24: the k
// with k^2 - k < n <= k^2 + k. A whole n never lies within 1/4 of (k + 1/2)^2 = k^2 + k + 1/4, so
// sqrt(n) stays more than 0.25 / (2k + 1) > 3e-5 from every half-integer (k <= 4096), far beyond
// the 2^-40 relative error of the store and the 2^-53 of a double root; the tie rule never acts.
// Fast form of ROUND(Store48(sqrt(n))); proof: test_aerial_exact SunDistance.RoundedDistance*.
inline int RoundedDistance(std::int32_t n) {
  return static_cast<int>(std::sqrt(static_cast<double>(n)) + 0.5);
}

}  // namespace orvane::aerial_detail
