/*
 * Finds the known name that a mistyped one is nearest to. ClosestName measures the typed text
 * against each name with NameDistance and keeps the nearest one that is within that name's own
 * limit. Nothing is kept between calls.
 */
#include "cli/suggest.h"

#include <algorithm>
#include <cctype>

namespace orvane::cli {

int NameDistance(std::string_view a, std::string_view b) {
  const auto lower = [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  };
  const std::size_t n = a.size(), m = b.size();
  // Three rows of the table of distances between prefixes: two back, one back, this one.
  std::vector<int> before(m + 1), previous(m + 1), current(m + 1);
  for (std::size_t j = 0; j <= m; ++j) previous[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= n; ++i) {
    current[0] = static_cast<int>(i);
    for (std::size_t j = 1; j <= m; ++j) {
      const int cost = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
      // Two neighbours in swapped order cost one step from the row two back: "sede" is 1 from
      // "seed", where substitutions alone would make it 2.
      if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) &&
          lower(a[i - 2]) == lower(b[j - 1]))
        current[j] = std::min(current[j], before[j - 2] + 1);
    }
    // Rotates the rows: the finished one becomes previous, and the oldest becomes current, to be
    // overwritten by the next pass.
    std::swap(before, previous);
    std::swap(previous, current);
  }
  return previous[m];
}

std::optional<std::string> ClosestName(std::string_view typed,
                                       const std::vector<std::string>& names) {
  std::optional<std::string> closest;
  int best = 0;
  for (const std::string& name : names) {
    // A 4-letter name allows 1 edit and one of 9 or more letters allows 3; a bracketed end counts
    // towards this length.
    const int limit = std::clamp(static_cast<int>(name.size()) / 3, 1, 3);
    int distance = NameDistance(typed, name);
    // "Tree Density" for "Tree Density (%)": the name without its bracketed end.
    if (const auto bracket = name.rfind(" ("); bracket != std::string::npos && name.back() == ')')
      distance = std::min(distance, NameDistance(typed, std::string_view(name).substr(0, bracket)));
    if (distance <= limit && (!closest || distance < best)) {
      closest = name;
      best = distance;
    }
  }
  return closest;
}

}  // namespace orvane::cli
