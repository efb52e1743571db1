/*
 * Fills the Sand layer from random draws over the Final heights, thins it on steep ground, colours
 * and smooths it, then merges it; each step works on what the one before left.
 */
#include "generate/cover.h"
#include "generate/filters.h"
#include "generate/grid_draws.h"
#include "model/colour.h"

namespace orvane {

namespace {
constexpr int kSandPasses = 30;
constexpr int kSandSteepLimit = 150;
constexpr int kSandMergeScale = 5;
}  // namespace

void AddSand(TMap& map, const TTables& tables, TRandom& rng) {
  const TPaletteTable& palette = tables.SnapshotPalette;
  const int sandMax = tables.SnapshotSettings[RowSandMax].Value;
  TMapLayer& sand = map.Sand;

  CountDrawsAbove(sand, map.Final, kSandPasses, sandMax, rng, map.Window());

  ClearSteepCover(map, LayerSand, kSandSteepLimit);

  // The ramp holds 101 colours, for steps 0 to 100.
  DrawColours(sand, TBlendRamp(100, palette[ColourSand1].Rgb(), palette[ColourSand2].Rgb()), rng,
              map.Window());

  SmoothLayer(map, LayerSand, 2, 1);
  MergeLayer(map, LayerSand, kSandMergeScale);
}

}  // namespace orvane
