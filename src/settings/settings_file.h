// Settings files (.orvane): what New Map reads, kept under a name. A small versioned JSON document
// that holds every settings row by its name, every palette colour by its name, and the map options:
//
//   {
//     "version": 2,
//     "settings": { "Seed": 4242, "Water Level": 24000, ... },
//     "colours": { "Sky": [158, 227, 248], ... },
//     "map": { "size": 513, "erosion": 0, "talus": 50, "rivers": 0, "lakes": 0,
//              "edges": "open" }
//   }
//
// Versions: 2 adds "rivers" and "lakes" and marks the erosion that carves valleys along the
// drainage; files of version 1 are read as before, and one that turns erosion on now gives the
// land that erosion shapes (a different map from the one the droplets of version 1 made). Version 3
// adds "edges" ("open" or "island"); files of versions 1 and 2 are read with open edges.
//
// A file may hold as little as the version: every row, colour and option it leaves out takes its
// default. A file that is not JSON, names anything this program does not know, gives a value outside
// its range or of the wrong type, names an entry twice, or was written by a newer version is refused
// as a whole, with a message naming the entry; reading never changes anything by itself.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "model/map_options.h"
#include "model/tables.h"

namespace orvane {

inline constexpr int SettingsFileVersion = 3;
inline constexpr const char* SettingsFileExtension = ".orvane";
// A settings file is a few kilobytes; anything far larger is refused unread.
inline constexpr std::size_t SettingsFileLimit = 1 << 20;

// A settings file that was refused. The message names the file (when there is one) and the entry:
// "settings.\"Water Level\": 70000 is outside 0..65535".
class TSettingsError : public std::runtime_error {
 public:
  TSettingsError(std::string path, std::string detail)
      : std::runtime_error(path.empty() ? detail : path + ": " + detail),
        Path(std::move(path)),
        Detail(std::move(detail)) {}
  std::string Path;
  std::string Detail;  // the message without the file's name
};

// What a settings file sets: whole tables (the rows keep their names and ranges) and the options.
struct TSettingsValues {
  TSettingsTable Settings{};
  TPaletteTable Palette{};
  TMapOptions Options{};
  bool SeedGiven = false;  // the file names "Seed"
};

// The document for these tables and options: every settings row (header rows have no value and are
// left out), every colour and every map option, in table order, ending in a newline.
std::string FormatSettings(const TSettingsTable& settings, const TPaletteTable& palette,
                           const TMapOptions& options);

// Reads a document against the tables' defaults: starts from DefaultSettings, DefaultPalette and
// TMapOptions{} and sets what the document gives. Throws TSettingsError (without a path).
TSettingsValues ParseSettings(std::string_view text, const TTables& tables);

// The file's text, read without blocking on a pipe. Throws TSettingsError naming the file when it
// cannot be read, is not a regular file or is larger than SettingsFileLimit.
std::string ReadSettingsText(const std::string& path);

// Reads and parses the file. Throws TSettingsError naming the file when it cannot be read, is too
// large, or is refused.
TSettingsValues ReadSettingsFile(const std::string& path, const TTables& tables);

// Writes the document through the save path (TSaveFile): the file is whole or as it was. Throws
// TFileError.
void WriteSettingsFile(const std::string& path, const TSettingsTable& settings,
                       const TPaletteTable& palette, const TMapOptions& options);

// Makes the values the current tables and the map options.
void ApplySettings(const TSettingsValues& values, TTables& tables, TMapOptions& options);

}  // namespace orvane
