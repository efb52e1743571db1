/*
 * Makes the maps that the export tests read, either from a height function or by running the real
 * map generation, and can cut a window out of a finished map. A generated map travels with its
 * tables and options, from which the settings text is written later. Bytes catches in memory what
 * an export writes to its sink.
 */
#include "export_fixtures.h"

#include <cstring>
#include <stdexcept>

#include "generate/new_map.h"
#include "golden_case.h"
#include "model/status.h"
#include "settings/settings_file.h"

namespace orvane::exports::testing {

std::unique_ptr<TMap> HeightMap(int side, const std::function<int(int x, int y)>& height) {
  auto map = std::make_unique<TMap>(side);
  for (int x = 0; x < side; ++x)
    for (int y = 0; y < side; ++y)
      map->Final.Height(x, y) = static_cast<std::uint16_t>(height(x, y));
  return map;
}

TMadeMap MakeMap(int side, int seed, const std::function<void(TTables&)>& change) {
  return MakeMap(TMapOptions{side}, seed, change);
}

TMadeMap MakeMap(const TMapOptions& options, int seed,
                 const std::function<void(TTables&)>& change) {
  TMadeMap made{std::make_unique<TMap>(options.Side), orvane::testing::DefaultTables(), options};
  made.Tables.CurrentSettings[RowSeed].Value = seed;
  // The seed is already set here, so a change may replace it. An empty function is skipped.
  if (change) change(made.Tables);
  TRandom rng;
  TStatus status;
  if (!GenerateMap(*made.Map, made.Tables, made.Options, rng, status))
    throw std::runtime_error("New Map refused");
  return made;
}

std::unique_ptr<TMap> WindowOf(const TMap& whole, const TRegion& square) {
  auto map = std::make_unique<TMap>(square.Side);
  // The window records its corner and the whole map's side, which place its cells in the whole
  // map.
  map->Reset(square.Side, TMapWindow{square.X0, square.Y0, whole.Side()});
  for (int layer = 1; layer <= LayerCount; ++layer)
    for (int x = 0; x < square.Side; ++x)
      for (int y = 0; y < square.Side; ++y)
        map->Layer(layer).SetCell(x, y, whole.Layer(layer).Cell(square.X0 + x, square.Y0 + y));
  // Planes are stored by x first. With side 257 and a corner at 10,20, window cell 1,2 is 11 x 257
  // + 22 = 2849.
  const auto wholeIndex = [&](int x, int y) {
    return static_cast<std::size_t>(square.X0 + x) * static_cast<std::size_t>(whole.Side()) +
           static_cast<std::size_t>(square.Y0 + y);
  };
  const auto cut = [&](const auto& plane, auto& into) {
    // A plane that the whole map lacks is left alone in the window.
    if (plane.empty()) return;
    into.clear();
    for (int x = 0; x < square.Side; ++x)
      for (int y = 0; y < square.Side; ++y) into.push_back(plane[wholeIndex(x, y)]);
  };
  cut(whole.Flow, map->Flow);
  cut(whole.Sediment, map->Sediment);
  cut(whole.Drainage, map->Drainage);
  cut(whole.WaterSurface, map->WaterSurface);
  cut(whole.River, map->River);
  cut(whole.Lake, map->Lake);
  for (const TMap::TRiverCell& cell : whole.RiverCells) {
    // Undoes the index above: 2849 / 257 gives x 11, and the remainder y 22.
    const int x = cell.Cell / whole.Side(), y = cell.Cell % whole.Side();
    if (x >= square.X0 && y >= square.Y0 && x < square.X0 + square.Side &&
        y < square.Y0 + square.Side)
      map->RiverCells.push_back(cell);
  }
  return map;
}

std::string Recipe(const TMadeMap& made) {
  return FormatSettings(made.Tables.SnapshotSettings, made.Tables.SnapshotPalette, made.Options);
}

std::vector<unsigned char> Bytes(const std::function<void(const TByteSink&)>& write) {
  TMemorySink memory;
  write(memory.Sink());
  return std::move(memory.Bytes);
}

}  // namespace orvane::exports::testing
