// A map's exports for other programs, asked for together: heightmaps and their sidecars, cover
// masks (and the water's and the erosion's traces), the normal map, the albedo, a mesh, the trees
// and the rivers' lines, whole or cut into tiles. ExportFiles is the one place that names their
// files; WriteExportFile writes them in that order. A run of the tool or the window plans these
// beside its other files (session/plan.h).
#pragma once

#include <cstddef>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "export/engines.h"
#include "export/formats.h"
#include "export/ground.h"
#include "export/heights.h"
#include "export/normals.h"
#include "export/region.h"
#include "export/resample.h"
#include "export/simplify.h"
#include "export/splat.h"
#include "export/trees.h"
#include "export/units.h"
#include "export/unlit.h"
#include "model/map_options.h"
#include "model/map_store.h"
#include "model/status.h"
#include "model/tables.h"

namespace orvane::exports {

struct TExportRequest {
  // The heights of heightmaps, normal maps, meshes and sidecars: the bare ground or Final.
  THeightLayer Heights = THeightLayer::Ground;
  std::optional<std::string> Heightmap;  // its path; the format is HeightmapFormat
  THeightmapFormat HeightmapFormat = THeightmapFormat::Png16;
  bool Sidecar = false;  // FILE.json beside each heightmap
  // The same heights in other formats too (an engine with two readers); no sidecars.
  struct TMoreHeightmap {
    std::string Path;
    THeightmapFormat Format = THeightmapFormat::Raw16;
  };
  std::vector<TMoreHeightmap> MoreHeightmaps;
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
  std::optional<std::string> Albedo;      // a .png of the unlit colours (export/unlit.h)
  TTreeColours AlbedoTrees = TTreeColours::Without;  // of the albedo and the mesh's texture
  std::optional<std::string> Trees;                  // the trees listed (export/trees.h)
  TTreeListFormat TreesFormat = TTreeListFormat::Csv;
  int TreeDensity = TreeDensityAll;  // the share of trees listed, 1..100 %
  // Heightmaps, masks, normal maps, albedos and a simplified mesh cut into Tiles x Tiles (1, or a
  // power of two from 2 to 64 that leaves tiles of TileSideMin cells or more).
  int Tiles = 1;
  // Only the files of one tile (I the column of tiles, J the row): those a map built for that tile
  // alone can write (TMap::Window, holding the tile and TileMargin cells around it), the same bytes
  // as the whole map's. The files written whole (splat maps, the full grid mesh, the rivers, the
  // trees, import notes) are left out.
  struct TTileIndex {
    int I = 0;
    int J = 0;
  };
  std::optional<TTileIndex> OnlyTile;
  // The side of heightmaps, masks, normal maps and albedos (export/resample.h); none: the map's.
  std::optional<int> ExportSize;
  // Splat maps PREFIX-splat0.png, PREFIX-splat1.png (pairs) or PREFIX-splat.png, (side - 1) a
  // side for pairs (a power of two), the export side for one (export/splat.h).
  std::optional<std::string> SplatPrefix;
  TSplatLayout SplatLayout = TSplatLayout::Pairs;
  // The engine whose import notes (export/engines.h) are written to ImportNotes.
  std::optional<TEngine> Engine;
  std::optional<std::string> ImportNotes;
  TUnits Units;

  // True when the request writes no file.
  bool Empty() const {
    return !Heightmap && !MasksPrefix && !Normals && !Mesh && !RiversJson && !Albedo && !Trees &&
           !SplatPrefix && !ImportNotes;
  }
};

enum class TExportKind {
  Heightmap,
  Sidecar,
  Mask,
  Trace,
  Normals,
  Albedo,
  Splat,
  MeshTexture,
  MeshMaterial,
  Mesh,
  Rivers,
  Trees,
  ImportNotes
};

// One file of an export request.
struct TExportFile {
  std::string Path;
  TExportKind Kind = TExportKind::Heightmap;
  int Piece = 0;  // the tile, in the order of Tiles (0 for a whole map)
  int Layer = 0;  // a mask's cover, a trace's place in Traces, a splat map's or heightmap's number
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
// are written (only one tile's with OnlyTile). Throws std::invalid_argument for a request that
// cannot be met (a sidecar without a heightmap, a tile count that the side or the export size
// cannot be cut into, a mesh step below 1, a mesh error of 0 m or less or with a mesh step, a tree
// density outside 1..100, an export size outside 33..8193 or one that the tiles do not divide, a
// tile that is not one of the tiles).
std::vector<TExportFile> ExportFiles(int side, const std::vector<TTrace>& traces,
                                     const TExportRequest& request);
// The same for the map's whole side (TMap::Window).
std::vector<TExportFile> ExportFiles(const TMap& map, const TExportRequest& request);

// Whether `request` cuts files of `kind` into tiles rather than writing them whole: heightmaps,
// sidecars, masks and traces, normal maps, albedos, and a simplified mesh with its companions.
bool IsTiled(const TExportRequest& request, TExportKind kind);

// What a tile's files read. A tile's heightmaps, sidecar, masks and traces and albedo read the
// tile's own cells; its normal map reads one cell more on every side (NormalsMargin), and so do
// the normals of a simplified mesh's vertices (SimplifiedMeshMargin). At an export size the tile's
// pixels read the map's cells under them: by bilinear interpolation the two cells around each
// pixel's place for heights (and the pixels beside the tile's for its normal map), by area the
// cells each pixel covers for the others. No tile's file reads a figure of the whole map (its
// lowest or highest ground, a normalisation): a tile built alone gives the same bytes.
//
// The cells of the whole map (`side` a side) that tile (i, j)'s files read.
TCellBox TileReach(int side, const TExportRequest& request, int i, int j);
// The most cells any tile's files read beyond the tile's own cells on one side: 0 for heightmaps,
// sidecars, masks and albedos at the map's side, 1 with a normal map or a simplified mesh, a few
// more at an export size smaller than the map (about one pixel's width in cells). A map built for
// one tile holds the tile and this many cells around it (cut to the map).
int TileMargin(int side, const TExportRequest& request);
// The square of the whole map that a build of tile (i, j) alone makes: the tile and TileMargin
// cells around it, pushed back inside the map where the tile lies at its edge.
TRegion TileSquare(int side, const TExportRequest& request, int i, int j);

// What the files of one request read of a finished map: the map, the tables and options that made
// it, and the planes its files share (the heights, the unlit colours, at the map's side and at the
// export size), each made once, at its first use: files written on several threads at once share
// one source, and a thread that asks for a plane another is making waits for it. `recipe` is the settings document that makes the map again (settings/settings_file.h's
// FormatSettings of the snapshot tables and the options), which the sidecars hold.
class TExportSource {
 public:
  TExportSource(const TMap& map, const TTables& tables, const TMapOptions& options,
                const TExportRequest& request, std::string recipe);

  const TMap& Map() const { return map_; }
  const TTables& Tables() const { return tables_; }
  const TMapOptions& Options() const { return options_; }
  const TExportRequest& Request() const { return request_; }
  const std::string& Recipe() const { return recipe_; }
  const THeightField& Heights();      // the request's heights (meshes)
  const THeightField& Ground();       // the bare ground, whatever the request's heights (trees)
  const std::vector<TRGB>& Albedo();  // the unlit colours (the mesh's texture)

  // The images' side, their heights and units (the cell size grows as the side shrinks), colours
  // and masks: the whole map's own unless the request asks for another export size. A map that
  // holds a window of a larger map (TMap::Window) gives the window of these planes it can make:
  // SizedHeights().Window() and SizedWindow().
  int Side() const { return request_.ExportSize.value_or(map_.Window().Side); }
  bool Resampled() const { return Side() != map_.Window().Side; }
  TUnits Units() const;
  const THeightField& SizedHeights();  // stretched only for a whole picture (export/resample.h)
  const std::vector<TRGB>& SizedAlbedo();
  // The cells SizedAlbedo and the traces at the export side hold.
  TPlaneWindow SizedWindow() const;
  int SplatSide() const;  // the splat maps' side
  // Of the whole map: its side, units and lowest and highest heights.
  TImportFacts ImportFacts();
  // The same with the lowest and highest heights of the region of SizedHeights (a sidecar's).
  TImportFacts ImportFacts(const TRegion& region);
  // Begins, on a thread of its own, the one plane of the request's files that reads nothing of the
  // map but its bare ground and takes long to make: a whole map's simplified ground (the
  // triangulation of a mesh with MeshError, export/mesh.h SimplifyGround). Meant for when the
  // ground is final and New Map still lays the water (GroundFinalStage); the mesh's file takes it
  // from there. Does nothing for other requests, or with one worker thread (a batch of seeds).
  void BeginFromTheGround();
  // The simplified ground BeginFromTheGround began, once it is made (its failure thrown); none when
  // it began none. A second call gives none.
  std::optional<TTin> TakeGroundTriangulation();
  // HeightRange of the heights' region, the last one asked for kept: the whole map's sidecar and
  // the import notes read the same.
  THeightRange Range(const THeightField& heights, const TRegion& region);

 private:
  const TMap& map_;
  const TTables& tables_;
  const TMapOptions& options_;
  const TExportRequest& request_;
  std::string recipe_;
  std::once_flag heightsMade_, groundMade_, albedoMade_, sizedHeightsMade_, sizedAlbedoMade_;
  std::optional<THeightField> heights_;
  std::optional<THeightField> ground_;  // when the request's heights are Final
  std::optional<std::vector<TRGB>> albedo_;
  struct TRangeOf {
    const THeightField* Heights;
    TRegion Region;
    THeightRange Range;
  };
  std::mutex rangeMutex_;
  std::optional<TRangeOf> range_;
  std::optional<THeightField> sizedHeights_;
  std::optional<std::vector<TRGB>> sizedAlbedo_;
  // The simplified ground being made (BeginFromTheGround), and the files being written beside the
  // masks' pictures (WriteExportFile), last so that they are let go first: their threads are
  // waited for before the planes they read go.
  std::future<TTin> groundTin_;
  std::future<void> beside_[2];
  friend std::size_t WriteExportFile(TExportSource& source, std::span<const TExportFile> files,
                                     std::size_t at);
};

// Writes files[at] of ExportFiles for the source's map through the save path (beside its final
// name, renamed into place when whole), and with the first mask of a piece the piece's other masks,
// with the first splat map the layout's others, each set made in one pass. Returns the number of
// files written. Throws TFileError naming the file and the reason. Files of one source may be
// written on several threads at once; their bytes are the same in any order.
// A whole map's heightmaps, sidecars, normal map and albedo just before its splat maps or masks are
// written on a thread of their own, one after another, while the calls go on: the masks' pictures
// are made beside them, and the call that writes those waits for them and throws their failure
// (any other file is begun once they are done). The source waits for them when it goes.
std::size_t WriteExportFile(TExportSource& source, std::span<const TExportFile> files,
                            std::size_t at);

// Whether WriteExportFile begins files[at] on a thread of its own beside the masks' pictures and
// returns at once, and the file reads nothing of the map but its bare ground (Rock, Sand and Snow,
// export/ground.h) and the source's recipe: a heightmap, sidecar or normal map of the ground. Such
// a file may be begun as soon as the ground is final, while New Map still lays the water.
bool BegunBesideFromTheGround(const TExportRequest& request, std::span<const TExportFile> files,
                              std::size_t at);

// Told as each file begins: its place among ExportFiles (from 0) and their number.
using TExportProgress = std::function<void(std::size_t file, std::size_t files)>;

// Writes every file of the request in order, telling each as it begins; a failure leaves the files
// before it written and no partial file. The status shows each kind of file as it is saved
// ("Saving masks..."). Throws as ExportFiles before anything is written, and as WriteExportFile.
void WriteExports(TExportSource& source, TStatus& status, const TExportProgress& progress = {});

// What the status shows while files of the kind are saved ("Saving masks...").
const char* SavingText(TExportKind kind);

}  // namespace orvane::exports
