/*
 * Turns case files into test data and sets up tables from their arguments. LoadGoldenCases passes
 * each file to ReadCase, which picks out lines by their first word and skips kinds it does not
 * know. The argument list it stores has the form ApplyGoldenArgs expects: option and value in
 * turn, written into the current tables. DefaultTables supplies a repeatable starting point for
 * that.
 */
#include "golden_case.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "model/random.h"

namespace orvane::testing {

namespace {

// Quotes group words and are dropped, so --set "Water Level=5" gives two arguments. A quote also
// marks a token as begun, which makes "" an empty argument instead of nothing; runs of spaces add
// none.
std::vector<std::string> SplitArgs(const std::string& line) {
  std::vector<std::string> args;
  std::string current;
  bool quoted = false, inToken = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      inToken = true;
    } else if (c == ' ' && !quoted) {
      if (inToken) args.push_back(current);
      current.clear();
      inToken = false;
    } else {
      current += c;
      inToken = true;
    }
  }
  if (inToken) args.push_back(current);
  return args;
}

TGoldenCase ReadCase(const std::filesystem::path& path) {
  TGoldenCase golden;
  golden.Name = path.stem().string();
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "args:") {
      golden.Args = SplitArgs(line.substr(line.find(':') + 1));
    } else if (kind == "stage") {
      std::string name, fnv, hex, seedWord;
      unsigned long seed = 0;
      // The words fnv and seedWord are read just to step over the labels before the checksum and
      // the seed.
      words >> name >> fnv >> hex >> seedWord >> seed;
      golden.Stages.emplace_back(name, hex);
      golden.Seeds.emplace_back(name, seed);
    } else if (kind == "satellite") {
      std::string sha;
      words >> sha >> golden.SatelliteSha256;
    } else if (kind == "aerial") {
      std::string sha;
      words >> sha >> golden.AerialSha256;
    }
  }
  return golden;
}

std::pair<std::string, std::string> SplitAssignment(const std::string& text) {
  const auto eq = text.find('=');
  if (eq == std::string::npos) throw std::invalid_argument("no '=' in " + text);
  return {text.substr(0, eq), text.substr(eq + 1)};
}

}  // namespace

std::filesystem::path GoldenDir() { return ORVANE_GOLDEN_DIR; }

std::vector<TGoldenCase> LoadGoldenCases() {
  std::vector<TGoldenCase> cases;
  std::error_code error;
  // With the error code an absent folder yields an empty range instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(GoldenDir(), error))
    if (entry.path().extension() == ".case") cases.push_back(ReadCase(entry.path()));
  // Directory iteration has no defined order, so sorting keeps the order of cases the same between
  // runs.
  std::sort(cases.begin(), cases.end(),
            [](const auto& a, const auto& b) { return a.Name < b.Name; });
  return cases;
}

// Pairs are applied in order, so a later one for the same row wins. An unknown option or name
// throws, with the pairs before it already applied.
void ApplyGoldenArgs(const std::vector<std::string>& args, TTables& tables) {
  for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
    const std::string& option = args[i];
    const std::string& value = args[i + 1];
    if (option == "--seed") {
      tables.CurrentSettings[RowSeed].Value = std::stoi(value);
    } else if (option == "--set") {
      const auto [name, number] = SplitAssignment(value);
      const int row = FindSettingRow(tables.CurrentSettings, name);
      if (row < 0) throw std::invalid_argument("unknown row " + name);
      tables.CurrentSettings[row].Value = std::stoi(number);
    } else if (option == "--colour") {
      const auto [name, rgb] = SplitAssignment(value);
      const int row = FindColourRow(tables.CurrentPalette, name);
      if (row < 0) throw std::invalid_argument("unknown colour " + name);
      int r = 0, g = 0, b = 0;
      char comma1 = 0, comma2 = 0;
      // Read as int because extracting into a std::uint8_t would take a single character, not a
      // number.
      std::istringstream(rgb) >> r >> comma1 >> g >> comma2 >> b;
      tables.CurrentPalette[row].R = static_cast<std::uint8_t>(r);
      tables.CurrentPalette[row].G = static_cast<std::uint8_t>(g);
      tables.CurrentPalette[row].B = static_cast<std::uint8_t>(b);
    } else {
      throw std::invalid_argument("unknown option " + option);
    }
  }
}

TTables DefaultTables() {
  TTables tables;
  TRandom rng;
  LoadDefaults(tables, rng, std::chrono::system_clock::time_point{});
  return tables;
}

std::string GoldenTestName(const TGoldenCase& golden) {
  std::string name = golden.Name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

}  // namespace orvane::testing
