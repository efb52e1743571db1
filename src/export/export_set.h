// A map's exports for other programs, asked for together and written in one go: heightmaps and
// their sidecars, cover masks (and the erosion's traces), the normal map and a mesh, whole or cut
// into tiles. The tool and the window both ask through here.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "export/heights.h"
#include "export/normals.h"
#include "export/units.h"
#include "model/map_options.h"
#include "model/map_store.h"
#include "model/status.h"
#include "model/tables.h"

namespace orvane::exports {

enum class TMeshFormat { Glb, Obj, Stl };

struct TExportRequest {
  std::optional<std::string> Heightmap;  // its path; the format is HeightmapFormat
  THeightmapFormat HeightmapFormat = THeightmapFormat::Png16;
  bool Sidecar = false;                  // FILE.json beside each heightmap
  bool SidecarsOnly = false;             // the heightmaps are written already: only their sidecars now
  std::optional<std::string> MasksPrefix;  // PREFIX-rock.png ... PREFIX-water.png (and -flow, -sediment,
                                           // -river, -lake, -drainage on maps that have them)
  std::optional<std::string> Normals;      // a .png
  TNormalConvention NormalConvention = TNormalConvention::OpenGl;
  std::optional<std::string> Mesh;  // its path; the format is MeshFormat (.obj: a .mtl and a .png beside it)
  TMeshFormat MeshFormat = TMeshFormat::Glb;
  int MeshStep = 1;
  std::optional<std::string> RiversJson;  // the rivers as GeoJSON lines (export/rivers_json.h)
  int Tiles = 1;  // heightmaps, masks and normal maps cut into Tiles x Tiles (1, 2, 4 or 8)
  TUnits Units;

  // True when the request writes no file.
  bool Empty() const {
    return (!Heightmap || (SidecarsOnly && !Sidecar)) && !MasksPrefix && !Normals && !Mesh && !RiversJson;
  }
};

// Every file the request writes for this map, in the order they are written.
std::vector<std::string> ExportFiles(const TMap& map, const TExportRequest& request);

// Told as each file begins: its place among ExportFiles (from 0) and their number.
using TExportProgress = std::function<void(std::size_t file, std::size_t files)>;

// Writes the request's files for the finished map, each through the save path: beside its final
// name, renamed into place when whole, so that a failure leaves the files before it written and no
// partial file. The status shows each kind of file as it is saved ("Saving masks..."). Throws
// TFileError naming the file and the reason, std::invalid_argument for a request that cannot be
// met (a sidecar without a heightmap, a tile count other than 1, 2, 4 or 8) before anything is
// written.
void WriteExports(const TMap& map, const TTables& tables, const TMapOptions& options, const TExportRequest& request,
                  TStatus& status, const TExportProgress& progress = {});

}  // namespace orvane::exports
