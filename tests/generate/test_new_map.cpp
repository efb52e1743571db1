/*
 * Runs the whole generator and checks what its callers rely on: the order of the status texts,
 * refusal while other work is under way, and a result that depends on the settings and palette
 * alone. A run first clears the map, copies the current settings and palette into snapshots and
 * seeds the generator, so leftovers in the map and earlier draws do not show in the layers. Whole
 * maps are compared through a checksum of their dump, which is why the dump's byte layout is
 * pinned here too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generate/map_dump.h"
#include "generate/new_map.h"
#include "generate_fixtures.h"
#include "system/parallel.h"

namespace orvane {
namespace {

using testing::DefaultTables;
using testing::EmptyMap;

// Keeps the texts in the order shown and lets a test act in the middle of a run through onEvents.
// TStatus is given a pointer to the display, so the display must outlive it.
struct TRecordingDisplay : TStatusDisplay {
  std::vector<std::string> texts;
  std::function<void()> onEvents;
  void ShowStatus(const TStatusReport& report) override { texts.push_back(report.Text); }
  void ProcessWaitingEvents() override {
    // Calling an empty std::function throws, so a display without a handler needs this check.
    if (onEvents) onEvents();
  }
};

TTables SmallRunTables(int seed) {
  TTables tables = DefaultTables();
  tables.CurrentSettings[RowSeed].Value = seed;
  return tables;
}

TEST(GenerateMap, StatusTextsInOrderAndARequestDuringTheRunIsRefused) {
  auto map = EmptyMap();
  TTables tables = SmallRunTables(7);
  TRandom rng;
  TRecordingDisplay display;
  TStatus status(&display);
  int nestedResults = 0;
  // The Busy check limits the nested request to the time of a run; outside one it would be
  // accepted and start another.
  display.onEvents = [&] {  // New Map chosen again while the run is under way
    if (status.Busy())
      nestedResults += GenerateMap(*map, tables, TMapOptions{}, rng, status) ? 1 : 0;
  };
  ASSERT_TRUE(GenerateMap(*map, tables, TMapOptions{}, rng, status));
  EXPECT_EQ(nestedResults, 0);
  const std::vector<std::string> expected = {"Initialising new map...",
                                             "Adding rock...",
                                             "Adding foliage...",
                                             "Adding sand...",
                                             "Adding snow...",
                                             "Lighting...",
                                             "Shadowing...",
                                             "Adding water...",
                                             "Lighting...",
                                             "Shadowing...",
                                             "Ready"};
  // Lighting and shadowing come twice, before and after the water. A refused request that showed a
  // text would break this match as well.
  EXPECT_EQ(display.texts, expected);
  EXPECT_FALSE(status.Busy());
}

TEST(GenerateMap, RefusedWhileBusyChangesNothing) {
  auto map = EmptyMap();
  map->Final.SetCell(3, 3, TCell{42, TRGB{1, 2, 3}});
  TTables tables = SmallRunTables(7);
  TRandom rng{99};
  TStatus status;
  // A working text alone makes the status busy, with no run and no display needed.
  status.SetStatus("Rendering Aerial view...");
  EXPECT_FALSE(GenerateMap(*map, tables, TMapOptions{}, rng, status));
  EXPECT_EQ(map->Final.Cell(3, 3), (TCell{42, TRGB{1, 2, 3}}));
  EXPECT_EQ(rng.RandSeed, 99U);
  // The current seed is 7, so a default entry here shows that the refusal came before the
  // snapshots were taken.
  EXPECT_EQ(tables.SnapshotSettings[RowSeed], TSetting{});
  EXPECT_TRUE(status.Busy());
}

TEST(GenerateMap, SameSettingsGiveTheSameLayersWhateverWasDrawnBefore) {
  TTables tables = SmallRunTables(31337);
  TRandom rng;
  TStatus status;
  auto first = EmptyMap();
  ASSERT_TRUE(GenerateMap(*first, tables, TMapOptions{}, rng, status));
  EXPECT_EQ(tables.SnapshotSettings, tables.CurrentSettings);
  EXPECT_EQ(tables.SnapshotPalette, tables.CurrentPalette);

  // Draws in between (as the editor's buttons make), a palette change, and a dirty map.
  for (int i = 0; i < 1000; ++i) Random(rng, 16777216);
  tables.CurrentPalette[ColourGrass1] = TColour{"Grass 1", 255, 0, 255};
  auto second = std::make_unique<TMap>(*first);
  // Flipping all sixteen bits changes the height whatever it was, so the map is sure to differ
  // before the run.
  second->Final.Height(1, 1) ^= 0xFFFF;
  ASSERT_TRUE(GenerateMap(*second, tables, TMapOptions{}, rng, status));

  bool coloursDiffer = false;
  for (int layer = 1; layer <= LayerCount; ++layer)
    for (int x = 0; x <= 512; ++x)
      for (int y = 0; y <= 512; ++y) {
        const TCell a = first->Layer(layer).Cell(x, y);
        const TCell b = second->Layer(layer).Cell(x, y);
        ASSERT_EQ(a.Height, b.Height) << "layer " << layer << " at " << x << "," << y;
        // The palette must not affect heights, but one cell with another colour in any layer is
        // enough to show that it was used.
        coloursDiffer |= !(a.Colour == b.Colour);
      }
  EXPECT_TRUE(coloursDiffer);

  // The second map still holds the altered colours, so equal checksums also show that nothing of
  // the last run remains.
  tables.CurrentPalette = tables.DefaultPalette;
  ASSERT_TRUE(GenerateMap(*second, tables, TMapOptions{}, rng, status));
  EXPECT_EQ(MapChecksum(*first), MapChecksum(*second));
}

TEST(InitialiseMap, ClearsEveryLayerTakesSnapshotsAndSeeds) {
  auto map = EmptyMap();
  // The far corner is the cell that a clearing loop ending one short would miss. Layer numbers
  // start at 1.
  for (int layer = 1; layer <= LayerCount; ++layer)
    map->Layer(layer).SetCell(512, 512, TCell{9, TRGB{9, 9, 9}});
  TTables tables = SmallRunTables(0);
  TRandom rng{5};
  InitialiseMap(*map, tables, TMapOptions{}, rng);
  // The state was 5 before, so 0 shows that the seed in the settings has replaced it.
  EXPECT_EQ(rng.RandSeed, 0U);
  EXPECT_EQ(MapChecksum(*map), MapChecksum(*EmptyMap()));
  EXPECT_EQ(tables.SnapshotSettings, tables.CurrentSettings);
}

TEST(MapDump, LayoutAndChecksum) {
  auto map = EmptyMap();
  map->Rock.SetCell(0, 1, TCell{0x1234, TRGB{5, 6, 7}});
  map->Final.SetCell(512, 512, TCell{0xABCD, TRGB{8, 9, 10}});
  const std::string dump = MapDump(*map);
  ASSERT_EQ(dump.size(), MapDumpSize(GridSize));
  // Six layers of 513 * 513 cells at five bytes each make 7895070.
  EXPECT_EQ(MapDumpSize(GridSize), 7895070U);
  EXPECT_EQ(MapDumpSize(4097), 6U * 4097 * 4097 * 5);
  // A cell is its height, low byte first, then R, G and B, so 0x1234 is written as 34 12. Offset 5
  // is the second cell of Rock, the first layer, and the last five bytes are the final cell of
  // Final.
  EXPECT_EQ(dump.substr(5, 5),
            std::string("\x34\x12\x05\x06\x07", 5));  // [0, 1]: Y is the inner index
  EXPECT_EQ(dump.substr(dump.size() - 5), std::string("\xCD\xAB\x08\x09\x0A", 5));
  EXPECT_EQ(MapChecksum(*map), Fnv1a64(dump.data(), dump.size()));
  EXPECT_EQ(HexDigest(Fnv1a64("a", 1)), "af63dc4c8601ec8c");
  // Leading zeros are kept, so small values have sixteen digits too.
  EXPECT_EQ(HexDigest(0x0123456789abcdefULL), "0123456789abcdef");
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

// Large maps split their passes over the cores; the map is the same whatever the number of threads.
TEST(GenerateMap, ALargeMapIsTheSameOnOneThreadOrMany) {
  TTables tables = testing::DefaultTables();
  tables.CurrentSettings[RowSeed].Value = 31;
  const std::vector<std::uint64_t> checksums =
      testing::ChecksumsOnOneToThreeThreads([&](TMap& map) {
        // Generator and status are made afresh for each run, so no state in them passes from one
        // thread count to the next.
        TRandom rng;
        TStatus status;
        ASSERT_TRUE(GenerateMap(map, tables, TMapOptions{2049}, rng, status));
      });
  // Entry 0 is the run on one thread, the reference for those on two and three.
  EXPECT_EQ(checksums[1], checksums[0]);
  EXPECT_EQ(checksums[2], checksums[0]);
}

}  // namespace
}  // namespace orvane
