/*
 * Pins the default settings and palette row by row, because other code picks rows by fixed
 * constants and a shifted row would change the meaning of a setting. LoadDefaults fills the
 * default and current tables and draws a seed from the given time, while the snapshots stay empty.
 * The remaining tests cover clamping when a colour is set, telling header rows from settings, and
 * finding rows by name.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "model/tables.h"

namespace orvane {
namespace {

using namespace std::chrono;

TEST(LoadDefaults, SettingsRows) {
  TTables tables;
  TRandom rng;
  // A fixed time makes the random seed row predictable, so it can be compared like the others.
  LoadDefaults(tables, rng, sys_days{year{2026} / 1 / 1} + milliseconds{1});
  // The numbers are value, minimum and maximum. Headings take up rows of their own with zeros, and
  // the last slot is left unnamed.
  const TSetting expected[SettingSlots] = {
      {"MAP:", 0, 0, 0},
      {"Seed", 2056, 0, 65535},
      {"Height (Min)", 0, 0, 65535},
      {"Height (Max)", 45535, 0, 65535},
      {"Grow Rate", 3000, 100, 20000},
      {"Grow Scale", 2, 1, 3},
      {"SUN:", 0, 0, 0},
      {"Direction", 1, 0, 7},
      {"Elevation", 45, 0, 90},
      {"SEA:", 0, 0, 0},
      {"Water Level", 20000, 0, 65535},
      {"Clarity", 2000, 0, 65535},
      {"LEVELS:", 0, 0, 0},
      {"Sand (Max)", 24000, 0, 65535},
      {"Lowest Trees", 21000, 0, 65535},
      {"Foliage (Max)", 40000, 0, 65535},
      {"Tree Density (%)", 50, 0, 100},
      {"", 0, 0, 0},
  };
  for (int i = 0; i < SettingSlots; ++i)
    EXPECT_EQ(tables.DefaultSettings[i], expected[i]) << "row " << i;
  // Seeded with 1 ms past midnight: the seed is the first draw of Random(65535) from state 1.
  EXPECT_EQ(rng.RandSeed, 134775814U);
  EXPECT_EQ(tables.CurrentSettings, tables.DefaultSettings);
}

TEST(LoadDefaults, PaletteRows) {
  TTables tables;
  TRandom rng;
  // No time is passed here, since the palette does not depend on it.
  LoadDefaults(tables, rng);
  const TColour expected[PaletteSlots] = {
      {"Sunlight", 255, 255, 240}, {"Sky", 158, 227, 248},    {"Rock 1", 164, 153, 142},
      {"Rock 2", 144, 133, 122},   {"Sand 1", 220, 200, 120}, {"Sand 2", 228, 204, 128},
      {"Snow 1", 252, 252, 252},   {"Snow 2", 222, 242, 252}, {"Grass 1", 112, 160, 32},
      {"Grass 2", 92, 140, 32},    {"Tree 1", 56, 80, 0},     {"Tree 2", 36, 60, 0},
      {"Water 1", 12, 60, 90},     {"Water 2", 6, 30, 45},    {"", 0, 0, 0},
  };
  for (int i = 0; i < PaletteSlots; ++i)
    EXPECT_EQ(tables.DefaultPalette[i], expected[i]) << "row " << i;
  EXPECT_EQ(tables.CurrentPalette, tables.DefaultPalette);
}

TEST(LoadDefaults, OnlyTheSeedDependsOnTheClock) {
  TTables morning, evening;
  TRandom rng;
  LoadDefaults(morning, rng, sys_days{year{2026} / 1 / 1} + hours{8});
  LoadDefaults(evening, rng, sys_days{year{2026} / 1 / 1} + hours{20});
  EXPECT_NE(morning.DefaultSettings[RowSeed].Value, evening.DefaultSettings[RowSeed].Value);
  // Copying the one row that may differ lets the whole tables be compared, so any other dependence
  // on the time would show.
  evening.DefaultSettings[RowSeed] = morning.DefaultSettings[RowSeed];
  EXPECT_EQ(morning.DefaultSettings, evening.DefaultSettings);
  EXPECT_EQ(morning.DefaultPalette, evening.DefaultPalette);
}

// Loading defaults must not fill the snapshots: rock generation is handed SnapshotSettings, so
// edits to the current rows reach it only once a snapshot is taken.
TEST(Tables, SnapshotsAreEmptyUntilTheFirstNewMap) {
  TTables tables;
  TRandom rng;
  LoadDefaults(tables, rng);
  for (const TSetting& s : tables.SnapshotSettings) EXPECT_EQ(s, TSetting{});
  for (const TColour& c : tables.SnapshotPalette) EXPECT_EQ(c, TColour{});
}

TEST(Tables, SetColourClampsAndHeaderRowsEndInAColon) {
  TTables tables;
  // Channels are clamped one by one before storing: -20 becomes 0, 300 becomes 255 and 17 stays.
  SetColour(tables, 3, "Odd", -20, 300, 17);
  EXPECT_EQ(tables.DefaultPalette[3], (TColour{"Odd", 0, 255, 17}));
  EXPECT_TRUE(IsHeaderRow(TSetting{"SEA:"}));
  EXPECT_FALSE(IsHeaderRow(TSetting{"Seed"}));
  // An empty name has no last character to compare with the colon, and counts as no header.
  EXPECT_FALSE(IsHeaderRow(TSetting{}));
}

TEST(Tables, FindsRowsByExactName) {
  TTables tables;
  TRandom rng;
  LoadDefaults(tables, rng);
  EXPECT_EQ(FindSettingRow(tables.CurrentSettings, "Water Level"), RowWaterLevel);
  // The comparison is case-sensitive, and -1 reports that no row matched. Callers have to test for
  // it before using the result as an index.
  EXPECT_EQ(FindSettingRow(tables.CurrentSettings, "water level"), -1);
  EXPECT_EQ(FindSettingRow(tables.CurrentSettings, ""), -1);  // the unused slot is never found
  EXPECT_EQ(FindColourRow(tables.CurrentPalette, "Sky"), ColourSky);
  // The palette also ends in an unnamed slot, which an empty search text would otherwise match.
  EXPECT_EQ(FindColourRow(tables.CurrentPalette, ""), -1);
}

}  // namespace
}  // namespace orvane
