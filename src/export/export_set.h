// A map's exports for other programs, asked for together: heightmaps and their sidecars, cover
// masks (and the water's and the erosion's traces), the normal map, a mesh and the rivers' lines,
// whole or cut into tiles. ExportFiles
// is the one place that names their files; WriteExportFile writes them one at a time, in that
// order. A run of the tool or the window plans these beside its other files (session/plan.h).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "export/formats.h"
#include "export/heights.h"
#include "export/normals.h"
#include "export/units.h"
#include "model/map_options.h"
#include "model/map_store.h"
#include "model/status.h"
#include "model/tables.h"

namespace orvane::exports {

struct TExportRequest {
  std::optional<std::string> Heightmap;  // its path; the format is HeightmapFormat
  THeightmapFormat HeightmapFormat = THeightmapFormat::Png16;
  bool Sidecar = false;  // FILE.json beside each heightmap
  std::optional<std::string>
      MasksPrefix;  // PREFIX-rock.png ... PREFIX-water.png (and the traces the map keeps)
  std::optional<std::string> Normals;  // a .png
  TNormalConvention NormalConvention = TNormalConvention::OpenGl;
  std::optional<std::string>
      Mesh;  // its path; the format is MeshFormat (.obj: a .png and a .mtl beside it)
  TMeshFormat MeshFormat = TMeshFormat::Glb;
  int MeshStep = 1;
  // Metres: a simplified mesh within this vertical error of every cell (export/simplify.h), cut
  // into tiles like the pictures, with the water's surface in a .glb; none: the full grid.
  std::optional<double> MeshError;
  std::optional<std::string> RiversJson;  // the rivers as GeoJSON lines (export/rivers_json.h)
  int Tiles = 1;  // heightmaps, masks and normal maps cut into Tiles x Tiles (1, 2, 4 or 8)
  TUnits Units;

  // True when the request writes no file.
  bool Empty() const { return !Heightmap && !MasksPrefix && !Normals && !Mesh && !RiversJson; }
};

enum class TExportKind {
  Heightmap,
  Sidecar,
  Mask,
  Trace,
  Normals,
  MeshTexture,
  MeshMaterial,
  Mesh,
  Rivers
};

// One file of an export request.
struct TExportFile {
  std::string Path;
  TExportKind Kind = TExportKind::Heightmap;
  int Piece = 0;  // the tile, in the order of Tiles (0 for a whole map)
  int Layer = 0;  // a mask's cover, a trace's place in Traces
};

// The traces a map may keep beside its covers, written beside the masks as PREFIX-NAME.png in this
// order: where water flows (8-bit), where the erosion's sediment settled, where rivers and lakes
// lie, and the drainage area (16-bit, log scale).
enum class TTrace { Flow, Sediment, River, Lake, Drainage };
inline constexpr const char* TraceNames[] = {"flow", "sediment", "river", "lake", "drainage"};

// The traces a map made with `options` keeps: flow and drainage where the water was routed (erosion,
// rivers or lakes), sediment where it eroded, rivers and lakes where they were asked for.
std::vector<TTrace> TracesOf(const TMapOptions& options);
// The traces `map` keeps.
std::vector<TTrace> TracesOf(const TMap& map);

// Every file the request writes for a map of `side` cells that keeps `traces`, in the order they
// are written. Throws std::invalid_argument for a request that cannot be met (a sidecar without a
// heightmap, a tile count other than 1, 2, 4 or 8, a mesh step below 1, a mesh error of 0 m or
// less or with a mesh step).
std::vector<TExportFile> ExportFiles(int side, const std::vector<TTrace>& traces,
                                     const TExportRequest& request);
std::vector<TExportFile> ExportFiles(const TMap& map, const TExportRequest& request);

// Writes files[at] of ExportFiles for the finished map through the save path (beside its final
// name, renamed into place when whole), and with the first mask of a piece the piece's other masks,
// made in the same pass. Returns the number of files written. Throws TFileError naming the file and
// the reason.
std::size_t WriteExportFile(const TMap& map, const TTables& tables, const TMapOptions& options,
                            const TExportRequest& request, std::span<const TExportFile> files,
                            std::size_t at);

// Told as each file begins: its place among ExportFiles (from 0) and their number.
using TExportProgress = std::function<void(std::size_t file, std::size_t files)>;

// Writes every file of the request in order, telling each as it begins; a failure leaves the files
// before it written and no partial file. The status shows each kind of file as it is saved
// ("Saving masks..."). Throws as ExportFiles before anything is written, and as WriteExportFile.
void WriteExports(const TMap& map, const TTables& tables, const TMapOptions& options,
                  const TExportRequest& request, TStatus& status,
                  const TExportProgress& progress = {});

// What the status shows while files of the kind are saved ("Saving masks...").
const char* SavingText(TExportKind kind);

}  // namespace orvane::exports
