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
  if (change) change(made.Tables);
  TRandom rng;
  TStatus status;
  if (!GenerateMap(*made.Map, made.Tables, made.Options, rng, status))
    throw std::runtime_error("New Map refused");
  return made;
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
