// The command line of orvane2-cli: what the user asked for, checked against the tables before any
// work starts, so that bad input stops the run before anything is generated or written.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "export/export_set.h"
#include "model/colour.h"
#include "model/map_options.h"
#include "model/map_store.h"
#include "picture/picture_file.h"
#include "settings/settings_file.h"
#include "model/tables.h"

namespace orvane::cli {

// Bad input on the command line. The message is one line naming what was wrong.
class TUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using exports::THeightmapFormat;  // the heightmap's format as its extension names it
using exports::TMeshFormat;

struct TSettingChange {
  int Row = 0;
  std::int32_t Value = 0;
};

struct TColourChange {
  int Row = 0;
  TRGB Colour;
};

struct TPictureOutput {
  std::string Path;
  TPictureFormat Format = TPictureFormat::Bmp;
};

struct THeightmapOutput {
  std::string Path;
  THeightmapFormat Format = THeightmapFormat::Png16;
};

struct TMeshOutput {
  std::string Path;
  TMeshFormat Format = TMeshFormat::Glb;
};

struct TOptions {
  bool Help = false;
  std::string HelpText;

  std::vector<TSettingChange> Settings;  // in the order given; --seed comes last
  std::vector<TColourChange> Colours;    // in the order given
  bool SeedGiven = false;                // by --seed or by --set "Seed=..."

  int Size = GridSize;                           // the map's side, one of MapSides
  int Erosion = ErosionOff;                      // erosion strength 0..100
  int Talus = TalusDefault;                      // the talus angle in degrees
  int Rivers = RiversOff;                        // rivers 0..100
  int Lakes = LakesOff;                          // lakes 0..100
  std::optional<std::pair<int, int>> AerialSize;  // the aerial picture's width and height, if asked for

  std::optional<TPictureOutput> Satellite;
  std::optional<TPictureOutput> Aerial;
  std::optional<THeightmapOutput> Heightmap;
  std::optional<std::string> Dump;

  // The exports for other programs, written after the outputs above.
  bool Sidecar = false;                      // a .json beside each heightmap
  std::optional<std::string> MasksPrefix;    // PREFIX-rock.png ... PREFIX-water.png
  std::optional<std::string> RiversJson;     // the rivers as GeoJSON lines
  std::optional<std::string> Normals;        // a .png
  bool NormalsDirectX = false;               // green down the picture
  std::optional<TMeshOutput> Mesh;
  int MeshStep = 1;
  double CellSize = 1;                       // metres
  std::optional<double> HeightScale;         // metres for height 65535; by default from the map's side
  int Tiles = 1;                             // heightmaps, masks and normals cut into Tiles x Tiles

  // Every file the run will write, as (option, path), in the order they are written.
  std::vector<std::pair<std::string, std::string>> Files;

  bool TraceStages = false;
  bool List = false;
  bool Quiet = false;

  // Settings files: --settings is read while the options are checked and applied before every other
  // change (--seed, --set, --colour and the map options); --save-settings writes the settings the run
  // uses.
  std::optional<TSettingsValues> SettingsFile;
  std::optional<std::string> SaveSettings;
};

// Parses the arguments (without the program name) and checks every name, value and file type
// against the given tables. Throws TUsageError on bad input.
TOptions ParseOptions(const std::vector<std::string>& args, const TTables& tables);

// Writes the requested settings and colours into the current tables: first those of the settings
// file, if any, then the changes given one by one.
void ApplyOptions(const TOptions& options, TTables& tables);

}  // namespace orvane::cli
