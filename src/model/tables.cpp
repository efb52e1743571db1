/*
 * Fills the default settings and palette and finds rows by name. LoadDefaults seeds the generator,
 * writes the default rows one by one, then copies both whole tables into the current ones; the
 * snapshot and edit tables are left as they were.
 */
#include "model/tables.h"

namespace orvane {

bool IsHeaderRow(const TSetting& setting) {
  // The empty test must come first, since back() on an empty string is undefined.
  return !setting.Name.empty() && setting.Name.back() == ':';
}

void SetSetting(TTables& tables, int index, const std::string& name, std::int32_t value,
                std::int32_t min, std::int32_t max) {
  // The index is not checked here: it must lie within the array, and callers pass the row
  // constants.
  tables.DefaultSettings[index] = TSetting{name, value, min, max};
}

void SetColour(TTables& tables, int index, const std::string& name, int r, int g, int b) {
  const TRGB c = ClampRGB(r, g, b);
  tables.DefaultPalette[index] = TColour{name, c.R, c.G, c.B};
}

void LoadDefaults(TTables& tables, TRandom& rng, std::chrono::system_clock::time_point now) {
  // Must precede the Seed draw below, which would otherwise depend on the generator's earlier
  // state.
  Randomize(rng, now);

  SetSetting(tables, RowMapHeader, "MAP:", 0, 0, 0);
  // The draw yields 0..65534, so the default stays below the row's maximum of 65535. Exactly at
  // midnight the state goes from 0 to 1 and Seed is 0. The generator is left one step past its
  // seed.
  SetSetting(tables, RowSeed, "Seed", Random(rng, 65535), 0, 65535);
  SetSetting(tables, RowHeightMin, "Height (Min)", 0, 0, 65535);
  SetSetting(tables, RowHeightMax, "Height (Max)", 45535, 0, 65535);
  SetSetting(tables, RowGrowRate, "Grow Rate", 3000, 100, 20000);
  SetSetting(tables, RowGrowScale, "Grow Scale", 2, 1, 3);
  SetSetting(tables, RowSunHeader, "SUN:", 0, 0, 0);
  SetSetting(tables, RowDirection, "Direction", 1, 0, 7);
  SetSetting(tables, RowElevation, "Elevation", 45, 0, 90);
  SetSetting(tables, RowSeaHeader, "SEA:", 0, 0, 0);
  SetSetting(tables, RowWaterLevel, "Water Level", 20000, 0, 65535);
  SetSetting(tables, RowClarity, "Clarity", 2000, 0, 65535);
  SetSetting(tables, RowLevelsHeader, "LEVELS:", 0, 0, 0);
  SetSetting(tables, RowSandMax, "Sand (Max)", 24000, 0, 65535);
  SetSetting(tables, RowLowestTrees, "Lowest Trees", 21000, 0, 65535);
  SetSetting(tables, RowFoliageMax, "Foliage (Max)", 40000, 0, 65535);
  SetSetting(tables, RowTreeDensity, "Tree Density (%)", 50, 0, 100);
  // Copied by value once the last row is written, so later changes to the current settings do not
  // reach the defaults.
  tables.CurrentSettings = tables.DefaultSettings;

  SetColour(tables, ColourSunlight, "Sunlight", 255, 255, 240);
  SetColour(tables, ColourSky, "Sky", 158, 227, 248);
  SetColour(tables, ColourRock1, "Rock 1", 164, 153, 142);
  SetColour(tables, ColourRock2, "Rock 2", 144, 133, 122);
  SetColour(tables, ColourSand1, "Sand 1", 220, 200, 120);
  SetColour(tables, ColourSand2, "Sand 2", 228, 204, 128);
  SetColour(tables, ColourSnow1, "Snow 1", 252, 252, 252);
  SetColour(tables, ColourSnow2, "Snow 2", 222, 242, 252);
  SetColour(tables, ColourGrass1, "Grass 1", 112, 160, 32);
  SetColour(tables, ColourGrass2, "Grass 2", 92, 140, 32);
  SetColour(tables, ColourTree1, "Tree 1", 56, 80, 0);
  SetColour(tables, ColourTree2, "Tree 2", 36, 60, 0);
  SetColour(tables, ColourWater1, "Water 1", 12, 60, 90);
  SetColour(tables, ColourWater2, "Water 2", 6, 30, 45);
  tables.CurrentPalette = tables.DefaultPalette;
}

int FindSettingRow(const TSettingsTable& table, const std::string& name) {
  // Stops before the spare slot, whose name is empty after LoadDefaults; otherwise a search for an
  // empty name would return 17 instead of -1. With duplicate names the lowest row wins.
  for (int i = 0; i < SettingRows; ++i)
    if (table[i].Name == name) return i;
  return -1;
}

int FindColourRow(const TPaletteTable& table, const std::string& name) {
  for (int i = 0; i < PaletteRows; ++i)
    if (table[i].Name == name) return i;
  return -1;
}

}  // namespace orvane
