#include "export/mesh.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace orvane::exports {

std::vector<int> MeshLines(int side, int step) {
  if (step < 1) throw std::invalid_argument("the mesh step must be 1 or more");
  std::vector<int> lines;
  for (int v = 0; v < side - 1; v += step) lines.push_back(v);
  lines.push_back(side - 1);
  return lines;
}

TMeshSize SurfaceSize(int side, int step) {
  const std::uint64_t n = MeshLines(side, step).size();
  return TMeshSize{n * n, 2 * (n - 1) * (n - 1)};
}

bool GlbFits(int side, int step) {
  const TMeshSize mesh = SurfaceSize(side, step);
  return 32 * mesh.Vertices + 12 * mesh.Triangles <= std::numeric_limits<std::uint32_t>::max();
}

TMeshSize SolidSize(int side, int step) {
  const std::uint64_t n = MeshLines(side, step).size();
  // Surface; two triangles for each of the 4 (n - 1) wall pieces; one base triangle under each.
  return TMeshSize{0, 2 * (n - 1) * (n - 1) + 12 * (n - 1)};
}

}  // namespace orvane::exports
