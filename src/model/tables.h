// The settings and palette tables: four copies of each (current, snapshot, edit, default).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

#include "model/colour.h"
#include "model/random.h"

namespace orvane {

struct TSetting {
  std::string Name;  // a name ending in ':' marks a header row
  std::int32_t Value = 0;
  std::int32_t Min = 0;
  std::int32_t Max = 0;

  friend bool operator==(const TSetting&, const TSetting&) = default;
};

struct TColour {
  std::string Name;
  std::uint8_t R = 0;
  std::uint8_t G = 0;
  std::uint8_t B = 0;

  TRGB Rgb() const { return TRGB{R, G, B}; }
  friend bool operator==(const TColour&, const TColour&) = default;
};

inline constexpr int SettingSlots = 18;  // rows 0..16 and one slot that is never given a row
inline constexpr int SettingRows = 17;
inline constexpr int PaletteSlots = 15;  // rows 0..13 and one slot that is never given a row
inline constexpr int PaletteRows = 14;

using TSettingsTable = std::array<TSetting, SettingSlots>;
using TPaletteTable = std::array<TColour, PaletteSlots>;

// Settings rows.
enum TSettingRow : int {
  RowMapHeader = 0,
  RowSeed = 1,
  RowHeightMin = 2,
  RowHeightMax = 3,
  RowGrowRate = 4,
  RowGrowScale = 5,
  RowSunHeader = 6,
  RowDirection = 7,
  RowElevation = 8,
  RowSeaHeader = 9,
  RowWaterLevel = 10,
  RowClarity = 11,
  RowLevelsHeader = 12,
  RowSandMax = 13,
  RowLowestTrees = 14,
  RowFoliageMax = 15,
  RowTreeDensity = 16,
};

// Palette rows.
enum TPaletteRow : int {
  ColourSunlight = 0,
  ColourSky = 1,
  ColourRock1 = 2,
  ColourRock2 = 3,
  ColourSand1 = 4,
  ColourSand2 = 5,
  ColourSnow1 = 6,
  ColourSnow2 = 7,
  ColourGrass1 = 8,
  ColourGrass2 = 9,
  ColourTree1 = 10,
  ColourTree2 = 11,
  ColourWater1 = 12,
  ColourWater2 = 13,
};

struct TTables {
  TSettingsTable CurrentSettings{};
  TSettingsTable SnapshotSettings{};
  TSettingsTable EditSettings{};
  TSettingsTable DefaultSettings{};
  TPaletteTable CurrentPalette{};
  TPaletteTable SnapshotPalette{};
  TPaletteTable EditPalette{};
  TPaletteTable DefaultPalette{};
};

// True for a header row ("MAP:", "SUN:", ...): its name ends in ':'.
bool IsHeaderRow(const TSetting& setting);

// Writes row `index` of DefaultSettings, all four fields.
void SetSetting(TTables& tables, int index, const std::string& name, std::int32_t value,
                std::int32_t min, std::int32_t max);

// Writes row `index` of DefaultPalette; the colour passes through ClampRGB.
void SetColour(TTables& tables, int index, const std::string& name, int r, int g, int b);

// Seeds the random source from the clock, draws the default "Seed", fills both default tables
// and copies them into the current tables.
void LoadDefaults(TTables& tables, TRandom& rng,
                  std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// The index of the settings row or palette row with exactly this name (rows 0..16 or 0..13 of
// the given table), or -1.
int FindSettingRow(const TSettingsTable& table, const std::string& name);
int FindColourRow(const TPaletteTable& table, const std::string& name);

}  // namespace orvane
