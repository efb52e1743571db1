/*
 * Flattens a request into one list of files in writing order, then compares that list with the
 * run's inputs and with the disk. Each export entry carries its index into the plan's exports,
 * which the run later uses to pick the writer, so the two lists must stay in step. Both checks
 * take the finished plan and change nothing.
 */
#include "session/plan.h"

#include <sys/stat.h>

#include <unordered_map>

#include "session/tile_build.h"
#include "system/save_file.h"

namespace orvane::session {

namespace {

TFileKind KindOf(exports::TExportKind kind) {
  switch (kind) {
    case exports::TExportKind::Heightmap: return TFileKind::Heightmap;
    case exports::TExportKind::Sidecar: return TFileKind::Sidecar;
    case exports::TExportKind::Mask: return TFileKind::Mask;
    case exports::TExportKind::Trace: return TFileKind::Trace;
    case exports::TExportKind::Normals: return TFileKind::Normals;
    case exports::TExportKind::Albedo: return TFileKind::Albedo;
    case exports::TExportKind::Splat: return TFileKind::Splat;
    case exports::TExportKind::ImportNotes: return TFileKind::ImportNotes;
    case exports::TExportKind::MeshTexture: return TFileKind::MeshTexture;
    case exports::TExportKind::MeshMaterial: return TFileKind::MeshMaterial;
    case exports::TExportKind::Mesh: return TFileKind::Mesh;
    case exports::TExportKind::Rivers: return TFileKind::Rivers;
    case exports::TExportKind::Trees: return TFileKind::Trees;
  }
  // Reached only by a value no case names: an export kind added without a case here would be
  // planned as a mesh.
  return TFileKind::Mesh;
}

}  // namespace

TPlan PlanFiles(const TRequest& request, int side, const std::vector<exports::TTrace>& traces) {
  TPlan plan;
  plan.Exports = exports::ExportFiles(side, traces, request.Exports);
  auto& files = plan.Files;
  // Settings lead because the run writes the leading settings files before it makes the map. The
  // two views stay adjacent because the run drops the render buffer as soon as the next file is
  // not a view.
  if (request.SaveSettings) files.push_back({*request.SaveSettings, TFileKind::Settings, {}});
  if (request.Satellite) files.push_back({request.Satellite->Path, TFileKind::Satellite, {}});
  if (request.Aerial) files.push_back({request.Aerial->Path, TFileKind::Aerial, {}});
  // The heightmaps come before the dump, the other exports after it.
  std::size_t at = 0;
  // Both loops share `at`, so each export is planned once under its own index. With a heightmap, a
  // sidecar, a mesh and a dump, the files carry the indices 0, none, 1, 2.
  for (; at < plan.Exports.size() && plan.Exports[at].Kind == exports::TExportKind::Heightmap; ++at)
    files.push_back({plan.Exports[at].Path, TFileKind::Heightmap, at});
  if (request.Dump) files.push_back({*request.Dump, TFileKind::Dump, {}});
  for (; at < plan.Exports.size(); ++at)
    files.push_back({plan.Exports[at].Path, KindOf(plan.Exports[at].Kind), at});
  if (request.Tile) return TilePlan(request, plan, *request.Tile);
  return plan;
}

TPlan PlanFiles(const TRequest& request, const TMap& map) {
  // The new map is not made yet, so its side and traces come from the options, not from `map`.
  if (request.NewMap)
    return PlanFiles(request, request.NewMap->Side, exports::TracesOf(*request.NewMap));
  return PlanFiles(request, map.Side(), exports::TracesOf(map));
}

std::optional<TSameFile> FindSameFile(const TPlan& plan, const std::vector<std::string>& inputs) {
  // One identity per file in one pass: a run with tiles plans hundreds of files.
  std::unordered_map<std::string, std::size_t> inputAt;
  // An input given twice keeps its first index and is no clash by itself.
  for (std::size_t i = 0; i < inputs.size(); ++i) inputAt.emplace(SaveTargetIdentity(inputs[i]), i);
  std::unordered_map<std::string, std::size_t> outputAt;
  for (std::size_t i = 0; i < plan.Files.size(); ++i) {
    const std::string identity = SaveTargetIdentity(plan.Files[i].Path);
    if (const auto input = inputAt.find(identity); input != inputAt.end())
      return TSameFile{input->second, i, true};
    // For outputs a, b, a the third emplace fails and the result is Earlier 0, Later 2.
    const auto [earlier, added] = outputAt.emplace(identity, i);
    if (!added) return TSameFile{earlier->second, i, false};
  }
  return std::nullopt;
}

std::vector<std::string> ExistingFiles(const TPlan& plan) {
  std::vector<std::string> existing;
  for (const TPlannedFile& file : plan.Files) {
    struct stat status {};
    // stat follows symbolic links, so a dangling link counts as absent, as does a path that stat
    // fails on for another reason.
    if (::stat(file.Path.c_str(), &status) == 0) existing.push_back(file.Path);
  }
  return existing;
}

}  // namespace orvane::session
