#include "render/aerial_detail.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <string>

namespace orvane::aerial_detail {

TAerialGeometry::TAerialGeometry(int side, TPictureSize picture) {
  if (!IsMapSide(side)) throw std::invalid_argument("not a map side: " + std::to_string(side));
  if (!IsAerialSize(picture))
    throw std::invalid_argument("not an aerial picture size: " + std::to_string(picture.Width) +
                                " x " + std::to_string(picture.Height));
  Side = side;
  High = side - 1;
  Scale = ScaleOf(side);
  const auto cells = [this](long long classicCells) {
    // Every classic distance used is even, so k times it is whole for k = 1/2 too.
    if (classicCells * Scale.Fine % Scale.Coarse != 0)
      throw std::logic_error("a distance of no whole cells");
    return classicCells * Scale.Fine / Scale.Coarse;
  };
  if (cells(GridHigh) != High) throw std::logic_error("the side is not 512 k + 1");
  CameraCell = static_cast<int>(cells(camera::CameraCellX));
  const long long firstCell = cells(kFirstCell);
  const long long lastCell = cells(kLastCell);
  DepthRows = static_cast<int>((lastCell - firstCell) * kQuartersPerCell + 1);
  FirstQuarter = static_cast<int>(firstCell * kQuartersPerCell);
  FarthestDistance = static_cast<int>((cells(camera::CameraCellY) - firstCell) * kQuartersPerCell);
  const long long hazeSteps = cells(camera::HazeSteps);
  if (!IsPowerOfTwo(hazeSteps)) throw std::logic_error("the haze steps are not a power of two");
  HazeBits = Log2(hazeSteps);
  PositionBits = PositionBitsOf(Scale);
  OneCell = std::int64_t{1} << PositionBits;
  ColumnShift = PositionBits - kQuarterBits;
  FirstPosition = firstCell * OneCell;
  LastPosition = lastCell * OneCell;
  CameraOffset = CameraCell * OneCell;

  Width = picture.Width;
  Height = picture.Height;
  CentreColumn = Width * camera::CentreColumn / AerialWidth;
  HorizonRow = Height * camera::HorizonRow / AerialHeight;
  RunLength = std::max(1, (camera::RunLength * Height + AerialHeight / 2) / AerialHeight);
  WidthBits = std::countr_zero(static_cast<unsigned>(Width));
  OddWidth = Width >> WidthBits;
  // W dh / dz with dz = across x kDepthUnit / k world units.
  const std::int64_t factor = static_cast<std::int64_t>(Width) * Scale.Fine;
  const std::int64_t divisor = kDepthUnit * Scale.Coarse;
  const std::int64_t common = std::gcd(factor, divisor);
  RowFactor = factor / common;
  RowDivisor = divisor / common;

  // TRowDivider's reciprocals: the least s with n d < 2^s for the largest numerator n and divisor
  // d, and then n ceil(2^s / d) below 2^63 for the smallest d.
  const std::int64_t largestNumerator = RowFactor * kHighestAbove;
  const std::int64_t largestDivisor = RowDivisor * FarthestDistance;
  const std::int64_t smallestDivisor = RowDivisor * DepthDistance(DepthRows - 1);
  const unsigned __int128 product =
      static_cast<unsigned __int128>(largestNumerator) * largestDivisor;
  RowShift = 0;
  while ((static_cast<unsigned __int128>(1) << RowShift) <= product) ++RowShift;
  const unsigned __int128 largestMultiplier =
      ((static_cast<unsigned __int128>(1) << RowShift) + smallestDivisor - 1) / smallestDivisor;
  if (RowShift > 62 || largestMultiplier * largestNumerator >= static_cast<unsigned __int128>(1)
                                                                   << 63)
    throw std::logic_error("the row division's reciprocal is not exact for this picture");
  // The column units: across x 2^(ColumnShift - WidthBits) for the farthest row stays below 2^62.
  if (static_cast<unsigned __int128>(FarthestDistance) << (ColumnShift - WidthBits) >=
      static_cast<unsigned __int128>(1) << 62)
    throw std::logic_error("the column unit overflows");
}

TRowPositions::TRowPositions(std::int64_t step, std::int64_t first, std::int64_t last) {
  std::int64_t start = first;
  int firstIndex = 0;
  while (true) {
    // The binade [2^e, 2^(e+1)) holding `start`, and its grain: 40 significant bits.
    const int e = std::bit_width(static_cast<std::uint64_t>(start)) - 1;
    const std::int64_t grain = std::int64_t{1} << (e - (kSignificantBits - 1));
    const std::int64_t end = std::int64_t{1} << (e + 1);
    const std::int64_t pieceStep = (step + grain / 2) & ~(grain - 1);
    // Position m > 0 of the piece is start + m x pieceStep if the step into it rounded at this
    // binade's grain (the exact sum below `end`) and it is itself still below `end`.
    const std::int64_t byPosition = (end - 1 - start) / pieceStep;
    const std::int64_t bySum =
        end - 1 - start - step >= 0 ? (end - 1 - start - step) / pieceStep + 1 : 0;
    std::int64_t lastIndex = std::min(byPosition, bySum);
    const std::int64_t byLimit = (last - start) / pieceStep;  // start <= last here
    const bool final = byLimit < lastIndex;
    if (final) lastIndex = byLimit;

    if (pieces_ == static_cast<int>(piece_.size()))
      throw std::logic_error("more binades than a row can cross");
    piece_[static_cast<std::size_t>(pieces_++)] =
        TPiece{firstIndex, static_cast<int>(lastIndex + 1), start, pieceStep};
    firstIndex += static_cast<int>(lastIndex + 1);
    if (final) break;
    const std::int64_t next = Next(start + lastIndex * pieceStep, step);
    if (next > last) break;
    start = next;
  }
  count_ = firstIndex;
}

std::int64_t TRowPositions::At(int k) const {
  int p = pieces_ - 1;
  while (piece_[static_cast<std::size_t>(p)].First > k) --p;
  const TPiece& piece = piece_[static_cast<std::size_t>(p)];
  return piece.Start + (k - piece.First) * piece.Step;
}

}  // namespace orvane::aerial_detail
