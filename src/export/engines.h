// Engine presets: the complete set of files one game engine or 3D program imports, in its own
// conventions, and the numbers to type into its import dialog (PREFIX-import.txt, and every
// engine's in each sidecar).
//
//   unity    PREFIX.raw      16-bit little-endian heights, 2^n + 1 a side (the map's own side)
//            PREFIX.json     the sidecar
//            PREFIX-splat0.png, PREFIX-splat1.png   splat maps as an RGBA pair, (side - 1) a side
//                            (a power of two): splat0 = rock, grass, trees, sand in R, G, B, A;
//                            splat1 = snow, water in R, G (B and A 0); the eight add up to 255
//            PREFIX-albedo.png
//   unreal   PREFIX.png      16-bit heights at the nearest size Unreal recommends (505, 1009, 2017,
//                            4033, 8129) unless --export-size asks for another; with --tiles, tiles
//                            named PREFIX_x0_y0.png ... as World Partition's tiled import reads them
//            PREFIX.json     the sidecar
//            PREFIX-rock.png ... PREFIX-water.png   one 8-bit weightmap per layer, named for it, at
//                            the heightmap's size
//   godot    PREFIX.exr      float heights in metres (Terrain3D)
//            PREFIX.r16      16-bit little-endian heights (HTerrain; Godot's PNG loader is 8-bit)
//            PREFIX.json     the sidecar of the .exr
//            PREFIX-splat.png   one RGBA splat map (HTerrain's four textures): rock in R, grass
//                            and trees in G, sand and water beds in B, snow in A; 255 together
//            PREFIX-albedo.png
//   blender  PREFIX.glb      the mesh with the albedo as its texture and the water as a node of its
//                            own, simplified within BlenderMeshError unless a bound is asked for
// and for every engine PREFIX-import.txt.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "export/units.h"

namespace orvane::exports {

struct TExportRequest;

enum class TEngine { Unity, Unreal, Godot, Blender };
inline constexpr TEngine Engines[] = {TEngine::Unity, TEngine::Unreal, TEngine::Godot,
                                      TEngine::Blender};

// "unity", "unreal", "godot", "blender".
const char* EngineName(TEngine engine);
std::optional<TEngine> EngineNamed(const std::string& name);

// The side Unreal recommends nearest to `side` (the smaller on a tie).
int UnrealSize(int side);

// The bound Blender's mesh is simplified within when none is asked for: a 2048th of the height
// scale, 0.5 m on a 4097 map at the default scale (about a thousandth of such a land's height
// range). The full grid of a large map is too heavy to import (a 4097 map's is a 1 GB .glb) and
// holds no water; `--mesh FILE.glb` still writes it.
double BlenderMeshError(const TUnits& units);

// Fills the request with the engine's files under `prefix` for a map of `side` cells: its
// heightmaps, sidecar, splat maps or weightmaps, albedo or mesh, and the import notes. Keeps what
// the request already says of heights, units, tiles, export size, trees and the mesh's bound; set
// the units first (Blender's bound follows them).
void ApplyEngine(TEngine engine, const std::string& prefix, int side, TExportRequest& request);

// What an engine's import needs to know of the files: their side (of the whole, all tiles
// together), the units (the cell size as written), and the lowest and highest height in metres.
struct TImportFacts {
  int Side = 0;
  TUnits Units;
  double LowMetres = 0;
  double HighMetres = 0;
};

// The numbers to type into the engine's import dialog, as (what, value) pairs in the dialog's
// order.
std::vector<std::pair<std::string, std::string>> ImportNumbers(TEngine engine,
                                                               const TImportFacts& facts);

// PREFIX-import.txt: the files (named from `prefix`, a file name without its folder) and the
// numbers, step by step.
std::string ImportNotes(TEngine engine, const std::string& prefix, const TImportFacts& facts);

}  // namespace orvane::exports
