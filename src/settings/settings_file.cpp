#include "settings/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "system/save_file.h"

namespace orvane {

namespace {

using json = nlohmann::json;

constexpr const char* kVersion = "version";
constexpr const char* kSettings = "settings";
constexpr const char* kColours = "colours";
constexpr const char* kMap = "map";
constexpr const char* kMapSize = "size";
constexpr const char* kErosion = "erosion";
constexpr const char* kTalus = "talus";
constexpr const char* kRivers = "rivers";
constexpr const char* kLakes = "lakes";
constexpr const char* kEdges = "edges";

// A name as it stands in the document, quoted and escaped.
std::string Quoted(std::string_view name) { return json(std::string(name)).dump(); }

// The entry `name` of the section, as messages name it: settings."Water Level".
std::string Entry(const char* section, std::string_view name) {
  return std::string(section) + "." + Quoted(name);
}

// What a value is, for a message that says what was found instead.
std::string Found(const json& value) {
  switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return value.get<bool>() ? "true" : "false";
    case json::value_t::string: return "the text " + value.dump();
    case json::value_t::array: return "a list";
    case json::value_t::object: return "an object";
    default: return value.dump();  // a number: as written, e.g. 2.5
  }
}

[[noreturn]] void Refuse(std::string detail) { throw TSettingsError({}, std::move(detail)); }

// A whole number within [min, max], or the file is refused naming `what`.
std::int64_t WholeNumber(const json& value, const std::string& what, std::int64_t min,
                         std::int64_t max) {
  if (!value.is_number_integer()) Refuse(what + ": expected a whole number, found " + Found(value));
  // Numbers beyond the signed range are held at a value that is still outside every range.
  const std::int64_t number = value.is_number_unsigned() && value.get<std::uint64_t>() > INT64_MAX
                                  ? INT64_MAX
                                  : value.get<std::int64_t>();
  if (number < min || number > max)
    Refuse(what + ": " + value.dump() + " is outside " + std::to_string(min) + ".." +
           std::to_string(max));
  return number;
}

const json& Section(const json& document, const char* name) {
  const json& section = document.at(name);
  if (!section.is_object())
    Refuse(std::string(name) + ": expected an object, found " + Found(section));
  return section;
}

// "line L, column C" of the byte at `at` in the text.
std::string LineAndColumn(std::string_view text, std::size_t at) {
  at = std::min(at, text.size());
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < at; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Builds the document from the parser's events and stops at the first thing a settings file never
// holds: nesting deeper than the format's few levels, an object that names an entry twice (JSON
// itself would keep the last silently, so a file edited by hand could mean something it does not
// show), or a number no value can hold. Each event costs time in proportion to its own text, so a
// file is read in time and memory in proportion to its size, whatever it holds.
class TDocumentReader {
 public:
  static constexpr std::size_t MaxNesting =
      8;  // the format itself needs three: file, section, colour

  json Document;
  std::string Refusal;  // why reading stopped, when a syntax error did not stop it
  std::optional<std::size_t> SyntaxErrorAt;  // the byte after which the syntax broke

  bool null() { return Add(nullptr); }
  bool boolean(bool value) { return Add(value); }
  bool number_integer(json::number_integer_t value) { return Add(value); }
  bool number_unsigned(json::number_unsigned_t value) { return Add(value); }
  bool number_float(json::number_float_t value, const json::string_t&) { return Add(value); }
  bool string(json::string_t& value) { return Add(std::move(value)); }
  bool binary(json::binary_t& value) { return Add(std::move(value)); }
  bool start_object(std::size_t) { return Open(json::object()); }
  bool start_array(std::size_t) { return Open(json::array()); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }

  bool key(json::string_t& key) {
    TLevel& level = open_.back();
    if (level.Value->contains(key)) {
      Refusal = Name(key, true) + " is given twice";
      return false;
    }
    level.Key = std::move(key);
    level.Element = &(*level.Value)[level.Key];
    return true;
  }

  bool parse_error(std::size_t position, const std::string& token, const json::exception& error) {
    if (dynamic_cast<const json::out_of_range*>(&error) != nullptr) {
      // A number beyond every range, such as 1e400.
      const std::string entry = Name({}, false);
      Refusal = (entry.empty() ? std::string("not a settings file: the number") : entry + ":") +
                " " + token + " is out of range";
      return false;
    }
    SyntaxErrorAt = position;
    return false;
  }

 private:
  struct TLevel {
    json* Value;
    std::string Key;          // the entry being read, in an object
    json* Element = nullptr;  // where its value goes
  };

  // The entry being read, as messages name it: settings."Water Level", version, or "map" when
  // `quoteTop` and the entry is a section. `key` stands for the innermost level's key.
  std::string Name(const std::string& key, bool quoteTop) const {
    std::vector<std::string_view> parts;
    for (std::size_t i = 0; i < open_.size(); ++i) {
      const std::string& part = i + 1 == open_.size() && !key.empty() ? key : open_[i].Key;
      if (open_[i].Value->is_object() && !part.empty()) parts.push_back(part);
    }
    if (parts.empty()) return {};
    if (parts.size() == 1 && quoteTop) return Quoted(parts[0]);
    std::string name(parts[0]);
    for (std::size_t i = 1; i < parts.size(); ++i) {
      name += '.';
      name += Quoted(parts[i]);
    }
    return name;
  }

  template <typename TValue>
  json* Place(TValue&& value) {
    if (open_.empty()) {
      Document = json(std::forward<TValue>(value));
      return &Document;
    }
    TLevel& level = open_.back();
    if (level.Value->is_array()) {
      level.Value->push_back(json(std::forward<TValue>(value)));
      return &level.Value->back();
    }
    *level.Element = json(std::forward<TValue>(value));
    return level.Element;
  }

  template <typename TValue>
  bool Add(TValue&& value) {
    Place(std::forward<TValue>(value));
    return true;
  }

  bool Open(json&& container) {
    if (open_.size() >= MaxNesting) {
      Refusal = "not a settings file: lists and objects nested more than " +
                std::to_string(MaxNesting) + " deep";
      return false;
    }
    json* placed = Place(std::move(container));
    open_.push_back({placed, {}, nullptr});
    return true;
  }

  bool Close() {
    open_.pop_back();
    return true;
  }

  std::vector<TLevel> open_;
};

// Parses the text, refusing what is not JSON and what TDocumentReader stops at. Nothing may follow
// the document: a NUL byte would end the parser's input early, so any is refused here.
json ParseDocument(std::string_view text) {
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos)
    Refuse("not a settings file: a NUL byte at " + LineAndColumn(text, nul));
  TDocumentReader reader;
  if (!json::sax_parse(text.begin(), text.end(), &reader)) {
    if (reader.SyntaxErrorAt) {
      // The byte at which the syntax broke.
      const std::size_t at = *reader.SyntaxErrorAt > 0 ? *reader.SyntaxErrorAt - 1 : 0;
      Refuse("not a settings file: not valid JSON at " + LineAndColumn(text, at));
    }
    Refuse(reader.Refusal);
  }
  json& document = reader.Document;
  if (!document.is_object())
    Refuse("not a settings file: expected a JSON object, found " + Found(document));
  return std::move(document);
}

void ReadVersion(const json& document) {
  if (!document.contains(kVersion)) Refuse("not a settings file: \"version\" is missing");
  const json& version = document.at(kVersion);
  if (!version.is_number_integer())
    Refuse(std::string(kVersion) + ": expected a whole number, found " + Found(version));
  if (version.is_number_unsigned() ? version.get<std::uint64_t>() > SettingsFileVersion
                                   : version.get<std::int64_t>() > SettingsFileVersion)
    Refuse(std::string(kVersion) + ": " + version.dump() + " is newer than this program reads (" +
           std::to_string(SettingsFileVersion) + "); the file comes from a newer Orvane 2");
  if (version.get<std::int64_t>() < 1)
    Refuse(std::string(kVersion) + ": " + version.dump() + " is not a version");
}

void ReadSettingRows(const json& document, TSettingsValues& values) {
  if (!document.contains(kSettings)) return;
  for (const auto& [name, value] : Section(document, kSettings).items()) {
    const int row = FindSettingRow(values.Settings, name);
    if (row < 0 || IsHeaderRow(values.Settings[row]))
      Refuse(std::string(kSettings) + ": there is no settings row named " + Quoted(name));
    TSetting& setting = values.Settings[row];
    setting.Value = static_cast<std::int32_t>(
        WholeNumber(value, Entry(kSettings, name), setting.Min, setting.Max));
    if (row == RowSeed) values.SeedGiven = true;
  }
}

void ReadColours(const json& document, TSettingsValues& values) {
  if (!document.contains(kColours)) return;
  for (const auto& [name, value] : Section(document, kColours).items()) {
    const int row = FindColourRow(values.Palette, name);
    if (row < 0)
      Refuse(std::string(kColours) + ": there is no palette colour named " + Quoted(name));
    const std::string what = Entry(kColours, name);
    if (!value.is_array() || value.size() != 3)
      Refuse(what + ": expected [R, G, B], three whole numbers 0..255, found " + Found(value));
    static constexpr const char* channels[3] = {"red", "green", "blue"};
    std::uint8_t rgb[3] = {};
    for (int i = 0; i < 3; ++i)
      rgb[i] = static_cast<std::uint8_t>(
          WholeNumber(value[static_cast<std::size_t>(i)], what + " " + channels[i], 0, 255));
    TColour& colour = values.Palette[row];
    colour.R = rgb[0];
    colour.G = rgb[1];
    colour.B = rgb[2];
  }
}

TEdges EdgesOf(const json& value, const std::string& what) {
  const std::optional<TEdges> edges =
      value.is_string() ? EdgesNamed(value.get<std::string>()) : std::nullopt;
  if (!edges) Refuse(what + ": expected \"open\" or \"island\", found " + Found(value));
  return *edges;
}

void ReadMapOptions(const json& document, TSettingsValues& values) {
  if (!document.contains(kMap)) return;
  for (const auto& [name, value] : Section(document, kMap).items()) {
    const std::string what = Entry(kMap, name);
    if (name == kMapSize) {
      const auto side = WholeNumber(value, what, MapSides.front(), MapSides.back());
      if (!IsMapSide(static_cast<int>(side)))
        Refuse(what + ": " + value.dump() + " is not a map size (" + MapSidesText + ")");
      values.Options.Side = static_cast<int>(side);
    } else if (name == kErosion) {
      values.Options.ErosionStrength =
          static_cast<int>(WholeNumber(value, what, ErosionOff, ErosionMax));
    } else if (name == kTalus) {
      values.Options.TalusDegrees = static_cast<int>(WholeNumber(value, what, TalusMin, TalusMax));
    } else if (name == kRivers) {
      values.Options.Rivers = static_cast<int>(WholeNumber(value, what, RiversOff, RiversMax));
    } else if (name == kLakes) {
      values.Options.Lakes = static_cast<int>(WholeNumber(value, what, LakesOff, LakesMax));
    } else if (name == kEdges) {
      values.Options.Edges = EdgesOf(value, what);
    } else {
      Refuse(std::string(kMap) + ": there is no map option named " + Quoted(name));
    }
  }
}

TSettingsValues ReadDocument(const json& document, const TTables& tables) {
  ReadVersion(document);
  for (const auto& [name, value] : document.items()) {
    if (name != kVersion && name != kSettings && name != kColours && name != kMap)
      Refuse("there is no entry named " + Quoted(name) +
             " (a settings file holds \"version\", \"settings\", \"colours\" and \"map\")");
  }
  TSettingsValues values;
  values.Settings = tables.DefaultSettings;
  values.Palette = tables.DefaultPalette;
  ReadSettingRows(document, values);
  ReadColours(document, values);
  ReadMapOptions(document, values);
  return values;
}

}  // namespace

std::string FormatSettings(const TSettingsTable& settings, const TPaletteTable& palette,
                           const TMapOptions& options) {
  std::string text =
      "{\n  \"version\": " + std::to_string(SettingsFileVersion) + ",\n  \"settings\": {";
  const char* separator = "\n";
  for (int row = 0; row < SettingRows; ++row) {
    if (IsHeaderRow(settings[row])) continue;
    text += separator;
    text += "    " + Quoted(settings[row].Name) + ": " + std::to_string(settings[row].Value);
    separator = ",\n";
  }
  text += "\n  },\n  \"colours\": {";
  separator = "\n";
  for (int row = 0; row < PaletteRows; ++row) {
    const TColour& colour = palette[row];
    text += separator;
    text += "    " + Quoted(colour.Name) + ": [" + std::to_string(colour.R) + ", " +
            std::to_string(colour.G) + ", " + std::to_string(colour.B) + "]";
    separator = ",\n";
  }
  text += "\n  },\n  \"map\": {\n    \"size\": " + std::to_string(options.Side) +
          ",\n    \"erosion\": " + std::to_string(options.ErosionStrength) +
          ",\n    \"talus\": " + std::to_string(options.TalusDegrees) +
          ",\n    \"rivers\": " + std::to_string(options.Rivers) +
          ",\n    \"lakes\": " + std::to_string(options.Lakes) +
          ",\n    \"edges\": " + Quoted(EdgesName(options.Edges)) + "\n  }\n}\n";
  return text;
}

TSettingsValues ParseSettings(std::string_view text, const TTables& tables) {
  try {
    return ReadDocument(ParseDocument(text), tables);
  } catch (const json::exception& error) {
    // The checks above refuse every bad file in their own words; whatever the library may still
    // throw refuses the file too, and never ends the program.
    Refuse(std::string("not a settings file: ") + error.what());
  }
}

std::string ReadSettingsText(const std::string& path) {
  // Opened without blocking, so that a pipe without a writer is refused rather than waited on.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw TSettingsError(path, FileErrorText(errno));
  struct TClose {
    int Fd;
    ~TClose() { ::close(Fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) throw TSettingsError(path, FileErrorText(errno));
  if (S_ISDIR(info.st_mode)) throw TSettingsError(path, FileErrorText(EISDIR));
  if (!S_ISREG(info.st_mode)) throw TSettingsError(path, "not a settings file: not a regular file");
  if (static_cast<std::uint64_t>(info.st_size) > SettingsFileLimit)
    throw TSettingsError(path, "not a settings file: larger than " +
                                   std::to_string(SettingsFileLimit / 1024) + " KB");

  std::string text;
  char chunk[16384];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw TSettingsError(path, FileErrorText(errno));
    }
    if (got == 0) break;
    text.append(chunk, static_cast<std::size_t>(got));
    if (text.size() > SettingsFileLimit)
      throw TSettingsError(path, "not a settings file: larger than " +
                                     std::to_string(SettingsFileLimit / 1024) + " KB");
  }
  return text;
}

TSettingsValues ReadSettingsFile(const std::string& path, const TTables& tables) {
  const std::string text = ReadSettingsText(path);
  try {
    return ParseSettings(text, tables);
  } catch (const TSettingsError& error) {
    throw TSettingsError(path, error.Detail);
  }
}

void WriteSettingsFile(const std::string& path, const TSettingsTable& settings,
                       const TPaletteTable& palette, const TMapOptions& options) {
  const std::string text = FormatSettings(settings, palette, options);
  TSaveFile file(path);
  file.Write(text.data(), text.size());
  file.Commit();
}

void ApplySettings(const TSettingsValues& values, TTables& tables, TMapOptions& options) {
  tables.CurrentSettings = values.Settings;
  tables.CurrentPalette = values.Palette;
  options = values.Options;
}

}  // namespace orvane
