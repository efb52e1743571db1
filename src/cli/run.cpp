#include "cli/run.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <memory>
#include <new>
#include <optional>
#include <string_view>

#include "cli/batch.h"
#include "cli/folders.h"
#include "cli/options.h"
#include "cli/progress.h"
#include "cli/written_files.h"
#include "generate/map_dump.h"
#include "generate/new_map.h"
#include "model/numeric.h"
#include "session/manifest.h"
#include "session/memory_need.h"
#include "session/plan.h"
#include "session/run_request.h"
#include "session/tile_build.h"
#include "session/world.h"
#include "system/memory_room.h"
#include "system/parallel.h"
#include "system/save_file.h"

namespace orvane::cli {

namespace {

constexpr const char* Program = "orvane2-cli";

// Standard output would not take a result: the run stops with status 1.
struct TOutputError {
  int Error = 0;
};

// Flushes the results written so far; throws TOutputError if they did not all get out.
void CheckOutput(std::ostream& out) {
  out.flush();
  if (!out) throw TOutputError{errno != 0 ? errno : EIO};
}

// Text for a one-line message: control characters, a newline in a file name say, are written as
// escapes (\n, \t, \r, \xHH), so that a message never breaks across lines.
std::string OneLine(std::string_view text) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string line;
  line.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      line += "\\n";
    } else if (c == '\t') {
      line += "\\t";
    } else if (c == '\r') {
      line += "\\r";
    } else if (byte < 0x20 || byte == 0x7f) {
      line += "\\x";
      line += digits[byte >> 4];
      line += digits[byte & 15];
    } else {
      line += c;
    }
  }
  return line;
}

void PrintList(const TTables& tables, std::ostream& out) {
  out << std::left << std::setw(18) << "setting" << std::right << std::setw(7) << "value"
      << std::setw(7) << "min" << std::setw(7) << "max" << '\n';
  for (int row = 0; row < SettingRows; ++row) {
    const TSetting& s = tables.CurrentSettings[row];
    out << std::left << std::setw(18) << s.Name << std::right << std::setw(7) << s.Value
        << std::setw(7) << s.Min << std::setw(7) << s.Max << '\n';
  }
  out << '\n'
      << std::left << std::setw(18) << "colour" << std::right << std::setw(5) << "R" << std::setw(5)
      << "G" << std::setw(5) << "B" << '\n';
  for (int row = 0; row < PaletteRows; ++row) {
    const TColour& c = tables.CurrentPalette[row];
    out << std::left << std::setw(18) << c.Name << std::right << std::setw(5) << int{c.R}
        << std::setw(5) << int{c.G} << std::setw(5) << int{c.B} << '\n';
  }
}

// Everything after the options were accepted: the work itself, in the window's order.
class TRun {
 public:
  TRun(std::unique_ptr<TTables> tables, const TRandom& rng, const TOptions& options,
       std::ostream& out, std::ostream& err, TProgressStyle progress)
      : tables_(std::move(tables)),
        rng_(rng),
        options_(options),
        out_(out),
        err_(err),
        display_(err, progress),
        status_(options.Quiet ? nullptr : &display_) {}

  ~TRun() { display_.Clear(); }

  void Execute() {
    session::TPlan written;
    if (options_.Seeds.empty()) {
      written = MakeOneMap();
    } else {
      RunBatch(options_, *tables_, rng_, status_);
      for (const session::TPlan& plan : PlanBatch(options_))
        written.Files.insert(written.Files.end(), plan.Files.begin(), plan.Files.end());
    }
    if (!options_.Quiet && !written.Files.empty()) {
      display_.Clear();
      PrintWrittenFiles(written, err_);
    }
  }

  // Takes the progress line off the terminal before a message.
  void ClearProgress() { display_.Clear(); }

 private:
  // One world for the whole run, as the window holds one for its whole life. Returns the plan run.
  session::TPlan MakeOneMap() {
    auto world = NewWorld();
    world->Tables = std::move(*tables_);
    world->Rng = rng_;
    tables_.reset();
    if (!options_.SeedGiven)
      Print("seed " + std::to_string(world->Tables.CurrentSettings[RowSeed].Value));
    session::TRunHooks hooks;
    if (options_.TraceStages)
      hooks.AfterStage = [this, &world](std::string_view stage) {
        Print("stage " + std::string(stage) + " fnv " + HexDigest(MapChecksum(world->Map)) +
              " seed " + std::to_string(world->Rng.RandSeed));
      };
    session::TPlan plan = session::PlanFiles(options_.Request, world->Map);
    session::RunRequest(*world, options_.Request, plan, status_, hooks);
    if (options_.Manifest) plan.Files.push_back(WriteManifestOf(*world, plan));
    return plan;
  }

  // The manifest of the tiles just written, or a tile's part of it; the planned file it is.
  session::TPlannedFile WriteManifestOf(const TWorld& world, const session::TPlan& plan) {
    const session::TRequest& request = options_.Request;
    session::TManifest manifest;
    manifest.Seed = world.Tables.SnapshotSettings[RowSeed].Value;
    manifest.Options = world.Options;
    manifest.Split = request.Exports.Tiles;
    manifest.Recipe = session::MapRecipe(world);
    std::error_code error;
    manifest.Directory = std::filesystem::current_path(error).string();
    manifest.Command = options_.Command;
    if (!options_.SeedGiven)
      manifest.Command.insert(manifest.Command.end(), {"--seed", std::to_string(manifest.Seed)});
    manifest.Outputs = options_.Outputs;
    manifest.Tiles = session::DescribeTiles(request, plan, *options_.Manifest);
    const std::string path = request.Tile
                                 ? session::ManifestPartPath(*options_.Manifest, *request.Tile)
                                 : *options_.Manifest;
    TReadyOnFailure readyOnFailure(status_);
    status_.SetStatus("Saving manifest...");
    session::WriteManifest(path, manifest);
    status_.SetStatus();
    return session::TPlannedFile{path, session::TFileKind::Settings, {}};
  }

  void Print(const std::string& line) {
    display_.Clear();
    errno = 0;
    out_ << line << '\n';
    CheckOutput(out_);
  }

  std::unique_ptr<TTables> tables_;
  TRandom rng_;
  const TOptions& options_;
  std::ostream& out_;
  std::ostream& err_;
  TProgressDisplay display_;
  TStatus status_;
};

// "tile I,J" for messages.
std::string TileName(session::TTileChoice tile) {
  return "tile " + std::to_string(tile.I) + "," + std::to_string(tile.J);
}

// A message when the run needs more memory than the machine has free: a batch makes a map on each
// core at a time.
std::optional<std::string> MemoryShortfallOf(const TOptions& options) {
  const session::TRequest& request = options.Request;
  if (request.Tile) {
    // A tile's build holds its window of the map, not the map.
    const int square = session::TileWindowSide(request);
    const auto shortfall =
        session::MemoryShortfall(session::TileMemoryNeed(request), MemoryRoom(), square);
    if (!shortfall) return std::nullopt;
    return TileName(*request.Tile) + " of a " + std::to_string(request.NewMap->Side) +
           " map: " + *shortfall;
  }
  const int side = request.NewMap->Side;
  const std::uint64_t maps =
      options.Seeds.empty() ? 1
                            : static_cast<std::uint64_t>(std::min<std::size_t>(
                                  static_cast<std::size_t>(WorkerCount()), options.Seeds.size()));
  return session::MemoryShortfall(maps * session::MemoryNeed(request, side), MemoryRoom(), side);
}

// A word as a POSIX shell reads it back: quoted when it holds anything beyond the safe characters.
std::string ShellWord(const std::string& word) {
  const bool safe = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
           std::string_view("_-./:=,+@%").find(c) != std::string_view::npos;
  });
  if (safe) return word;
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string AbsolutePath(const std::string& path) {
  return std::filesystem::absolute(path).lexically_normal().string();
}

// The command that builds `tile` of the manifest's map again and writes its part of the manifest.
std::string RebuildCommand(const session::TManifest& manifest, const std::string& path,
                           session::TTileChoice tile) {
  std::string line = "cd ";
  line += ShellWord(manifest.Directory);
  line += " && ";
  line += Program;
  for (const std::string& arg : manifest.Command) {
    line += ' ';
    line += ShellWord(arg);
  }
  line += " --tile " + std::to_string(tile.I) + "," + std::to_string(tile.J);
  line += " --manifest ";
  line += ShellWord(AbsolutePath(path));
  return line;
}

// Prints each tile of `problems` with what is wrong and the command that builds it again, then
// how to join the parts those builds write.
void PrintProblems(const session::TManifest& manifest, const std::string& path,
                   const std::vector<session::TTileProblem>& problems, std::ostream& out) {
  for (const session::TTileProblem& problem : problems) {
    for (const std::string& what : problem.Problems)
      out << TileName(problem.Tile) << ": " << OneLine(what) << '\n';
    out << "  rebuild: " << OneLine(RebuildCommand(manifest, path, problem.Tile)) << '\n';
  }
  const int tiles = manifest.Split * manifest.Split;
  out << problems.size() << " of " << tiles << " tiles missing or broken; once rebuilt, join "
      << "their parts: " << Program << " --join-manifest " << OneLine(ShellWord(AbsolutePath(path)))
      << '\n';
}

// --check-manifest: every tile's files against the manifest.
int CheckManifestRun(const std::string& path, std::ostream& out, std::ostream& err) {
  try {
    const session::TManifest manifest = session::ReadManifest(path);
    const auto problems = session::CheckManifest(manifest, path);
    errno = 0;
    if (problems.empty()) {
      std::size_t files = 0;
      for (const auto& tile : manifest.Tiles) files += tile.Files.size();
      out << "all " << manifest.Split * manifest.Split << " tiles whole (" << files << " files)\n";
    } else {
      PrintProblems(manifest, path, problems, out);
    }
    CheckOutput(out);
    return problems.empty() ? ExitDone : ExitFailed;
  } catch (const session::TManifestError& error) {
    err << Program << ": " << OneLine(error.what()) << '\n';
  }
  return ExitFailed;
}

// --join-manifest: the manifest and the parts beside it into one manifest.
int JoinManifestRun(const std::string& path, bool quiet, std::ostream& out, std::ostream& err) {
  try {
    const session::TJoinedManifest joined = session::JoinManifest(path);
    session::WriteManifest(path, joined.Manifest);
    const session::TManifest& manifest = joined.Manifest;
    std::vector<session::TTileProblem> missing;
    for (int j = 0; j < manifest.Split; ++j)
      for (int i = 0; i < manifest.Split; ++i)
        if (manifest.Find({i, j}) == nullptr) missing.push_back({{i, j}, {"not built"}});
    errno = 0;
    if (!quiet || !missing.empty())
      out << "joined " << joined.Parts.size() << (joined.Parts.size() == 1 ? " part" : " parts")
          << " into " << OneLine(path) << ": " << manifest.Tiles.size() << " of "
          << manifest.Split * manifest.Split << " tiles\n";
    if (!missing.empty()) PrintProblems(manifest, path, missing, out);
    CheckOutput(out);
    return missing.empty() ? ExitDone : ExitFailed;
  } catch (const session::TManifestError& error) {
    err << Program << ": " << OneLine(error.what()) << '\n';
  } catch (const TFileError& error) {
    err << Program << ": cannot write " << OneLine(error.Path) << ": " << OneLine(error.Reason)
        << '\n';
  }
  return ExitFailed;
}

// Everything RunCli does; an allocation that fails on the way (std::bad_alloc) is left to it.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        TProgressStyle progress) {
  // The options are read against the tables alone, before the world is allocated, so that help
  // and bad input need no more memory than that.
  auto tables = std::make_unique<TTables>();
  TRandom rng;
  LoadDefaults(*tables, rng);

  TOptions options;
  try {
    options = ParseOptions(args, *tables);
  } catch (const TUsageError& error) {
    err << Program << ": " << OneLine(error.what()) << '\n';
    return ExitBadInput;
  }
  if (options.Help) {
    errno = 0;
    out << options.HelpText;
    CheckOutput(out);
    return ExitDone;
  }
  if (options.CheckManifest) return CheckManifestRun(*options.CheckManifest, out, err);
  if (options.JoinManifest) return JoinManifestRun(*options.JoinManifest, options.Quiet, out, err);
  ApplyOptions(options, *tables);
  if (options.List) {
    errno = 0;
    PrintList(*tables, out);
    CheckOutput(out);
    return ExitDone;
  }

  // A missing or locked folder is found now, not after New Map.
  const session::TRequest& request = options.Request;
  std::vector<session::TPlan> plans;
  if (options.Seeds.empty())
    plans.push_back(
        session::PlanFiles(request, request.NewMap->Side, exports::TracesOf(*request.NewMap)));
  else
    plans = PlanBatch(options);
  for (const session::TPlan& plan : plans) {
    if (const auto folder = FindUnwritableFolder(plan)) {
      err << Program << ": cannot write into " << OneLine(folder->Folder) << ": "
          << OneLine(folder->Reason) << '\n';
      return ExitFailed;
    }
  }
  plans.clear();
  // So is a map the machine cannot hold.
  if (const auto shortfall = MemoryShortfallOf(options)) {
    err << Program << ": " << *shortfall << '\n';
    return ExitFailed;
  }

  TRun run(std::move(tables), rng, options, out, err, progress);
  try {
    run.Execute();
    CheckOutput(out);
  } catch (const TFileError& error) {
    run.ClearProgress();
    err << Program << ": cannot write " << OneLine(error.Path) << ": " << OneLine(error.Reason)
        << '\n';
    return ExitFailed;
  } catch (const TFloatError& error) {
    run.ClearProgress();
    err << Program << ": the run stopped on a floating-point error: " << OneLine(error.what())
        << '\n';
    return ExitFailed;
  } catch (const std::bad_alloc&) {
    throw;  // for RunCli, once the progress line is gone with `run`
  } catch (const std::exception& error) {
    run.ClearProgress();
    err << Program << ": " << OneLine(error.what()) << '\n';
    return ExitFailed;
  }
  return ExitDone;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           TProgressStyle progress) {
  try {
    return Run(args, out, err, progress);
  } catch (const TOutputError& error) {
    err << Program << ": cannot write standard output: " << FileErrorText(error.Error) << '\n';
  } catch (const std::bad_alloc&) {
    err << Program << ": not enough memory\n";
  }
  return ExitFailed;
}

}  // namespace orvane::cli
