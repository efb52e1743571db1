// Erosion: what rain and rockfall must do to the land, not merely that they run.
#include "generate/erosion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "generate/map_dump.h"
#include "generate/new_map.h"
#include "generate_fixtures.h"
#include "plain_forms.h"
#include "system/parallel.h"

namespace orvane {
namespace {

THeightField Field(int side, const std::function<float(int x, int y)>& height) {
  THeightField field{side,
                     TFloatPlane(static_cast<std::size_t>(side) * static_cast<std::size_t>(side))};
  for (int x = 0; x < side; ++x)
    for (int y = 0; y < side; ++y) field.At(x, y) = height(x, y);
  return field;
}

// The steepest step between 4-neighbours, over the talus.
float LargestExcess(const THeightField& field, float talus) {
  float largest = 0;
  for (int x = 0; x < field.Side; ++x)
    for (int y = 0; y < field.Side; ++y) {
      if (x + 1 < field.Side)
        largest = std::max(largest, std::abs(field.At(x, y) - field.At(x + 1, y)) - talus);
      if (y + 1 < field.Side)
        largest = std::max(largest, std::abs(field.At(x, y) - field.At(x, y + 1)) - talus);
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
    return (x == 30 && y == 30 ? 60.0f : 0.0f) + (x > 45 ? 12.0f : 0.0f) +
           static_cast<float>(random() % 1000) / 200.0f;
  });
  for (float talus : {0.5f, 1.0f, 2.0f}) {
    THeightField field = start;
    ThermalErosion(field, talus, 2000);
    EXPECT_LT(LargestExcess(field, talus), 0.01f) << "talus " << talus;
    EXPECT_NEAR(Sum(field), Sum(start), 1e-3 * Sum(start)) << "rockfall only moves material";
  }
}

// The vector columns against the plain cell-by-cell rounds: sides from a lone cell up to a map
// cut into parts, on spikes, cliffs, noise and a real map's rock, with a talus nothing exceeds,
// one most steps exceed and one between.
TEST(ThermalErosion, EqualsThePlainFormOnEveryShapeAndSide) {
  TTables tables = testing::DefaultTables();
  tables.CurrentSettings[RowSeed].Value = 77;
  auto map = std::make_unique<TMap>();
  TRandom rng;
  TStatus status;
  ASSERT_TRUE(GenerateMap(*map, tables, TMapOptions{}, rng, status));
  const THeightField rock =
      Field(GridSize, [&](int x, int y) { return static_cast<float>(map->Rock.Height(x, y)); });
  std::mt19937 random(9);
  for (int side : {1, 2, 3, 4, 9, 33, 300}) {
    const THeightField rough = Field(side, [&](int x, int y) {
      return (x == side / 2 && y == side / 3 ? 900.0f : 0.0f) + (y > side / 2 ? 70.0f : 0.0f) +
             static_cast<float>(random() % 100000) / 997.0f;
    });
    for (float talus : {0.25f, 20.0f, 5000.0f}) {
      THeightField fast = rough, plain = rough;
      ThermalErosion(fast, talus, 3);
      plain::ThermalErosion(plain, talus, 3);
      EXPECT_EQ(fast.Z, plain.Z) << "side " << side << ", talus " << talus;
    }
  }
  for (int workers : {1, 2, 3}) {
    SetWorkerCount(workers);
    THeightField fast = rock, plain = rock;
    ThermalErosion(fast, 180.0f, 2);
    plain::ThermalErosion(plain, 180.0f, 2);
    EXPECT_EQ(fast.Z, plain.Z) << workers << " workers";
    EXPECT_NE(fast.Z, rock.Z) << "the rock has slopes to fall";
  }
  SetWorkerCount(0);
}

// On a map that is its own lattice (257, two classic cells to a cell, and 513) the stage lays the
// eroded lattice by the nodes alone; the plain laying takes the bilinear way every finer map takes.
TEST(ErodeRock, OnItsOwnLatticeEqualsThePlainLaying) {
  struct TCase {
    int Side, Seed, Strength, Talus, SeaLevel;
  };
  for (const TCase& c : {TCase{257, 3, 50, 50, 0}, TCase{513, 11, 100, 30, 21000},
                         TCase{513, 4, 1, 80, 0}}) {
    TTables tables = testing::DefaultTables();
    tables.CurrentSettings[RowSeed].Value = c.Seed;
    auto fast = std::make_unique<TMap>();
    TRandom rng;
    TStatus status;
    ASSERT_TRUE(GenerateMap(*fast, tables, TMapOptions{c.Side}, rng, status));
    auto plain = std::make_unique<TMap>(*fast);
    const std::vector<std::uint16_t> before(fast->Rock.Heights(),
                                            fast->Rock.Heights() + fast->Rock.Cells());
    ErodeRock(*fast, TMapOptions{c.Side, c.Strength, c.Talus}, c.SeaLevel, nullptr);

    THeightField lattice = Field(c.Side, [&](int x, int y) {
      return static_cast<float>(before[static_cast<std::size_t>(x * c.Side + y)]);
    });
    ErodeLattice(lattice, c.Side == 257 ? 2.0 : 1.0, c.SeaLevel, c.Strength, c.Talus);
    plain::LayErodedLattice(*plain, lattice, before.data());
    const std::string what = "side " + std::to_string(c.Side) + ", seed " + std::to_string(c.Seed);
    EXPECT_EQ(MapChecksum(*fast), MapChecksum(*plain)) << what;
    EXPECT_EQ(fast->Sediment, plain->Sediment) << what;
    EXPECT_NE(std::vector<std::uint16_t>(fast->Rock.Heights(),
                                         fast->Rock.Heights() + fast->Rock.Cells()),
              before)
        << what << ": the rock is eroded";
  }
}

TEST(ErodeRock, TheSameMapOnOneThreadOrMany) {
  TTables tables = testing::DefaultTables();
  tables.CurrentSettings[RowSeed].Value = 8;
  std::vector<std::vector<std::uint8_t>> flows;
  const std::vector<std::uint64_t> checksums =
      testing::ChecksumsOnOneToThreeThreads([&](TMap& map) {
        TRandom rng;
        TStatus status;
        ASSERT_TRUE(GenerateMap(map, tables, TMapOptions{1025, 50, 45}, rng, status));
        flows.push_back(map.Sediment);
      });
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
  ASSERT_TRUE(GenerateMap(*quiet, tables, TMapOptions{257}, rng, status));
  ASSERT_TRUE(GenerateMap(*told, tables, TMapOptions{257}, rng, status));
  const TMapOptions options{257, 50, 45};
  ErodeRock(*quiet, options, 0, nullptr);
  std::vector<double> fractions;
  const std::thread::id caller = std::this_thread::get_id();
  ErodeRock(*told, options, 0, nullptr, [&](double done) {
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
  ASSERT_TRUE(GenerateMap(*eroded, tables, TMapOptions{GridSize, 50, 50}, rng, status,
                          [&](std::string_view stage) {
                            if (stage == "erode" || stage == "drain") return;
                            erodedStages.emplace_back(stage);
                            erodedSeeds.push_back(rng.RandSeed);
                          }));
  // Erosion draws from its own stream: every later stage leaves the map's stream where it did.
  EXPECT_EQ(erodedStages, plainStages);
  EXPECT_EQ(erodedSeeds, plainSeeds);
  EXPECT_FALSE(plain->Rock == eroded->Rock);
  EXPECT_GT(*std::max_element(eroded->Sediment.begin(), eroded->Sediment.end()), 0);
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

std::unique_ptr<TMap> PlainMap(int side, int seed) {
  TTables tables = testing::DefaultTables();
  tables.CurrentSettings[RowSeed].Value = seed;
  auto map = std::make_unique<TMap>();
  TRandom rng;
  TStatus status;
  EXPECT_TRUE(GenerateMap(*map, tables, TMapOptions{side}, rng, status));
  return map;
}

double MeanDifferenceOnTheLattice(const TMapLayer& fine, const TMapLayer& classic) {
  const int k = (fine.Side() - 1) / (classic.Side() - 1);
  double total = 0;
  for (int x = 0; x < classic.Side(); ++x)
    for (int y = 0; y < classic.Side(); ++y)
      total += std::abs(fine.Height(k * x, k * y) - classic.Height(x, y));
  return total / static_cast<double>(classic.Cells());
}

TEST(ErodeRock, AFinerMapOnTheLatticeIsTheErodedClassicMap) {
  // A finer map erodes on the classic map's rock: at [k X, k Y] it is the eroded classic map
  // exactly, while the erosion moves the land by far more.
  const int seaLevel = testing::DefaultTables().CurrentSettings[RowWaterLevel].Value;
  const auto classicPlain = PlainMap(GridSize, 12);
  TMap classic = *classicPlain;
  ErodeRock(classic, TMapOptions{GridSize, 60, 45}, seaLevel, nullptr);
  EXPECT_GT(MeanDifferenceOnTheLattice(classic.Rock, classicPlain->Rock), 50.0)
      << "erosion moves the land";
  for (int side : {1025, 2049}) {
    const auto fine = PlainMap(side, 12);
    ErodeRock(*fine, TMapOptions{side, 60, 45}, seaLevel, classicPlain->Rock.Heights());
    const int k = (side - 1) / 512;
    int largest = 0;
    for (int x = 0; x < GridSize; ++x)
      for (int y = 0; y < GridSize; ++y)
        largest = std::max(largest,
                           std::abs(fine->Rock.Height(k * x, k * y) - classic.Rock.Height(x, y)));
    EXPECT_EQ(largest, 0) << side;
  }
}

TEST(ErodeRock, AFineCellDependsOnlyOnItsOwnRockAndTheLatticeAroundIt) {
  // The bound: changing the rock of fine cells off the lattice nodes changes those cells alone, by
  // as much as their rock changed.
  const int seaLevel = testing::DefaultTables().CurrentSettings[RowWaterLevel].Value;
  const TMapOptions options{1025, 50, 50};
  auto plain = PlainMap(1025, 30);
  TMap changed = *plain;
  const std::vector<std::pair<int, int>> offLattice = {
      {101, 100}, {101, 101}, {500, 777}, {1023, 3}};
  for (const auto& [x, y] : offLattice)
    changed.Rock.Height(x, y) = static_cast<std::uint16_t>(changed.Rock.Height(x, y) + 300);
  const std::vector<std::uint16_t> lattice = [&] {
    std::vector<std::uint16_t> nodes;
    for (int x = 0; x < 1025; x += 2)
      for (int y = 0; y < 1025; y += 2) nodes.push_back(plain->Rock.Height(x, y));
    return nodes;
  }();
  ErodeRock(*plain, options, seaLevel, lattice.data());
  ErodeRock(changed, options, seaLevel, lattice.data());
  int differing = 0;
  for (int x = 0; x < 1025; ++x)
    for (int y = 0; y < 1025; ++y)
      if (plain->Rock.Height(x, y) != changed.Rock.Height(x, y)) {
        ++differing;
        EXPECT_NE(std::find(offLattice.begin(), offLattice.end(), std::pair{x, y}),
                  offLattice.end())
            << x << "," << y;
        EXPECT_NEAR(changed.Rock.Height(x, y) - plain->Rock.Height(x, y), 300, 1);
      }
  EXPECT_EQ(differing, static_cast<int>(offLattice.size()));
}

TEST(ErodeLattice, CutsValleysThatDrainToTheEdge) {
  // A dome of rough rock: eroded, most of its land drains by steepest descent alone (no flats, no
  // pits) to the edge, and the relief falls.
  std::mt19937 random(11);
  const int side = 129;
  THeightField field{side, TFloatPlane(static_cast<std::size_t>(side) * side)};
  for (int x = 0; x < side; ++x)
    for (int y = 0; y < side; ++y)
      field.At(x, y) = static_cast<float>(30000 - 2 * ((x - 64) * (x - 64) + (y - 64) * (y - 64)) +
                                          random() % 3000);
  const THeightField before = field;
  ErodeLattice(field, 1.0, 0, 50, 50);
  const auto descends = [&](const THeightField& f) {
    int count = 0;
    for (int x = 1; x < side - 1; ++x)
      for (int y = 1; y < side - 1; ++y) {
        bool lower = false;
        for (int n = 0; n < 8; ++n)
          lower = lower || f.At(x + NeighbourDx[n], y + NeighbourDy[n]) < f.At(x, y);
        count += lower;
      }
    return static_cast<double>(count) / ((side - 2) * (side - 2));
  };
  EXPECT_GT(descends(field), 0.99) << "before: " << descends(before);
  EXPECT_LT(Sum(field), Sum(before));
}

TEST(RoundedHeight, EqualsLroundHeldToTheRange) {
  const auto plain = [](double h) {
    return static_cast<std::uint16_t>(std::clamp(std::lround(h), 0L, 65535L));
  };
  // The halves and their neighbours on both sides, the ends of the range and beyond.
  std::vector<double> values = {-1e9,    -65536.5, -1.5,    -0.5,    -0.0,
                                0.0,     1e-300,   0.25,    65535.0, 65535.49999999999,
                                65535.5, 65536.0,  70000.0, 1e12};
  for (int k = -4; k <= 65540; ++k)
    for (const double h : {k + 0.5, static_cast<double>(k)}) {
      values.push_back(h);
      values.push_back(std::nextafter(h, -1e9));
      values.push_back(std::nextafter(h, 1e9));
      const float f = static_cast<float>(h);
      values.push_back(std::nextafter(f, -1e9f));
      values.push_back(std::nextafter(f, 1e9f));
    }
  // Every step of 1/256 (the finest a float has near 65535), and sums of two floats far apart.
  for (int k = -1024; k <= 65537 * 256; ++k) values.push_back(k / 256.0);
  std::mt19937 random(3);
  for (int k = 0; k < 100000; ++k) {
    const float big = static_cast<float>(random() % 65536) + 0.5f;
    const float small = std::ldexp(static_cast<float>(random() % 1024) - 512.0f, -40);
    values.push_back(static_cast<double>(big) + static_cast<double>(small));
  }
  int wrong = 0;
  for (const double h : values)
    if (RoundedHeight(h) != plain(h) && ++wrong <= 5) ADD_FAILURE() << "at " << h;
  EXPECT_EQ(wrong, 0);
}

TEST(FloorKeys, EqualsTheFloorHeldToTheRange) {
  // Every float from below -1 to beyond 65536 that a whole number or a neighbour of one can be,
  // every step of 1/256 across the range, and the far ends; in runs of every length up to a
  // vector's and past it, so both the vector loop and its tail meet them.
  std::vector<float> values = {-1e30f,
                               -65536.0f,
                               -1.0f,
                               -0.5f,
                               -0.0f,
                               0.0f,
                               1e-30f,
                               65535.0f,
                               65535.5f,
                               65536.0f,
                               1e30f,
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity()};
  for (int k = -3; k <= 65538; ++k) {
    const float f = static_cast<float>(k);
    values.insert(values.end(), {f, std::nextafter(f, -1e9f), std::nextafter(f, 1e9f)});
  }
  for (int k = -512; k <= 65537 * 256; k += 7) values.push_back(static_cast<float>(k / 256.0));
  std::vector<std::uint16_t> keys(values.size());
  for (std::size_t length : {std::size_t{1}, std::size_t{7}, std::size_t{17}, values.size()}) {
    for (std::size_t from = 0; from < values.size(); from += length)
      FloorKeys(values.data() + from, std::min(length, values.size() - from), keys.data() + from);
    int wrong = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
      const auto plain =
          static_cast<std::uint16_t>(std::clamp(std::floor(values[i]), 0.0f, 65535.0f));
      if (keys[i] != plain && ++wrong <= 5)
        ADD_FAILURE() << "at " << values[i] << " in runs of " << length;
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(ErodeRock, OnAFinerMapEqualsThePlainLaying) {
  // The stretches between rows of lattice nodes laid in vector loops, against the plain laying
  // cell by cell, at two scales and with the rock raised as much as cut.
  struct TCase {
    int Side, Seed, Strength;
  };
  for (const TCase& c : {TCase{1025, 6, 50}, TCase{2049, 13, 100}}) {
    TTables tables = testing::DefaultTables();
    tables.CurrentSettings[RowSeed].Value = c.Seed;
    auto fast = std::make_unique<TMap>();
    auto classic = std::make_unique<TMap>();
    TRandom rng;
    TStatus status;
    ASSERT_TRUE(GenerateMap(*fast, tables, TMapOptions{c.Side}, rng, status));
    ASSERT_TRUE(GenerateMap(*classic, tables, TMapOptions{GridSize}, rng, status));
    auto plain = std::make_unique<TMap>(*fast);
    const std::uint16_t* classicRock = classic->Rock.Heights();
    THeightField lattice = LatticeOf(classicRock, GridSize);
    ErodeLattice(lattice, 1.0, 0, c.Strength, TalusDefault);
    LayRockOnLattice(*fast, lattice, classicRock, true);
    plain::LayErodedLattice(*plain, lattice, classicRock);
    const std::string what = "side " + std::to_string(c.Side) + ", seed " + std::to_string(c.Seed);
    EXPECT_EQ(MapChecksum(*fast), MapChecksum(*plain)) << what;
    EXPECT_EQ(fast->Sediment, plain->Sediment) << what;
  }
}

}  // namespace
}  // namespace orvane
