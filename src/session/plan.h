// A request as one ordered plan of files: each with its path, its kind and (for the exports) the
// export room's own entry that writes it. The one list serves the collision check, the window's
// "Replace ...?" question, the progress count ("Writing x (i of n)") and the writing itself.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "export/export_set.h"
#include "model/map_store.h"
#include "session/request.h"

namespace orvane::session {

enum class TFileKind {
  Settings,
  Satellite,
  Aerial,
  Heightmap,
  Dump,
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

struct TPlannedFile {
  std::string Path;
  TFileKind Kind = TFileKind::Settings;
  std::optional<std::size_t> Export;  // its place in TPlan::Exports, for the export room's files
};

struct TPlan {
  std::vector<TPlannedFile> Files;            // in the order they are written
  std::vector<exports::TExportFile> Exports;  // the export room's part, in its own order
};

// The files the request writes on a map of `side` cells that keeps `traces`: the settings file, the
// satellite and aerial pictures, the heightmaps, the dump, then the other exports (sidecars, masks
// and traces, normal maps, the mesh and its companions, the rivers); for a request of one tile, that
// tile's files alone (session/tile_build.h). Throws std::invalid_argument as exports::ExportFiles
// does, and as TilePlan for a tile's request.
TPlan PlanFiles(const TRequest& request, int side, const std::vector<exports::TTrace>& traces);
// The same for the map as it will be: a new map's options where the request makes one, else `map`.
TPlan PlanFiles(const TRequest& request, const TMap& map);

// Two of a run's files that are one: an output written twice, or an input written over.
struct TSameFile {
  std::size_t Earlier = 0;  // a place in the plan's files, or an input (see IsInput)
  std::size_t Later = 0;    // a place in the plan's files
  bool EarlierIsInput = false;
};

// The first pair of outputs, or an input and an output, that are the same file: by name, through
// symbolic and hard links and bind mounts (system/save_file.h, SaveTargetIdentity). None when every
// file is distinct.
std::optional<TSameFile> FindSameFile(const TPlan& plan, const std::vector<std::string>& inputs);

// The planned files that exist already (those a run would replace), in plan order.
std::vector<std::string> ExistingFiles(const TPlan& plan);

}  // namespace orvane::session
