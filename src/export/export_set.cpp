#include "export/export_set.h"

#include <array>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "export/masks.h"
#include "export/mesh.h"
#include "export/region.h"
#include "export/rivers_json.h"
#include "export/sidecar.h"
#include "picture/picture_file.h"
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
    throw std::invalid_argument("the tile count must be 1, 2, 4 or 8");
  if (request.Sidecar && !request.Heightmap)
    throw std::invalid_argument("a sidecar needs a heightmap");
  if (request.MeshStep < 1) throw std::invalid_argument("the mesh step must be 1 or more");
  if (request.MeshError && !(*request.MeshError > 0))
    throw std::invalid_argument("the mesh error must be more than 0 m");
  if (request.MeshError && request.MeshStep != 1)
    throw std::invalid_argument("a simplified mesh takes no mesh step");
}

// The six masks of a piece, made in one pass, so their six files are open together.
void WriteMasks(const TMap& map, const TTables& tables, const TRegion& region,
                std::span<const TExportFile> masks) {
  std::vector<std::unique_ptr<TSaveFile>> files;
  std::array<TByteSink, CoverCount> sinks;
  for (int cover = 0; cover < CoverCount; ++cover) {
    files.push_back(std::make_unique<TSaveFile>(masks[static_cast<std::size_t>(cover)].Path));
    sinks[static_cast<std::size_t>(cover)] = [file = files.back().get()](const void* data,
                                                                         std::size_t size) {
      file->Write(data, size);
    };
  }
  WriteMaskPngs(map, MergeScales(tables), region, sinks);
  for (auto& file : files) file->Commit();
}

// The file a mesh's companion names: its texture for the material, its material for the OBJ.
std::string Companion(const std::string& mesh, const char* extension) {
  return FileName(WithExtension(mesh, extension));
}

// The simplified mesh of a piece, written in the request's format.
void WriteSimplifiedMesh(const TMap& map, const TTables& tables, const TExportRequest& request,
                         const TExportFile& file, const TRegion& region, const TByteSink& sink) {
  const TSimplifiedMesh mesh =
      SimplifyMesh(map, tables.SnapshotSettings[RowWaterLevel].Value, request.Units,
                   *request.MeshError, region, request.Tiles);
  switch (request.MeshFormat) {
    case TMeshFormat::Glb: WriteGlb(map, request.Units, mesh, sink); break;
    case TMeshFormat::Obj:
      WriteObj(map, request.Units, mesh, Companion(file.Path, ObjCompanions[1]), sink);
      break;
    case TMeshFormat::Stl: WriteStl(map, request.Units, mesh, sink); break;
  }
}

void WriteMesh(const TMap& map, const TExportRequest& request, const TByteSink& sink) {
  switch (request.MeshFormat) {
    case TMeshFormat::Glb: WriteGlb(map, request.Units, request.MeshStep, sink); break;
    case TMeshFormat::Obj:
      WriteObj(map, request.Units, request.MeshStep, Companion(*request.Mesh, ObjCompanions[1]),
               sink);
      break;
    case TMeshFormat::Stl: WriteStl(map, request.Units, request.MeshStep, sink); break;
  }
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

std::vector<TExportFile> ExportFiles(int side, const std::vector<TTrace>& traces,
                                     const TExportRequest& request) {
  Check(request);
  std::vector<TExportFile> files;
  const auto pieces = Pieces(side, request.Tiles);
  const auto each = [&](TExportKind kind, auto&& path) {
    for (int piece = 0; piece < static_cast<int>(pieces.size()); ++piece)
      files.push_back(
          {PiecePath(path(), pieces[static_cast<std::size_t>(piece)].second), kind, piece, 0});
  };
  if (request.Heightmap) each(TExportKind::Heightmap, [&] { return *request.Heightmap; });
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
  return files;
}

std::vector<TExportFile> ExportFiles(const TMap& map, const TExportRequest& request) {
  return ExportFiles(map.Side(), TracesOf(map), request);
}

std::size_t WriteExportFile(const TMap& map, const TTables& tables, const TMapOptions& options,
                            const TExportRequest& request, std::span<const TExportFile> files,
                            std::size_t at) {
  const TExportFile& file = files[at];
  const auto [region, tile] =
      Pieces(map.Side(), request.Tiles)[static_cast<std::size_t>(file.Piece)];
  const TUnits& units = request.Units;
  const auto write = [&](auto&& encode) { WriteFile(file.Path, encode); };
  switch (file.Kind) {
    case TExportKind::Heightmap:
      write([&](const TByteSink& sink) {
        WriteHeightmap(request.HeightmapFormat, map, units, region, sink);
      });
      break;
    case TExportKind::Sidecar: {
      const THeightmapFile heightmap{FileName(PiecePath(*request.Heightmap, tile)),
                                     request.HeightmapFormat, region, tile, request.Tiles};
      const std::string text = SidecarJson(map, tables, options, units, heightmap);
      WriteWholeFile(file.Path, text.data(), text.size());
      break;
    }
    case TExportKind::Mask:
      WriteMasks(map, tables, region, files.subspan(at, CoverCount));
      return CoverCount;
    case TExportKind::Trace:
      if (static_cast<TTrace>(file.Layer) == TTrace::Drainage)
        write([&](const TByteSink& sink) {
          WriteDrainagePng(map.Drainage, map.Side(), region, sink);
        });
      else
        write([&](const TByteSink& sink) {
          WriteTracePng(Trace(map, static_cast<TTrace>(file.Layer)), map.Side(), region, sink);
        });
      break;
    case TExportKind::Normals:
      write([&](const TByteSink& sink) {
        WriteNormalPng(map, units, request.NormalConvention, region, sink);
      });
      break;
    case TExportKind::MeshTexture:
      write([&](const TByteSink& sink) {
        WriteColourPng(map, request.MeshError ? region : WholeMap(map), sink);
      });
      break;
    case TExportKind::MeshMaterial:
      write([&](const TByteSink& sink) { WriteMtl(Companion(file.Path, ObjCompanions[0]), sink); });
      break;
    case TExportKind::Mesh:
      write([&](const TByteSink& sink) {
        if (request.MeshError)
          WriteSimplifiedMesh(map, tables, request, file, region, sink);
        else
          WriteMesh(map, request, sink);
      });
      break;
    case TExportKind::Rivers: {
      const std::string text = RiversJson(map, units);
      WriteWholeFile(file.Path, text.data(), text.size());
      break;
    }
  }
  return 1;
}

const char* SavingText(TExportKind kind) {
  switch (kind) {
    case TExportKind::Heightmap: return "Saving heightmap...";
    case TExportKind::Sidecar: return "Saving sidecar...";
    case TExportKind::Mask:
    case TExportKind::Trace: return "Saving masks...";
    case TExportKind::Normals: return "Saving normal map...";
    case TExportKind::MeshTexture:
    case TExportKind::MeshMaterial:
    case TExportKind::Mesh: return "Saving mesh...";
    case TExportKind::Rivers: return "Saving rivers...";
  }
  return "Saving...";
}

void WriteExports(const TMap& map, const TTables& tables, const TMapOptions& options,
                  const TExportRequest& request, TStatus& status, const TExportProgress& progress) {
  const std::vector<TExportFile> files = ExportFiles(map, request);
  TReadyOnFailure readyOnFailure(status);
  for (std::size_t at = 0; at < files.size();) {
    const std::string_view text = SavingText(files[at].Kind);
    if (at == 0 || text != SavingText(files[at - 1].Kind)) status.SetStatus(text);
    if (progress) progress(at, files.size());
    at += WriteExportFile(map, tables, options, request, files, at);
    if (at == files.size() || text != SavingText(files[at].Kind)) status.SetStatus();
  }
  if (progress) progress(files.size(), files.size());
}

}  // namespace orvane::exports
