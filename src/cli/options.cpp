#include "cli/options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <sys/stat.h>

#include "export/masks.h"
#include "export/region.h"
#include "model/map_options.h"
#include "system/save_file.h"

namespace orvane::cli {

namespace {

// Argument text as the user would type it again, for messages.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A whole number: an optional sign and decimal digits, nothing else. Magnitudes beyond any row's
// bounds are held at a value that is still outside every range.
std::optional<long long> ParseWhole(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i == text.size()) return std::nullopt;
  constexpr long long limit = 1'000'000'000'000LL;
  long long value = 0;
  for (; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    value = std::min(limit, value * 10 + (text[i] - '0'));
  }
  return negative ? -value : value;
}

// Splits "NAME=VALUE" at the first '='.
std::pair<std::string, std::string> SplitAssignment(const std::string& option, const std::string& text,
                                                    const char* shape) {
  const auto eq = text.find('=');
  if (eq == std::string::npos)
    throw TUsageError(option + " " + Quoted(text) + ": expected " + shape);
  return {text.substr(0, eq), text.substr(eq + 1)};
}

TSettingChange CheckSetting(const std::string& what, const TSetting& row, int index, const std::string& valueText) {
  const auto value = ParseWhole(valueText);
  if (!value) throw TUsageError(what + ": " + Quoted(valueText) + " is not a whole number");
  if (*value < row.Min || *value > row.Max)
    throw TUsageError(what + ": " + valueText + " is outside " + std::to_string(row.Min) + ".." +
                      std::to_string(row.Max) + " for " + Quoted(row.Name));
  return TSettingChange{index, static_cast<std::int32_t>(*value)};
}

TSettingChange ParseSet(const std::string& text, const TTables& tables) {
  const std::string what = "--set " + Quoted(text);
  const auto [name, valueText] = SplitAssignment("--set", text, "NAME=VALUE");
  const int row = FindSettingRow(tables.CurrentSettings, name);
  if (row < 0) throw TUsageError(what + ": there is no settings row named " + Quoted(name) + " (see --list)");
  return CheckSetting(what, tables.CurrentSettings[row], row, valueText);
}

TColourChange ParseColour(const std::string& text, const TTables& tables) {
  const std::string what = "--colour " + Quoted(text);
  const auto [name, rgbText] = SplitAssignment("--colour", text, "NAME=R,G,B");
  const int row = FindColourRow(tables.CurrentPalette, name);
  if (row < 0) throw TUsageError(what + ": there is no palette colour named " + Quoted(name) + " (see --list)");

  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t comma; (comma = rgbText.find(',', start)) != std::string::npos; start = comma + 1)
    parts.push_back(rgbText.substr(start, comma - start));
  parts.push_back(rgbText.substr(start));
  if (parts.size() != 3) throw TUsageError(what + ": expected NAME=R,G,B");

  static constexpr const char* channels[3] = {"red", "green", "blue"};
  std::uint8_t rgb[3] = {};
  for (int i = 0; i < 3; ++i) {
    const auto value = ParseWhole(parts[i]);
    if (!value) throw TUsageError(what + ": " + channels[i] + " " + Quoted(parts[i]) + " is not a whole number");
    if (*value < 0 || *value > 255)
      throw TUsageError(what + ": " + channels[i] + " " + parts[i] + " is outside 0..255");
    rgb[i] = static_cast<std::uint8_t>(*value);
  }
  return TColourChange{row, TRGB{rgb[0], rgb[1], rgb[2]}};
}

int ParseInRange(const char* option, const std::string& text, int low, int high) {
  const auto value = ParseWhole(text);
  const std::string what = std::string(option) + " " + Quoted(text);
  if (!value) throw TUsageError(what + ": not a whole number");
  if (*value < low || *value > high)
    throw TUsageError(what + ": outside " + std::to_string(low) + ".." + std::to_string(high));
  return static_cast<int>(*value);
}

int ParseSize(const std::string& text) {
  const auto value = ParseWhole(text);
  if (!value || !IsMapSide(static_cast<int>(*value)))
    throw TUsageError("--size " + Quoted(text) + ": the map's side must be 257, 513, 1025, 2049 or 4097");
  return static_cast<int>(*value);
}

std::pair<int, int> ParseAerialSize(const std::string& text) {
  const std::string what = "--aerial-size " + Quoted(text);
  const auto x = text.find_first_of("xX");
  const auto width = x == std::string::npos ? std::nullopt : ParseWhole(text.substr(0, x));
  const auto height = x == std::string::npos ? std::nullopt : ParseWhole(text.substr(x + 1));
  if (!width || !height || text[0] == '+' || text[0] == '-' || text[x + 1] == '+' || text[x + 1] == '-')
    throw TUsageError(what + ": expected WxH, e.g. 2048x1024");
  if (*width < 4 || *width > 8192 || *width % 4 != 0)
    throw TUsageError(what + ": the width must be a multiple of 4 from 4 to 8192");
  if (*height < 2 || *height > 4096) throw TUsageError(what + ": the height must be from 2 to 4096");
  return {static_cast<int>(*width), static_cast<int>(*height)};
}

std::string LowerExtension(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

[[noreturn]] void UnknownExtension(const std::string& option, const std::string& path, const char* allowed) {
  const std::string extension = std::filesystem::path(path).extension().string();
  throw TUsageError(option + " " + Quoted(path) + ": " +
                    (extension.empty() ? std::string("the file name has no extension")
                                       : "unknown file type " + Quoted(extension)) +
                    " (use " + allowed + ")");
}

TPictureOutput PictureOutput(const std::string& option, const std::string& path) {
  const std::string extension = LowerExtension(path);
  if (extension == ".bmp") return {path, TPictureFormat::Bmp};
  if (extension == ".png") return {path, TPictureFormat::Png};
  UnknownExtension(option, path, ".bmp or .png");
}

THeightmapOutput HeightmapOutput(const std::string& path) {
  const std::string extension = LowerExtension(path);
  if (extension == ".png") return {path, THeightmapFormat::Png16};
  if (extension == ".r16" || extension == ".raw") return {path, THeightmapFormat::Raw16};
  if (extension == ".exr") return {path, THeightmapFormat::Exr};
  if (extension == ".tif" || extension == ".tiff") return {path, THeightmapFormat::Tiff};
  UnknownExtension("--heightmap", path, ".png, .r16, .raw, .exr or .tif");
}

TMeshOutput MeshOutput(const std::string& path) {
  const std::string extension = LowerExtension(path);
  if (extension == ".glb") return {path, TMeshFormat::Glb};
  if (extension == ".obj") return {path, TMeshFormat::Obj};
  if (extension == ".stl") return {path, TMeshFormat::Stl};
  UnknownExtension("--mesh", path, ".glb, .obj or .stl");
}

// A length in metres: a decimal number above 0 and at most a thousand kilometres.
double ParseMetres(const std::string& option, const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
  if (text.empty() || error != std::errc() || ptr != end || !std::isfinite(value))
    throw TUsageError(option + " " + Quoted(text) + ": not a number of metres");
  if (value <= 0 || value > 1e6) throw TUsageError(option + " " + text + ": must be above 0 and at most 1000000");
  return value;
}

// The files of an output cut into tiles: path_x{i}_y{j}.ext, or the path itself without tiles.
std::vector<std::string> TiledFiles(const std::string& path, int tiles) {
  if (tiles == 1) return {path};
  std::vector<std::string> files;
  for (int j = 0; j < tiles; ++j)
    for (int i = 0; i < tiles; ++i) files.push_back(exports::TilePath(path, i, j));
  return files;
}

// An option that only changes another must come with it.
void RequireWith(const CLI::App& app, const char* option, bool given, const char* needs) {
  if (app.count(option) > 0 && !given) throw TUsageError(std::string(option) + " needs " + needs);
}

// Two outputs that write one file would leave only the later one; refuse that up front. Names do
// not tell: a link or a hard link gives one file two names, and "deep/../y.png" need not be
// "y.png" when deep is a link. The files themselves are compared, as SameSaveTarget compares them.
// Tiles make hundreds of outputs, so most are told apart by a key each in one pass: an existing
// file by its device and inode, a new one by its folder's real path and its name. An output whose
// name is itself a symbolic link is compared with every other through SameSaveTarget.
void CheckDistinctOutputs(const std::vector<std::pair<std::string, std::string>>& outputs) {
  auto refuse = [&](std::size_t earlier, std::size_t later) {
    throw TUsageError(outputs[later].first + " " + Quoted(outputs[later].second) + ": the same file as " +
                      outputs[earlier].first);
  };
  std::unordered_map<std::string, std::size_t> seen;
  std::vector<std::size_t> links;
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const std::string& path = outputs[i].second;
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
      links.push_back(i);
      continue;
    }
    std::string key;
    if (::stat(path.c_str(), &status) == 0) {
      key = "file " + std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
    } else {
      std::error_code error;
      key = "name " + std::filesystem::weakly_canonical(std::filesystem::absolute(path), error).string();
    }
    const auto [at, added] = seen.emplace(key, i);
    if (!added) refuse(at->second, i);
  }
  for (std::size_t link : links)
    for (std::size_t other = 0; other < outputs.size(); ++other)
      if (other != link && SameSaveTarget(outputs[link].second, outputs[other].second))
        refuse(std::min(link, other), std::max(link, other));
}

}  // namespace

TOptions ParseOptions(const std::vector<std::string>& args, const TTables& tables) {
  CLI::App app{"Generates an Orvane 2 terrain map without a window and writes its pictures and data.",
               "orvane2-cli"};
  app.footer(
      "Exit status: 0 done, 1 an output could not be written or the run failed, 2 bad input.\n"
      "Names are the exact names that --list shows, e.g. --set \"Water Level=25000\" --colour \"Sky=120,200,255\".");

  std::string seedText, sizeText, aerialSizeText, erosionText, talusText, riversText, lakesText, satellite, aerial, heightmap, dump, masks,
      normals, convention, mesh, meshStep, cellSize, heightScale, tiles, settingsFile, saveSettings;
  std::vector<std::string> sets, colours;
  TOptions options;
  // Options of one value accept repeats (taking the last) so that a repeat is reported below in the
  // tool's own words.
  std::vector<CLI::Option*> singles;
  const auto single = [&](const std::string& name, std::string& value, const std::string& type,
                          const std::string& help) {
    singles.push_back(
        app.add_option(name, value, help)->type_name(type)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast));
    return singles.back();
  };
  auto* seedOption = single("-s,--seed", seedText, "N",
          "map seed 0..65535; without it one is drawn from the clock and printed");
  auto* sizeOption = single("--size", sizeText, "N",
          "the map's side in cells: 257, 513 (the default), 1025, 2049 or 4097; every size is the"
          " same land in finer or coarser detail");
  auto* erosionOption = single("--erosion", erosionText, "N",
          "let rivers carve valleys, slopes creep and rock fall, strength 0..100 (0, the default, is"
          " off; 50 suits most maps, at every size)");
  auto* talusOption = single("--talus", talusText, "DEG",
          "the steepest slope rockfall leaves, in degrees 10..80 (default 50)");
  auto* riversOption = single("--rivers", riversText, "N",
          "draw rivers where enough water gathers, 0..100 (0, the default, is none; the more, the"
          " smaller the streams drawn; try 50)");
  auto* lakesOption = single("--lakes", lakesText, "N",
          "keep lakes in the land's hollows, 0..100 (0, the default, fills them; the more, the"
          " shallower the hollows that keep their water; try 50)");
  auto* aerialSizeOption = single("--aerial-size", aerialSizeText, "WxH",
          "the aerial picture's size, W a multiple of 4 up to 8192, H up to 4096 (default "
          "1024x512 at 513, scaled with the map up to 4096x2048)");
  app.add_option("--set", sets, "set a settings row by its exact name (repeatable)")
      ->type_name("NAME=VALUE")
      ->allow_extra_args(false);
  app.add_option("--colour", colours, "set a palette colour by its exact name (repeatable)")
      ->type_name("NAME=R,G,B")
      ->allow_extra_args(false);
  auto* satelliteOption = single("--satellite", satellite, "FILE",
          "write the satellite view (.bmp or .png)");
  auto* aerialOption = single("--aerial", aerial, "FILE",
          "write the aerial view (.bmp or .png)");
  auto* heightmapOption = single("--heightmap", heightmap, "FILE",
          "write the Final heights, side x side (.png 16-bit greyscale, .r16 or .raw 16-bit "
          "little-endian, .exr or .tif 32-bit float metres)");
  auto* dumpOption = single("--dump", dump, "FILE",
          "write all six layers in the map dump format");
  app.add_flag("--sidecar", options.Sidecar,
               "beside each heightmap write FILE.json: its samples in metres and all that made the map");
  auto* masksOption = single("--masks", masks, "PREFIX",
          "write one 8-bit greyscale mask per cover: PREFIX-rock.png, -grass, -trees, -sand, "
          "-snow, -water; a map with erosion, rivers or lakes adds -flow, -sediment, -river, -lake "
          "and -drainage (16-bit, log2 of the area)");
  std::string riversJson;
  auto* riversJsonOption = single("--rivers-json", riversJson, "FILE",
          "write the rivers as GeoJSON LineStrings (source to mouth, joined at confluences; metres and "
          "cells, width and discharge per vertex); needs --rivers");
  auto* normalsOption = single("--normals", normals, "FILE",
          "write the normal map of the Final heights (.png)");
  single("--normals-convention", convention, "NAME",
          "opengl (green up, the default) or directx (green down)");
  auto* meshOption = single("--mesh", mesh, "FILE",
          "write a mesh of the Final heights (.glb, .obj with .mtl and .png, .stl)");
  single("--mesh-step", meshStep, "N",
          "sample every N-th cell for the mesh, and the last (default 1)");
  single("--cell-size", cellSize, "METRES",
          "metres from one cell to the next (default 1)");
  single("--height-scale", heightScale, "METRES",
          "metres that height 65535 stands for (default: the aerial view's proportions, 128 m for"
          " 513 cells of 1 m)");
  single("--tiles", tiles, "K",
          "cut heightmaps, masks and normal maps into K x K tiles (2, 4 or 8)");
  auto* settingsOption = single("--settings", settingsFile, "FILE",
          "read a settings file (.orvane) first; --seed, --set, --colour, --size, --erosion, "
          "--talus, --rivers and --lakes change what it gives");
  auto* saveSettingsOption = single("--save-settings", saveSettings, "FILE",
          "write the settings this run uses (the drawn seed included) as a settings file");
  app.add_flag("--trace-stages", options.TraceStages,
               "after each generation stage print: stage NAME fnv HEX seed N");
  app.add_flag("--list", options.List, "print the settings rows and palette colours, then exit");
  app.add_flag("-q,--quiet", options.Quiet, "no progress output");
  std::vector<const char*> argv{"orvane2-cli"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::CallForHelp&) {
    options.Help = true;
    options.HelpText = app.help();
    return options;
  } catch (const CLI::ExtrasError&) {
    // Name the first thing that was not understood, as it was typed.
    const std::string first = app.remaining().empty() ? std::string() : app.remaining().front();
    throw TUsageError((first.starts_with('-') ? "unknown option " : "unexpected argument ") + Quoted(first) +
                      " (see --help)");
  } catch (const CLI::ParseError& error) {
    throw TUsageError(error.what());
  }
  for (const CLI::Option* once : singles)
    if (once->count() > 1) throw TUsageError(once->get_name() + " given twice");

  // The settings file comes first: it is read against the defaults, and what follows changes it.
  if (settingsOption->count() > 0) {
    try {
      options.SettingsFile = ReadSettingsFile(settingsFile, tables);
    } catch (const TSettingsError& error) {
      throw TUsageError("--settings " + Quoted(settingsFile) + ": " + error.Detail);
    }
    options.SeedGiven = options.SettingsFile->SeedGiven;
    options.Size = options.SettingsFile->Options.Side;
    options.Erosion = options.SettingsFile->Options.ErosionStrength;
    options.Talus = options.SettingsFile->Options.TalusDegrees;
    options.Rivers = options.SettingsFile->Options.Rivers;
    options.Lakes = options.SettingsFile->Options.Lakes;
  }

  for (const std::string& text : sets) {
    options.Settings.push_back(ParseSet(text, tables));
    if (options.Settings.back().Row == RowSeed) options.SeedGiven = true;
  }
  if (seedOption->count() > 0) {
    options.Settings.push_back(
        CheckSetting("--seed " + Quoted(seedText), tables.CurrentSettings[RowSeed], RowSeed, seedText));
    options.SeedGiven = true;
  }
  for (const std::string& text : colours) options.Colours.push_back(ParseColour(text, tables));
  if (sizeOption->count() > 0) options.Size = ParseSize(sizeText);
  if (erosionOption->count() > 0) options.Erosion = ParseInRange("--erosion", erosionText, ErosionOff, ErosionMax);
  if (talusOption->count() > 0) options.Talus = ParseInRange("--talus", talusText, TalusMin, TalusMax);
  if (riversOption->count() > 0) options.Rivers = ParseInRange("--rivers", riversText, RiversOff, RiversMax);
  if (lakesOption->count() > 0) options.Lakes = ParseInRange("--lakes", lakesText, LakesOff, LakesMax);
  if (aerialSizeOption->count() > 0) options.AerialSize = ParseAerialSize(aerialSizeText);

  if (app.count("--tiles") > 0) {
    const auto value = ParseWhole(tiles);
    if (!value || !exports::IsTileCount(static_cast<int>(*value)))
      throw TUsageError("--tiles " + Quoted(tiles) + ": must be 2, 4 or 8");
    options.Tiles = static_cast<int>(*value);
  }
  if (app.count("--mesh-step") > 0) {
    const auto value = ParseWhole(meshStep);
    if (!value || *value < 1 || *value > 4096) throw TUsageError("--mesh-step " + Quoted(meshStep) + ": must be 1..4096");
    options.MeshStep = static_cast<int>(*value);
  }
  if (app.count("--normals-convention") > 0) {
    if (convention != "opengl" && convention != "directx")
      throw TUsageError("--normals-convention " + Quoted(convention) + ": must be opengl or directx");
    options.NormalsDirectX = convention == "directx";
  }
  if (app.count("--cell-size") > 0) options.CellSize = ParseMetres("--cell-size", cellSize);
  if (app.count("--height-scale") > 0) options.HeightScale = ParseMetres("--height-scale", heightScale);

  std::vector<std::pair<std::string, std::string>>& outputs = options.Files;
  if (satelliteOption->count() > 0) {
    options.Satellite = PictureOutput("--satellite", satellite);
    outputs.emplace_back("--satellite", satellite);
  }
  if (aerialOption->count() > 0) {
    options.Aerial = PictureOutput("--aerial", aerial);
    outputs.emplace_back("--aerial", aerial);
  }
  if (heightmapOption->count() > 0) {
    options.Heightmap = HeightmapOutput(heightmap);
    for (const std::string& file : TiledFiles(heightmap, options.Tiles)) outputs.emplace_back("--heightmap", file);
  }
  if (dumpOption->count() > 0) {
    if (dump.empty()) throw TUsageError("--dump: the file name is empty");
    options.Dump = dump;
    outputs.emplace_back("--dump", dump);
  }
  if (options.Sidecar)
    for (const std::string& file : TiledFiles(heightmap, options.Tiles))
      outputs.emplace_back("--sidecar", exports::WithExtension(file, ".json"));
  if (masksOption->count() > 0) {
    if (masks.empty() || masks.back() == '/') throw TUsageError("--masks " + Quoted(masks) + ": the prefix names no file");
    options.MasksPrefix = masks;
    for (exports::TCover cover : exports::Covers)
      for (const std::string& file : TiledFiles(masks + "-" + exports::CoverName(cover) + ".png", options.Tiles))
        outputs.emplace_back("--masks", file);
  }
  if (riversJsonOption->count() > 0) {
    if (riversJson.empty()) throw TUsageError("--rivers-json: the file name is empty");
    options.RiversJson = riversJson;
    outputs.emplace_back("--rivers-json", riversJson);
  }
  if (normalsOption->count() > 0) {
    if (LowerExtension(normals) != ".png") UnknownExtension("--normals", normals, ".png");
    options.Normals = normals;
    for (const std::string& file : TiledFiles(normals, options.Tiles)) outputs.emplace_back("--normals", file);
  }
  if (meshOption->count() > 0) {
    options.Mesh = MeshOutput(mesh);
    outputs.emplace_back("--mesh", mesh);
    if (options.Mesh->Format == TMeshFormat::Obj) {
      outputs.emplace_back("--mesh", exports::WithExtension(mesh, ".mtl"));
      outputs.emplace_back("--mesh", exports::WithExtension(mesh, ".png"));
    }
  }
  RequireWith(app, "--sidecar", options.Heightmap.has_value(), "--heightmap");
  RequireWith(app, "--normals-convention", options.Normals.has_value(), "--normals");
  RequireWith(app, "--mesh-step", options.Mesh.has_value(), "--mesh");
  RequireWith(app, "--rivers-json", options.Rivers > RiversOff, "--rivers");
  RequireWith(app, "--tiles", options.Heightmap || options.MasksPrefix || options.Normals,
              "--heightmap, --masks or --normals");
  if (saveSettingsOption->count() > 0) {
    if (saveSettings.empty()) throw TUsageError("--save-settings: the file name is empty");
    options.SaveSettings = saveSettings;
    outputs.emplace_back("--save-settings", saveSettings);
  }
  CheckDistinctOutputs(outputs);
  return options;
}

void ApplyOptions(const TOptions& options, TTables& tables) {
  if (options.SettingsFile) {
    tables.CurrentSettings = options.SettingsFile->Settings;
    tables.CurrentPalette = options.SettingsFile->Palette;
  }
  for (const TSettingChange& change : options.Settings) tables.CurrentSettings[change.Row].Value = change.Value;
  for (const TColourChange& change : options.Colours) {
    TColour& colour = tables.CurrentPalette[change.Row];
    colour.R = change.Colour.R;
    colour.G = change.Colour.G;
    colour.B = change.Colour.B;
  }
}

}  // namespace orvane::cli
