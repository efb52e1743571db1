#include "export/region.h"

#include <filesystem>
#include <stdexcept>

namespace orvane::exports {

bool IsTileCount(int tiles) {
  for (int t : TileCounts)
    if (t == tiles) return true;
  return false;
}

std::vector<TTile> Tiles(int side, int tiles) {
  if (!IsTileCount(tiles) || (side - 1) % tiles != 0)
    throw std::invalid_argument("a map of side " + std::to_string(side) + " cannot be cut into " +
                                std::to_string(tiles) + " x " + std::to_string(tiles) + " tiles");
  const int step = (side - 1) / tiles;
  std::vector<TTile> result;
  for (int j = 0; j < tiles; ++j)
    for (int i = 0; i < tiles; ++i)
      result.push_back(TTile{i, j, TRegion{i * step, j * step, step + 1}});
  return result;
}

std::string TilePath(const std::string& path, int i, int j) {
  const std::filesystem::path p(path);
  std::filesystem::path tile = p;
  tile.replace_filename(p.stem().string() + "_x" + std::to_string(i) + "_y" + std::to_string(j) +
                        p.extension().string());
  return tile.string();
}

std::string WithExtension(const std::string& path, const std::string& extension) {
  std::filesystem::path p(path);
  p.replace_extension(extension);
  return p.string();
}

}  // namespace orvane::exports
