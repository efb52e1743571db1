#include "cli/run.h"

#include <cstdio>
#include <iomanip>
#include <memory>
#include <optional>

#include "cli/exports.h"
#include "cli/options.h"
#include "cli/progress.h"
#include "generate/map_dump.h"
#include "generate/new_map.h"
#include "model/numeric.h"
#include "model/world.h"
#include "render/aerial.h"
#include "render/bmp_writer.h"
#include "render/satellite.h"

namespace orvane::cli {

namespace {

constexpr const char* Program = "orvane2-cli";

void PrintList(const TTables& tables, std::ostream& out) {
  out << std::left << std::setw(18) << "setting" << std::right << std::setw(7) << "value" << std::setw(7) << "min"
      << std::setw(7) << "max" << '\n';
  for (int row = 0; row < SettingRows; ++row) {
    const TSetting& s = tables.CurrentSettings[row];
    out << std::left << std::setw(18) << s.Name << std::right << std::setw(7) << s.Value << std::setw(7) << s.Min
        << std::setw(7) << s.Max << '\n';
  }
  out << '\n' << std::left << std::setw(18) << "colour" << std::right << std::setw(5) << "R" << std::setw(5) << "G"
      << std::setw(5) << "B" << '\n';
  for (int row = 0; row < PaletteRows; ++row) {
    const TColour& c = tables.CurrentPalette[row];
    out << std::left << std::setw(18) << c.Name << std::right << std::setw(5) << int{c.R} << std::setw(5) << int{c.G}
        << std::setw(5) << int{c.B} << '\n';
  }
}

// Everything after the options were accepted: the work itself, in the window's order.
class TRun {
 public:
  TRun(TWorld& world, const TOptions& options, std::ostream& out, std::ostream& err, bool errIsTerminal)
      : world_(world), options_(options), out_(out), display_(err, errIsTerminal),
        status_(options.Quiet ? nullptr : &display_) {}

  ~TRun() { display_.Clear(); }

  void Execute() {
    if (!options_.SeedGiven) Print("seed " + std::to_string(world_.Tables.CurrentSettings[RowSeed].Value));

    TStageHook trace;
    if (options_.TraceStages)
      trace = [this](std::string_view stage) {
        Print("stage " + std::string(stage) + " fnv " + HexDigest(MapChecksum(world_.Map)) + " seed " +
              std::to_string(world_.Rng.RandSeed));
      };
    GenerateMap(world_.Map, world_.Tables, world_.Options, world_.Rng, status_, trace);

    // The two views share the render buffer: each is written before the next one paints.
    if (options_.Satellite) {
      const TPictureSize picture = PaintSatellite(world_.Map, world_.Buffer, status_);
      SavePicture(*options_.Satellite, picture.Width, picture.Height);
    }
    if (options_.Aerial) {
      const TPictureSize picture = PaintAerial(world_.Map, world_.Tables, world_.Buffer, status_);
      SavePicture(*options_.Aerial, picture.Width, picture.Height);
    }
    if (options_.Heightmap) {
      Saving("Saving heightmap...", [&] {
        const auto bytes = options_.Heightmap->Format == THeightmapFormat::Png ? EncodeHeightPng(world_.Map)
                                                                               : EncodeHeightRaw(world_.Map);
        WriteWholeFile(options_.Heightmap->Path, bytes.data(), bytes.size());
      });
    }
    if (options_.Dump) {
      Saving("Saving map dump...", [&] {
        const std::string bytes = MapDump(world_.Map);
        WriteWholeFile(*options_.Dump, bytes.data(), bytes.size());
      });
    }
  }

  // Takes the progress line off the terminal before a message.
  void ClearProgress() { display_.Clear(); }

 private:
  void Print(const std::string& line) {
    display_.Clear();
    out_ << line << '\n' << std::flush;
  }

  template <typename TWrite>
  void Saving(const char* text, TWrite&& write) {
    TReadyOnFailure readyOnFailure(status_);
    status_.SetStatus(text);
    write();
    status_.SetStatus();
  }

  void SavePicture(const TPictureOutput& output, int width, int height) {
    if (output.Format == TPictureFormat::Bmp) {
      SaveRender(world_.Buffer, output.Path, width, height, status_);
      return;
    }
    Saving("Saving render...", [&] {
      const auto bytes = EncodeRgbPng(world_.Buffer, width, height);
      WriteWholeFile(output.Path, bytes.data(), bytes.size());
    });
  }

  TWorld& world_;
  const TOptions& options_;
  std::ostream& out_;
  TProgressDisplay display_;
  TStatus status_;
};

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool errIsTerminal) {
  // One world for the whole run, as the window holds one for its whole life.
  auto world = NewWorld();
  LoadDefaults(world->Tables, world->Rng);

  TOptions options;
  try {
    options = ParseOptions(args, world->Tables);
  } catch (const TUsageError& error) {
    err << Program << ": " << error.what() << '\n';
    return ExitBadInput;
  }
  if (options.Help) {
    out << options.HelpText;
    return ExitDone;
  }
  ApplyOptions(options, world->Tables);
  if (options.List) {
    PrintList(world->Tables, out);
    return ExitDone;
  }

  TRun run(*world, options, out, err, errIsTerminal);
  try {
    run.Execute();
  } catch (const TFileError& error) {
    run.ClearProgress();
    err << Program << ": cannot write " << error.Path << ": " << error.Reason << '\n';
    return ExitFailed;
  } catch (const TFloatError& error) {
    run.ClearProgress();
    err << Program << ": the run stopped on a floating-point error: " << error.what() << '\n';
    return ExitFailed;
  } catch (const std::exception& error) {
    run.ClearProgress();
    err << Program << ": " << error.what() << '\n';
    return ExitFailed;
  }
  return ExitDone;
}

}  // namespace orvane::cli
