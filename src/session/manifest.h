// The manifest of a tiled build: the map it is of, the command that builds it, and every tile's
// files with their sizes and SHA-256 checksums (as sha256sum prints them), so that a missing or
// broken tile is found and built again alone. A build of the whole map writes the manifest whole;
// a build of one tile writes its own part beside it, FILE_x{i}_y{j}.json, and JoinManifest
// gathers the parts into FILE.json. Tiles built at the same time on different machines thus never
// write one file.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/map_options.h"
#include "session/plan.h"
#include "session/request.h"

namespace orvane::session {

// A manifest that cannot be read, or parts that are not of one build. The message names the file.
class TManifestError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TManifestFile {
  std::string Path;  // relative to the manifest's folder (absolute when it lies on no path from it)
  std::uint64_t Bytes = 0;
  std::string Sha256;  // 64 lower-case hexadecimal digits

  friend bool operator==(const TManifestFile&, const TManifestFile&) = default;
};

struct TManifestTile {
  TTileChoice Tile;
  std::vector<TManifestFile> Files;  // in the order the build writes them

  friend bool operator==(const TManifestTile&, const TManifestTile&) = default;
};

struct TManifest {
  int Seed = 0;
  TMapOptions Options;  // the map's side, erosion, rivers, lakes and edges
  int Split = 1;        // the tiles a side: the map is cut into Split x Split
  std::string Recipe;   // the settings document that makes the map (MapRecipe)
  std::string Directory;              // the folder the command ran in (its paths are from there)
  std::vector<std::string> Command;   // its arguments, without --tile and --manifest
  std::vector<std::string> Outputs;   // the command's outputs as typed: "--heightmap world.r16"
  std::vector<TManifestTile> Tiles;   // row by row; a tile not yet built has no entry

  const TManifestTile* Find(TTileChoice tile) const;
};

// The SHA-256 of the file's bytes in lower-case hexadecimal. Throws TFileError.
std::string FileSha256(const std::string& path);

// The part a build of `tile` writes beside the manifest `path`: "dir/name_x{i}_y{j}.json".
std::string ManifestPartPath(const std::string& path, TTileChoice tile);

// The tiles of `plan` (a plan of --tiles pieces, whole or of one tile) as they lie on disk now:
// each file's size and checksum, its path relative to the folder of the manifest `path`.
std::vector<TManifestTile> DescribeTiles(const TRequest& request, const TPlan& plan,
                                         const std::string& path);

// Writes the manifest as a JSON document through the save path. Throws TFileError.
void WriteManifest(const std::string& path, const TManifest& manifest);
// Reads a manifest or a part. Throws TManifestError.
TManifest ReadManifest(const std::string& path);

// The manifest `path` (when it exists) with every part beside it taking its tile's place; the parts
// found are `Parts`. Throws TManifestError when there is neither, or one of them is of another map
// or writes other outputs than the others.
struct TJoinedManifest {
  TManifest Manifest;
  std::vector<std::string> Parts;
};
TJoinedManifest JoinManifest(const std::string& path);

// What is wrong with one tile: not in the manifest, or files missing, of another size or checksum.
struct TTileProblem {
  TTileChoice Tile;
  std::vector<std::string> Problems;  // "world_x1_y0.r16: missing", one a line
};
// The tiles of the manifest `path` that are missing or broken, row by row; none when all are whole.
std::vector<TTileProblem> CheckManifest(const TManifest& manifest, const std::string& path);

}  // namespace orvane::session
