#include "session/memory_need.h"

#include <algorithm>

#include "model/map_store.h"
#include "render/aerial.h"
#include "render/satellite.h"
#include "system/memory_room.h"

namespace orvane::session {

namespace {

std::uint64_t Cells(int side) {
  return static_cast<std::uint64_t>(side) * static_cast<std::uint64_t>(side);
}

// The render buffer holds the largest picture painted: (W + 1) x (H + 1) pixels of 3 bytes.
std::uint64_t PictureBytes(TPictureSize picture) {
  return static_cast<std::uint64_t>(picture.Width + 1) *
         static_cast<std::uint64_t>(picture.Height + 1) * 3;
}

std::uint64_t RenderBytes(const TRequest& request, int side) {
  std::uint64_t bytes = 0;
  if (request.Satellite) bytes = PictureBytes(SatelliteSize(side));
  if (request.Aerial) {
    const TPictureSize aerial = request.Aerial->Size.value_or(DefaultAerialSize(side));
    // The painter keeps a bit per pixel and a few numbers per column beside the picture.
    bytes = std::max(bytes, PictureBytes(aerial) + PictureBytes(aerial) / 16);
  }
  return bytes;
}

// The heightmaps in EXR and TIFF are made whole in memory before they are written (their
// libraries seek back); the other exports stream in bands of rows.
std::uint64_t ExportBytes(const exports::TExportRequest& exports, int side) {
  using exports::THeightmapFormat;
  if (!exports.Heightmap) return 0;
  if (exports.HeightmapFormat == THeightmapFormat::Exr) return Cells(side) * 2;
  if (exports.HeightmapFormat == THeightmapFormat::Tiff) return Cells(side) * 4;
  return 0;
}

}  // namespace

std::uint64_t MapMemoryNeed(const TMapOptions& options) {
  double perCell = GeneratingBytesPerCell;
  if (options.ErosionStrength > ErosionOff) perCell += ErodingBytesPerCell;
  if (options.ErosionStrength > ErosionOff || options.Rivers > RiversOff ||
      options.Lakes > LakesOff)
    perCell += WaterBytesPerCell;
  return ProcessBytes + TMap::Bytes(options.Side) +
         static_cast<std::uint64_t>(perCell * static_cast<double>(Cells(options.Side)));
}

std::uint64_t MemoryNeed(const TRequest& request, int side) {
  const std::uint64_t map = request.NewMap ? MapMemoryNeed(*request.NewMap) : ProcessBytes;
  return map + RenderBytes(request, side) + ExportBytes(request.Exports, side);
}

std::optional<std::string> MemoryShortfall(std::uint64_t need, std::optional<std::uint64_t> room,
                                           int side) {
  if (!room || need <= *room) return {};
  return "the run needs about " + BytesText(need) + " of memory (a map of " + std::to_string(side) +
         " x " + std::to_string(side) + " cells with its outputs), and this machine has " +
         BytesText(*room) + " free";
}

std::optional<std::string> NewMapShortfall(const TMapOptions& options, std::uint64_t released) {
  const auto room = MemoryRoom();
  return MemoryShortfall(MapMemoryNeed(options),
                         room ? std::optional<std::uint64_t>(*room + released) : std::nullopt,
                         options.Side);
}

}  // namespace orvane::session
