#include "cli/progress.h"

#include <cctype>
#include <optional>

namespace orvane::cli {

namespace {

constexpr int BarWidth = 30;
constexpr const char* ClearToEnd = "\x1b[K";

// "words... 45%" -> 45, for 0..100; anything else has no percentage.
std::optional<int> TrailingPercent(const std::string& text, std::string& words) {
  if (text.size() < 2 || text.back() != '%') return std::nullopt;
  std::size_t start = text.size() - 1;
  while (start > 0 && std::isdigit(static_cast<unsigned char>(text[start - 1]))) --start;
  const std::size_t digits = text.size() - 1 - start;
  if (digits == 0 || digits > 3 || start == 0 || text[start - 1] != ' ') return std::nullopt;
  const int percent = std::stoi(text.substr(start, digits));
  if (percent > 100) return std::nullopt;
  words = text.substr(0, start - 1);
  return percent;
}

}  // namespace

std::string ProgressLine(const std::string& text) {
  std::string words;
  const auto percent = TrailingPercent(text, words);
  if (!percent) return text;
  const int filled = *percent * BarWidth / 100;
  std::string line = words + " [" + std::string(filled, '#') + std::string(BarWidth - filled, ' ') + "] ";
  const std::string number = std::to_string(*percent);
  line += std::string(3 - number.size(), ' ') + number + "%";
  return line;
}

void TProgressDisplay::ShowStatus(const std::string& text, bool busy) {
  if (!busy) {
    last_.clear();
    return;
  }
  if (text == last_) return;
  last_ = text;
  if (terminal_) {
    out_ << '\r' << ProgressLine(text) << ClearToEnd << std::flush;
    drawn_ = true;
  } else {
    out_ << text << '\n' << std::flush;
  }
}

void TProgressDisplay::Clear() {
  if (!drawn_) return;
  out_ << '\r' << ClearToEnd << std::flush;
  drawn_ = false;
  last_.clear();
}

}  // namespace orvane::cli
