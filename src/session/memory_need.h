// What a run needs in memory, worked out before it starts, so that a map the machine cannot hold
// is refused with a message instead of failing half way (or swapping the machine to a standstill).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/map_options.h"
#include "session/request.h"

namespace orvane::session {

// Bytes a cell of the map needs beyond its six layers (TMap::Bytes, 30 a cell), at the run's
// peak: the stages' scratch planes and the traces a map keeps. Measured with /usr/bin/time at
// 2049 and 8193; docs/cli.md has the table per size.
inline constexpr double GeneratingBytesPerCell = 1.0;  // the foliage's tree plane
inline constexpr double ErodingBytesPerCell = 2.0;     // the flow and sediment traces
inline constexpr double WaterBytesPerCell = 9.0;       // drainage routing, area and water planes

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
