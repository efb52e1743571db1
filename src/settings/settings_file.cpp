#include "settings/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <set>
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

// A name as it stands in the document, quoted and escaped.
std::string Quoted(std::string_view name) { return json(std::string(name)).dump(); }

// The entry `name` of the section, as messages name it: settings."Water Level".
std::string Entry(const char* section, std::string_view name) { return std::string(section) + "." + Quoted(name); }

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
std::int64_t WholeNumber(const json& value, const std::string& what, std::int64_t min, std::int64_t max) {
  if (!value.is_number_integer()) Refuse(what + ": expected a whole number, found " + Found(value));
  // Numbers beyond the signed range are held at a value that is still outside every range.
  const std::int64_t number = value.is_number_unsigned() && value.get<std::uint64_t>() > INT64_MAX
                                  ? INT64_MAX
                                  : value.get<std::int64_t>();
  if (number < min || number > max)
    Refuse(what + ": " + value.dump() + " is outside " + std::to_string(min) + ".." + std::to_string(max));
  return number;
}

const json& Section(const json& document, const char* name) {
  const json& section = document.at(name);
  if (!section.is_object()) Refuse(std::string(name) + ": expected an object, found " + Found(section));
  return section;
}

// Parses the text, refusing what is not JSON and any object that names an entry twice (JSON itself
// would keep the last silently, so a file edited by hand could mean something it does not show).
json ParseDocument(std::string_view text) {
  struct TObject {
    std::string Name;  // as messages name it
    std::set<std::string> Keys;
    std::string LastKey;
  };
  std::vector<TObject> open;
  std::string twice;
  const json::parser_callback_t watch = [&](int, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
      case json::parse_event_t::array_start: {
        std::string name;
        if (!open.empty()) name = open.size() == 1 ? open.back().LastKey : open.back().Name + "." + Quoted(open.back().LastKey);
        open.push_back({std::move(name), {}, {}});
        break;
      }
      case json::parse_event_t::object_end:
      case json::parse_event_t::array_end:
        if (!open.empty()) open.pop_back();
        break;
      case json::parse_event_t::key:
        if (!open.empty()) {
          TObject& object = open.back();
          const std::string key = parsed.get<std::string>();
          if (!object.Keys.insert(key).second && twice.empty())
            twice = object.Name.empty() ? Quoted(key) : object.Name + "." + Quoted(key);
          object.LastKey = key;
        }
        break;
      default:
        break;
    }
    return true;
  };
  json document;
  try {
    document = json::parse(text.begin(), text.end(), watch);
  } catch (const json::parse_error& error) {
    // The byte at which the syntax broke, as a line and a column.
    const std::size_t at = std::min<std::size_t>(error.byte > 0 ? error.byte - 1 : 0, text.size());
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < at; ++i) {
      if (text[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    Refuse("not a settings file: not valid JSON at line " + std::to_string(line) + ", column " +
           std::to_string(column));
  }
  if (!document.is_object()) Refuse("not a settings file: expected a JSON object, found " + Found(document));
  if (!twice.empty()) Refuse(twice + " is given twice");
  return document;
}

void ReadVersion(const json& document) {
  if (!document.contains(kVersion)) Refuse("not a settings file: \"version\" is missing");
  const json& version = document.at(kVersion);
  if (!version.is_number_integer()) Refuse(std::string(kVersion) + ": expected a whole number, found " + Found(version));
  if (version.is_number_unsigned() ? version.get<std::uint64_t>() > SettingsFileVersion
                                   : version.get<std::int64_t>() > SettingsFileVersion)
    Refuse(std::string(kVersion) + ": " + version.dump() + " is newer than this program reads (" +
           std::to_string(SettingsFileVersion) + "); the file comes from a newer Orvane 2");
  if (version.get<std::int64_t>() < 1) Refuse(std::string(kVersion) + ": " + version.dump() + " is not a version");
}

void ReadSettingRows(const json& document, TSettingsValues& values) {
  if (!document.contains(kSettings)) return;
  for (const auto& [name, value] : Section(document, kSettings).items()) {
    const int row = FindSettingRow(values.Settings, name);
    if (row < 0 || IsHeaderRow(values.Settings[row]))
      Refuse(std::string(kSettings) + ": there is no settings row named " + Quoted(name));
    TSetting& setting = values.Settings[row];
    setting.Value = static_cast<std::int32_t>(WholeNumber(value, Entry(kSettings, name), setting.Min, setting.Max));
    if (row == RowSeed) values.SeedGiven = true;
  }
}

void ReadColours(const json& document, TSettingsValues& values) {
  if (!document.contains(kColours)) return;
  for (const auto& [name, value] : Section(document, kColours).items()) {
    const int row = FindColourRow(values.Palette, name);
    if (row < 0) Refuse(std::string(kColours) + ": there is no palette colour named " + Quoted(name));
    const std::string what = Entry(kColours, name);
    if (!value.is_array() || value.size() != 3)
      Refuse(what + ": expected [R, G, B], three whole numbers 0..255, found " + Found(value));
    static constexpr const char* channels[3] = {"red", "green", "blue"};
    std::uint8_t rgb[3] = {};
    for (int i = 0; i < 3; ++i)
      rgb[i] = static_cast<std::uint8_t>(WholeNumber(value[static_cast<std::size_t>(i)], what + " " + channels[i], 0, 255));
    TColour& colour = values.Palette[row];
    colour.R = rgb[0];
    colour.G = rgb[1];
    colour.B = rgb[2];
  }
}

void ReadMapOptions(const json& document, TSettingsValues& values) {
  if (!document.contains(kMap)) return;
  for (const auto& [name, value] : Section(document, kMap).items()) {
    const std::string what = Entry(kMap, name);
    if (name == kMapSize) {
      const auto side = WholeNumber(value, what, MapSides.front(), MapSides.back());
      if (!IsMapSide(static_cast<int>(side)))
        Refuse(what + ": " + value.dump() + " is not a map size (257, 513, 1025, 2049 or 4097)");
      values.Options.Side = static_cast<int>(side);
    } else if (name == kErosion) {
      values.Options.ErosionStrength = static_cast<int>(WholeNumber(value, what, ErosionOff, ErosionMax));
    } else if (name == kTalus) {
      values.Options.TalusDegrees = static_cast<int>(WholeNumber(value, what, TalusMin, TalusMax));
    } else if (name == kRivers) {
      values.Options.Rivers = static_cast<int>(WholeNumber(value, what, RiversOff, RiversMax));
    } else if (name == kLakes) {
      values.Options.Lakes = static_cast<int>(WholeNumber(value, what, LakesOff, LakesMax));
    } else {
      Refuse(std::string(kMap) + ": there is no map option named " + Quoted(name));
    }
  }
}

}  // namespace

std::string FormatSettings(const TSettingsTable& settings, const TPaletteTable& palette, const TMapOptions& options) {
  std::string text = "{\n  \"version\": " + std::to_string(SettingsFileVersion) + ",\n  \"settings\": {";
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
    text += "    " + Quoted(colour.Name) + ": [" + std::to_string(colour.R) + ", " + std::to_string(colour.G) + ", " +
            std::to_string(colour.B) + "]";
    separator = ",\n";
  }
  text += "\n  },\n  \"map\": {\n    \"size\": " + std::to_string(options.Side) + ",\n    \"erosion\": " +
          std::to_string(options.ErosionStrength) + ",\n    \"talus\": " + std::to_string(options.TalusDegrees) +
          ",\n    \"rivers\": " + std::to_string(options.Rivers) + ",\n    \"lakes\": " + std::to_string(options.Lakes) +
          "\n  }\n}\n";
  return text;
}

TSettingsValues ParseSettings(std::string_view text, const TTables& tables) {
  const json document = ParseDocument(text);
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

TSettingsValues ReadSettingsFile(const std::string& path, const TTables& tables) {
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
    throw TSettingsError(path, "not a settings file: larger than " + std::to_string(SettingsFileLimit / 1024) + " KB");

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
      throw TSettingsError(path, "not a settings file: larger than " + std::to_string(SettingsFileLimit / 1024) + " KB");
  }
  try {
    return ParseSettings(text, tables);
  } catch (const TSettingsError& error) {
    throw TSettingsError(path, error.Detail);
  }
}

void WriteSettingsFile(const std::string& path, const TSettingsTable& settings, const TPaletteTable& palette,
                       const TMapOptions& options) {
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
