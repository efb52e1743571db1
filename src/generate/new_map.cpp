#include "generate/new_map.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "generate/cover.h"
#include "generate/erosion.h"
#include "generate/lighting.h"
#include "generate/rivers.h"
#include "generate/rock.h"
#include "generate/shadows.h"
#include "model/colour.h"

namespace orvane {

void InitialiseMap(TMap& map, TTables& tables, const TMapOptions& options, TRandom& rng) {
  map.Reset(options.Side);
  tables.SnapshotSettings = tables.CurrentSettings;
  tables.SnapshotPalette = tables.CurrentPalette;
  rng.RandSeed = static_cast<std::uint32_t>(tables.SnapshotSettings[RowSeed].Value);
}

bool GenerateMap(TMap& map, TTables& tables, const TMapOptions& options, TRandom& rng,
                 TStatus& status, const TStageHook& afterStage) {
  if (status.Busy()) return false;
  TReadyOnFailure readyOnFailure(status);
  auto stage = [&](std::string_view text, std::string_view name, auto&& run) {
    status.SetStatus(text);
    run();
    if (afterStage) afterStage(name);
  };
  const TTables& snapshot = tables;
  stage("Initialising new map...", "init", [&] { InitialiseMap(map, tables, options, rng); });
  const TRandom beforeRock = rng;
  stage("Adding rock...", "rock", [&] { AddRock(map, snapshot, rng, options.Edges); });
  if (options.ErosionStrength > ErosionOff) {
    const int seaLevel = tables.SnapshotSettings[RowWaterLevel].Value;
    stage("Eroding...", "erode", [&] {
      // A finer map erodes on the classic map's rock, made from the same draws.
      std::unique_ptr<TMap> classic;
      if (map.Side() > GridSize) {
        classic = std::make_unique<TMap>(GridSize);
        TRandom classicRng = beforeRock;
        AddRock(*classic, snapshot, classicRng, options.Edges);
      }
      ErodeRock(map, options, seaLevel, classic ? classic->Rock.Heights() : nullptr,
                [&](double done) { status.SetProgress("Eroding...", done); });
    });
  }
  if (options.Rivers > RiversOff || options.Lakes > LakesOff ||
      options.ErosionStrength > ErosionOff) {
    const int seaLevel = tables.SnapshotSettings[RowWaterLevel].Value;
    stage("Finding rivers and lakes...", "drain",
          [&] { AddRiversAndLakes(map, options, seaLevel); });
  }
  stage("Adding foliage...", "foliage", [&] { AddFoliage(map, snapshot, rng); });
  stage("Adding sand...", "sand", [&] { AddSand(map, snapshot, rng); });
  stage("Adding snow...", "snow", [&] {
    AddSnow(map, snapshot, rng);
    ClearCoverUnderWater(map);  // nothing grows under rivers and lakes
  });
  stage("Lighting...", "light1", [&] { ApplyLighting(map, snapshot, TLightingPass::Full); });
  stage("Shadowing...", "shadow1", [&] { ApplyShadows(map, snapshot); });
  stage("Adding water...", "water", [&] { AddWater(map, snapshot); });
  stage("Lighting...", "light2", [&] { ApplyLighting(map, snapshot, TLightingPass::WaterOnly); });
  stage("Shadowing...", "shadow2", [&] { ApplyShadows(map, snapshot); });
  status.SetStatus();
  return true;
}

bool GenerateRegion(TMap& map, TTables& tables, const TMapOptions& options, TRandom& rng,
                    TStatus& status, const TCellSquare& square, const TStageHook& afterStage) {
  if (square.Side < 1 || square.X0 < 0 || square.Y0 < 0 || square.X0 > options.Side - square.Side ||
      square.Y0 > options.Side - square.Side)
    throw std::invalid_argument("the region must lie inside the map");
  TMap whole(options.Side);
  if (!GenerateMap(whole, tables, options, rng, status, afterStage)) return false;
  map.Reset(square.Side, TMapWindow{square.X0, square.Y0, options.Side});
  const std::size_t wholeSide = static_cast<std::size_t>(whole.Side());
  const std::size_t side = static_cast<std::size_t>(square.Side);
  const auto wholeIndex = [&](int x, int y) {
    return static_cast<std::size_t>(square.X0 + x) * wholeSide +
           static_cast<std::size_t>(square.Y0 + y);
  };
  for (int layer = 1; layer <= LayerCount; ++layer)
    for (int x = 0; x < square.Side; ++x) {
      std::copy_n(whole.Layer(layer).HeightColumn(square.X0 + x) + square.Y0, side,
                  map.Layer(layer).HeightColumn(x));
      std::copy_n(whole.Layer(layer).ColourColumn(square.X0 + x) + square.Y0, side,
                  map.Layer(layer).ColourColumn(x));
    }
  const auto cut = [&](const auto& plane, auto& into) {
    if (plane.empty()) return;
    into.resize(side * side);
    for (int x = 0; x < square.Side; ++x)
      for (int y = 0; y < square.Side; ++y)
        into[static_cast<std::size_t>(x) * side + static_cast<std::size_t>(y)] =
            plane[wholeIndex(x, y)];
  };
  cut(whole.Flow, map.Flow);
  cut(whole.Sediment, map.Sediment);
  cut(whole.Drainage, map.Drainage);
  cut(whole.WaterSurface, map.WaterSurface);
  cut(whole.River, map.River);
  cut(whole.Lake, map.Lake);
  for (const TMap::TRiverCell& cell : whole.RiverCells) {
    const int x = static_cast<int>(static_cast<std::size_t>(cell.Cell) / wholeSide);
    const int y = static_cast<int>(static_cast<std::size_t>(cell.Cell) % wholeSide);
    if (x >= square.X0 && y >= square.Y0 && x < square.X0 + square.Side &&
        y < square.Y0 + square.Side)
      map.RiverCells.push_back(cell);
  }
  return true;
}

}  // namespace orvane
