// Erosion: what rain and rockfall must do to the land, not merely that they run.
#include "generate/erosion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "generate/map_dump.h"
#include "generate/new_map.h"
#include "generate_fixtures.h"
#include "system/parallel.h"

namespace orvane {
namespace {

THeightField Field(int side, const std::function<float(int x, int y)>& height) {
  THeightField field{side, TFloatPlane(static_cast<std::size_t>(side) * static_cast<std::size_t>(side))};
  for (int x = 0; x < side; ++x)
    for (int y = 0; y < side; ++y) field.At(x, y) = height(x, y);
  return field;
}

// The steepest step between 4-neighbours, over the talus.
float LargestExcess(const THeightField& field, float talus) {
  float largest = 0;
  for (int x = 0; x < field.Side; ++x)
    for (int y = 0; y < field.Side; ++y) {
      if (x + 1 < field.Side) largest = std::max(largest, std::abs(field.At(x, y) - field.At(x + 1, y)) - talus);
      if (y + 1 < field.Side) largest = std::max(largest, std::abs(field.At(x, y) - field.At(x, y + 1)) - talus);
    }
  return largest;
}

double Sum(const THeightField& field) {
  double total = 0;
  for (float z : field.Z) total += z;
  return total;
}

TEST(ThermalErosion, LeavesNoSlopeSteeperThanTheTalusAndKeepsTheMaterial) {
  std::mt19937 random(4);
  // A spike, a cliff and rough noise: every kind of steep step.
  const THeightField start = Field(65, [&](int x, int y) {
    return (x == 30 && y == 30 ? 60.0f : 0.0f) + (x > 45 ? 12.0f : 0.0f) + static_cast<float>(random() % 1000) / 200.0f;
  });
  for (float talus : {0.5f, 1.0f, 2.0f}) {
    THeightField field = start;
    ThermalErosion(field, talus, 2000);
    EXPECT_LT(LargestExcess(field, talus), 0.01f) << "talus " << talus;
    EXPECT_NEAR(Sum(field), Sum(start), 1e-3 * Sum(start)) << "rockfall only moves material";
  }
}

TEST(FillPits, RaisesEachPitToItsLowestNeighbourAndNothingElse) {
  // Rough ground with pits of every depth, at the edges too, and two level cells side by side.
  std::mt19937 random(7);
  THeightField field = Field(33, [&](int, int) { return static_cast<float>(random() % 50); });
  field.At(10, 10) = -5;
  field.At(0, 5) = -5;  // on the border: not a pit, it has no eight neighbours
  field.At(20, 20) = field.At(20, 21) = -5;
  const THeightField before = field;
  FillPits(field);
  int raised = 0;
  for (int x = 0; x < 33; ++x)
    for (int y = 0; y < 33; ++y) {
      float lowest = 1e9f;
      const bool interior = x > 0 && y > 0 && x < 32 && y < 32;
      for (int dx = -1; interior && dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
          if (dx != 0 || dy != 0) lowest = std::min(lowest, before.At(x + dx, y + dy));
      const bool pit = interior && before.At(x, y) < lowest;
      EXPECT_EQ(field.At(x, y), pit ? lowest : before.At(x, y)) << x << "," << y;
      raised += pit;
    }
  EXPECT_GT(raised, 10);
  EXPECT_GT(field.At(10, 10), -5.0f) << "the deep pit is filled";
  EXPECT_EQ(field.At(0, 5), -5.0f);
  EXPECT_EQ(field.At(20, 20), -5.0f) << "two level cells are a hollow of two, not a pit";
}

TEST(HydraulicErosion, WhatIsRemovedIsDepositedOrLeavesTheMap) {
  for (int side : {65, 129}) {
    std::mt19937 random(static_cast<unsigned>(side));
    THeightField field = Field(side, [&](int x, int y) {
      return 40.0f + 20.0f * std::sin(x / 9.0f) * std::cos(y / 7.0f) + static_cast<float>(random() % 100) / 50.0f;
    });
    const double before = Sum(field);
    TErosionTraces traces{TFloatPlane(field.Z.size()), TFloatPlane(field.Z.size())};
    const TErosionTotals totals = HydraulicErosion(field, TDropletRules{}, 0.5, 99, traces);
    EXPECT_GT(totals.Removed, 1.0);
    EXPECT_NEAR(totals.Removed, totals.Deposited + totals.LeftMap, 1e-4 * totals.Removed);
    EXPECT_NEAR(Sum(field), before - totals.LeftMap, 1e-4 * before) << side;
  }
}

TEST(RunDroplet, OnAPlaneSlopeItRunsDownhillAndErodes) {
  // The land falls toward larger x, one unit of height per cell.
  THeightField field = Field(64, [](int x, int) { return 100.0f - static_cast<float>(x); });
  const THeightField before = field;
  TErosionTraces traces{TFloatPlane(field.Z.size()), TFloatPlane(field.Z.size())};
  TErosionTotals totals;
  RunDroplet(field, 10.5f, 30.5f, TDropletRules{}, &traces, totals);
  // It went downhill: the cells it crossed lie at larger x, along its row.
  int firstX = 64, lastX = -1;
  for (int x = 0; x < 64; ++x)
    for (int y = 0; y < 64; ++y)
      if (traces.Flow[static_cast<std::size_t>(x) * 64 + static_cast<std::size_t>(y)] > 0) {
        firstX = std::min(firstX, x);
        lastX = std::max(lastX, x);
        EXPECT_NEAR(y, 30, 1) << "a plane slope does not turn it aside";
      }
  EXPECT_EQ(firstX, 10);
  EXPECT_GT(lastX, 30);
  EXPECT_GT(totals.Removed, 0.0);
  EXPECT_LT(field.At(20, 30), before.At(20, 30)) << "it carved its path";
}

TEST(ErodeRock, TheSameMapOnOneThreadOrMany) {
  TTables tables = testing::DefaultTables();
  tables.CurrentSettings[RowSeed].Value = 8;
  std::vector<std::uint64_t> checksums;
  std::vector<std::vector<std::uint8_t>> flows;
  for (int workers : {1, 2, 3}) {
    SetWorkerCount(workers);
    auto map = std::make_unique<TMap>();
    TRandom rng;
    TStatus status;
    ASSERT_TRUE(GenerateMap(*map, tables, TMapOptions{1025, 50, 45}, rng, status));
    checksums.push_back(MapChecksum(*map));
    flows.push_back(map->Flow);
  }
  SetWorkerCount(0);
  EXPECT_EQ(checksums[1], checksums[0]);
  EXPECT_EQ(checksums[2], checksums[0]);
  EXPECT_EQ(flows[1], flows[0]);
}

TEST(ErodeRock, TellsItsProgressOnTheCallingThreadAndStillMakesTheSameMap) {
  TTables tables = testing::DefaultTables();
  tables.CurrentSettings[RowSeed].Value = 8;
  auto quiet = std::make_unique<TMap>();
  auto told = std::make_unique<TMap>();
  TRandom rng;
  TStatus status;
  ASSERT_TRUE(GenerateMap(*quiet, tables, TMapOptions{1025}, rng, status));
  ASSERT_TRUE(GenerateMap(*told, tables, TMapOptions{1025}, rng, status));
  const TMapOptions options{1025, 50, 45};
  ErodeRock(*quiet, options, 8);
  std::vector<double> fractions;
  const std::thread::id caller = std::this_thread::get_id();
  ErodeRock(*told, options, 8, [&](double done) {
    EXPECT_EQ(std::this_thread::get_id(), caller);
    fractions.push_back(done);
  });
  EXPECT_GE(fractions.size(), 5u) << "often enough for a window to answer";
  EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
  EXPECT_GE(fractions.back(), 0.9);
  EXPECT_LE(fractions.back(), 1.0);
  EXPECT_EQ(MapChecksum(*told), MapChecksum(*quiet));
}

TEST(ErodeRock, OffChangesNothingAndOnChangesOnlyWhatFollowsFromTheHeights) {
  TTables tables = testing::DefaultTables();
  tables.CurrentSettings[RowSeed].Value = 21;
  // Which cells may hold a tree follows from the heights, and with it the number of tree draws;
  // with no cell high enough for trees every later stage draws as many numbers either way.
  tables.CurrentSettings[RowLowestTrees].Value = 65535;
  std::vector<std::string> plainStages, erodedStages;
  std::vector<std::uint32_t> plainSeeds, erodedSeeds;
  auto plain = std::make_unique<TMap>(), eroded = std::make_unique<TMap>();
  TRandom rng;
  TStatus status;
  ASSERT_TRUE(GenerateMap(*plain, tables, TMapOptions{}, rng, status, [&](std::string_view stage) {
    plainStages.emplace_back(stage);
    plainSeeds.push_back(rng.RandSeed);
  }));
  EXPECT_TRUE(plain->Flow.empty());
  ASSERT_TRUE(GenerateMap(*eroded, tables, TMapOptions{GridSize, 50, 50}, rng, status, [&](std::string_view stage) {
    if (stage == "erode") return;
    erodedStages.emplace_back(stage);
    erodedSeeds.push_back(rng.RandSeed);
  }));
  // Erosion draws from its own stream: every later stage leaves the map's stream where it did.
  EXPECT_EQ(erodedStages, plainStages);
  EXPECT_EQ(erodedSeeds, plainSeeds);
  EXPECT_FALSE(plain->Rock == eroded->Rock);
  EXPECT_EQ(eroded->Flow.size(), eroded->Rock.Cells());
  EXPECT_GT(*std::max_element(eroded->Flow.begin(), eroded->Flow.end()), 0);
  EXPECT_GT(*std::max_element(eroded->Sediment.begin(), eroded->Sediment.end()), 0);
}

}  // namespace
}  // namespace orvane
