// The exports of one 4097 map beside its New Map: each writer encodes into a sink that only counts
// the bytes, so the figures are the encoding's own; what the disk adds is measured with the tool
// (hyperfine over orvane2-cli, see docs/cli.md).
//
//   BM_NewMap4097                 New Map of the default settings at 4097
//   BM_Export/KIND                one export of that map: masks, normals, the heightmaps, the meshes
//   BM_AllExports                 masks, normals, EXR heightmap and GLB mesh one after another
//   BM_ResampleMasks/N            the six masks by area at N a side (CPU: all threads)
//   BM_UnlitColours               the albedo's colours (CPU: all threads)
//   BM_MaskBands/N                the six masks made band by band at N a side, as the presets'
//                                 pictures read them, with no picture encoded (CPU: all threads)
//   BM_PresetPicture/P            an engine preset's splat maps, weightmaps or albedo, made from
//                                 the map as they are written (CPU: all threads)
//   BM_SimplifiedMesh/LAYER/E     the simplified mesh of Final or the bare ground within E
//                                 thousandths of their height range (0: within 1 m), with its
//                                 triangles and their share of the full grid's (CPU: all threads)
//   BM_SimplifiedGlb              the .glb of the bare ground's mesh within a thousandth, written
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <optional>

#include "export/ground.h"
#include "export/heights.h"
#include "export/masks.h"
#include "export/mesh.h"
#include "export/normals.h"
#include "export/region.h"
#include "export/resample.h"
#include "export/simplify.h"
#include "export/splat.h"
#include "export/units.h"
#include "export/unlit.h"
#include "generate/new_map.h"
#include "model/tables.h"

namespace {

using namespace orvane;
using namespace orvane::exports;

constexpr int Side = 4097;

// The default map at 4097, made once for every benchmark.
struct TMadeMap {
  TMadeMap() {
    TRandom rng;
    LoadDefaults(Tables, rng, std::chrono::system_clock::time_point{});
    Tables.CurrentSettings[RowSeed].Value = 1;
    TStatus status;
    GenerateMap(*Map, Tables, TMapOptions{Side}, rng, status);
    Ground.emplace(*Map, THeightLayer::Ground);
    Texture = Collect([&](const TByteSink& sink) {
      WriteAlbedoPng(UnlitColours(*Map, Tables), Side, WholeMap(*Map), sink);
    });
  }
  std::unique_ptr<TMap> Map = std::make_unique<TMap>();
  TTables Tables;
  // The bare ground, which the exports write by default, and the albedo the meshes carry.
  std::optional<THeightField> Ground;
  std::vector<std::uint8_t> Texture;
};
const TMadeMap& Made() {
  static const TMadeMap made;
  return made;
}

enum TKind { Masks, Normals, Png16, Exr, Tiff, Glb, Obj, Stl, KindCount };
constexpr const char* KindNames[KindCount] = {"masks", "normals", "png16", "exr",
                                              "tiff",  "glb",     "obj",   "stl"};

std::size_t Export(TKind kind) {
  const TMap& map = *Made().Map;
  const THeightField& ground = *Made().Ground;
  const TUnits units = DefaultUnits(Side);
  std::size_t bytes = 0;
  const TByteSink count = [&](const void*, std::size_t size) { bytes += size; };
  switch (kind) {
    case Masks: {
      std::array<TByteSink, CoverCount> sinks;
      sinks.fill(count);
      WriteMaskPngs(map, MergeScales(Made().Tables), WholeMap(map), sinks);
      break;
    }
    case Normals:
      WriteNormalPng(ground, units, TNormalConvention::OpenGl, WholeMap(map), count);
      break;
    case Png16: WriteHeightmap(THeightmapFormat::Png16, ground, units, WholeMap(map), count); break;
    case Exr: WriteHeightmap(THeightmapFormat::Exr, ground, units, WholeMap(map), count); break;
    case Tiff: WriteHeightmap(THeightmapFormat::Tiff, ground, units, WholeMap(map), count); break;
    case Glb: WriteGlb(ground, Made().Texture, units, 1, count); break;
    case Obj: WriteObj(ground, units, 1, "terrain.mtl", count); break;
    case Stl: WriteStl(ground, units, 1, count); break;
    case KindCount: break;
  }
  return bytes;
}

void BM_NewMap4097(benchmark::State& state) {
  auto map = std::make_unique<TMap>();
  TTables tables;
  TRandom rng;
  LoadDefaults(tables, rng, std::chrono::system_clock::time_point{});
  tables.CurrentSettings[RowSeed].Value = 1;
  TStatus status;
  for (auto _ : state) {
    GenerateMap(*map, tables, TMapOptions{Side}, rng, status);
    benchmark::DoNotOptimize(map->Final.Height(256, 256));
  }
}
BENCHMARK(BM_NewMap4097)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Export(benchmark::State& state) {
  const auto kind = static_cast<TKind>(state.range(0));
  state.SetLabel(KindNames[kind]);
  Made();
  std::size_t bytes = 0;
  for (auto _ : state) bytes = Export(kind);
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_Export)
    ->DenseRange(0, KindCount - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

void BM_AllExports(benchmark::State& state) {
  Made();
  for (auto _ : state)
    for (TKind kind : {Masks, Normals, Exr, Glb}) benchmark::DoNotOptimize(Export(kind));
}
BENCHMARK(BM_AllExports)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The planes the engine presets share: the six masks by area at range(0) a side (4096: Unity's
// splat pairs, 4033: Unreal's weightmaps), and the unlit colours.
void BM_ResampleMasks(benchmark::State& state) {
  const TMaskPlanes masks = CoverMasks(*Made().Map, MergeScales(Made().Tables));
  const int size = static_cast<int>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(ResampleMasks(masks, Side, size));
}
BENCHMARK(BM_ResampleMasks)
    ->Arg(4096)
    ->Arg(4033)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(2);

void BM_UnlitColours(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(UnlitColours(*Made().Map, Made().Tables));
}
BENCHMARK(BM_UnlitColours)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(2);

// The engine presets' pictures, each made from the map's layers band by band as it is written:
// Unity's splat pairs at 4096, Godot's one splat at 4097, Unreal's six weightmaps at 4033, and the
// albedo (CPU: all threads, with the encoders' deflate).
enum TPresetPicture { SplatPairs, SplatOne, Weightmaps, Albedo, PresetPictureCount };
constexpr const char* PresetPictureNames[PresetPictureCount] = {"splat pairs 4096", "splat 4097",
                                                                "weightmaps 4033", "albedo 4097"};

void BM_PresetPicture(benchmark::State& state) {
  const auto picture = static_cast<TPresetPicture>(state.range(0));
  state.SetLabel(PresetPictureNames[picture]);
  const TMap& map = *Made().Map;
  const TMergeScales scales = MergeScales(Made().Tables);
  std::size_t bytes = 0;
  const TByteSink count = [&](const void*, std::size_t size) { bytes += size; };
  for (auto _ : state) {
    bytes = 0;
    switch (picture) {
      case SplatPairs: {
        const TByteSink sinks[2] = {count, count};
        WriteSplatPngs(map, scales, Side - 1, TSplatLayout::Pairs, TRegion{0, 0, Side - 1}, sinks);
        break;
      }
      case SplatOne: {
        const TByteSink sinks[1] = {count};
        WriteSplatPngs(map, scales, Side, TSplatLayout::Single, WholeMap(map), sinks);
        break;
      }
      case Weightmaps: {
        std::array<TByteSink, CoverCount> sinks;
        sinks.fill(count);
        WriteMaskPngs(map, scales, 4033, TRegion{0, 0, 4033}, sinks);
        break;
      }
      case Albedo:
        WriteAlbedoPng(map, Made().Tables, TTreeColours::Without, WholeMap(map), count);
        break;
      case PresetPictureCount: break;
    }
  }
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_PresetPicture)
    ->DenseRange(0, PresetPictureCount - 1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(3);

// The masks alone, band by band, as the splat maps and weightmaps read them: at 4097 (the map's own
// side), 4096 (Unity's splat pairs) and 4033 (Unreal's weightmaps); no picture is encoded.
void BM_MaskBands(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  const TMergeScales scales = MergeScales(Made().Tables);
  std::uint64_t sum = 0;
  for (auto _ : state)
    ForEachMaskBand(*Made().Map, scales, size, TRegion{0, 0, size},
                    [&](int rows, const TMaskPixel* pixels) { sum += rows + pixels[0].W[0]; });
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_MaskBands)
    ->Arg(4097)
    ->Arg(4096)
    ->Arg(4033)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(3);

// The simplified mesh of Final (0) or the bare ground (1) within range(1) thousandths of the
// heights' range, or within 1 m for 0.
void BM_SimplifiedMesh(benchmark::State& state) {
  const THeightField heights(*Made().Map,
                             state.range(0) == 0 ? THeightLayer::Final : THeightLayer::Ground);
  const auto [low, high] =
      std::minmax_element(heights.Column(0), heights.Column(0) + std::size_t(Side) * Side);
  const double maxError = state.range(1) == 0 ? 1 / DefaultUnits(Side).MetresPerUnit()
                                              : (*high - *low) * state.range(1) / 1000.0;
  state.SetLabel(state.range(0) == 0 ? "final" : "ground");
  std::size_t triangles = 0;
  for (auto _ : state)
    triangles = SimplifyHeights(heights, WholeMap(*Made().Map), maxError, MeshBlockCells(Side, 1))
                    .Triangles.size();
  state.counters["triangles"] = static_cast<double>(triangles);
  state.counters["grid%"] = 100.0 * triangles / SurfaceSize(Side, 1).Triangles;
  state.counters["error_m"] = maxError * DefaultUnits(Side).MetresPerUnit();
}
BENCHMARK(BM_SimplifiedMesh)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(1);

// The .glb of the bare ground's simplified mesh within a thousandth of its height range, with its
// water and texture, the triangulation made once: the writer alone (CPU: all threads).
void BM_SimplifiedGlb(benchmark::State& state) {
  const THeightField& ground = *Made().Ground;
  const TUnits units = DefaultUnits(Side);
  const auto [low, high] =
      std::minmax_element(ground.Column(0), ground.Column(0) + std::size_t(Side) * Side);
  const TSimplifiedMesh mesh =
      SimplifyMesh(*Made().Map, ground, Made().Tables.SnapshotSettings[RowWaterLevel].Value, units,
                   (*high - *low) / 1000.0 * units.MetresPerUnit(), WholeMap(*Made().Map), 1);
  std::size_t bytes = 0;
  const TByteSink count = [&](const void*, std::size_t size) { bytes += size; };
  for (auto _ : state) {
    bytes = 0;
    WriteGlb(ground, Made().Texture, units, mesh, count);
  }
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_SimplifiedGlb)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
