#include "export/export_set.h"

#include <array>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "picture/picture_file.h"
#include "system/write_file.h"
#include "export/masks.h"
#include "export/mesh.h"
#include "export/region.h"
#include "export/rivers_json.h"
#include "export/sidecar.h"
#include "system/save_file.h"

namespace orvane::exports {

namespace {

// The pieces an image export is written in: the whole map, or its tiles.
std::vector<std::pair<TRegion, std::optional<TTile>>> Regions(const TMap& map, int tiles) {
  if (tiles == 1) return {{WholeMap(map), std::nullopt}};
  std::vector<std::pair<TRegion, std::optional<TTile>>> regions;
  for (const TTile& tile : Tiles(map.Side(), tiles)) regions.emplace_back(tile.Region, tile);
  return regions;
}

std::string PiecePath(const std::string& path, const std::optional<TTile>& tile) {
  return tile ? TilePath(path, tile->I, tile->J) : path;
}

std::string FileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// The traces an eroded map and a map with rivers or lakes keep, written beside the masks; none for
// a plain map.
std::vector<std::pair<const char*, const std::vector<std::uint8_t>*>> Traces(const TMap& map) {
  std::vector<std::pair<const char*, const std::vector<std::uint8_t>*>> traces;
  for (const auto& trace : {std::pair{"flow", &map.Flow}, std::pair{"sediment", &map.Sediment},
                            std::pair{"river", &map.River}, std::pair{"lake", &map.Lake}})
    if (!trace.second->empty()) traces.push_back(trace);
  return traces;
}

std::string MaskPath(const std::string& prefix, const std::string& name, const std::optional<TTile>& tile) {
  return PiecePath(prefix + "-" + name + ".png", tile);
}

void Check(const TExportRequest& request) {
  if (request.Tiles != 1 && !IsTileCount(request.Tiles)) throw std::invalid_argument("the tile count must be 1, 2, 4 or 8");
  if (request.Sidecar && !request.Heightmap) throw std::invalid_argument("a sidecar needs a heightmap");
  if (request.MeshStep < 1) throw std::invalid_argument("the mesh step must be 1 or more");
}

}  // namespace

std::vector<std::string> ExportFiles(const TMap& map, const TExportRequest& request) {
  Check(request);
  std::vector<std::string> files;
  const auto regions = Regions(map, request.Tiles);
  if (request.Heightmap && !request.SidecarsOnly)
    for (const auto& [region, tile] : regions) files.push_back(PiecePath(*request.Heightmap, tile));
  if (request.Sidecar)
    for (const auto& [region, tile] : regions) files.push_back(WithExtension(PiecePath(*request.Heightmap, tile), ".json"));
  if (request.MasksPrefix)
    for (const auto& [region, tile] : regions) {
      for (TCover cover : Covers) files.push_back(MaskPath(*request.MasksPrefix, CoverName(cover), tile));
      for (const auto& [name, trace] : Traces(map)) files.push_back(MaskPath(*request.MasksPrefix, name, tile));
      if (!map.Drainage.empty()) files.push_back(MaskPath(*request.MasksPrefix, "drainage", tile));
    }
  if (request.Normals)
    for (const auto& [region, tile] : regions) files.push_back(PiecePath(*request.Normals, tile));
  if (request.Mesh) {
    if (request.MeshFormat == TMeshFormat::Obj) {
      files.push_back(WithExtension(*request.Mesh, ".png"));
      files.push_back(WithExtension(*request.Mesh, ".mtl"));
    }
    files.push_back(*request.Mesh);
  }
  if (request.RiversJson) files.push_back(*request.RiversJson);
  return files;
}

void WriteExports(const TMap& map, const TTables& tables, const TMapOptions& options, const TExportRequest& request,
                  TStatus& status, const TExportProgress& progress) {
  const std::size_t count = ExportFiles(map, request).size();
  std::size_t done = 0;
  const auto begin = [&](std::size_t files) {
    if (progress) progress(done, count);
    done += files;
  };
  const auto saving = [&](const char* text, auto&& write) {
    TReadyOnFailure readyOnFailure(status);
    status.SetStatus(text);
    write();
    status.SetStatus();
  };
  const auto regions = Regions(map, request.Tiles);
  const TUnits& units = request.Units;

  if (request.Heightmap && !request.SidecarsOnly)
    saving("Saving heightmap...", [&] {
      for (const auto& [region, tile] : regions) {
        begin(1);
        WriteFile(PiecePath(*request.Heightmap, tile),
                  [&](const TByteSink& sink) { WriteHeightmap(request.HeightmapFormat, map, units, region, sink); });
      }
    });
  if (request.Sidecar)
    saving("Saving sidecar...", [&] {
      for (const auto& [region, tile] : regions) {
        begin(1);
        const std::string path = PiecePath(*request.Heightmap, tile);
        const THeightmapFile file{FileName(path), request.HeightmapFormat, region, tile, request.Tiles};
        const std::string text = SidecarJson(map, tables, options, units, file);
        WriteWholeFile(WithExtension(path, ".json"), text.data(), text.size());
      }
    });
  if (request.MasksPrefix)
    saving("Saving masks...", [&] {
      const TMergeScales scales = MergeScales(tables);
      for (const auto& [region, tile] : regions) {
        // The six masks of a piece are made in one pass, so their six files are open together.
        begin(CoverCount);
        std::vector<std::unique_ptr<TSaveFile>> files;
        std::array<TByteSink, CoverCount> sinks;
        for (TCover cover : Covers) {
          files.push_back(std::make_unique<TSaveFile>(MaskPath(*request.MasksPrefix, CoverName(cover), tile)));
          sinks[static_cast<int>(cover)] = [file = files.back().get()](const void* data, std::size_t size) {
            file->Write(data, size);
          };
        }
        WriteMaskPngs(map, scales, region, sinks);
        for (auto& file : files) file->Commit();
        for (const auto& [name, trace] : Traces(map)) {
          begin(1);
          WriteFile(MaskPath(*request.MasksPrefix, name, tile),
                    [&, trace = trace](const TByteSink& sink) { WriteTracePng(*trace, map.Side(), region, sink); });
        }
        if (!map.Drainage.empty()) {
          begin(1);
          WriteFile(MaskPath(*request.MasksPrefix, "drainage", tile),
                    [&](const TByteSink& sink) { WriteDrainagePng(map.Drainage, map.Side(), region, sink); });
        }
      }
    });
  if (request.Normals)
    saving("Saving normal map...", [&] {
      for (const auto& [region, tile] : regions) {
        begin(1);
        WriteFile(PiecePath(*request.Normals, tile), [&](const TByteSink& sink) {
          WriteNormalPng(map, units, request.NormalConvention, region, sink);
        });
      }
    });
  if (request.Mesh)
    saving("Saving mesh...", [&] {
      const std::string& path = *request.Mesh;
      const int step = request.MeshStep;
      switch (request.MeshFormat) {
        case TMeshFormat::Glb:
          begin(1);
          WriteFile(path, [&](const TByteSink& sink) { WriteGlb(map, units, step, sink); });
          break;
        case TMeshFormat::Stl:
          begin(1);
          WriteFile(path, [&](const TByteSink& sink) { WriteStl(map, units, step, sink); });
          break;
        case TMeshFormat::Obj: {
          const std::string mtl = WithExtension(path, ".mtl"), png = WithExtension(path, ".png");
          begin(1);
          WriteFile(png, [&](const TByteSink& sink) { WriteColourPng(map, WholeMap(map), sink); });
          begin(1);
          WriteFile(mtl, [&](const TByteSink& sink) { WriteMtl(FileName(png), sink); });
          begin(1);
          WriteFile(path, [&](const TByteSink& sink) { WriteObj(map, units, step, FileName(mtl), sink); });
          break;
        }
      }
    });
  if (request.RiversJson)
    saving("Saving rivers...", [&] {
      begin(1);
      const std::string text = RiversJson(map, units);
      WriteWholeFile(*request.RiversJson, text.data(), text.size());
    });
  if (progress) progress(count, count);
}

}  // namespace orvane::exports
