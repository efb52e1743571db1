#include "generate/new_map.h"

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
  // For now the window is the whole map.
  return GenerateMap(map, tables, options, rng, status, afterStage);
}

}  // namespace orvane
