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
#include "model/map_store.h"
#include "render/aerial.h"

namespace orvane::aerial_detail {

// Every factor below is derived from the camera (aerial_camera) and the grid, and the derivations
// are checked here, so that a change of either changes the factors with it or stops the build.
namespace camera = aerial_camera;

// log2 of a power of two.
constexpr int Log2(long long v) { return std::bit_width(static_cast<unsigned long long>(v)) - 1; }
constexpr bool IsPowerOfTwo(long long v) { return v > 0 && (v & (v - 1)) == 0; }

// The first and the last position of a depth row, and the first and the last depth: whole cells.
inline constexpr int kFirstCell = 2;
inline constexpr int kLastCell = GridHigh - 2;
static_assert(camera::FirstDepth == kFirstCell && camera::LastDepth == kLastCell);

// Lateral positions L (cells) as whole numbers of 2^-45 cells. For 2 <= L < 512 a 48-bit real
// (40 significant bits) is a multiple of 2^-38, and a lateral step 512/W with W in 992..26214
// lies in [2^-6, 1) and so is a multiple of 2^-45: both fit, and their sum is exact.
inline constexpr int kPositionBits = 45;
inline constexpr std::int64_t kOneCell = std::int64_t{1} << kPositionBits;
inline constexpr std::int64_t kFirstPosition = kFirstCell * kOneCell;  // L starts at 2.0
inline constexpr std::int64_t kLastPosition = kLastCell * kOneCell;    // and runs while L <= 510.0

// One cell is CellWidth world units, so a count of 2^-45 cells is a count of 2^-36 world units.
static_assert(IsPowerOfTwo(camera::CellWidth));
inline constexpr int kWorldBits = kPositionBits - Log2(camera::CellWidth);  // 36

// The projection's scale: ScreenX = CentreColumn + TRUNC(dx / dz x FocalLength x PictureScale),
// and FocalLength x PictureScale is a whole power of two, the pixels per unit of dx / dz.
inline constexpr long long kPixelsPerRatio = static_cast<long long>(camera::FocalLength * camera::PictureScale);  // 1024
static_assert(kPixelsPerRatio == camera::FocalLength * camera::PictureScale && IsPowerOfTwo(kPixelsPerRatio));

// dz moves by CellWidth x DepthStep world units from one depth row to the next: 128.
inline constexpr long long kDepthUnit = static_cast<long long>(camera::CellWidth * camera::DepthStep);
static_assert(kDepthUnit == camera::CellWidth * camera::DepthStep && IsPowerOfTwo(kDepthUnit));

// The camera's lateral offset, CameraCellX cells, in 2^-36 world units: 131072 x 2^36 = 2^53.
inline constexpr std::int64_t kCameraOffset = static_cast<std::int64_t>(camera::CameraCellX) * camera::CellWidth << kWorldBits;

// 1024 dx / dz for dx in 2^-36 units and dz = kDepthUnit x across is DX / (across x 2^33).
inline constexpr int kColumnShift = kWorldBits + Log2(kDepthUnit) - Log2(kPixelsPerRatio);  // 33
// 1024 dh / dz for a whole dh is (8 dh) / across.
inline constexpr int kRowFactor = static_cast<int>(kPixelsPerRatio / kDepthUnit);  // 8
static_assert(kPixelsPerRatio % kDepthUnit == 0);

// The 48-bit store of a real held as a whole number of a power-of-two unit: the magnitude keeps
// its 40 most significant bits, the 41st rounding half away from zero (a carry out of the 40 bits
// leaves a power of two, which is what the format holds). Scaling by a power of two commutes with
// the store, so this is Store48 for every unit, as long as the value stays far from the format's
// exponent limits, which the render's values do.
inline std::int64_t Store40(std::int64_t units) {
  const std::uint64_t magnitude = units < 0 ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
  const int width = std::bit_width(magnitude);
  if (width <= 40) return units;
  const int dropped = width - 40;
  const std::uint64_t rounded =
      (magnitude + (std::uint64_t{1} << (dropped - 1))) & ~((std::uint64_t{1} << dropped) - 1);
  return units < 0 ? -static_cast<std::int64_t>(rounded) : static_cast<std::int64_t>(rounded);
}

// Depth rows D = 2 + q/4, q = 0..2032, far to near.
inline constexpr int kDepthRows = static_cast<int>((camera::LastDepth - camera::FirstDepth) / camera::DepthStep) + 1;

// dz / 128 for depth row q: dz = 271360 - 512 D = 128 (2112 - q), a whole number 80..2112.
inline constexpr int kFarthestDistance =
    static_cast<int>((camera::CameraCellY - camera::FirstDepth) * camera::CellWidth / kDepthUnit);  // 2112
inline constexpr int DepthDistance(int q) { return kFarthestDistance - q; }

// ScreenX of a map position L (units above) on the row at DepthDistance `across`.
// dx = Store48(512 L - 131072) is exact in 2^-36 world units, where 512 L is L's own count of
// 2^-45 cells and 131072 is 2^53. ScreenX is 512 + TRUNC(dx / dz x 65536 x 1/64); the two
// factors are powers of two, so it is 512 + TRUNC(fl(dx/dz) x 1024). With |dx| < 2^(t+1), dx is a
// multiple of 2^(t-39) (its 40 bits) and dz < 2^19, so a 1024 dx / dz that is not a whole number
// lies at least 2^(t-48) from one, while the rounding of the quotient moves it by less than
// 2^(t-66): the truncation acts as on the exact quotient, which integer division (toward zero)
// gives: 1024 dx / dz = DX / (across x 2^33) for DX the count of 2^-36 units.
inline std::int64_t LateralOffset(std::int64_t position) { return Store40(position - kCameraOffset); }
inline int ScreenColumn(std::int64_t position, int across) {
  return camera::CentreColumn + static_cast<int>(LateralOffset(position) / (static_cast<std::int64_t>(across) << kColumnShift));
}

// ScreenY for a height difference dh = CameraHeight - H (a whole number, stored exactly) on the
// row at DepthDistance `across`: 128 + TRUNC(1024 dh / dz) = 128 + (8 dh) div across. The same
// argument as for the column: a quotient that is not whole lies at least 1/dz > 2^-19 from a whole
// number, and the rounding of fl(dh/dz) x 1024 moves it by less than 2^13 x 2^-64.
inline int ScreenRow(int heightAbove, int across) { return camera::HorizonRow + (kRowFactor * heightAbove) / across; }

// ScreenRow with the division by `across` done as a multiplication by m = ceil(2^40 / across).
// For 0 <= n < 2^20 (|8 dh| <= 8 x 77535 < 2^20) and e = m x across - 2^40 < across < 2^12,
// n x m / 2^40 = n / across + n e / (across 2^40) exceeds n / across by less than 1 / across, so
// its floor is n div across; a negative n takes the same path on its magnitude.
class TRowDivider {
 public:
  explicit TRowDivider(int across)
      : multiplier_(((std::int64_t{1} << 40) + across - 1) / across) {}
  int ScreenRow(int heightAbove) const {
    const std::int64_t n = kRowFactor * static_cast<std::int64_t>(heightAbove);
    const std::int64_t q = n >= 0 ? (n * multiplier_) >> 40 : -((-n * multiplier_) >> 40);
    return camera::HorizonRow + static_cast<int>(q);
  }

 private:
  std::int64_t multiplier_;
};

// The sequence of lateral positions of one depth row: L := 2.0, then L := Store48(L + step)
// while L <= 510.0, for a step held in the units above. Between powers of two the store rounds
// every sum to that binade's grain g; L is already a multiple of g there, so each step adds the
// same amount, the step rounded half up to g. The sequence is thus arithmetic within each of the
// (at most eight) binades; the step that leaves a binade is rounded at the grain of the binade the
// sum lands in, and starts the next piece.
class TRowPositions {
 public:
  explicit TRowPositions(std::int64_t step);

  // Samples in the row (positions L <= 510.0; the first, 2.0, always).
  int Count() const { return count_; }
  // The k-th position, 0 <= k < Count().
  std::int64_t At(int k) const;

  struct TPiece {
    int First = 0;             // index of the piece's first position
    int Count = 0;             // positions in the piece
    std::int64_t Start = 0;    // the first position
    std::int64_t Step = 0;     // the step within the piece
  };
  int Pieces() const { return pieces_; }
  const TPiece& Piece(int p) const { return piece_[static_cast<std::size_t>(p)]; }

  // One step of the direct recurrence: Store48(position + step).
  static std::int64_t Next(std::int64_t position, std::int64_t step) { return Store40(position + step); }

 private:
  std::array<TPiece, 10> piece_{};
  int pieces_ = 0;
  int count_ = 0;
};

// A channel Step/512 of the way from `from` to `to`, as BlendColour gives it. The quotient
// (to - from) / 512 is exact (a power of two), and so are its product with Step <= 512 and the sum
// with `from` (17 significant bits at most), which lies between `from` and `to` and so is not
// negative: TRUNC is the floor of (from x 512 + (to - from) x Step) / 512.
inline int Blend512(int step, int from, int to) { return (from * 512 + (to - from) * step) >> 9; }

// Half way from `from` to `to` (BlendColour(1, 2, ...)): (to - from) / 2 + from is exact and not
// negative, so its truncation is (from + to) div 2.
inline int BlendHalf(int from, int to) { return (from + to) >> 1; }

// ROUND of the sun distance Dist = Store48(sqrt(n)) for a whole sum of squares n <= 2^21: the k
// with k^2 - k < n <= k^2 + k. A whole n never lies within 1/4 of (k + 1/2)^2 = k^2 + k + 1/4, so
// sqrt(n) stays more than 0.25 / (2k + 1) > 8e-5 from every half-integer (k <= 1449), far beyond
// the 2^-40 relative error of the store and the 2^-53 of a double root; the tie rule never acts.
inline int RoundedDistance(std::int32_t n) { return static_cast<int>(std::sqrt(static_cast<double>(n)) + 0.5); }

}  // namespace orvane::aerial_detail
