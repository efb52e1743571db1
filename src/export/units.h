// What a map's numbers mean in metres, for every export that has a size: meshes, normals and float
// heightmaps.
#pragma once

namespace orvane::exports {

struct TUnits {
  double CellSize = 1;     // metres from one cell to the next
  double HeightScale = 0;  // metres that height 65535 stands for; height 0 is 0 m

  double MetresPerUnit() const { return HeightScale / 65535.0; }
  // Height h in metres, as every export writes it.
  float Metres(int height) const { return static_cast<float>(height * MetresPerUnit()); }
};

// The height scale that gives a map the proportions of the aerial view. The aerial view draws one
// cell of the classic 513 map 512 height units wide, so one height unit is 1/512 of a classic cell.
// A map of side 512 x k + 1 is the same land in k times the cells, so one of its cells is 1/k of a
// classic cell and one height unit is k / 512 of its cells: 65535 / 512 x cellSize x k metres for
// height 65535, which is 128 m (127.998 m) for the classic map and one-metre cells.
double DefaultHeightScale(int side, double cellSize);

inline TUnits DefaultUnits(int side, double cellSize = 1) {
  return TUnits{cellSize, DefaultHeightScale(side, cellSize)};
}

}  // namespace orvane::exports
