#include "export/export_set.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "export/masks.h"
#include "export/mesh.h"
#include "export/region.h"
#include "export/rivers_json.h"
#include "export/sidecar.h"
#include "picture/picture_file.h"
#include "system/parallel.h"
#include "system/save_file.h"
#include "system/write_file.h"

namespace orvane::exports {

namespace {

// The pieces an image export is written in: the whole map, or its tiles.
std::vector<std::pair<TRegion, std::optional<TTile>>> Pieces(int side, int tiles) {
  if (tiles == 1) return {{TRegion{0, 0, side}, std::nullopt}};
  std::vector<std::pair<TRegion, std::optional<TTile>>> pieces;
  for (const TTile& tile : Tiles(side, tiles)) pieces.emplace_back(tile.Region, tile);
  return pieces;
}

std::string PiecePath(const std::string& path, const std::optional<TTile>& tile) {
  return tile ? TilePath(path, tile->I, tile->J) : path;
}

std::string FileName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

std::string MaskPath(const std::string& prefix, const std::string& name,
                     const std::optional<TTile>& tile) {
  return PiecePath(prefix + "-" + name + MaskExtension, tile);
}

const std::vector<std::uint8_t>& Trace(const TMap& map, TTrace trace) {
  switch (trace) {
    case TTrace::Sediment: return map.Sediment;
    case TTrace::River: return map.River;
    case TTrace::Lake: return map.Lake;
    case TTrace::Flow:
    case TTrace::Drainage: break;
  }
  return map.Flow;
}

void Check(const TExportRequest& request) {
  if (request.Tiles != 1 && !IsTileCount(request.Tiles))
    throw std::invalid_argument("the tile count must be 1 or a power of two from 2 to 64");
  if (request.OnlyTile && request.Tiles == 1)
    throw std::invalid_argument("one tile's files need a tile count");
  if (const auto tile = request.OnlyTile;
      tile && (tile->I < 0 || tile->J < 0 || tile->I >= request.Tiles || tile->J >= request.Tiles))
    throw std::invalid_argument("tile " + std::to_string(tile->I) + "," + std::to_string(tile->J) +
                                " is not one of " + std::to_string(request.Tiles) + " x " +
                                std::to_string(request.Tiles));
  if (request.Sidecar && !request.Heightmap)
    throw std::invalid_argument("a sidecar needs a heightmap");
  if (request.MeshStep < 1) throw std::invalid_argument("the mesh step must be 1 or more");
  if (request.ImportNotes && !request.Engine)
    throw std::invalid_argument("import notes need an engine");
  if (request.TreeDensity < 1 || request.TreeDensity > TreeDensityAll)
    throw std::invalid_argument("the tree density must be 1..100");
  if (const auto size = request.ExportSize) {
    if (*size < ExportSizeMin || *size > ExportSizeMax)
      throw std::invalid_argument("the export size must be 33..8193");
    if ((*size - 1) % request.Tiles != 0)
      throw std::invalid_argument("the tiles must divide the export size less one");
  }
  if (request.MeshError && !(*request.MeshError > 0))
    throw std::invalid_argument("the mesh error must be more than 0 m");
  if (request.MeshError && request.MeshStep != 1)
    throw std::invalid_argument("a simplified mesh takes no mesh step");
}

// Files made in one pass, open together: write(sinks) puts files[i]'s bytes into sinks[i].
void WriteTogether(std::span<const TExportFile> together,
                   const std::function<void(std::span<const TByteSink>)>& write) {
  std::vector<std::unique_ptr<TSaveFile>> files;
  std::vector<TByteSink> sinks;
  for (const TExportFile& file : together) {
    files.push_back(std::make_unique<TSaveFile>(file.Path));
    sinks.push_back(
        [to = files.back().get()](const void* data, std::size_t size) { to->Write(data, size); });
  }
  write(sinks);
  for (auto& file : files) file->Commit();
}

// The six masks of a piece at the source's side, made in one pass, so their six files are open
// together.
void WriteMasks(TExportSource& source, const TRegion& region, std::span<const TExportFile> masks) {
  WriteTogether(masks.first(CoverCount), [&](std::span<const TByteSink> sinks) {
    std::array<TByteSink, CoverCount> six;
    std::copy(sinks.begin(), sinks.end(), six.begin());
    WriteMaskPngs(source.Map(), MergeScales(source.Tables()), source.Side(), region, six);
  });
}

// The file a mesh's companion names: its texture for the material, its material for the OBJ.
std::string Companion(const std::string& mesh, const char* extension) {
  return FileName(WithExtension(mesh, extension));
}

// A trace of the map at the source's side: resampled by area when the side is not the map's.
void WriteTrace(TExportSource& source, TTrace trace, const TExportFile& file,
                const TRegion& region) {
  const TMap& map = source.Map();
  const TPlaneWindow cells = WindowOf(map), sized = source.SizedWindow();
  if (trace == TTrace::Drainage) {
    WriteFile(file.Path, [&](const TByteSink& sink) {
      WriteDrainagePng(
          source.Resampled() ? ResampleByArea(map.Drainage, cells, sized) : map.Drainage, sized,
          region, sink);
    });
    return;
  }
  const std::vector<std::uint8_t>& plane = Trace(map, trace);
  WriteFile(file.Path, [&](const TByteSink& sink) {
    WriteTracePng(source.Resampled() ? ResampleByArea(plane, cells, sized) : plane, sized, region,
                  sink);
  });
}

// The prefix an engine's files were named from: the notes' file name without "-import.txt".
std::string EnginePrefix(const std::string& notes) {
  std::string name = FileName(notes);
  constexpr std::string_view suffix = "-import.txt";
  if (name.ends_with(suffix)) name.resize(name.size() - suffix.size());
  return name;
}

// The region of the map a mesh file covers: its tile of a simplified mesh (at the map's own side,
// whatever the export size), else the whole map.
TRegion MeshRegion(TExportSource& source, const TExportFile& file) {
  const TExportRequest& request = source.Request();
  if (!request.MeshError) return WholeMap(source.Map());
  return Pieces(source.Map().Window().Side, request.Tiles)[static_cast<std::size_t>(file.Piece)]
      .first;
}

// A mesh's texture: the albedo of its region at the map's own side, one pixel a cell.
void WriteMeshTexture(TExportSource& source, const TRegion& region, const TByteSink& sink) {
  WriteAlbedoPng(source.Albedo(), WindowOf(source.Map()), region, sink);
}

// A .glb's texture: the albedo of its region as a PNG, in memory, reserved at about its raw size
// (an RGB PNG compresses or barely grows) so that it is not copied as it grows.
std::vector<unsigned char> MeshTextureBytes(TExportSource& source, const TRegion& region) {
  TMemorySink texture;
  const std::size_t side = static_cast<std::size_t>(region.Side);
  texture.Bytes.reserve(side * (3 * side + 1) + side * side / 256 + 4096);
  WriteMeshTexture(source, region, texture.Sink());
  return std::move(texture.Bytes);
}

// The mesh of `region` in the request's format: `shape` is the full grid's step or a simplified
// mesh, which every writer takes in the same place; a .glb takes texture() for its texture.
template <typename TShape, typename TTexture>
void WriteMeshAs(TExportSource& source, const TExportFile& file, const TShape& shape,
                 const TByteSink& sink, TTexture texture) {
  const TExportRequest& request = source.Request();
  const THeightField& heights = source.Heights();
  switch (request.MeshFormat) {
    case TMeshFormat::Glb: WriteGlb(heights, texture(), request.Units, shape, sink); break;
    case TMeshFormat::Obj:
      WriteObj(heights, request.Units, shape, Companion(file.Path, ObjCompanions[1]), sink);
      break;
    case TMeshFormat::Stl: WriteStl(heights, request.Units, shape, sink); break;
  }
}

// The full grid, or the simplified mesh of the file's piece, a .glb's texture made meanwhile.
void WriteMesh(TExportSource& source, const TExportFile& file, const TByteSink& sink) {
  const TExportRequest& request = source.Request();
  const TRegion region = MeshRegion(source, file);
  if (!request.MeshError) {
    WriteMeshAs(source, file, request.MeshStep, sink,
                [&] { return MeshTextureBytes(source, region); });
    return;
  }
  std::future<std::vector<unsigned char>> texture;
  if (request.MeshFormat == TMeshFormat::Glb)
    texture = StartTask([&] { return MeshTextureBytes(source, region); });
  const int seaLevel = source.Tables().SnapshotSettings[RowWaterLevel].Value;
  // The ground made while New Map laid the water (a whole map's), or made here.
  std::optional<TTin> ground = source.TakeGroundTriangulation();
  if (!ground)
    ground = SimplifyGround(source.Map(), source.Heights(), request.Units, *request.MeshError,
                           region, request.Tiles);
  const TSimplifiedMesh mesh = SimplifyMesh(std::move(*ground), source.Map(), seaLevel,
                                            request.Units, *request.MeshError, region,
                                            request.Tiles);
  WriteMeshAs(source, file, mesh, sink, [&] { return texture.get(); });
}

}  // namespace

bool IsTiled(const TExportRequest& request, TExportKind kind) {
  if (request.Tiles == 1) return false;
  switch (kind) {
    case TExportKind::Heightmap:
    case TExportKind::Sidecar:
    case TExportKind::Mask:
    case TExportKind::Trace:
    case TExportKind::Normals:
    case TExportKind::Albedo: return true;
    case TExportKind::MeshTexture:
    case TExportKind::MeshMaterial:
    case TExportKind::Mesh: return request.MeshError.has_value();
    case TExportKind::Splat:
    case TExportKind::Rivers:
    case TExportKind::Trees:
    case TExportKind::ImportNotes: break;
  }
  return false;
}

namespace {

// The cells of `side` that the cells `box` of a picture of `size` read: by interpolation or by area.
TCellBox Sources(const TCellBox& box, int side, int size, bool interpolated) {
  const auto span = interpolated ? InterpolatedSpan : AreaSpan;
  const TSpan xs = span(box.X0, box.Columns, side, size), ys = span(box.Y0, box.Rows, side, size);
  return TCellBox{xs.First, ys.First, xs.Count, ys.Count};
}

// The smallest box that holds both.
TCellBox Join(const TCellBox& a, const TCellBox& b) {
  if (a.Columns == 0 || a.Rows == 0) return b;
  const int x0 = std::min(a.X0, b.X0), y0 = std::min(a.Y0, b.Y0);
  const int x1 = std::max(a.X0 + a.Columns, b.X0 + b.Columns),
            y1 = std::max(a.Y0 + a.Rows, b.Y0 + b.Rows);
  return TCellBox{x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

std::vector<TTrace> TracesOf(const TMapOptions& options) {
  const bool eroded = options.ErosionStrength > ErosionOff;
  const bool water = options.Rivers > RiversOff || options.Lakes > LakesOff;
  std::vector<TTrace> traces;
  if (eroded || water) traces.push_back(TTrace::Flow);
  if (eroded) traces.push_back(TTrace::Sediment);
  if (water) traces.insert(traces.end(), {TTrace::River, TTrace::Lake});
  if (eroded || water) traces.push_back(TTrace::Drainage);
  return traces;
}

std::vector<TTrace> TracesOf(const TMap& map) {
  std::vector<TTrace> traces;
  if (!map.Flow.empty()) traces.push_back(TTrace::Flow);
  if (!map.Sediment.empty()) traces.push_back(TTrace::Sediment);
  if (!map.River.empty()) traces.push_back(TTrace::River);
  if (!map.Lake.empty()) traces.push_back(TTrace::Lake);
  if (!map.Drainage.empty()) traces.push_back(TTrace::Drainage);
  return traces;
}

void CheckMeshFits(int side, const TExportRequest& request) {
  // A simplified mesh's size is known only once it is made; its writer refuses one too large.
  if (request.Mesh && !request.MeshError && request.MeshFormat == TMeshFormat::Glb &&
      !GlbFits(side, request.MeshStep))
    throw std::invalid_argument("a .glb of a " + std::to_string(side) + " map at mesh step " +
                                std::to_string(request.MeshStep) +
                                " passes the format's 4 GB; take a larger mesh step");
}

std::vector<TExportFile> ExportFiles(int side, const std::vector<TTrace>& traces,
                                     const TExportRequest& request) {
  Check(request);
  CheckMeshFits(side, request);
  std::vector<TExportFile> files;
  const auto pieces = Pieces(request.ExportSize.value_or(side), request.Tiles);
  if (request.Mesh && request.MeshError) Pieces(side, request.Tiles);  // a mesh's tiles: the map's
  const auto each = [&](TExportKind kind, auto&& path, int layer = 0) {
    for (int piece = 0; piece < static_cast<int>(pieces.size()); ++piece)
      files.push_back(
          {PiecePath(path(), pieces[static_cast<std::size_t>(piece)].second), kind, piece, layer});
  };
  if (request.Heightmap) each(TExportKind::Heightmap, [&] { return *request.Heightmap; });
  for (std::size_t i = 0; request.Heightmap && i < request.MoreHeightmaps.size(); ++i)
    each(
        TExportKind::Heightmap, [&] { return request.MoreHeightmaps[i].Path; },
        static_cast<int>(i) + 1);
  if (request.Sidecar) {
    for (int piece = 0; piece < static_cast<int>(pieces.size()); ++piece)
      files.push_back({WithExtension(PiecePath(*request.Heightmap,
                                               pieces[static_cast<std::size_t>(piece)].second),
                                     SidecarExtension),
                       TExportKind::Sidecar, piece, 0});
  }
  if (request.MasksPrefix)
    for (int piece = 0; piece < static_cast<int>(pieces.size()); ++piece) {
      const auto& tile = pieces[static_cast<std::size_t>(piece)].second;
      for (TCover cover : Covers)
        files.push_back({MaskPath(*request.MasksPrefix, CoverName(cover), tile), TExportKind::Mask,
                         piece, static_cast<int>(cover)});
      for (TTrace trace : traces)
        files.push_back({MaskPath(*request.MasksPrefix, TraceNames[static_cast<int>(trace)], tile),
                         TExportKind::Trace, piece, static_cast<int>(trace)});
    }
  if (request.Normals) each(TExportKind::Normals, [&] { return *request.Normals; });
  if (request.Albedo) each(TExportKind::Albedo, [&] { return *request.Albedo; });
  if (request.SplatPrefix) {
    const int count = SplatCount(request.SplatLayout);
    for (int i = 0; i < count; ++i)
      files.push_back(
          {*request.SplatPrefix + "-splat" + (count > 1 ? std::to_string(i) : "") + SplatExtension,
           TExportKind::Splat, 0, i});
  }
  if (request.Mesh) {
    // A simplified mesh is cut into the pieces; the full grid is always whole.
    const int meshPieces = request.MeshError ? static_cast<int>(pieces.size()) : 1;
    static constexpr TExportKind companionKinds[] = {TExportKind::MeshTexture,
                                                     TExportKind::MeshMaterial};
    const auto& companions = RowOf(MeshFormats, request.MeshFormat).Companions;
    for (int piece = 0; piece < meshPieces; ++piece) {
      const std::string mesh =
          meshPieces == 1
              ? *request.Mesh
              : PiecePath(*request.Mesh, pieces[static_cast<std::size_t>(piece)].second);
      for (std::size_t i = 0; i < companions.size(); ++i)
        files.push_back({WithExtension(mesh, companions[i]), companionKinds[i], piece, 0});
      files.push_back({mesh, TExportKind::Mesh, piece, 0});
    }
  }
  if (request.RiversJson) files.push_back({*request.RiversJson, TExportKind::Rivers, 0, 0});
  if (request.Trees) files.push_back({*request.Trees, TExportKind::Trees, 0, 0});
  if (request.ImportNotes) files.push_back({*request.ImportNotes, TExportKind::ImportNotes, 0, 0});
  if (const auto tile = request.OnlyTile) {
    const int piece = tile->J * request.Tiles + tile->I;
    std::erase_if(files, [&](const TExportFile& file) {
      return !IsTiled(request, file.Kind) || file.Piece != piece;
    });
  }
  return files;
}

std::vector<TExportFile> ExportFiles(const TMap& map, const TExportRequest& request) {
  return ExportFiles(map.Window().Side, TracesOf(map), request);
}

TCellBox TileReach(int side, const TExportRequest& request, int i, int j) {
  const TRegion cells = TileOf(side, request.Tiles, i, j).Region;
  const int size = request.ExportSize.value_or(side);
  const TRegion pixels = TileOf(size, request.Tiles, i, j).Region;
  const int normals = request.Normals ? NormalsMargin : 0;
  // The heights (and the pixels beside the tile's for a normal map), interpolated; the masks,
  // traces and albedo by area: at the map's side both are the tile's cells.
  TCellBox reach;
  if (request.Heightmap || request.Normals)
    reach = Sources(Grown(pixels, normals, size), side, size, size != side);
  if (request.MasksPrefix || request.Albedo)
    reach = Join(reach, Sources(Grown(pixels, 0, size), side, size, false));
  if (request.Mesh && request.MeshError)
    reach = Join(reach, Grown(cells, SimplifiedMeshMargin, side));
  return Join(reach, Grown(cells, 0, side));
}

int TileMargin(int side, const TExportRequest& request) {
  if (request.Tiles == 1) return 0;
  int margin = 0;
  for (const TTile& tile : Tiles(side, request.Tiles)) {
    const TCellBox reach = TileReach(side, request, tile.I, tile.J);
    const TRegion& r = tile.Region;
    margin = std::max({margin, r.X0 - reach.X0, r.Y0 - reach.Y0,
                       reach.X0 + reach.Columns - (r.X0 + r.Side),
                       reach.Y0 + reach.Rows - (r.Y0 + r.Side)});
  }
  return margin;
}

TRegion TileSquare(int side, const TExportRequest& request, int i, int j) {
  const TRegion tile = TileOf(side, request.Tiles, i, j).Region;
  const TCellBox box = Grown(tile, TileMargin(side, request), side);
  const int n = std::max(box.Columns, box.Rows);
  return TRegion{std::min(box.X0, side - n), std::min(box.Y0, side - n), n};
}

TExportSource::TExportSource(const TMap& map, const TTables& tables, const TMapOptions& options,
                             const TExportRequest& request, std::string recipe)
    : map_(map),
      tables_(tables),
      options_(options),
      request_(request),
      recipe_(std::move(recipe)) {}

const THeightField& TExportSource::Heights() {
  std::call_once(heightsMade_, [&] { heights_.emplace(map_, request_.Heights); });
  return *heights_;
}

const THeightField& TExportSource::Ground() {
  if (request_.Heights == THeightLayer::Ground) return Heights();
  std::call_once(groundMade_, [&] { ground_.emplace(map_, THeightLayer::Ground); });
  return *ground_;
}

const std::vector<TRGB>& TExportSource::Albedo() {
  std::call_once(albedoMade_, [&] { albedo_ = UnlitColours(map_, tables_, request_.AlbedoTrees); });
  return *albedo_;
}

TUnits TExportSource::Units() const {
  TUnits units = request_.Units;
  units.CellSize *= static_cast<double>(map_.Window().Side - 1) / (Side() - 1);
  return units;
}

const THeightField& TExportSource::SizedHeights() {
  if (!Resampled()) return Heights();
  std::call_once(sizedHeightsMade_, [&] {
    // The map's own heights are kept for the files that read them (a mesh, the trees' ground);
    // else they are made for the resampling alone and let go: a plane less at the exports' peak.
    std::optional<THeightField> alone;
    const THeightField& heights =
        request_.Mesh || request_.Trees ? Heights() : alone.emplace(map_, request_.Heights);
    // A whole picture is stretched to the map's lowest and highest heights; tiles, which cannot
    // know them when built alone, are not (export/resample.h).
    if (request_.Tiles == 1)
      sizedHeights_.emplace(Side(), ResampleHeights(heights, Side()));
    else {
      const TPlaneWindow window = InterpolatedWindow(heights.Window(), Side());
      sizedHeights_.emplace(window, InterpolateHeights(heights, window));
    }
  });
  return *sizedHeights_;
}

TPlaneWindow TExportSource::SizedWindow() const {
  return Resampled() ? AreaWindow(WindowOf(map_), Side()) : WindowOf(map_);
}

const std::vector<TRGB>& TExportSource::SizedAlbedo() {
  if (!Resampled()) return Albedo();
  std::call_once(sizedAlbedoMade_,
                 [&] { sizedAlbedo_ = ResampleByArea(Albedo(), WindowOf(map_), SizedWindow()); });
  return *sizedAlbedo_;
}

int TExportSource::SplatSide() const {
  return request_.SplatLayout == TSplatLayout::Pairs ? Side() - 1 : Side();
}

TImportFacts TExportSource::ImportFacts() {
  // Engines that import heightmaps read them at the export side; the others the mesh.
  const bool heightmaps = request_.Heightmap.has_value();
  const THeightField& heights = heightmaps ? SizedHeights() : Heights();
  const TUnits units = heightmaps ? Units() : request_.Units;
  const THeightRange range = Range(heights, TRegion{0, 0, heights.Side()});
  return TImportFacts{heights.Side(), units, units.Metres(range.Min), units.Metres(range.Max)};
}

TImportFacts TExportSource::ImportFacts(const TRegion& region) {
  const TUnits units = Units();
  const THeightRange range = Range(SizedHeights(), region);
  return TImportFacts{Side(), units, units.Metres(range.Min), units.Metres(range.Max)};
}

void TExportSource::BeginFromTheGround() {
  const TExportRequest& r = request_;
  if (!r.Mesh || !r.MeshError || r.Tiles != 1 || r.Heights != THeightLayer::Ground ||
      !map_.IsWhole() || WorkerCount() == 1 || groundTin_.valid())
    return;
  groundTin_ = StartTask([this] {
    return SimplifyGround(map_, Heights(), request_.Units, *request_.MeshError, WholeMap(map_), 1);
  });
}

std::optional<TTin> TExportSource::TakeGroundTriangulation() {
  if (!groundTin_.valid()) return std::nullopt;
  std::future<TTin> made = std::move(groundTin_);
  return made.get();
}

THeightRange TExportSource::Range(const THeightField& heights, const TRegion& region) {
  const std::lock_guard lock(rangeMutex_);
  if (!range_ || range_->Heights != &heights || !(range_->Region == region))
    range_ = TRangeOf{&heights, region, HeightRange(heights, region)};
  return range_->Range;
}

namespace {

// files[at] alone (with a set made in one pass, the set).
std::size_t WriteAlone(TExportSource& source, std::span<const TExportFile> files, std::size_t at) {
  const TMap& map = source.Map();
  const TExportRequest& request = source.Request();
  const TExportFile& file = files[at];
  if (!map.IsWhole() && !IsTiled(request, file.Kind))
    throw std::invalid_argument(file.Path +
                                " is written from the whole map, not from a tile's part");
  const auto [region, tile] =
      Pieces(source.Side(), request.Tiles)[static_cast<std::size_t>(file.Piece)];
  const TUnits units = source.Units();
  const auto write = [&](auto&& encode) { WriteFile(file.Path, encode); };
  switch (file.Kind) {
    case TExportKind::Heightmap:
      write([&](const TByteSink& sink) {
        WriteHeightmap(file.Layer == 0 ? request.HeightmapFormat
                                       : request.MoreHeightmaps[file.Layer - 1].Format,
                       source.SizedHeights(), units, region, sink);
      });
      break;
    case TExportKind::Sidecar: {
      const THeightmapFile heightmap{FileName(PiecePath(*request.Heightmap, tile)),
                                     request.HeightmapFormat, region, tile, request.Tiles};
      const std::string text = SidecarJson(source, heightmap);
      WriteWholeFile(file.Path, text.data(), text.size());
      break;
    }
    case TExportKind::Mask:
      WriteMasks(source, region, files.subspan(at, CoverCount));
      return CoverCount;
    case TExportKind::Trace:
      WriteTrace(source, static_cast<TTrace>(file.Layer), file, region);
      break;
    case TExportKind::Normals:
      write([&](const TByteSink& sink) {
        WriteNormalPng(source.SizedHeights(), units, request.NormalConvention, region, sink);
      });
      break;
    case TExportKind::Albedo:
      write([&](const TByteSink& sink) {
        if (source.Resampled())
          WriteAlbedoPng(source.SizedAlbedo(), source.SizedWindow(), region, sink,
                         AlbedoCompression);
        else
          WriteAlbedoPng(map, source.Tables(), request.AlbedoTrees, region, sink);
      });
      break;
    case TExportKind::Splat: {
      // The layout's pictures, made together in one pass.
      const auto pictures =
          files.subspan(at, static_cast<std::size_t>(SplatCount(request.SplatLayout)));
      WriteTogether(pictures, [&](std::span<const TByteSink> sinks) {
        WriteSplatPngs(map, MergeScales(source.Tables()), source.SplatSide(), request.SplatLayout,
                       TRegion{0, 0, source.SplatSide()}, sinks);
      });
      return pictures.size();
    }
    case TExportKind::MeshTexture:
      write(
          [&](const TByteSink& sink) { WriteMeshTexture(source, MeshRegion(source, file), sink); });
      break;
    case TExportKind::MeshMaterial:
      write([&](const TByteSink& sink) { WriteMtl(Companion(file.Path, ObjCompanions[0]), sink); });
      break;
    case TExportKind::Mesh:
      write([&](const TByteSink& sink) { WriteMesh(source, file, sink); });
      break;
    case TExportKind::Rivers: {
      const std::string text = RiversJson(map, request.Units);
      WriteWholeFile(file.Path, text.data(), text.size());
      break;
    }
    case TExportKind::ImportNotes: {
      const std::string text =
          ImportNotes(*request.Engine, EnginePrefix(file.Path), source.ImportFacts());
      WriteWholeFile(file.Path, text.data(), text.size());
      break;
    }
    case TExportKind::Trees:
      write([&](const TByteSink& sink) {
        WriteTreeList(request.TreesFormat, map, source.Ground(), request.Units, request.TreeDensity,
                      sink);
      });
      break;
  }
  return 1;
}

// Files written beside the pictures made from the masks: a whole map's heightmaps, sidecars,
// normal maps and albedo just before its splat maps or masks. Both sides stream from the map (or
// from the heights they share), so they keep both cores busy for no more memory than either.
bool BesideTheMasks(const TExportRequest& request, std::span<const TExportFile> files,
                    std::size_t at) {
  // One thread a map (a batch of seeds): one file after another.
  if (request.Tiles != 1 || WorkerCount() == 1) return false;
  std::size_t end = at;
  while (end < files.size() &&
         (files[end].Kind == TExportKind::Heightmap || files[end].Kind == TExportKind::Sidecar ||
          files[end].Kind == TExportKind::Normals || files[end].Kind == TExportKind::Albedo))
    ++end;
  return end > at && end < files.size() &&
         (files[end].Kind == TExportKind::Splat || files[end].Kind == TExportKind::Mask);
}

}  // namespace

bool BegunBesideFromTheGround(const TExportRequest& request, std::span<const TExportFile> files,
                              std::size_t at) {
  const TExportKind kind = files[at].Kind;
  return request.Heights == THeightLayer::Ground && kind != TExportKind::Albedo &&
         BesideTheMasks(request, files, at);
}

std::size_t WriteExportFile(TExportSource& source, std::span<const TExportFile> files,
                            std::size_t at) {
  if (BesideTheMasks(source.Request(), files, at)) {
    // The heights first, on both cores: the map's own heights they are resampled from are let go
    // before the masks' bands and encoders take their memory.
    const bool albedo = files[at].Kind == TExportKind::Albedo;
    if (!albedo) source.SizedHeights();
    // On a thread of its own, after the files begun there before it: the albedo in a lane of its
    // own, as long as the heights' files together, so that neither waits for the other.
    std::future<void>& lane = source.beside_[albedo ? 1 : 0];
    lane = StartTask([&source, file = files[at], before = std::move(lane)]() mutable {
      if (before.valid()) before.get();
      WriteAlone(source, std::span(&file, 1), 0);
    });
    return 1;
  }
  const auto join = [&] {
    for (std::future<void>& lane : source.beside_) {
      if (!lane.valid()) continue;
      std::future<void> beside = std::move(lane);
      beside.get();
    }
  };
  // The masks' pictures are made beside those files; any other file after them.
  const bool masks = files[at].Kind == TExportKind::Splat || files[at].Kind == TExportKind::Mask;
  if (!masks) join();
  std::size_t written;
  try {
    written = WriteAlone(source, files, at);
  } catch (...) {
    for (std::future<void>& lane : source.beside_)
      if (lane.valid()) lane.wait();
    throw;
  }
  join();
  return written;
}

const char* SavingText(TExportKind kind) {
  switch (kind) {
    case TExportKind::Heightmap: return "Saving heightmap...";
    case TExportKind::Sidecar: return "Saving sidecar...";
    case TExportKind::Mask:
    case TExportKind::Trace: return "Saving masks...";
    case TExportKind::Normals: return "Saving normal map...";
    case TExportKind::Albedo: return "Saving albedo...";
    case TExportKind::Splat: return "Saving splat maps...";
    case TExportKind::ImportNotes: return "Saving import notes...";
    case TExportKind::MeshTexture:
    case TExportKind::MeshMaterial:
    case TExportKind::Mesh: return "Saving mesh...";
    case TExportKind::Rivers: return "Saving rivers...";
    case TExportKind::Trees: return "Saving trees...";
  }
  return "Saving...";
}

void WriteExports(TExportSource& source, TStatus& status, const TExportProgress& progress) {
  const std::vector<TExportFile> files = ExportFiles(source.Map(), source.Request());
  TReadyOnFailure readyOnFailure(status);
  for (std::size_t at = 0; at < files.size();) {
    const std::string_view text = SavingText(files[at].Kind);
    if (at == 0 || text != SavingText(files[at - 1].Kind)) status.SetStatus(text);
    if (progress) progress(at, files.size());
    at += WriteExportFile(source, files, at);
    if (at == files.size() || text != SavingText(files[at].Kind)) status.SetStatus();
  }
  if (progress) progress(files.size(), files.size());
}

}  // namespace orvane::exports
