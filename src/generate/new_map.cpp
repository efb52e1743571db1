#include "generate/new_map.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

#include "generate/cover.h"
#include "generate/erosion.h"
#include "generate/lighting.h"
#include "generate/rivers.h"
#include "generate/rock.h"
#include "generate/shadows.h"
#include "model/colour.h"

namespace orvane {

namespace {

void SnapshotAndSeed(TTables& tables, TRandom& rng) {
  tables.SnapshotSettings = tables.CurrentSettings;
  tables.SnapshotPalette = tables.CurrentPalette;
  rng.RandSeed = static_cast<std::uint32_t>(tables.SnapshotSettings[RowSeed].Value);
}

// New Map's stages as they run: the status text before each, the stage hook after it.
struct TStages {
  TStatus& Status;
  const TStageHook& AfterStage;

  template <typename Run>
  void operator()(std::string_view text, std::string_view name, Run&& run) const {
    Status.SetStatus(text);
    run();
    if (AfterStage) AfterStage(name);
  }
};

bool HasWater(const TMapOptions& options) {
  return options.Rivers > RiversOff || options.Lakes > LakesOff;
}

// The classic map's rock from the same draws as the map's (the source as it stood before the rock),
// on which a finer map erodes and finds its water.
std::unique_ptr<TMap> ClassicRock(const TTables& tables, const TMapOptions& options,
                                  TRandom beforeRock) {
  auto classic = std::make_unique<TMap>(GridSize);
  AddRock(*classic, tables, beforeRock, options.Edges);
  return classic;
}

// Cells around a region that the stages after the water read, each reaching a cell or a few per
// pass (the filters, the steepness tests): more than they need.
constexpr int kCoverReach = 16;

// The window a region of a finer map is built in: the square and, around it as far as the map
// goes, what each stage reads beyond the cells it makes right: the relief's finer levels 2k, the
// rock's smoothing a cell, laying the rock on the lattice k, the water WaterApron, the covers
// kCoverReach. Shifted to lie inside the map, so each of its edges is the map's or far enough from
// the square.
struct TRegionWindow {
  TMapWindow Window;
  int Side = 0;  // of the window
};
TRegionWindow RegionWindow(const TMapOptions& options, const TCellSquare& square) {
  const int k = ScaleOf(options.Side).Fine;
  const bool water = HasWater(options) || options.ErosionStrength > ErosionOff;
  const int apron = 2 * k + 1 + (water ? k + WaterApron(options.Side) : 0) + kCoverReach;
  const int side = std::min(options.Side, square.Side + 2 * apron);
  const auto origin = [&](int low) { return std::clamp(low - apron, 0, options.Side - side); };
  return {TMapWindow{origin(square.X0), origin(square.Y0), options.Side}, side};
}

// Narrows `map` to `window` (inside its own), keeping the rock, Final and the planes there: once
// the rock and its water are laid, the covers need only the square and their reach, and the rock's
// wider apron can go. The cover layers are not made yet: their pages are never touched.
void NarrowWindow(TMap& map, const TRegionWindow& narrower) {
  const TMapWindow& wide = map.Window();
  const int dx = narrower.Window.X0 - wide.X0, dy = narrower.Window.Y0 - wide.Y0;
  const auto side = static_cast<std::size_t>(narrower.Side);
  const auto wideSide = static_cast<std::size_t>(map.Side());
  TMap narrow(narrower.Side);
  narrow.Reset(narrower.Side, narrower.Window);
  for (int layer : {LayerRock, LayerFinal})
    for (int x = 0; x < narrower.Side; ++x) {
      std::copy_n(map.Layer(layer).HeightColumn(x + dx) + dy, side,
                  narrow.Layer(layer).HeightColumn(x));
      std::copy_n(map.Layer(layer).ColourColumn(x + dx) + dy, side,
                  narrow.Layer(layer).ColourColumn(x));
    }
  const auto cut = [&](const auto& plane, auto& into) {
    if (plane.empty()) return;
    into.resize(side * side);
    for (std::size_t x = 0; x < side; ++x)
      std::copy_n(plane.begin() + static_cast<std::ptrdiff_t>((x + static_cast<std::size_t>(dx)) *
                                                                  wideSide +
                                                              static_cast<std::size_t>(dy)),
                  side, into.begin() + static_cast<std::ptrdiff_t>(x * side));
  };
  cut(map.Flow, narrow.Flow);
  cut(map.Sediment, narrow.Sediment);
  cut(map.Drainage, narrow.Drainage);
  cut(map.WaterSurface, narrow.WaterSurface);
  cut(map.River, narrow.River);
  cut(map.Lake, narrow.Lake);
  narrow.RiverCells = std::move(map.RiverCells);
  map.Swap(narrow);
}

// The window the covers are laid in: the square and their reach around it.
TRegionWindow CoverWindow(const TMapOptions& options, const TCellSquare& square) {
  const int side = std::min(options.Side, square.Side + 2 * kCoverReach);
  const auto origin = [&](int low) { return std::clamp(low - kCoverReach, 0, options.Side - side); };
  return {TMapWindow{origin(square.X0), origin(square.Y0), options.Side}, side};
}

}  // namespace

int RegionWindowSide(const TMapOptions& options, const TCellSquare& square) {
  return options.Side <= GridSize ? options.Side : RegionWindow(options, square).Side;
}

void InitialiseMap(TMap& map, TTables& tables, const TMapOptions& options, TRandom& rng) {
  map.Reset(options.Side);
  SnapshotAndSeed(tables, rng);
}

bool GenerateMap(TMap& map, TTables& tables, const TMapOptions& options, TRandom& rng,
                 TStatus& status, const TStageHook& afterStage, TFinalColours colours) {
  if (status.Busy()) return false;
  TReadyOnFailure readyOnFailure(status);
  const TStages stage{status, afterStage};
  const TTables& snapshot = tables;
  stage("Initialising new map...", "init", [&] {
    InitialiseMap(map, tables, options, rng);
    map.FinalColours = colours == TFinalColours::Made;
  });
  const TRandom beforeRock = rng;
  stage("Adding rock...", "rock", [&] { AddRock(map, snapshot, rng, options.Edges); });
  const int seaLevel = tables.SnapshotSettings[RowWaterLevel].Value;
  const bool fine = map.Side() > GridSize;
  if (options.ErosionStrength > ErosionOff) {
    stage("Eroding...", "erode", [&] {
      // A finer map erodes on the classic map's rock, made from the same draws.
      const std::unique_ptr<TMap> classic =
          fine ? ClassicRock(snapshot, options, beforeRock) : nullptr;
      ErodeRock(map, options, seaLevel, classic ? classic->Rock.Heights() : nullptr,
                [&](double done) { status.SetProgress("Eroding...", done); });
    });
  }
  if (HasWater(options) || options.ErosionStrength > ErosionOff) {
    stage("Finding rivers and lakes...", "drain", [&] {
      if (fine && options.ErosionStrength <= ErosionOff) {
        // Uneroded, a finer map's water still runs on the classic rock: the rock is laid on it
        // first, so that its lattice nodes hold the classic rock as eroded rock holds the eroded
        // lattice.
        const std::unique_ptr<TMap> classic = ClassicRock(snapshot, options, beforeRock);
        const std::uint16_t* classicRock = classic->Rock.Heights();
        LayRockOnLattice(map, LatticeOf(classicRock, GridSize), classicRock, false);
      }
      AddRiversAndLakes(map, options, seaLevel);
    });
  }
  stage("Adding foliage...", "foliage", [&] { AddFoliage(map, snapshot, rng); });
  stage("Adding sand...", "sand", [&] { AddSand(map, snapshot, rng); });
  stage("Adding snow...", "snow", [&] {
    AddSnow(map, snapshot, rng);
    ClearCoverUnderWater(map);  // nothing grows under rivers and lakes
  });
  // Lighting and shadows read only heights and write only Final's colours, so leaving them out
  // changes nothing else.
  const bool lit = colours == TFinalColours::Made;
  if (lit) {
    stage("Lighting...", "light1", [&] { ApplyLighting(map, snapshot, TLightingPass::Full); });
    stage("Shadowing...", "shadow1", [&] { ApplyShadows(map, snapshot); });
  }
  stage("Adding water...", "water", [&] { AddWater(map, snapshot); });
  if (lit) {
    stage("Lighting...", "light2",
          [&] { ApplyLighting(map, snapshot, TLightingPass::WaterOnly); });
    stage("Shadowing...", "shadow2", [&] { ApplyShadows(map, snapshot); });
  }
  status.SetStatus();
  return true;
}

bool GenerateRegion(TMap& map, TTables& tables, const TMapOptions& options, TRandom& rng,
                    TStatus& status, const TCellSquare& square, const TStageHook& afterStage) {
  if (square.Side < 1 || square.X0 < 0 || square.Y0 < 0 || square.X0 > options.Side - square.Side ||
      square.Y0 > options.Side - square.Side)
    throw std::invalid_argument("the region must lie inside the map");
  // The classic map and the coarser one are small, and their water and erosion reach across them:
  // a region of them is the whole map.
  if (options.Side <= GridSize)
    return GenerateMap(map, tables, options, rng, status, afterStage, TFinalColours::Unmade);
  if (status.Busy()) return false;
  TReadyOnFailure readyOnFailure(status);
  const TStages stage{status, afterStage};
  const TTables& snapshot = tables;
  const TRegionWindow region = RegionWindow(options, square);
  stage("Initialising new map...", "init", [&] {
    map.Reset(region.Side, region.Window);
    map.FinalColours = false;
    SnapshotAndSeed(tables, rng);
  });
  const TRandom beforeRock = rng;
  stage("Adding rock...", "rock", [&] { AddRock(map, snapshot, rng, options.Edges); });
  const int seaLevel = tables.SnapshotSettings[RowWaterLevel].Value;
  const bool eroded = options.ErosionStrength > ErosionOff;
  if (eroded || HasWater(options)) {
    // The classic rock, eroded as the whole map erodes it, is the lattice the window's rock is laid
    // on and its water routed on: the work every region shares.
    const std::unique_ptr<TMap> classic = ClassicRock(snapshot, options, beforeRock);
    const std::uint16_t* classicRock = classic->Rock.Heights();
    THeightField lattice = LatticeOf(classicRock, GridSize);
    if (eroded) {
      stage("Eroding...", "erode", [&] {
        ErodeLattice(lattice, 1.0, seaLevel, options.ErosionStrength, options.TalusDegrees, {},
                     [&](double done) { status.SetProgress("Eroding...", done); });
        LayRockOnLattice(map, lattice, classicRock, true);
      });
    }
    stage("Finding rivers and lakes...", "drain", [&] {
      if (!eroded) LayRockOnLattice(map, lattice, classicRock, false);
      std::vector<std::uint16_t> nodes(lattice.Z.size());
      for (std::size_t i = 0; i < nodes.size(); ++i)
        nodes[i] = static_cast<std::uint16_t>(std::clamp(std::lround(lattice.Z[i]), 0L, 65535L));
      // The water of the square and of the cells the covers read around it.
      const auto low = [](int from) { return std::max(0, from - kCoverReach); };
      const auto high = [&](int from) {
        return std::min(options.Side, from + square.Side + kCoverReach);
      };
      const TWaterRegion water{low(square.X0), low(square.Y0), high(square.X0) - low(square.X0),
                               high(square.Y0) - low(square.Y0)};
      AddRiversAndLakesInWindow(map, options, seaLevel, nodes.data(), water);
    });
  }
  NarrowWindow(map, CoverWindow(options, square));
  stage("Adding foliage...", "foliage", [&] { AddFoliage(map, snapshot, rng); });
  stage("Adding sand...", "sand", [&] { AddSand(map, snapshot, rng); });
  stage("Adding snow...", "snow", [&] {
    AddSnow(map, snapshot, rng);
    ClearCoverUnderWater(map);
  });
  // Light and shadows reach across the map and only colour Final, whose colours a region does not
  // make: it leaves them out.
  stage("Adding water...", "water", [&] { AddWater(map, snapshot); });
  status.SetStatus();
  return true;
}

}  // namespace orvane
