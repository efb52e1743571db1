/*
 * Works out which cells a mesh samples and how big its files get, and builds simplified meshes of
 * a region. Every size is derived from the count MeshLines returns. One SimplifyMesh makes the
 * ground and moves it into the other, which adds water only where the region has some. Ground and
 * water share one error bound and block lattice. Outline then orders a simplified mesh's edge
 * vertices into a closed ring.
 */
#include "export/mesh.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

#include "export/mesh_grid.h"

namespace orvane::exports {

std::vector<int> MeshLines(int side, int step) {
  if (step < 1) throw std::invalid_argument("the mesh step must be 1 or more");
  std::vector<int> lines;
  // Stops short of the last cell so that it is added exactly once; the final gap may be narrower
  // than step. Side 10, step 4 gives 0, 4, 8, 9; side 9 gives 0, 4, 8.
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
  // The sum must stay 64-bit: side 8193 at step 1 needs 3,758,620,704 bytes, close under the limit
  // of 4,294,967,295.
  return 32 * mesh.Vertices + 12 * mesh.Triangles <= std::numeric_limits<std::uint32_t>::max();
}

TMeshSize SolidSize(int side, int step) {
  const std::uint64_t n = MeshLines(side, step).size();
  // Surface; two triangles for each of the 4 (n - 1) wall pieces; one base triangle under each.
  return TMeshSize{0, 2 * (n - 1) * (n - 1) + 12 * (n - 1)};
}

namespace {

// The water's level at every cell: the sea's, or the surface of a river or lake above it.
std::vector<std::uint16_t> WaterLevels(const TMap& map, int seaLevel) {
  // Clamped before the cast, or a negative sea level would wrap to a high one.
  const auto sea = static_cast<std::uint16_t>(std::clamp(seaLevel, 0, 65535));
  std::vector<std::uint16_t> levels(map.Water.Cells(), sea);
  for (std::size_t i = 0; i < map.WaterSurface.size(); ++i)
    levels[i] = std::max(sea, map.WaterSurface[i]);
  return levels;
}

// Whether water lies in the region (in the whole map's coordinates).
bool HasWater(const TMap& map, const TRegion& region) {
  const TMapWindow& window = map.Window();
  for (int x = region.X0 - window.X0; x < region.X0 - window.X0 + region.Side; ++x) {
    // The region is in whole-map coordinates but HeightColumn takes the window's own, hence the
    // subtractions; the region must lie inside the window.
    const std::uint16_t* depths = map.Water.HeightColumn(x) + (region.Y0 - window.Y0);
    if (std::any_of(depths, depths + region.Side, [](std::uint16_t d) { return d > 0; }))
      return true;
  }
  return false;
}

}  // namespace

TTin SimplifyGround(const TMap& map, const THeightField& heights, const TUnits& units,
                    double metres, const TRegion& region, int tiles) {
  // Written as a negation so that NaN is refused too.
  if (!(metres > 0)) throw std::invalid_argument("the mesh error must be more than 0 m");
  // The vertices' normals read the cells beside the region's edge.
  const TCellBox reach = Grown(region, SimplifiedMeshMargin, map.Window().Side);
  CheckHolds(heights.Window(), reach.X0, reach.Y0, reach.Columns, reach.Rows, "a simplified mesh");
  // The bound goes in as height units: 2 m at 0.5 m a unit is 4.
  return SimplifyHeights(heights, region, metres / units.MetresPerUnit(),
                         MeshBlockCells(map.Window().Side, tiles));
}

TSimplifiedMesh SimplifyMesh(const TMap& map, const THeightField& heights, int seaLevel,
                             const TUnits& units, double metres, const TRegion& region, int tiles) {
  TTin ground = SimplifyGround(map, heights, units, metres, region, tiles);
  return SimplifyMesh(std::move(ground), map, seaLevel, units, metres, region, tiles);
}

TSimplifiedMesh SimplifyMesh(TTin ground, const TMap& map, int seaLevel, const TUnits& units,
                             double metres, const TRegion& region, int tiles) {
  TSimplifiedMesh mesh{region, std::move(ground), {}, nullptr};
  if (HasWater(map, region)) {
    // Kept in the mesh because the water's vertices hold only cells, and their heights are looked
    // up here.
    mesh.WaterLevels = std::make_unique<THeightField>(WindowOf(map), WaterLevels(map, seaLevel));
    mesh.Water = SimplifyHeights(*mesh.WaterLevels, region, metres / units.MetresPerUnit(),
                                 MeshBlockCells(map.Window().Side, tiles));
  }
  return mesh;
}

namespace mesh_detail {

std::vector<std::uint32_t> TTinView::Outline() const {
  const int x0 = region_.X0, y0 = region_.Y0, x1 = x0 + region_.Side - 1,
            y1 = y0 + region_.Side - 1;
  std::vector<std::uint32_t> south, east, north, west;
  for (std::uint32_t k = 0; k < Vertices(); ++k) {  // in row order
    const TTin::TCell c = Cell(k);
    // Each test leaves out one end of its edge, so every corner falls in exactly one list:
    // south-west in south, south-east in east.
    if (c.Y == y1 && c.X < x1) south.push_back(k);
    if (c.X == x1 && c.Y > y0) east.push_back(k);
    if (c.Y == y0 && c.X > x0) north.push_back(k);
    if (c.X == x0 && c.Y < y1) west.push_back(k);
  }
  std::vector<std::uint32_t> outline = south;
  // Row order runs east's vertices southward and north's eastward, so both are reversed to keep
  // the ring counter-clockwise.
  outline.insert(outline.end(), east.rbegin(), east.rend());
  outline.insert(outline.end(), north.rbegin(), north.rend());
  outline.insert(outline.end(), west.begin(), west.end());
  return outline;
}

}  // namespace mesh_detail

}  // namespace orvane::exports
