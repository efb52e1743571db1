#include "session/run_request.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "generate/map_dump.h"
#include "picture/picture_file.h"
#include "render/aerial.h"
#include "render/satellite.h"
#include "session/tile_build.h"
#include "settings/settings_file.h"
#include "system/parallel.h"
#include "system/write_file.h"

namespace orvane::session {

namespace {

// One run of a plan: each file written by the room that makes it, the status showing each step.
class TPlanRun {
 public:
  TPlanRun(TWorld& world, const TRequest& request, const TPlan& plan, TStatus& status,
           const TRunHooks& hooks)
      : world_(world), request_(request), plan_(plan), status_(status), hooks_(hooks) {}

  void Run() {
    if (request_.NewMap) world_.Options = *request_.NewMap;
    std::size_t at = 0;
    while (at < plan_.Files.size() && plan_.Files[at].Kind == TFileKind::Settings) at += Write(at);
    if (request_.NewMap && request_.Tile)
      GenerateRegion(world_.Map, world_.Tables, world_.Options, world_.Rng, status_,
                     TileSquare(world_.Options.Side, request_.Exports, *request_.Tile),
                     hooks_.AfterStage);
    else if (request_.NewMap)
      GenerateMap(world_.Map, world_.Tables, world_.Options, world_.Rng, status_,
                  hooks_.AfterStage);
    // The views paint into one buffer, one after another; the files after the last view read the
    // finished map only and are written several at once.
    std::size_t views = at;
    for (std::size_t i = at; i < plan_.Files.size(); ++i)
      if (IsView(plan_.Files[i].Kind)) views = i + 1;
    while (at < views) at += Write(at);
    WriteTogether(at);
  }

 private:
  // Writes the file at `at` (with the first of a piece's masks, the piece's other masks) and
  // returns the number of files written. Files of one kind in a row share one status step.
  std::size_t Write(std::size_t at) {
    const TPlannedFile& file = plan_.Files[at];
    if (hooks_.BeforeFile) hooks_.BeforeFile(at, plan_.Files.size(), file);
    const TPictureSize picture = Paint(file.Kind);
    const std::string_view text = SavingText(file);
    TReadyOnFailure readyOnFailure(status_);
    if (at == 0 || text != SavingText(plan_.Files[at - 1]) || IsView(file.Kind))
      status_.SetStatus(text);
    const std::size_t written = WriteFile(file, picture);
    const std::size_t next = at + written;
    // The views share the render buffer and come before the other files: once the last view is
    // written its memory goes back (a large map's satellite takes 3 bytes a cell).
    if (IsView(file.Kind) && (next == plan_.Files.size() || !IsView(plan_.Files[next].Kind)))
      world_.Buffer = TRenderBuffer();
    if (next == plan_.Files.size() || text != SavingText(plan_.Files[next]) || IsView(file.Kind))
      status_.SetStatus();
    return written;
  }

  // Writes the files from `first` to the end. A file that takes much memory (HeldWhole) is written
  // alone, here, as the files were written one after another, so that the run's memory stays what
  // session/memory_need.h counts on; the files between such files are written several at once
  // (WriteSeveral). Every file begins and is told in plan order, and the status shows each kind as
  // its first file begins.
  void WriteTogether(std::size_t first) {
    TReadyOnFailure readyOnFailure(status_);
    for (std::size_t at = first; at < plan_.Files.size();) {
      if (HeldWhole(at)) {
        Begin(at, first);
        at += WriteFile(plan_.Files[at], {});
        continue;
      }
      std::size_t end = at;
      while (end < plan_.Files.size() && !HeldWhole(end)) end += Together(end);
      WriteSeveral(at, end, first);
      at = end;
    }
    status_.SetStatus();
  }

  // Tells the file at `at` as it begins and shows its kind when it is the first of its kind.
  void Begin(std::size_t at, std::size_t first) {
    const TPlannedFile& file = plan_.Files[at];
    if (hooks_.BeforeFile) hooks_.BeforeFile(at, plan_.Files.size(), file);
    if (at == first || SavingText(file) != SavingText(plan_.Files[at - 1]))
      status_.SetStatus(SavingText(file));
  }

  // Writes the files [begin, end) on up to WorkerCount() threads (system/parallel.h): each worker
  // takes the next file (a piece's masks together) and begins it under the lock, so that the
  // files begin in order, then writes it outside the lock. A failure (or a hook that throws) lets
  // the files begun finish and begins no other; the failure of the earliest file passes on.
  void WriteSeveral(std::size_t begin, std::size_t end, std::size_t first) {
    std::mutex lock;
    std::size_t next = begin;
    std::vector<std::pair<std::size_t, std::exception_ptr>> failures;
    ForEachPart(WorkerCount(), 2, [&](int, int) {
      for (std::size_t at = begin;;) {
        try {
          {
            const std::lock_guard hold(lock);
            if (next == end || !failures.empty()) return;
            at = next;
            next += Together(at);
            Begin(at, first);
          }
          WriteFile(plan_.Files[at], {});
        } catch (...) {
          const std::lock_guard hold(lock);
          failures.emplace_back(at, std::current_exception());
          return;
        }
      }
    });
    if (!failures.empty())
      std::rethrow_exception(
          std::min_element(failures.begin(), failures.end(), [](const auto& a, const auto& b) {
            return a.first < b.first;
          })->second);
  }

  // Whether the file at `at` takes much memory while it is written: the dump, an EXR or TIFF
  // heightmap or a mesh (with its texture), made whole in memory, or a piece's six masks, encoded
  // side by side.
  bool HeldWhole(std::size_t at) const {
    const TPlannedFile& file = plan_.Files[at];
    if (!file.Export) return true;
    const exports::TExportFile& e = plan_.Exports[*file.Export];
    const exports::TExportRequest& r = request_.Exports;
    if (e.Kind == exports::TExportKind::Mesh || e.Kind == exports::TExportKind::Mask) return true;
    if (e.Kind != exports::TExportKind::Heightmap) return false;
    const auto format = e.Layer == 0
                            ? r.HeightmapFormat
                            : r.MoreHeightmaps[static_cast<std::size_t>(e.Layer - 1)].Format;
    return format == exports::THeightmapFormat::Exr || format == exports::THeightmapFormat::Tiff;
  }

  // The number of files written with the file at `at`: a piece's masks together, else one.
  std::size_t Together(std::size_t at) const {
    const TPlannedFile& file = plan_.Files[at];
    if (!file.Export) return 1;
    return exports::FilesTogether(plan_.Exports, *file.Export);
  }

  static bool IsView(TFileKind kind) {
    return kind == TFileKind::Satellite || kind == TFileKind::Aerial;
  }

  std::string_view SavingText(const TPlannedFile& file) const {
    switch (file.Kind) {
      case TFileKind::Settings: return "Saving settings...";
      case TFileKind::Satellite:
      case TFileKind::Aerial: return "Saving render...";
      case TFileKind::Dump: return "Saving map dump...";
      default: return exports::SavingText(plan_.Exports[*file.Export].Kind);
    }
  }

  // Paints a view into the render buffer; the two views share it, so each is saved before the
  // next one paints.
  TPictureSize Paint(TFileKind kind) {
    if (kind == TFileKind::Satellite) return PaintSatellite(world_.Map, world_.Buffer, status_);
    if (kind != TFileKind::Aerial) return {};
    if (request_.Aerial->Size)
      return PaintAerial(world_.Map, world_.Tables, world_.Buffer, status_, *request_.Aerial->Size);
    return PaintAerial(world_.Map, world_.Tables, world_.Buffer, status_);
  }

  std::size_t WriteFile(const TPlannedFile& file, TPictureSize picture) {
    switch (file.Kind) {
      case TFileKind::Settings:
        WriteSettingsFile(file.Path, world_.Tables.CurrentSettings, world_.Tables.CurrentPalette,
                          world_.Options);
        return 1;
      case TFileKind::Satellite:
      case TFileKind::Aerial: {
        const TPictureFormat format =
            (file.Kind == TFileKind::Satellite ? request_.Satellite : request_.Aerial)->Format;
        orvane::WriteFile(file.Path, [&](const TByteSink& sink) {
          WritePicture(world_.Buffer, picture.Width, picture.Height, format, sink);
        });
        return 1;
      }
      case TFileKind::Dump:
        orvane::WriteFile(file.Path,
                          [&](const TByteSink& sink) { ForEachDumpPiece(world_.Map, sink); });
        return 1;
      default: return exports::WriteExportFile(ExportSource(), plan_.Exports, *file.Export);
    }
  }

  // The exports' view of the finished map, made at the first export file.
  exports::TExportSource& ExportSource() {
    if (!exports_)
      exports_.emplace(world_.Map, world_.Tables, world_.Options, request_.Exports,
                       MapRecipe(world_));
    return *exports_;
  }

  TWorld& world_;
  const TRequest& request_;
  const TPlan& plan_;
  TStatus& status_;
  const TRunHooks& hooks_;
  std::optional<exports::TExportSource> exports_;
};

}  // namespace

std::string MapRecipe(const TWorld& world) {
  return FormatSettings(world.Tables.SnapshotSettings, world.Tables.SnapshotPalette, world.Options);
}

void RunRequest(TWorld& world, const TRequest& request, const TPlan& plan, TStatus& status,
                const TRunHooks& hooks) {
  TPlanRun(world, request, plan, status, hooks).Run();
}

}  // namespace orvane::session
