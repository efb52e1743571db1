#include "session/run_request.h"

#include <optional>
#include <string_view>

#include "generate/map_dump.h"
#include "picture/picture_file.h"
#include "render/aerial.h"
#include "render/satellite.h"
#include "session/tile_build.h"
#include "settings/settings_file.h"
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
    else if (request_.NewMap) {
      // What reads only the bare ground is begun as soon as it is final, on threads of its own,
      // while New Map lays the water: the files (export/export_set.h, BegunBesideFromTheGround)
      // and a simplified mesh's ground (BeginFromTheGround).
      const TStageHook afterStage = [&](std::string_view stage) {
        if (hooks_.AfterStage) hooks_.AfterStage(stage);
        if (stage != GroundFinalStage) return;
        while (at < plan_.Files.size() && BegunFromTheGround(plan_.Files[at])) at += Write(at);
        if (!plan_.Exports.empty()) ExportSource().BeginFromTheGround();
      };
      GenerateMap(world_.Map, world_.Tables, world_.Options, world_.Rng, status_, afterStage,
                  ReadsFinalColours() ? TFinalColours::Made : TFinalColours::Unmade);
    }
    while (at < plan_.Files.size()) at += Write(at);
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

  bool BegunFromTheGround(const TPlannedFile& file) const {
    return file.Export &&
           exports::BegunBesideFromTheGround(request_.Exports, plan_.Exports, *file.Export);
  }

  // Whether anything reads the colours of the map's Final layer after New Map: the front end, or a
  // view or the dump of the plan.
  bool ReadsFinalColours() const {
    if (request_.ShowsMapAfter) return true;
    for (const TPlannedFile& file : plan_.Files)
      if (IsView(file.Kind) || file.Kind == TFileKind::Dump) return true;
    return false;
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
