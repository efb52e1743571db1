/*
 * Turns the command line into a checked TOptions, or throws TUsageError with a message that names
 * the option at fault. Parsing has two stages: CLI11 first gathers the raw texts into TArguments,
 * then the Validate functions convert them in a fixed order, each building on what the earlier
 * ones stored in the request. CheckPlan comes last and compares the files the run would write with
 * each other and with its inputs. The tables are only read while parsing; ApplyOptions later puts
 * the settings file and the single changes into them. For a batch, RequestForSeed makes each
 * seed's own request by filling the seed into the output names.
 */
#include "cli/options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string_view>
#include <utility>

#include "cli/suggest.h"
#include "export/formats.h"
#include "export/mesh.h"
#include "export/region.h"
#include "model/map_options.h"
#include "session/map_recipe.h"
#include "session/plan.h"
#include "session/manifest.h"
#include "session/tile_build.h"
#include "settings/presets.h"

namespace orvane::cli {

namespace {

// Argument text as the user would type it again, for messages.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The tile counts --tiles takes, as a sentence's list: "2, 4, 8, 16, 32 or 64".
std::string TileCountsText() {
  // The separator is chosen by position: none before the first count, " or " before the last and a
  // comma before those between, so the text follows the table when counts are added to it.
  std::string text;
  const std::size_t count = std::size(exports::TileCounts);
  for (std::size_t i = 0; i < count; ++i)
    text += (i == 0 ? "" : i + 1 == count ? " or " : ", ") + std::to_string(exports::TileCounts[i]);
  return text;
}

// A whole number: an optional sign and decimal digits, nothing else. Magnitudes beyond any row's
// bounds are held at a value that is still outside every range.
std::optional<long long> ParseWhole(std::string_view text) {
  // A lone sign and an empty text both reach the end before a digit and give no value. There is no
  // trimming, so a space before or after the digits makes the text no whole number.
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i == text.size()) return std::nullopt;
  // Because the value is capped after each digit, value * 10 + 9 stays near ten million million
  // and cannot overflow, however long the text is. The loop still runs to the end after the cap,
  // so that a later letter is found and the text refused.
  constexpr long long limit = 1'000'000'000'000LL;
  long long value = 0;
  for (; i < text.size(); ++i) {
    // The cast matters: isdigit is undefined for a negative char, which a byte of UTF-8 text can
    // be.
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    value = std::min(limit, value * 10 + (text[i] - '0'));
  }
  return negative ? -value : value;
}

// The one way a whole number is read from the command line: checked against [low, high] while it is
// still wide, and only then narrowed, so that no value wraps around into the range. Throws
// TUsageError with `notWhole` when the text is no whole number and `outside` when it lies outside.
int WholeInRange(std::string_view text, int low, int high, const std::string& notWhole,
                 const std::string& outside) {
  // The two failures have separate messages because callers word them differently; a caller that
  // wants one rule for both passes the same text twice. Both bounds are included.
  const auto value = ParseWhole(text);
  if (!value) throw TUsageError(notWhole);
  // With a 32-bit int, 4294967301 would narrow to 5 and pass a range of 0..10. Compared as a long
  // long it is plainly above 10 and is refused.
  if (*value < low || *value > high) throw TUsageError(outside);
  return static_cast<int>(*value);
}

// Splits "NAME=VALUE" at the first '='.
std::pair<std::string, std::string> SplitAssignment(const std::string& option,
                                                    const std::string& text, const char* shape) {
  // Later equals signs stay in the value: "A=B=C" gives "A" and "B=C". Neither part is trimmed, so
  // a space beside the sign belongs to the name or the value.
  const auto eq = text.find('=');
  if (eq == std::string::npos)
    throw TUsageError(option + " " + Quoted(text) + ": expected " + shape);
  return {text.substr(0, eq), text.substr(eq + 1)};
}

// Checks a value against the bounds of its own row and returns the change without making it;
// ApplyOptions makes it later. `what` is the start of the message, so that --set and --seed share
// the check and still name themselves.
TSettingChange CheckSetting(const std::string& what, const TSetting& row, int index,
                            const std::string& valueText) {
  const int value = WholeInRange(
      valueText, row.Min, row.Max, what + ": " + Quoted(valueText) + " is not a whole number",
      what + ": " + valueText + " is outside " + std::to_string(row.Min) + ".." +
          std::to_string(row.Max) + " for " + Quoted(row.Name));
  return TSettingChange{index, value};
}

// "; did you mean "NAME"?" for the known name closest to the one typed, or nothing.
template <typename TRows>
std::string DidYouMean(const std::string& typed, const TRows& rows) {
  // Works for any rows with a Name, which is how settings, palette colours and presets share it.
  // The result is meant to be added to the end of a message and is empty when no name comes close.
  std::vector<std::string> names;
  for (const auto& row : rows) names.emplace_back(row.Name);
  const auto closest = ClosestName(typed, names);
  return closest ? "; did you mean " + Quoted(*closest) + "?" : std::string();
}

// Looks the name up once and keeps the row's index, so that ApplyOptions needs no names. A
// negative index means that no row has the name, and is refused before it can be used to reach
// into the table.
TSettingChange ParseSet(const std::string& text, const TTables& tables) {
  const std::string what = "--set " + Quoted(text);
  const auto [name, valueText] = SplitAssignment("--set", text, "NAME=VALUE");
  const int row = FindSettingRow(tables.CurrentSettings, name);
  if (row < 0)
    throw TUsageError(what + ": there is no settings row named " + Quoted(name) + " (see --list)" +
                      DidYouMean(name, tables.CurrentSettings));
  return CheckSetting(what, tables.CurrentSettings[row], row, valueText);
}

// Resolves the name as ParseSet does, then reads three channels. The name is looked up first, so a
// text wrong in both parts is reported for its name.
TColourChange ParseColour(const std::string& text, const TTables& tables) {
  const std::string what = "--colour " + Quoted(text);
  const auto [name, rgbText] = SplitAssignment("--colour", text, "NAME=R,G,B");
  const int row = FindColourRow(tables.CurrentPalette, name);
  if (row < 0)
    throw TUsageError(what + ": there is no palette colour named " + Quoted(name) +
                      " (see --list)" + DidYouMean(name, tables.CurrentPalette));

  // The loop takes the pieces that end in a comma and the line after it takes the rest, so
  // "120,200,255" gives three. "1,2" gives two and is refused for its shape, while "1,2," gives a
  // third, empty piece that passes the count and then fails as no whole number.
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t comma; (comma = rgbText.find(',', start)) != std::string::npos;
       start = comma + 1)
    parts.push_back(rgbText.substr(start, comma - start));
  parts.push_back(rgbText.substr(start));
  if (parts.size() != 3) throw TUsageError(what + ": expected NAME=R,G,B");

  static constexpr const char* channels[3] = {"red", "green", "blue"};
  std::uint8_t rgb[3] = {};
  for (int i = 0; i < 3; ++i) {
    const std::string channel = what + ": " + channels[i] + " ";
    // WholeInRange has already held the value to 0..255, so the cast to a byte loses nothing. The
    // message names the channel, as in "green 300 is outside 0..255".
    rgb[i] = static_cast<std::uint8_t>(
        WholeInRange(parts[i], 0, 255, channel + Quoted(parts[i]) + " is not a whole number",
                     channel + parts[i] + " is outside 0..255"));
  }
  return TColourChange{row, TRGB{rgb[0], rgb[1], rgb[2]}};
}

// Builds the messages for a numeric option whose only rule is a range; low and high are both
// accepted.
int ParseInRange(const char* option, const std::string& text, int low, int high) {
  const std::string what = std::string(option) + " " + Quoted(text);
  return WholeInRange(text, low, high, what + ": not a whole number",
                      what + ": outside " + std::to_string(low) + ".." + std::to_string(high));
}

// A whole number that must also be one of a few values.
int ParseOneOf(const std::string& text, int low, int high, bool (*allowed)(int),
               const std::string& message) {
  // The range has to span every allowed value, since it is tested first. It also means that
  // `allowed` is asked only about numbers that fit an int. Not whole, out of range and not in the
  // list all give the same message, which states the whole rule.
  const int value = WholeInRange(text, low, high, message, message);
  if (!allowed(value)) throw TUsageError(message);
  return value;
}

// The names are matched by EdgesNamed; this adds the option and the two choices to the failure.
TEdges ParseEdges(const std::string& text) {
  const std::optional<TEdges> edges = EdgesNamed(text);
  if (!edges) throw TUsageError("--edges " + Quoted(text) + ": must be open or island");
  return *edges;
}

// The preset of that name, or the usage error that lists them (with "did you mean" when one is
// close).
const TPreset& FindNamedPreset(const std::string& name) {
  // The reference is to the row FindPreset points at, not to a copy, so it is usable only as long
  // as that row exists.
  if (const TPreset* preset = FindPreset(name)) return *preset;
  throw TUsageError("--preset " + Quoted(name) + ": there is no preset of that name (" +
                    PresetNames() + ")" + DidYouMean(name, Presets()));
}

// The first and last entries of MapSides serve as the bounds, so the list must run from smallest
// to largest. A side such as 300 lies between them and is then refused by IsMapSide.
int ParseSize(const std::string& text) {
  return ParseOneOf(text, MapSides.front(), MapSides.back(), IsMapSide,
                    "--size " + Quoted(text) + ": the map's side must be " + MapSidesText);
}

// Reads "2048x1024" as width 2048 and height 1024. The shape is checked in full first, so that the
// messages about ranges are given only when both halves are numbers.
std::pair<int, int> ParseAerialSize(const std::string& text) {
  const std::string what = "--aerial-size " + Quoted(text);
  const std::string shape = what + ": expected WxH, e.g. 2048x1024";
  const auto x = text.find_first_of("xX");
  // The npos test has to stand first: it also covers the empty text, and without it x + 1 would
  // wrap to 0. When the x is the last character, text[x + 1] is the string's closing null, which
  // may be read. Signs are tested here because ParseWhole would accept them.
  if (x == std::string::npos || text[0] == '+' || text[0] == '-' || text[x + 1] == '+' ||
      text[x + 1] == '-' || !ParseWhole(text.substr(0, x)) || !ParseWhole(text.substr(x + 1)))
    throw TUsageError(shape);
  const std::string widthRule = what + ": the width must be a multiple of 4 from 4 to 8192";
  const int width = WholeInRange(text.substr(0, x), 4, 8192, shape, widthRule);
  // The range alone lets 2050 through; 2050 % 4 is 2, so it is refused with the same rule as a
  // width out of range.
  if (width % 4 != 0) throw TUsageError(widthRule);
  const int height = WholeInRange(text.substr(x + 1), 2, 4096, shape,
                                  what + ": the height must be from 2 to 4096");
  return {width, height};
}

// Ends in a throw on every path, which lets callers go on as if the extension were known. The
// standard library gives no extension for a name such as ".png", so that name gets the message for
// a missing one.
[[noreturn]] void UnknownExtension(const std::string& option, const std::string& path,
                                   const std::string& allowed) {
  const std::string extension = std::filesystem::path(path).extension().string();
  throw TUsageError(option + " " + Quoted(path) + ": " +
                    (extension.empty() ? std::string("the file name has no extension")
                                       : "unknown file type " + Quoted(extension)) +
                    " (use " + allowed + ")");
}

// The format of an output file, from its extension by the format table.
template <typename TFormat, std::size_t N>
TFormat FormatFor(const char* option, const std::string& path,
                  const exports::TFormatRow<TFormat> (&rows)[N]) {
  // The table is taken by reference to an array, so its length N is deduced and callers pass only
  // the table. The same table decides the format and supplies the list of extensions in the
  // message, which keeps the two in step.
  const auto row = exports::FormatOf(rows, path);
  if (!row) UnknownExtension(option, path, exports::ExtensionList(rows));
  return row->Format;
}

// A length in metres: a decimal number above 0 and at most a thousand kilometres.
double ParseMetres(const std::string& option, const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  // from_chars ignores the locale, so the decimal point is a point everywhere. The fixed format
  // takes no exponent, and neither a leading space nor a plus sign is accepted.
  const auto [ptr, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
  // Comparing ptr with end refuses a number with something after it, such as "1.5m". The isfinite
  // test is needed because from_chars reads "inf" and "nan" as numbers, and a NaN would slip
  // through both comparisons below.
  if (text.empty() || error != std::errc() || ptr != end || !std::isfinite(value))
    throw TUsageError(option + " " + Quoted(text) + ": not a number of metres");
  if (value <= 0 || value > 1e6)
    throw TUsageError(option + " " + text + ": must be above 0 and at most 1000000");
  return value;
}

// The option that asks for a planned file, for messages.
const char* OptionOf(session::TFileKind kind) {
  using session::TFileKind;
  // Several kinds share an option because one option plans several files: --masks gives masks and
  // traces, --mesh the mesh with its material and texture. A new kind needs a case here, or
  // messages about its file would start with an empty option.
  switch (kind) {
    case TFileKind::Settings: return "--save-settings";
    case TFileKind::Satellite: return "--satellite";
    case TFileKind::Aerial: return "--aerial";
    case TFileKind::Heightmap: return "--heightmap";
    case TFileKind::Dump: return "--dump";
    case TFileKind::Sidecar: return "--sidecar";
    case TFileKind::Mask:
    case TFileKind::Trace: return "--masks";
    case TFileKind::Normals: return "--normals";
    case TFileKind::Albedo: return "--albedo";
    case TFileKind::Splat:
    case TFileKind::ImportNotes: return "--engine";
    case TFileKind::MeshTexture:
    case TFileKind::MeshMaterial:
    case TFileKind::Mesh: return "--mesh";
    case TFileKind::Rivers: return "--rivers-json";
    case TFileKind::Trees: return "--trees";
  }
  return "";
}

// Two files of the run that are one would leave only the later one, and an output over the
// settings file read would lose it: refuse both up front. Names do not tell (links, hard links,
// "deep/../y.png", bind mounts); the plan compares the files themselves.
void CheckPlan(const TOptions& options) {
  // NewMap must be set, as ValidateMap does, since its side and its traces decide which files are
  // planned.
  const session::TRequest& request = options.Request;
  const auto planned = [&](const session::TRequest& one) {
    return session::PlanFiles(one, request.NewMap->Side, exports::TracesOf(*request.NewMap));
  };
  // A batch's files are checked together: "{seed}1.png" of seed 1 is "{seed}.png" of seed 11.
  session::TPlan plan;
  // Without seeds there is one plan for the request as it stands. With seeds the loop below adds
  // each seed's files instead, and the unfilled names are never planned.
  if (options.Seeds.empty()) plan = planned(request);
  for (const int seed : options.Seeds) {
    const session::TPlan one = planned(RequestForSeed(request, seed));
    plan.Files.insert(plan.Files.end(), one.Files.begin(), one.Files.end());
  }
  std::optional<std::size_t> sheet;
  // The sheet's place in the list is remembered because its kind cannot tell it apart: it is
  // entered as a satellite view, and the message must still say --contact-sheet.
  if (options.ContactSheet) {
    sheet = plan.Files.size();
    plan.Files.push_back({*options.ContactSheet, session::TFileKind::Satellite, {}});
  }
  // The manifest and the part of each tile beside it (a tile's part, "world_x0_y0.json", is the
  // name of a sidecar of "world.r16"): whichever the run writes, no tile run may write over them.
  const std::size_t manifestFrom = plan.Files.size();
  // These entries go last, so that an index of manifestFrom or more is enough to recognise them.
  // With 4 tiles a side that is the manifest and 16 parts, even for a run that builds one tile.
  if (options.Manifest) {
    plan.Files.push_back({*options.Manifest, session::TFileKind::Settings, {}});
    const int tiles = request.Exports.Tiles;
    for (int j = 0; j < tiles; ++j)
      for (int i = 0; i < tiles; ++i)
        plan.Files.push_back(
            {session::ManifestPartPath(*options.Manifest, {i, j}), session::TFileKind::Settings, {}});
  }
  const auto same = session::FindSameFile(plan, request.Inputs);
  if (!same) return;
  const auto option = [&](std::size_t at) {
    // Position is asked before kind, since the manifest and the contact sheet were entered under
    // borrowed kinds. With no contact sheet, `sheet` is empty and equals no index.
    if (at >= manifestFrom) return std::string("--manifest");
    return std::string(at == sheet ? "--contact-sheet" : OptionOf(plan.Files[at].Kind));
  };
  // The later file takes the blame and the earlier one is what it is compared with. An input can
  // be named outright because ValidateMap enters the settings file and nothing else.
  throw TUsageError(option(same->Later) + " " + Quoted(plan.Files[same->Later].Path) +
                    ": the same file as " +
                    (same->EarlierIsInput ? std::string("--settings") : option(same->Earlier)));
}

}  // namespace

namespace {

// The command line as typed: each option of one value as its text, with whether it was given.
struct TArguments {
  // An empty string here does not mean that the option was left out, since a user can type an
  // empty value; Has answers that. The texts stay unchecked until the Validate functions read
  // them.
  std::string Seed, Size, AerialSize, Erosion, Talus, Rivers, Lakes, Edges, RiversJson, Satellite,
      Aerial, Heightmap, Dump, Masks, Normals, Convention, Mesh, MeshStep, MeshError, CellSize,
      HeightScale, Tiles, Settings, Preset, SaveSettings, Seeds, ContactSheet, Heights, Albedo,
      Trees, TreeDensity, ExportSize, Tile, Manifest, JoinManifest, CheckManifest;
  // Engine is flat: each --engine adds its name and then its prefix, so one use gives two entries
  // and two uses give four.
  std::vector<std::string> Sets, Colours, Engine;
  bool Sidecar = false;
  bool AlbedoTrees = false;
  std::vector<std::string> Given;  // the options given, by their long names

  // The name must be the long one with its dashes, as "--seed"; -s is recorded under it too. A
  // misspelled name simply counts as not given, with no other sign of the mistake.
  bool Has(const char* option) const {
    return std::find(Given.begin(), Given.end(), option) != Given.end();
  }
};

// An option that only changes another must come with it.
void RequireWith(const TArguments& arguments, const char* option, bool given, const char* needs) {
  // `given` says whether the thing needed is present, not whether the option is. Callers work it
  // out from the finished request, so an output that came from elsewhere than its own option can
  // count.
  if (arguments.Has(option) && !given) throw TUsageError(std::string(option) + " needs " + needs);
}

// Declares every option on `app`, its value going into `arguments` or `options`. Options of one
// value accept repeats (taking the last) so that a repeat is reported in the tool's own words;
// they are listed in `singles`.
void DeclareOptions(CLI::App& app, TArguments& a, TOptions& options,
                    std::vector<CLI::Option*>& singles) {
  const auto single = [&](const std::string& name, std::string& value, const std::string& type,
                          const std::string& help) {
    // CLI11 keeps a reference to `value`, so the TArguments must outlive the parse. The option
    // pointer belongs to the app, and `singles` is usable only as long as the app is.
    singles.push_back(app.add_option(name, value, help)
                          ->type_name(type)
                          ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast));
  };
  single("-s,--seed", a.Seed, "N",
         "map seed 0..65535; without it one is drawn from the clock and printed");
  single("--seeds", a.Seeds, "A-B|A,B,...",
         "make one map per seed, A to B or a list, at most " + std::to_string(MaxBatchSeeds) +
             ", side by side on the cores; every output's name must hold {seed}, replaced by the "
             "seed");
  single(
      "--contact-sheet", a.ContactSheet, "FILE",
      "with --seeds, write the batch's satellite views as one picture, the seed under each (.png)");
  single("--size", a.Size, "N",
         "the map's side in cells: 257, 513 (the default), 1025, 2049, 4097, 8193 or 16385; every"
         " size is the"
         " same land in finer or coarser detail");
  single("--erosion", a.Erosion, "N",
         "let rivers carve valleys, slopes creep and rock fall, strength 0..100 (0, the default, is"
         " off; 50 suits most maps, at every size)");
  single("--talus", a.Talus, "DEG",
         "the steepest slope rockfall leaves, in degrees 10..80 (default 50)");
  single("--rivers", a.Rivers, "N",
         "draw rivers where enough water gathers, 0..100 (0, the default, is none; the more, the"
         " smaller the streams drawn; try 50)");
  single("--lakes", a.Lakes, "N",
         "keep lakes in the land's hollows, 0..100 (0, the default, fills them; the more, the"
         " shallower the hollows that keep their water; try 50)");
  single("--edges", a.Edges, "KIND",
         "open (the default: the land runs on past the edges) or island (the land falls to the sea"
         " toward the edges)");
  single("--aerial-size", a.AerialSize, "WxH",
         "the aerial picture's size, W a multiple of 4 up to 8192, H up to 4096 (default "
         "1024x512 at 513, scaled with the map: 4096x2048 at 2049 and 4097, 8192x4096 above)");
  // Without allow_extra_args(false) an option that fills a vector would go on taking the arguments
  // after it, and a stray word after --set would be read as another assignment instead of being
  // reported.
  app.add_option("--set", a.Sets, "set a settings row by its exact name (repeatable)")
      ->type_name("NAME=VALUE")
      ->allow_extra_args(false);
  app.add_option("--colour", a.Colours, "set a palette colour by its exact name (repeatable)")
      ->type_name("NAME=R,G,B")
      ->allow_extra_args(false);
  single("--satellite", a.Satellite, "FILE", "write the satellite view (.bmp or .png)");
  single("--aerial", a.Aerial, "FILE", "write the aerial view (.bmp or .png)");
  single("--heightmap", a.Heightmap, "FILE",
         "write the heights, side x side (.png 16-bit greyscale, .r16 or .raw 16-bit "
         "little-endian, .exr or .tif 32-bit float metres)");
  single("--heights", a.Heights, "LAYER",
         "the heights of heightmaps, normal maps, meshes and sidecars: ground (the default: rock, "
         "sand and snow, without trees, grass or water) or final (trees and water surface in)");
  single("--dump", a.Dump, "FILE", "write all six layers in the map dump format");
  app.add_flag(
      "--sidecar", a.Sidecar,
      "beside each heightmap write FILE.json: its samples in metres and all that made the map");
  single("--masks", a.Masks, "PREFIX",
         "write one 8-bit greyscale mask per cover: PREFIX-rock.png, -grass, -trees, -sand, "
         "-snow, -water; a map with erosion, rivers or lakes adds -flow, -sediment, -river, -lake "
         "and -drainage (16-bit, log2 of the area)");
  single(
      "--rivers-json", a.RiversJson, "FILE",
      "write the rivers as GeoJSON LineStrings (source to mouth, joined at confluences; metres and "
      "cells, width and discharge per vertex); needs --rivers");
  single("--normals", a.Normals, "FILE", "write the normal map of the heights (.png)");
  single("--albedo", a.Albedo, "FILE",
         "write the unlit colours, side x side, aligned with the heightmap (.png); the mesh's "
         "texture is the same");
  app.add_flag("--albedo-trees", a.AlbedoTrees,
               "lay the trees' colours into the albedo and the mesh's texture (default: the "
               "ground under them)");
  single("--trees", a.Trees, "FILE",
         "list every tree: cell, metres, ground and tree height, colour (.csv or .json)");
  single("--tree-density", a.TreeDensity, "PERCENT",
         "list about this share of the trees, 1..100 (default 100), the same ones every run");
  single("--normals-convention", a.Convention, "NAME",
         "opengl (green up, the default) or directx (green down)");
  single("--mesh", a.Mesh, "FILE",
         "write a mesh of the heights (.glb, .obj with .mtl and .png, .stl)");
  single("--mesh-step", a.MeshStep, "N",
         "sample every N-th cell for the mesh, and the last (default 1)");
  single("--export-size", a.ExportSize, "N",
         "write heightmaps, masks, normal maps and albedos N x N, 33..8193 (default: the map's "
         "side): heights interpolated with their lowest and highest kept, the rest by area");
  // Each use takes exactly two texts. TakeAll keeps those of repeated uses instead of failing in
  // CLI11's words, and ValidateEngine then sees more than two entries and reports the repeat.
  app.add_option("--engine", a.Engine,
                 "write the complete set for unity, unreal, godot or blender under PREFIX, in "
                 "that engine's layout, and PREFIX-import.txt with the numbers its import dialog "
                 "asks for (see docs/engines.md)")
      ->type_name("NAME PREFIX")
      ->type_size(2)
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  single("--mesh-error", a.MeshError, "METRES",
         "simplify the mesh (of --mesh or --engine blender): as few triangles as keep every "
         "cell within METRES of its height (e.g. 0.5), cut into --tiles that meet without "
         "cracks, with the sea, lakes and rivers as a Water mesh in a .glb; without it --mesh "
         "writes the full grid and --engine blender simplifies within a 2048th of "
         "--height-scale (0.5 m on a 4097 map)");
  single("--cell-size", a.CellSize, "METRES", "metres from one cell to the next (default 1)");
  single("--height-scale", a.HeightScale, "METRES",
         "metres that height 65535 stands for (default: the aerial view's proportions, 128 m for"
         " 513 cells of 1 m)");
  single("--tiles", a.Tiles, "K",
         "cut heightmaps, masks, normal maps, albedos and a simplified mesh into K x K tiles (" +
             TileCountsText() + ")");
  single("--tile", a.Tile, "I,J",
         "with --tiles, build only tile I,J (I the column, J the row, from 0 at the top left) and "
         "write its files alone, the same bytes as the whole build's; needs the seed given");
  single("--manifest", a.Manifest, "FILE",
         "with --tiles, write FILE (.json): the map, the command and every tile's files with their "
         "sizes and SHA-256; with --tile, the tile's part FILE_xI_yJ.json beside it");
  single("--join-manifest", a.JoinManifest, "FILE",
         "gather the parts FILE_xI_yJ.json of --tile builds into FILE, then exit");
  single("--check-manifest", a.CheckManifest, "FILE",
         "check every tile's files against FILE; print the missing or broken tiles with the "
         "command that builds each again; status 0 when all are whole, 1 otherwise");
  // The options named in this help are the ones ValidateMap applies after the file is read. An
  // option that joins them there belongs in this list as well.
  single(
      "--settings", a.Settings, "FILE",
      "read a settings file (.orvane), or a heightmap's sidecar (.json), first; --seed, --set, "
      "--colour, --size, --erosion, --talus, --rivers, --lakes and --edges change what it gives");
  single("--preset", a.Preset, "NAME",
         "start from a preset shipped with the program (" + PresetNames() +
             "); the options that --settings lists change what it gives");
  single("--save-settings", a.SaveSettings, "FILE",
         "write the settings this run uses (the drawn seed included) as a settings file");
  // These flags need no checking of their own text, so they go straight into the options rather
  // than through TArguments.
  app.add_flag("--trace-stages", options.TraceStages,
               "after each generation stage print: stage NAME fnv HEX seed N");
  app.add_flag("--list", options.List, "print the settings rows and palette colours, then exit");
  app.add_flag("-q,--quiet", options.Quiet, "no progress output");
}

// Reads the command line into `arguments` and the flags of `options`; false when help was asked
// for (options.HelpText holds it).
bool ParseArguments(const std::vector<std::string>& args, TArguments& arguments,
                    TOptions& options) {
  // The app lives only within this function, so all that later steps need is copied out before it
  // ends: the texts through their references, the names of the given options and the help text.
  CLI::App app{
      "Generates an Orvane 2 terrain map without a window and writes its pictures and data.",
      "orvane2-cli"};
  app.footer(
      "Exit status: 0 done, 1 an output could not be written or the run failed, 2 bad input.\n"
      "Names are the exact names that --list shows, e.g. --set \"Water Level=25000\" --colour "
      "\"Sky=120,200,255\".");
  std::vector<CLI::Option*> singles;
  DeclareOptions(app, arguments, options, singles);
  // CLI11 takes the first entry for the program's name and skips it. The other pointers lead into
  // `args`, which stays unchanged during the parse.
  std::vector<const char*> argv{"orvane2-cli"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  try {
    // The help request and the leftover arguments are both kinds of ParseError in CLI11, so their
    // handlers must stand before the general one or they would never be reached.
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::CallForHelp&) {
    options.Help = true;
    options.HelpText = app.help();
    return false;
  } catch (const CLI::ExtrasError&) {
    // Name the first thing that was not understood, as it was typed.
    const std::string first = app.remaining().empty() ? std::string() : app.remaining().front();
    // A leading dash decides the wording: "--sead" is an unknown option, "map.png" an unexpected
    // argument.
    throw TUsageError((first.starts_with('-') ? "unknown option " : "unexpected argument ") +
                      Quoted(first) + " (see --help)");
  } catch (const CLI::ParseError& error) {
    throw TUsageError(error.what());
  }
  // TakeLast let a repeated option through the parse, so the count is the one remaining trace of
  // the repeat.
  for (const CLI::Option* once : singles)
    if (once->count() > 1) throw TUsageError(once->get_name() + " given twice");
  // CLI11 stores long names without dashes, so they are put back to match what Has looks for. The
  // list follows the order of declaration, not the order typed.
  for (const CLI::Option* option : app.get_options())
    if (option->count() > 0 && !option->get_lnames().empty())
      arguments.Given.push_back("--" + option->get_lnames().front());
  return true;
}

// The settings file, the settings and colours, and the new map's options.
void ValidateMap(const TArguments& a, const TTables& tables, TOptions& options) {
  // Starts from the default map options. The reference stays good through the function because the
  // lines below assign to the same object and do not emplace it again.
  TMapOptions& map = options.Request.NewMap.emplace();
  // The settings file or preset comes first: it is read against the defaults, and what follows
  // changes it.
  if (a.Has("--settings") && a.Has("--preset"))
    throw TUsageError("--settings and --preset both give the settings to start from");
  if (a.Has("--settings")) {
    try {
      // A settings file that cannot be used is bad input rather than a failed run, so its error
      // becomes a TUsageError with the option and the file in front.
      options.SettingsFile = session::ReadMapRecipe(a.Settings, tables);
    } catch (const TSettingsError& error) {
      throw TUsageError("--settings " + Quoted(a.Settings) + ": " + error.Detail);
    }
    // Entering the file as an input is what lets CheckPlan refuse an output that would write over
    // it.
    options.Request.Inputs.push_back(a.Settings);
  }
  if (a.Has("--preset")) options.SettingsFile = ReadPreset(FindNamedPreset(a.Preset), tables);
  if (options.SettingsFile) {
    // The file or preset replaces the map options as a whole, and also says whether a seed came
    // with it. Anything set on `map` before this point would be lost.
    options.SeedGiven = options.SettingsFile->SeedGiven;
    map = options.SettingsFile->Options;
  }
  for (const std::string& text : a.Sets) {
    options.Settings.push_back(ParseSet(text, tables));
    // Only the row counts here, so naming the seed's row with --set gives the seed just as --seed
    // does.
    if (options.Settings.back().Row == RowSeed) options.SeedGiven = true;
  }
  if (a.Has("--seed")) {
    // The change is added after those of --set, and ApplyOptions goes through the list in order.
    // With --set "Seed=5" and --seed 7 the list holds 5 and then 7, so the seed is 7 whichever was
    // typed first.
    options.Settings.push_back(
        CheckSetting("--seed " + Quoted(a.Seed), tables.CurrentSettings[RowSeed], RowSeed, a.Seed));
    options.SeedGiven = true;
  }
  for (const std::string& text : a.Colours) options.Colours.push_back(ParseColour(text, tables));
  // Each of these is touched only when its option was given; otherwise the value of the file, the
  // preset or the default stands.
  if (a.Has("--size")) map.Side = ParseSize(a.Size);
  if (a.Has("--erosion"))
    map.ErosionStrength = ParseInRange("--erosion", a.Erosion, ErosionOff, ErosionMax);
  if (a.Has("--talus")) map.TalusDegrees = ParseInRange("--talus", a.Talus, TalusMin, TalusMax);
  if (a.Has("--rivers")) map.Rivers = ParseInRange("--rivers", a.Rivers, RiversOff, RiversMax);
  if (a.Has("--lakes")) map.Lakes = ParseInRange("--lakes", a.Lakes, LakesOff, LakesMax);
  if (a.Has("--edges")) map.Edges = ParseEdges(a.Edges);
}

// --engine NAME PREFIX: the engine's own set of files, in place of the outputs it writes itself.
void ValidateEngine(const TArguments& a, session::TRequest& request) {
  // Runs after the units and the tile count are stored, and before the checks that an option has
  // its output, so that the files ApplyEngine adds are there to satisfy them.
  if (!a.Has("--engine")) return;
  if (a.Engine.size() != 2) throw TUsageError("--engine given twice");
  const std::string what = "--engine " + Quoted(a.Engine[0]) + " " + Quoted(a.Engine[1]);
  const auto engine = exports::EngineNamed(a.Engine[0]);
  if (!engine) throw TUsageError(what + ": the engine must be unity, unreal, godot or blender");
  // The names are made by adding to the prefix, so one that is empty or ends in a slash would
  // leave no name of the user's own.
  if (a.Engine[1].empty() || a.Engine[1].back() == '/')
    throw TUsageError(what + ": the prefix names no file");
  // The engine's set has its own names and formats for these outputs, so one typed as well is
  // refused rather than silently replaced.
  for (const char* own : {"--heightmap", "--sidecar", "--masks", "--normals", "--albedo", "--mesh"})
    if (a.Has(own))
      throw TUsageError(what + ": the engine writes its own files; leave out " + std::string(own));
  exports::TExportRequest& exports = request.Exports;
  const bool powerOfTwoPlusOne =
      *engine == exports::TEngine::Unity || *engine == exports::TEngine::Godot;
  // A size of 2^n + 1 has exactly one bit set once 1 is taken off: 1025 gives 1024 and passes,
  // 1000 gives 999 and fails. The cast is there because has_single_bit takes unsigned types only.
  // With no --export-size there is nothing to check.
  if (const auto size = exports.ExportSize;
      size && powerOfTwoPlusOne && !std::has_single_bit(static_cast<unsigned>(*size - 1)))
    throw TUsageError(what + ": " + a.Engine[0] +
                      " takes heightmaps of 2^n + 1 a side (33, 65, ... 4097, 8193)");
  exports::ApplyEngine(*engine, a.Engine[1], request.NewMap->Side, exports);
}

// The views, the dump, the settings file to save and the exports, with their formats and units.
void ValidateOutputs(const TArguments& a, TOptions& options) {
  // The order of the steps matters. The tile count is read before the export size that must divide
  // by it, the units before the engine that uses them, and the engine before the checks on which
  // outputs are present. NewMap must be set already.
  session::TRequest& request = options.Request;
  exports::TExportRequest& exports = request.Exports;
  if (a.Has("--satellite"))
    request.Satellite = session::TView{
        a.Satellite, FormatFor("--satellite", a.Satellite, exports::PictureFormats), {}};
  if (a.Has("--aerial"))
    request.Aerial =
        session::TView{a.Aerial, FormatFor("--aerial", a.Aerial, exports::PictureFormats), {}};
  // The text is checked even when no aerial view was asked for, so a mistake in it is still
  // reported. Without this option the view keeps the empty size it was made with.
  if (a.Has("--aerial-size")) {
    const auto [width, height] = ParseAerialSize(a.AerialSize);
    if (request.Aerial) request.Aerial->Size = TPictureSize{width, height};
  }
  if (a.Has("--heightmap")) {
    exports.Heightmap = a.Heightmap;
    exports.HeightmapFormat = FormatFor("--heightmap", a.Heightmap, exports::HeightmapFormats);
  }
  if (a.Has("--dump")) {
    if (a.Dump.empty()) throw TUsageError("--dump: the file name is empty");
    request.Dump = a.Dump;
  }
  exports.Sidecar = a.Sidecar;
  if (a.Has("--masks")) {
    if (a.Masks.empty() || a.Masks.back() == '/')
      throw TUsageError("--masks " + Quoted(a.Masks) + ": the prefix names no file");
    exports.MasksPrefix = a.Masks;
  }
  if (a.Has("--normals")) {
    // LowerExtension makes the comparison blind to case, so "N.PNG" is accepted.
    if (exports::LowerExtension(a.Normals) != exports::NormalsExtension)
      UnknownExtension("--normals", a.Normals, exports::NormalsExtension);
    exports.Normals = a.Normals;
  }
  if (a.Has("--normals-convention")) {
    if (a.Convention != "opengl" && a.Convention != "directx")
      throw TUsageError("--normals-convention " + Quoted(a.Convention) +
                        ": must be opengl or directx");
    if (a.Convention == "directx") exports.NormalConvention = exports::TNormalConvention::DirectX;
  }
  if (a.Has("--heights")) {
    if (a.Heights != "ground" && a.Heights != "final")
      throw TUsageError("--heights " + Quoted(a.Heights) + ": must be ground or final");
    exports.Heights =
        a.Heights == "final" ? exports::THeightLayer::Final : exports::THeightLayer::Ground;
  }
  if (a.Has("--albedo")) {
    if (exports::LowerExtension(a.Albedo) != exports::AlbedoExtension)
      UnknownExtension("--albedo", a.Albedo, exports::AlbedoExtension);
    exports.Albedo = a.Albedo;
  }
  if (a.AlbedoTrees) exports.AlbedoTrees = exports::TTreeColours::With;
  if (a.Has("--trees")) {
    exports.Trees = a.Trees;
    exports.TreesFormat = FormatFor("--trees", a.Trees, exports::TreeListFormats);
  }
  if (a.Has("--tree-density"))
    exports.TreeDensity = ParseInRange("--tree-density", a.TreeDensity, 1, exports::TreeDensityAll);
  if (a.Has("--mesh")) {
    exports.Mesh = a.Mesh;
    exports.MeshFormat = FormatFor("--mesh", a.Mesh, exports::MeshFormats);
  }
  if (a.Has("--mesh-step")) {
    // One rule serves as both messages of WholeInRange, since a step that is no number and one out
    // of range call for the same answer.
    const std::string rule = "--mesh-step " + Quoted(a.MeshStep) + ": must be 1..4096";
    exports.MeshStep = WholeInRange(a.MeshStep, 1, 4096, rule, rule);
  }
  if (a.Has("--mesh-error")) exports.MeshError = ParseMetres("--mesh-error", a.MeshError);
  // The size of a full grid follows from the side and the step, so it can be refused before any
  // work. A simplified mesh is left out because its size depends on the land. The step and the
  // error must both be read by now.
  if (exports.Mesh && !exports.MeshError && exports.MeshFormat == exports::TMeshFormat::Glb &&
      !exports::GlbFits(request.NewMap->Side, exports.MeshStep))
    throw TUsageError("--mesh " + Quoted(*exports.Mesh) + ": a .glb of a " +
                      std::to_string(request.NewMap->Side) + " map at mesh step " +
                      std::to_string(exports.MeshStep) +
                      " passes the format's 4 GB; take --mesh-step 2 or more, or --mesh-error");
  if (a.Has("--tiles"))
    exports.Tiles =
        ParseOneOf(a.Tiles, std::ranges::min(exports::TileCounts),
                   std::ranges::max(exports::TileCounts), exports::IsTileCount,
                   "--tiles " + Quoted(a.Tiles) + ": must be " + TileCountsText());
  if (a.Has("--export-size")) {
    const int size =
        ParseInRange("--export-size", a.ExportSize, exports::ExportSizeMin, exports::ExportSizeMax);
    // Neighbouring tiles share their edge samples, so it is the size less 1 that is divided. With
    // 4 tiles, 1025 leaves 1024, or 256 steps a tile; 1000 leaves 999, which 4 does not divide.
    if ((size - 1) % exports.Tiles != 0)
      throw TUsageError("--export-size " + a.ExportSize + ": " + std::to_string(exports.Tiles) +
                        " tiles need a size of a multiple of " + std::to_string(exports.Tiles) +
                        " plus 1");
    exports.ExportSize = size;
  }
  // Before the engine, whose mesh bound follows the units.
  const double cellSize = a.Has("--cell-size") ? ParseMetres("--cell-size", a.CellSize) : 1.0;
  // Without --height-scale the scale follows from both the side and the cell size, so the cell
  // size has to be known first. An explicit scale is taken as typed, whatever the cell size.
  exports.Units =
      exports::TUnits{cellSize, a.Has("--height-scale")
                                    ? ParseMetres("--height-scale", a.HeightScale)
                                    : exports::DefaultHeightScale(request.NewMap->Side, cellSize)};
  ValidateEngine(a, request);
  RequireWith(a, "--export-size",
              exports.Heightmap || exports.MasksPrefix || exports.Normals || exports.Albedo,
              "--heightmap, --masks, --normals or --albedo");
  if (a.Has("--rivers-json")) {
    if (a.RiversJson.empty()) throw TUsageError("--rivers-json: the file name is empty");
    exports.RiversJson = a.RiversJson;
  }
  // Tests the map's value and not the option, so rivers switched on by a settings file or a preset
  // are enough, while --rivers 0 is not.
  RequireWith(a, "--rivers-json", request.NewMap->Rivers > RiversOff, "--rivers");
  RequireWith(a, "--sidecar", exports.Heightmap.has_value(), "--heightmap");
  RequireWith(a, "--normals-convention", exports.Normals.has_value(), "--normals");
  RequireWith(a, "--mesh-step", exports.Mesh.has_value(), "--mesh");
  RequireWith(a, "--tree-density", exports.Trees.has_value(), "--trees");
  RequireWith(a, "--albedo-trees", exports.Albedo || exports.Mesh, "--albedo or --mesh");
  // The mesh may come from the engine here, which is why these checks follow ValidateEngine.
  RequireWith(a, "--mesh-error", exports.Mesh.has_value(), "--mesh or --engine blender");
  if (a.Has("--mesh-error") && a.Has("--mesh-step"))
    throw TUsageError("--mesh-error: a simplified mesh takes no --mesh-step");
  // A mesh counts only when it is simplified, because a full-grid mesh is not cut. The views, the
  // dump and the tree list are not cut either, so they do not make --tiles useful.
  RequireWith(a, "--tiles",
              exports.Heightmap || exports.MasksPrefix || exports.Normals || exports.Albedo ||
                  exports.MeshError,
              "--heightmap, --masks, --normals, --albedo or --mesh-error");
  if (a.Has("--save-settings")) {
    if (a.SaveSettings.empty()) throw TUsageError("--save-settings: the file name is empty");
    request.SaveSettings = a.SaveSettings;
  }
}

// "A-B" or "A,B,...": seeds 0..65535, at most MaxBatchSeeds, none twice.
std::vector<int> ParseSeeds(const std::string& text) {
  // A dash anywhere selects the range form, so the two forms cannot be mixed: "1-3,7" splits into
  // "1" and "3,7", and the second is no number. The list form keeps the order typed.
  const std::string what = "--seeds " + Quoted(text);
  const auto seed = [&](const std::string& part) {
    const auto value = ParseWhole(part);
    // ParseWhole would accept a sign, so it is refused here. That also settles "1--3", whose
    // second half is "-3", and leaves only the upper bound to test.
    if (!value || part.starts_with('+') || part.starts_with('-'))
      throw TUsageError(what + ": expected A-B or a list A,B,... of seeds");
    if (*value > 65535) throw TUsageError(what + ": " + part + " is outside 0..65535");
    return static_cast<int>(*value);
  };
  std::vector<int> seeds;
  if (const auto dash = text.find('-'); dash != std::string::npos) {
    // "10-12" gives 10, 11 and 12. A text that begins with a dash has an empty first half and is
    // refused for its shape.
    const int first = seed(text.substr(0, dash)), last = seed(text.substr(dash + 1));
    if (last < first) throw TUsageError(what + ": the last seed is below the first");
    // Both ends count, hence the plus 1. The limit is tested before the list is filled.
    if (last - first + 1 > MaxBatchSeeds)
      throw TUsageError(what + ": at most " + std::to_string(MaxBatchSeeds) + " seeds in one run");
    for (int s = first; s <= last; ++s) seeds.push_back(s);
    // A range cannot hold a seed twice, so it returns before the search for repeats.
    return seeds;
  }
  std::size_t start = 0;
  for (std::size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
    seeds.push_back(seed(text.substr(start, comma - start)));
  // The piece after the last comma, or the whole text when there is none. A comma at the end
  // leaves it empty, which is refused.
  seeds.push_back(seed(text.substr(start)));
  if (seeds.size() > static_cast<std::size_t>(MaxBatchSeeds))
    throw TUsageError(what + ": at most " + std::to_string(MaxBatchSeeds) + " seeds in one run");
  // The search works on a sorted copy because adjacent_find sees only neighbours: "4,9,4" becomes
  // 4, 4, 9. The seeds themselves must keep their order.
  std::vector<int> sorted = seeds;
  std::sort(sorted.begin(), sorted.end());
  if (const auto twice = std::adjacent_find(sorted.begin(), sorted.end()); twice != sorted.end())
    throw TUsageError(what + ": seed " + std::to_string(*twice) + " given twice");
  return seeds;
}

// A batch: the seeds, the contact sheet, and {seed} in every output's name.
void ValidateBatch(const TArguments& a, TOptions& options) {
  // Must follow ValidateMap, whose list of changes it searches, and ValidateOutputs, whose paths
  // it checks. Without --seeds it leaves the options as they are.
  if (!a.Has("--seeds")) {
    if (a.Has("--contact-sheet")) throw TUsageError("--contact-sheet needs --seeds");
    return;
  }
  options.Seeds = ParseSeeds(a.Seeds);
  // Asked before the loop below, because --seed also leaves a change of the seed's row in the list
  // and would otherwise be reported as a --set.
  if (a.Has("--seed")) throw TUsageError("--seeds and --seed both give the seed");
  // Looks only at changes from the command line. A seed that came with a settings file is no
  // conflict, and the batch's seeds are used in its place.
  for (const TSettingChange& change : options.Settings)
    if (change.Row == RowSeed)
      throw TUsageError("--seeds and --set \"Seed=...\" both give the seed");
  if (options.TraceStages)
    throw TUsageError("--trace-stages traces one map; it does not go with --seeds");
  const session::TRequest& request = options.Request;
  // The paths are read from the request, not from the typed texts, which is how the files of
  // --engine come to be checked through its import notes. An output without a path is skipped. A
  // new output option needs its line here.
  const std::pair<const char*, std::optional<std::string>> outputs[] = {
      {"--save-settings", request.SaveSettings},
      {"--satellite", request.Satellite ? std::optional(request.Satellite->Path) : std::nullopt},
      {"--aerial", request.Aerial ? std::optional(request.Aerial->Path) : std::nullopt},
      {"--heightmap", request.Exports.Heightmap},
      {"--dump", request.Dump},
      {"--masks", request.Exports.MasksPrefix},
      {"--normals", request.Exports.Normals},
      {"--mesh", request.Exports.Mesh},
      {"--rivers-json", request.Exports.RiversJson},
      {"--albedo", request.Exports.Albedo},
      {"--trees", request.Exports.Trees},
      {"--engine", request.Exports.ImportNotes},
  };
  // A name without the placeholder would be the same for each seed, and the maps would write over
  // one another.
  for (const auto& [option, path] : outputs)
    if (path && path->find(SeedPlaceholder) == std::string::npos)
      throw TUsageError(std::string(option) + " " + Quoted(*path) +
                        ": with --seeds every output's name must hold " + SeedPlaceholder +
                        ", which is replaced by the seed");
  // The contact sheet is one picture for the whole batch, so it is kept out of the table above and
  // needs no placeholder.
  if (a.Has("--contact-sheet")) {
    if (exports::LowerExtension(a.ContactSheet) != ".png")
      UnknownExtension("--contact-sheet", a.ContactSheet, ".png");
    options.ContactSheet = a.ContactSheet;
  }
}

// "I,J": two whole numbers 0..tiles-1.
session::TTileChoice ParseTile(const std::string& text, int tiles) {
  // With 4 tiles a side, "0,3" is the first column of the last row and "4,0" is refused, since the
  // numbers run from 0 to 3.
  const std::string what = "--tile " + Quoted(text);
  const auto comma = text.find(',');
  const auto part = [&](const std::string& digits) {
    const auto value = ParseWhole(digits);
    if (!value || digits.starts_with('+') || digits.starts_with('-'))
      throw TUsageError(what + ": expected I,J, the tile's column and row, e.g. 0,3");
    if (*value >= tiles)
      throw TUsageError(what + ": I and J must be 0.." + std::to_string(tiles - 1) + " for " +
                        std::to_string(tiles) + " x " + std::to_string(tiles) + " tiles");
    return static_cast<int>(*value);
  };
  // Must come before the text is split: with no comma, comma + 1 wraps to 0 and the whole text
  // would be taken for both numbers. A second comma stays in the row's part and is refused there.
  if (comma == std::string::npos)
    throw TUsageError(what + ": expected I,J, the tile's column and row, e.g. 0,3");
  const int i = part(text.substr(0, comma));
  return session::TTileChoice{i, part(text.substr(comma + 1))};
}

// The outputs as typed, for a manifest: "--heightmap world.r16".
std::vector<std::string> OutputsOf(const session::TRequest& request) {
  // Lists only outputs that can be cut into tiles, in this fixed order and not as typed.
  // ValidateTiles has refused the others by the time it calls this.
  const exports::TExportRequest& exports = request.Exports;
  std::vector<std::string> outputs;
  const auto add = [&](const char* option, const std::optional<std::string>& path) {
    if (path) outputs.push_back(std::string(option) + " " + *path);
  };
  add("--heightmap", exports.Heightmap);
  if (exports.Sidecar) outputs.emplace_back("--sidecar");
  add("--masks", exports.MasksPrefix);
  add("--normals", exports.Normals);
  add("--albedo", exports.Albedo);
  add("--mesh", exports.Mesh);
  outputs.push_back("--tiles " + std::to_string(exports.Tiles));
  return outputs;
}

// The arguments without --tile and --manifest (and their values): the command of every tile.
std::vector<std::string> CommandOf(const std::vector<std::string>& args) {
  // Both ways of giving a value are handled: "--tile 0,3" is two arguments and the extra step
  // skips the second, while "--tile=0,3" is one. --tiles is kept in either form, since the first
  // test is for the whole word and the second includes the equals sign.
  std::vector<std::string> command;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--tile" || args[i] == "--manifest") {
      ++i;
      continue;
    }
    if (args[i].starts_with("--tile=") || args[i].starts_with("--manifest=")) continue;
    command.push_back(args[i]);
  }
  return command;
}

// --tile and --manifest: one tile of a map, or a build that records its tiles. Both need --tiles
// and take only outputs that are cut into tiles, so that each tile's files are the whole run's.
void ValidateTiles(const TArguments& a, const std::vector<std::string>& args, TOptions& options) {
  // Needs the results of all the earlier steps: the tile count and outputs, whether a seed was
  // given, and the batch's seeds. Without --tile or --manifest the command and the list of outputs
  // stay empty.
  session::TRequest& request = options.Request;
  const int tiles = request.Exports.Tiles;
  const bool tile = a.Has("--tile"), manifest = a.Has("--manifest");
  if (!tile && !manifest) return;
  // When both options are given, the messages shared by the two name --tile.
  const char* what = tile ? "--tile" : "--manifest";
  if (!a.Has("--tiles")) throw TUsageError(std::string(what) + " needs --tiles");
  if (manifest) {
    if (exports::LowerExtension(a.Manifest) != ".json")
      UnknownExtension("--manifest", a.Manifest, ".json");
    options.Manifest = a.Manifest;
  }
  if (tile) request.Tile = ParseTile(a.Tile, tiles);
  if (!options.Seeds.empty())
    throw TUsageError(std::string(what) + " takes the tiles of one map; it does not go with --seeds");
  // A drawn seed would differ from one run to the next, and tiles built in separate runs would
  // then belong to different lands.
  if (tile && !options.SeedGiven)
    throw TUsageError(
        "--tile needs the map's seed (--seed, --set \"Seed=...\" or a --settings file that has "
        "one): the tiles of one map are built with one seed");
  if (tile && a.Has("--export-size"))
    throw TUsageError(
        "--tile: --export-size resamples the whole map; a tile built alone keeps the map's cells");
  if (a.Has("--engine"))
    throw TUsageError(std::string(what) + ": --engine writes files that are not cut into tiles");
  // The test is made on a copy without the chosen tile, so that the plan holds the files of the
  // whole build and the answer is the same for --tile and for --manifest.
  session::TRequest whole = request;
  whole.Tile.reset();
  const session::TPlan plan =
      session::PlanFiles(whole, request.NewMap->Side, exports::TracesOf(*request.NewMap));
  for (const session::TPlannedFile& file : plan.Files)
    if (!session::IsCutIntoTiles(whole, plan, file))
      throw TUsageError(std::string(what) + ": " + OptionOf(file.Kind) + " " + Quoted(file.Path) +
                        " is not cut into tiles (--tiles cuts heightmaps, sidecars, masks, "
                        "normal maps, albedos and a simplified mesh)");
  options.Command = CommandOf(args);
  options.Outputs = OutputsOf(request);
}

// --join-manifest and --check-manifest are runs of their own.
bool ValidateManifestRun(const TArguments& a, TOptions& options) {
  // Returns true when this is such a run, and parsing ends there: no map options are set, so
  // callers must look at JoinManifest and CheckManifest before they use NewMap.
  const bool join = a.Has("--join-manifest"), check = a.Has("--check-manifest");
  if (!join && !check) return false;
  if (join && check) throw TUsageError("--join-manifest and --check-manifest are runs of their own");
  const char* what = join ? "--join-manifest" : "--check-manifest";
  // Given holds long names, so -q is accepted as --quiet. With several unwanted options the
  // message names the one declared first.
  for (const std::string& given : a.Given)
    if (given != what && given != "--quiet")
      throw TUsageError(std::string(what) + " takes no other option than --quiet; leave out " +
                        given);
  const std::string& path = join ? a.JoinManifest : a.CheckManifest;
  if (exports::LowerExtension(path) != ".json") UnknownExtension(what, path, ".json");
  (join ? options.JoinManifest : options.CheckManifest) = path;
  return true;
}

}  // namespace

// Replaces each placeholder in the path, so with seed 7 "{seed}/map{seed}.png" becomes
// "7/map7.png". A path without one comes back unchanged.
std::string SeedPath(const std::string& path, int seed) {
  std::string result = path;
  const std::string number = std::to_string(seed);
  // The search goes on after the number just written, so the inserted text is not searched again.
  for (std::size_t at = 0; (at = result.find(SeedPlaceholder, at)) != std::string::npos;
       at += number.size())
    result.replace(at, std::string_view(SeedPlaceholder).size(), number);
  return result;
}

// Works on a copy, so the shared request keeps its placeholders for the next seed. Only the output
// names change: the seed itself is not stored here, and the inputs stay as they are. An output
// path added to the request must be added here too, or every seed would write to the same name.
session::TRequest RequestForSeed(const session::TRequest& request, int seed) {
  session::TRequest one = request;
  const auto name = [&](std::optional<std::string>& path) {
    if (path) path = SeedPath(*path, seed);
  };
  name(one.SaveSettings);
  if (one.Satellite) one.Satellite->Path = SeedPath(one.Satellite->Path, seed);
  if (one.Aerial) one.Aerial->Path = SeedPath(one.Aerial->Path, seed);
  name(one.Dump);
  name(one.Exports.Heightmap);
  name(one.Exports.MasksPrefix);
  name(one.Exports.Normals);
  name(one.Exports.Mesh);
  name(one.Exports.RiversJson);
  name(one.Exports.Albedo);
  name(one.Exports.Trees);
  name(one.Exports.SplatPrefix);
  name(one.Exports.ImportNotes);
  // These are held in a list rather than an optional, so they are renamed one by one.
  for (auto& more : one.Exports.MoreHeightmaps) more.Path = SeedPath(more.Path, seed);
  return one;
}

// The sequence is part of the contract between the steps: the map options come first because the
// outputs depend on the side, and the plan is checked last because it needs the seeds, the contact
// sheet and the manifest.
TOptions ParseOptions(const std::vector<std::string>& args, const TTables& tables) {
  TOptions options;
  TArguments arguments;
  // A request for help and a manifest run both return here with the rest of the options at their
  // defaults, so NewMap is empty in them.
  if (!ParseArguments(args, arguments, options)) return options;
  if (ValidateManifestRun(arguments, options)) return options;
  ValidateMap(arguments, tables, options);
  ValidateOutputs(arguments, options);
  ValidateBatch(arguments, options);
  ValidateTiles(arguments, args, options);
  CheckPlan(options);
  // The tool shows no map: only the stage trace's checksums and a contact sheet read Final's
  // colours beside the files that do. A run that writes nothing makes the whole map, as the window
  // does: it is how New Map is timed.
  options.Request.ShowsMapAfter =
      options.TraceStages || options.ContactSheet.has_value() || options.Request.Empty();
  return options;
}

// Call this with tables whose rows stand in the same order as those given to ParseOptions, since
// the changes hold row numbers and not names. Size, erosion, rivers and the other map options are
// not applied here; they travel in the request.
void ApplyOptions(const TOptions& options, TTables& tables) {
  // The file replaces both tables whole, so it has to go first or it would wipe out the single
  // changes.
  if (options.SettingsFile) {
    tables.CurrentSettings = options.SettingsFile->Settings;
    tables.CurrentPalette = options.SettingsFile->Palette;
  }
  // Applied in list order, so the last change to a row wins. The values were checked against their
  // rows' bounds when they were parsed and are not checked again.
  for (const TSettingChange& change : options.Settings)
    tables.CurrentSettings[change.Row].Value = change.Value;
  // Only the three channels are written; whatever else the palette row holds, its name included,
  // stays.
  for (const TColourChange& change : options.Colours) {
    TColour& colour = tables.CurrentPalette[change.Row];
    colour.R = change.Colour.R;
    colour.G = change.Colour.G;
    colour.B = change.Colour.B;
  }
}

}  // namespace orvane::cli
