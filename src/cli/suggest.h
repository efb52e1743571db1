// "did you mean ...?" for a name that is not known: the closest known name, if one is close.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::cli {

// The edit distance of two names, ignoring case: insertions, deletions, substitutions and swaps of
// two neighbouring characters each count 1.
int NameDistance(std::string_view a, std::string_view b);

// The known name closest to `typed`, if it lies within a third of the name's length (at least 1,
// at most 3 edits), a name's bracketed end (" (%)") counting as left out; the first of equally
// close names. None when nothing is that close.
std::optional<std::string> ClosestName(std::string_view typed,
                                       const std::vector<std::string>& names);

}  // namespace orvane::cli
