#include "render/aerial_detail.h"

#include <algorithm>

namespace orvane::aerial_detail {

TRowPositions::TRowPositions(std::int64_t step) {
  std::int64_t start = kFirstPosition;
  int first = 0;
  while (true) {
    // The binade [2^e, 2^(e+1)) holding `start`, and its grain: 40 significant bits.
    const int e = std::bit_width(static_cast<std::uint64_t>(start)) - 1;
    const std::int64_t grain = std::int64_t{1} << (e - 39);
    const std::int64_t end = std::int64_t{1} << (e + 1);
    const std::int64_t pieceStep = (step + grain / 2) & ~(grain - 1);
    // Position m > 0 of the piece is start + m x pieceStep if the step into it rounded at this
    // binade's grain (the exact sum below `end`) and it is itself still below `end`.
    const std::int64_t byPosition = (end - 1 - start) / pieceStep;
    const std::int64_t bySum = end - 1 - start - step >= 0 ? (end - 1 - start - step) / pieceStep + 1 : 0;
    std::int64_t last = std::min(byPosition, bySum);
    const std::int64_t byLimit = (kLastPosition - start) / pieceStep;  // start <= 510.0 here
    const bool final = byLimit < last;
    if (final) last = byLimit;

    piece_[static_cast<std::size_t>(pieces_++)] = TPiece{first, static_cast<int>(last + 1), start, pieceStep};
    first += static_cast<int>(last + 1);
    if (final) break;
    const std::int64_t next = Next(start + last * pieceStep, step);
    if (next > kLastPosition) break;
    start = next;
  }
  count_ = first;
}

std::int64_t TRowPositions::At(int k) const {
  int p = pieces_ - 1;
  while (piece_[static_cast<std::size_t>(p)].First > k) --p;
  const TPiece& piece = piece_[static_cast<std::size_t>(p)];
  return piece.Start + (k - piece.First) * piece.Step;
}

}  // namespace orvane::aerial_detail
