#include "generate/new_map.h"

#include "generate/cover.h"
#include "generate/erosion.h"
#include "generate/lighting.h"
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

bool GenerateMap(TMap& map, TTables& tables, const TMapOptions& options, TRandom& rng, TStatus& status,
                 const TStageHook& afterStage) {
  if (status.Busy()) return false;
  TReadyOnFailure readyOnFailure(status);
  auto stage = [&](std::string_view text, std::string_view name, auto&& run) {
    status.SetStatus(text);
    run();
    if (afterStage) afterStage(name);
  };
  const TTables& snapshot = tables;
  stage("Initialising new map...", "init", [&] { InitialiseMap(map, tables, options, rng); });
  stage("Adding rock...", "rock", [&] { AddRock(map, snapshot, rng); });
  if (options.ErosionStrength > ErosionOff) {
    const auto seed = static_cast<std::uint32_t>(tables.SnapshotSettings[RowSeed].Value);
    stage("Eroding...", "erode", [&] {
      ErodeRock(map, options, seed, [&](double done) { status.SetProgress("Eroding...", done); });
    });
  }
  stage("Adding foliage...", "foliage", [&] { AddFoliage(map, snapshot, rng); });
  stage("Adding sand...", "sand", [&] { AddSand(map, snapshot, rng); });
  stage("Adding snow...", "snow", [&] { AddSnow(map, snapshot, rng); });
  stage("Lighting...", "light1", [&] { ApplyLighting(map, snapshot, TLightingPass::Full); });
  stage("Shadowing...", "shadow1", [&] { ApplyShadows(map, snapshot); });
  stage("Adding water...", "water", [&] { AddWater(map, snapshot); });
  stage("Lighting...", "light2", [&] { ApplyLighting(map, snapshot, TLightingPass::WaterOnly); });
  stage("Shadowing...", "shadow2", [&] { ApplyShadows(map, snapshot); });
  status.SetStatus();
  return true;
}

}  // namespace orvane
