/*
 * Turns the map's foliage into a list of trees, as CSV or JSON text. The map is walked twice,
 * first to count the trees that stay, because the JSON head states their number before the rows,
 * then to write them. Both walks apply the same height and density tests, which must change
 * together or the count no longer matches the rows.
 */
#include "export/trees.h"

#include <charconv>
#include <string>

#include "export/masks.h"

namespace orvane::exports {

namespace {

// Same order as the values AppendTree writes; a change to one needs the other.
constexpr const char* Columns[] = {"x",        "y", "east_m", "south_m", "ground_m",
                                   "height_m", "r", "g",      "b"};

// A number as text, appended: whole numbers as they are, metres to the millimetre.
void Append(std::string& text, int value) {
  char digits[16];
  text.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}
// std::to_chars ignores the locale, so the decimal mark is a point and cannot be mistaken for the
// CSV's comma.
void AppendMetres(std::string& text, double value) {
  char digits[32];
  text.append(
      digits,
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 3).ptr);
}

// One tree's values, separated by commas.
void AppendTree(std::string& text, const TMap& map, const THeightField& ground, const TUnits& units,
                int x, int y) {
  const TRGB colour = map.Foliage.Colour(x, y);
  Append(text, x), text += ',';
  Append(text, y), text += ',';
  AppendMetres(text, x * units.CellSize), text += ',';
  AppendMetres(text, y * units.CellSize), text += ',';
  AppendMetres(text, units.Metres(ground.At(x, y))), text += ',';
  AppendMetres(text, units.Metres(map.Foliage.Height(x, y))), text += ',';
  Append(text, colour.R), text += ',';
  Append(text, colour.G), text += ',';
  Append(text, colour.B);
}

}  // namespace

bool KeepsTree(int x, int y, int density) {
  if (density >= TreeDensityAll) return true;
  // SplitMix64's finaliser over the cell: a fixed, well-spread number for every cell.
  std::uint64_t z =
      (static_cast<std::uint64_t>(x) << 32 | static_cast<std::uint32_t>(y)) + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  // The remainder is 0..99: density 25 keeps 0..24, and density 0 or less keeps nothing.
  return static_cast<int>(z % 100) < density;
}

void WriteTreeList(TTreeListFormat format, const TMap& map, const THeightField& ground,
                   const TUnits& units, int density, const TByteSink& sink) {
  const bool json = format == TTreeListFormat::Json;
  TSinkBuffer out(sink);
  std::string text;
  int count = 0;
  for (int y = 0; y < map.Side(); ++y)
    for (int x = 0; x < map.Side(); ++x)
      if (map.Foliage.Height(x, y) >= TreeHeightMin && KeepsTree(x, y, density)) ++count;
  if (json) {
    text = "{\"generator\": \"Orvane 2\", \"cell_size_m\": ";
    AppendMetres(text, units.CellSize);
    text += ", \"trees\": ";
    Append(text, count);
    text += ", \"columns\": [";
    // Compares pointers, not text: just the array's first element goes without a separator.
    for (const char* column : Columns)
      text += std::string(column == Columns[0] ? "" : ", ") + '"' + column + '"';
    text += "],\n\"rows\": [";
  } else {
    for (const char* column : Columns)
      text += std::string(column == Columns[0] ? "" : ",") + column;
    text += '\n';
  }
  int written = 0;
  for (int y = 0; y < map.Side(); ++y) {
    for (int x = 0; x < map.Side(); ++x) {
      if (map.Foliage.Height(x, y) < TreeHeightMin || !KeepsTree(x, y, density)) continue;
      // The separator precedes each entry but the first, counted across map rows, so JSON gets no
      // trailing comma.
      if (json) text += written == 0 ? "\n[" : ",\n[";
      AppendTree(text, map, ground, units, x, y);
      text += json ? "]" : "\n";
      ++written;
    }
    // Handing over the text after each map row keeps it from growing to the whole list.
    out.Write(text.data(), text.size());
    text.clear();
  }
  if (json) text += "\n]}\n";
  out.Write(text.data(), text.size());
  out.Flush();
}

}  // namespace orvane::exports
