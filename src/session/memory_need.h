// What a run needs in memory, worked out before it starts, so that a map the machine cannot hold
// is refused with a message instead of failing half way (or swapping the machine to a standstill).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/map_options.h"
#include "session/request.h"

namespace orvane::session {

// Bytes a cell of the map needs beyond its six layers (TMap::Bytes, 30 a cell), measured with
// /usr/bin/time at 2049 and 8193 (docs/cli.md has the table per size). While the map is made: the
// foliage's tree plane, and at their peak the erosion's traces with the drainage routing, and the
// water's planes (rivers or lakes, with or without erosion).
inline constexpr double GeneratingBytesPerCell = 1.0;
inline constexpr double ErodingBytesPerCell = 4.0;
inline constexpr double WaterBytesPerCell = 6.0;
// What a made map keeps beside its layers for the outputs: the flow, sediment and drainage traces
// of an eroded map, and the water's surface, river and lake planes.
inline constexpr double ErodedTraceBytesPerCell = 4.0;
inline constexpr double WaterTraceBytesPerCell = 4.0;
// Files put together in memory before they are written: the EXR heightmap (in chunks, about 2
// bytes a cell compressed), the TIFF heightmap (held twice while its buffer grows) and a mesh's
// texture PNG.
inline constexpr double ExrBytesPerCell = 2.0;
inline constexpr double TiffBytesPerCell = 4.0;
inline constexpr double MeshTextureBytesPerCell = 3.0;
// A simplified mesh's triangulation while it is written (--mesh-error, Blender's preset).
inline constexpr double SimplifiedMeshBytesPerCell = 4.0;
// Held while the masks or splat maps are made, as the other files are written beside them: the
// heights resampled to the export size (2 bytes a cell of it) and two bands of mask pixels.
inline constexpr double ResampledHeightBytesPerCell = 2.0;

// Bytes the process takes beside its map whatever it does: code, tables and the classic lattice.
inline constexpr std::uint64_t ProcessBytes = 48ull << 20;

// The bytes a run of `request` needs at its peak on a map of `side` cells: the new map and its
// stages' scratch where the request makes one, the render buffer of its largest picture and the
// export encoders' buffers.
std::uint64_t MemoryNeed(const TRequest& request, int side);

// Bytes a New Map of `options` alone needs (the window's map size list shows it).
std::uint64_t MapMemoryNeed(const TMapOptions& options);

// A message when `need` bytes do not fit in `room` (MemoryRoom()), none when they do or the
// system does not tell: "the run needs about 10.7 GB of memory (a map of 16385 x 16385 cells with
// its outputs), and this machine has 6.2 GB free".
std::optional<std::string> MemoryShortfall(std::uint64_t need, std::optional<std::uint64_t> room,
                                           int side);

// The same for a New Map of `options` alone, against what the machine has free now and the
// `released` bytes the map it replaces gives back first: the window's check before a size is
// taken and before New Map.
std::optional<std::string> NewMapShortfall(const TMapOptions& options, std::uint64_t released);

}  // namespace orvane::session
