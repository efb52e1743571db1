#include "session/memory_need.h"

#include <algorithm>

#include "export/masks.h"
#include "export/resample.h"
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

// The exports stream in bands of rows, except the EXR and TIFF heightmaps and a mesh's texture,
// which are made whole in memory before they are written, one file at a time. A simplified mesh is
// triangulated whole. The masks' and splat maps' bands are made while the files before them are
// written beside them, the heights at the export size with them.
std::uint64_t ExportBytes(const exports::TExportRequest& exports, int side) {
  using exports::THeightmapFormat;
  double perCell = 0;
  if (exports.Heightmap && exports.HeightmapFormat == THeightmapFormat::Exr)
    perCell = ExrBytesPerCell;
  if (exports.Heightmap && exports.HeightmapFormat == THeightmapFormat::Tiff)
    perCell = TiffBytesPerCell;
  if (exports.Mesh) perCell = std::max(perCell, MeshTextureBytesPerCell);
  // Blender's preset has its bound set with the preset (ApplyEngine).
  if (exports.Mesh && exports.MeshError) perCell += SimplifiedMeshBytesPerCell;
  auto bytes = static_cast<std::uint64_t>(perCell * static_cast<double>(Cells(side)));
  if (exports.MasksPrefix || exports.SplatPrefix) {
    const int size = exports.ExportSize.value_or(side);
    bytes +=
        static_cast<std::uint64_t>(ResampledHeightBytesPerCell * static_cast<double>(Cells(size)));
    bytes += 2ull * exports::MaskBandRows * static_cast<std::uint64_t>(size) *
             sizeof(exports::TMaskPixel);
  }
  return bytes;
}

bool Eroded(const TMapOptions& options) { return options.ErosionStrength > ErosionOff; }
bool Watered(const TMapOptions& options) {
  return options.Rivers > RiversOff || options.Lakes > LakesOff;
}

// The peak beside the layers while the map is made.
std::uint64_t GeneratingBytes(const TMapOptions& options) {
  double perCell = GeneratingBytesPerCell;
  if (Eroded(options)) perCell += ErodingBytesPerCell;
  if (Watered(options)) perCell += WaterBytesPerCell;
  return static_cast<std::uint64_t>(perCell * static_cast<double>(Cells(options.Side)));
}

// What the made map keeps beside its layers.
std::uint64_t TraceBytes(const TMapOptions& options) {
  double perCell = 0;
  if (Eroded(options)) perCell += ErodedTraceBytesPerCell;
  if (Watered(options)) perCell += WaterTraceBytesPerCell;
  return static_cast<std::uint64_t>(perCell * static_cast<double>(Cells(options.Side)));
}

// A twentieth more for what the figures above leave out: the encoders' bands, threads' stacks.
std::uint64_t WithMargin(std::uint64_t bytes) { return bytes + bytes / 20; }

}  // namespace

std::uint64_t MapMemoryNeed(const TMapOptions& options) {
  return WithMargin(ProcessBytes + TMap::Bytes(options.Side) + GeneratingBytes(options));
}

// The views come first and give their buffer back before the exports, so the outputs' peak is
// the larger of the two; the map is made before either.
std::uint64_t MemoryNeed(const TRequest& request, int side) {
  TMapOptions options;
  options.Side = side;
  if (request.NewMap) options = *request.NewMap;
  const std::uint64_t outputs =
      std::max(RenderBytes(request, side), ExportBytes(request.Exports, side));
  const std::uint64_t beside =
      request.NewMap ? std::max(GeneratingBytes(options), TraceBytes(options) + outputs) : outputs;
  return WithMargin(ProcessBytes + (request.NewMap ? TMap::Bytes(side) : 0) + beside);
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
