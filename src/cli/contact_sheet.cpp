/*
 * Shrinks square pictures to thumbnails by averaging blocks of pixels, then lays them out in rows
 * on one sheet with each seed's number centred beneath its thumbnail. Pictures and the sheet are
 * indexed by column and then by row, but a thumbnail is one flat array stored row by row, so the
 * copying loops swap the order. Measuring and drawing a label rest on the same dot constants and
 * must change together.
 */
#include "cli/contact_sheet.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace orvane::cli {

namespace {

// Digits of 3 x 5 dots, a row of three bits each, the top row first.
constexpr std::uint8_t Glyphs[10][5] = {
    {07, 05, 05, 05, 07}, {02, 06, 02, 02, 07}, {07, 01, 07, 04, 07}, {07, 01, 07, 01, 07},
    {05, 05, 07, 01, 01}, {07, 04, 07, 01, 07}, {07, 04, 07, 05, 07}, {07, 01, 01, 01, 01},
    {07, 05, 07, 05, 07}, {07, 05, 07, 01, 07},
};
constexpr int Dot = 2;                     // pixels a side of one dot
constexpr int GlyphGap = Dot;              // pixels between two digits
constexpr int Margin = 8;                  // pixels around and between the thumbnails
constexpr int LabelRow = 5 * Dot + 2 * 4;  // the label's height with room above and below it
constexpr TRGB Background{32, 32, 32};
constexpr TRGB Ink{255, 255, 255};

// `number` must not be negative, since every character of its text is taken as an index into
// Glyphs. Only the inked dots are written; the background shows through the rest.
void DrawNumber(TRenderBuffer& sheet, int left, int top, int number) {
  const std::string digits = std::to_string(number);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    const auto& glyph = Glyphs[digits[i] - '0'];
    const int x0 = left + static_cast<int>(i) * (3 * Dot + GlyphGap);
    // The highest of a row's three bits is its leftmost dot: 06 is 110, which inks the first two
    // dots and leaves the third.
    for (int row = 0; row < 5; ++row)
      for (int column = 0; column < 3; ++column)
        if ((glyph[row] >> (2 - column)) & 1)
          for (int dy = 0; dy < Dot; ++dy)
            for (int dx = 0; dx < Dot; ++dx)
              sheet[x0 + column * Dot + dx][top + row * Dot + dy] = Ink;
  }
}

}  // namespace

// The gaps lie between digits only, so four digits take 4 * 6 + 3 * 2 = 30 pixels across and 10
// down.
TPictureSize LabelSize(int number) {
  const int digits = static_cast<int>(std::to_string(number).size());
  return {digits * 3 * Dot + (digits - 1) * GlyphGap, 5 * Dot};
}

TThumbnail MakeThumbnail(const TRenderBuffer& picture, TPictureSize size) {
  // With a whole factor every thumbnail pixel stands for a full block of factor x factor pixels,
  // and no edge pixels are left over.
  if (size.Width != size.Height || size.Width % ThumbnailSide != 0)
    throw std::invalid_argument("a thumbnail is made of a square picture a multiple of its side");
  const int factor = size.Width / ThumbnailSide;
  const int area = factor * factor;
  TThumbnail thumbnail(static_cast<std::size_t>(ThumbnailSide) * ThumbnailSide);
  for (int y = 0; y < ThumbnailSide; ++y) {
    for (int x = 0; x < ThumbnailSide; ++x) {
      int sum[3] = {};
      for (int dx = 0; dx < factor; ++dx) {
        const auto column = picture[static_cast<std::size_t>(x * factor + dx)];
        for (int dy = 0; dy < factor; ++dy) {
          const TRGB& pixel = column[static_cast<std::size_t>(y * factor + dy)];
          sum[0] += pixel.R;
          sum[1] += pixel.G;
          sum[2] += pixel.B;
        }
      }
      // Adding half the area rounds to the nearest level instead of down: a total of 10 over 4
      // pixels gives 12 / 4 = 3. A block of 255s still gives 255, so the result fits its byte.
      const auto mean = [&](int total) {
        return static_cast<std::uint8_t>((total + area / 2) / area);
      };
      thumbnail[static_cast<std::size_t>(y) * ThumbnailSide + x] =
          TRGB{mean(sum[0]), mean(sum[1]), mean(sum[2])};
    }
  }
  return thumbnail;
}

TRenderBuffer MakeContactSheet(const std::vector<TThumbnail>& thumbnails,
                               const std::vector<int>& seeds) {
  const int count = static_cast<int>(thumbnails.size());
  if (count == 0 || seeds.size() != thumbnails.size())
    throw std::invalid_argument("a thumbnail and a seed each");
  const int columns = std::min(count, SheetColumns);
  // Rounded up so that a part-filled last row still gets its space: 7 thumbnails in 3 columns need
  // 3 rows.
  const int rows = (count + columns - 1) / columns;
  // A cell includes the margin to its right and below it; the one margin at the sheet's left and
  // top is added to the sheet's size.
  const int cellWidth = ThumbnailSide + Margin, cellHeight = ThumbnailSide + LabelRow + Margin;
  TRenderBuffer sheet(Margin + columns * cellWidth, Margin + rows * cellHeight);
  for (auto column : sheet) column.fill(Background);
  for (int i = 0; i < count; ++i) {
    const int left = Margin + (i % columns) * cellWidth, top = Margin + (i / columns) * cellHeight;
    for (int y = 0; y < ThumbnailSide; ++y)
      for (int x = 0; x < ThumbnailSide; ++x)
        sheet[static_cast<std::size_t>(left + x)][static_cast<std::size_t>(top + y)] =
            thumbnails[static_cast<std::size_t>(i)]
                      [static_cast<std::size_t>(y) * ThumbnailSide + x];
    // Centred under the thumbnail from the measured size; the height left over is 18 - 10 pixels,
    // so 4 stay free above the digits and 4 below.
    const TPictureSize label = LabelSize(seeds[static_cast<std::size_t>(i)]);
    DrawNumber(sheet, left + (ThumbnailSide - label.Width) / 2,
               top + ThumbnailSide + (LabelRow - label.Height) / 2,
               seeds[static_cast<std::size_t>(i)]);
  }
  return sheet;
}

}  // namespace orvane::cli
