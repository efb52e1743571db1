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
#include "model/tables.h"
#include "picture/picture_file.h"
#include "session/request.h"
#include "settings/settings_file.h"

namespace orvane::cli {

// Bad input on the command line. The message is one line naming what was wrong.
class TUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using exports::THeightmapFormat;
using exports::TMeshFormat;

struct TSettingChange {
  int Row = 0;
  std::int32_t Value = 0;
};

struct TColourChange {
  int Row = 0;
  TRGB Colour;
};

struct TOptions {
  bool Help = false;
  std::string HelpText;

  std::vector<TSettingChange> Settings;  // in the order given; --seed comes last
  std::vector<TColourChange> Colours;    // in the order given
  bool SeedGiven = false;                // by --seed or by --set "Seed=..."

  // What the run makes and writes: the new map's options (the settings file's, then --size,
  // --erosion and --talus), the views, the dump, the settings file and the exports, each file
  // checked against the others and against the settings file read.
  session::TRequest Request;

  bool TraceStages = false;
  bool List = false;
  bool Quiet = false;

  // --seeds: one map per seed, in this order; empty for one map. Every output's name then holds
  // SeedPlaceholder. --contact-sheet: the batch's satellite views as one picture.
  std::vector<int> Seeds;
  std::optional<std::string> ContactSheet;

  // --manifest: the manifest of a --tiles build (session/manifest.h); a --tile build writes its own
  // part beside it. Command is the arguments without --tile and --manifest, Outputs the outputs as
  // typed ("--heightmap world.r16"): what a manifest records to build each tile again.
  std::optional<std::string> Manifest;
  std::vector<std::string> Command;
  std::vector<std::string> Outputs;
  // --join-manifest and --check-manifest: the manifest to join from its parts, or to check; the run
  // does nothing else.
  std::optional<std::string> JoinManifest;
  std::optional<std::string> CheckManifest;

  // --settings, read while the options are checked and applied before every other change (--seed,
  // --set, --colour and the map options). --save-settings is Request.SaveSettings.
  std::optional<TSettingsValues> SettingsFile;
};

// The most seeds one run takes with --seeds.
inline constexpr int MaxBatchSeeds = 1000;
// What --seeds replaces in every output's name.
inline constexpr const char* SeedPlaceholder = "{seed}";

// `path` with every {seed} replaced by the seed.
std::string SeedPath(const std::string& path, int seed);
// The request of one seed of a batch: every output's name with its {seed} replaced.
session::TRequest RequestForSeed(const session::TRequest& request, int seed);

// Parses the arguments (without the program name), checks every name, value and file type against
// the given tables, and plans the run's files: no two may be one file, and none the settings file
// read. Throws TUsageError on bad input.
TOptions ParseOptions(const std::vector<std::string>& args, const TTables& tables);

// Writes the requested settings and colours into the current tables: first those of the settings
// file, if any, then the changes given one by one.
void ApplyOptions(const TOptions& options, TTables& tables);

}  // namespace orvane::cli
