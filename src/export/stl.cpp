// Binary STL: a closed solid for printing, the surface's triangles, then walls down to a flat base.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

#include "export/mesh.h"
#include "export/mesh_grid.h"

namespace orvane::exports {

static_assert(std::endian::native == std::endian::little, "STL stores its numbers little-endian");

using namespace mesh_detail;

namespace {

// One triangle as STL stores it: its unit normal, its corners, and two bytes of nothing.
struct TStlRecord {
  std::array<unsigned char, 50> Bytes;
  TStlRecord() = default;
  TStlRecord(const TVec3& a, const TVec3& b, const TVec3& c) {
    const double ux = double(b.X) - a.X, uy = double(b.Y) - a.Y, uz = double(b.Z) - a.Z;
    const double vx = double(c.X) - a.X, vy = double(c.Y) - a.Y, vz = double(c.Z) - a.Z;
    double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (length > 0) nx /= length, ny /= length, nz /= length;
    const float record[12] = {float(nx), float(ny), float(nz), a.X, a.Y, a.Z,
                              b.X,       b.Y,       b.Z,       c.X, c.Y, c.Z};
    std::memcpy(Bytes.data(), record, sizeof record);
    Bytes[48] = Bytes[49] = 0;
  }
};
static_assert(sizeof(TStlRecord) == 50);

struct TStlWriter {
  TSinkBuffer Out;
  explicit TStlWriter(const TByteSink& sink) : Out(sink) {}

  void Triangle(const TVec3& a, const TVec3& b, const TVec3& c) {
    const TStlRecord record(a, b, c);
    Out.Write(record.Bytes.data(), record.Bytes.size());
  }

  // The walls down to the base at centre.Z under the outline (counter-clockwise seen from above,
  // `count` points, top(k) the k-th), and the base as a fan around the centre.
  template <typename TTop>
  void Walls(std::size_t count, const TVec3& centre, TTop top) {
    for (std::size_t k = 0; k < count; ++k) {
      const TVec3 pt = top(k), qt = top((k + 1) % count);
      const TVec3 pb{pt.X, pt.Y, centre.Z}, qb{qt.X, qt.Y, centre.Z};
      Triangle(pt, pb, qb);  // the wall, facing out
      Triangle(pt, qb, qt);
      Triangle(centre, qb, pb);  // the base, facing down
    }
  }
};

// The 80-byte header and the triangle count.
void WriteHead(TStlWriter& stl, std::uint64_t triangles) {
  if (triangles > std::numeric_limits<std::uint32_t>::max())
    throw std::runtime_error("The mesh is too large for an STL file; use a larger mesh step");
  char header[80] = {};
  std::strncpy(header, "Orvane 2 terrain: binary STL, closed solid, metres, Z up, x east, y north",
               sizeof header);
  stl.Out.Write(header, sizeof header);
  Put(stl.Out, static_cast<std::uint32_t>(triangles));
}

}  // namespace

void WriteStl(const THeightField& heights, const TUnits& units, int step, const TByteSink& sink) {
  CheckHolds(heights.Window(), TRegion{0, 0, heights.Side()}, "a full grid mesh");
  const TMeshGrid grid(heights, units, step);
  const int n = grid.N();
  const std::uint64_t triangles = SolidSize(heights.Side(), step).Triangles;
  if (triangles > std::numeric_limits<std::uint32_t>::max())
    throw std::runtime_error("The mesh is too large for an STL file; use a larger mesh step");
  const float across = grid.Across(n - 1);
  const float base = static_cast<float>(double(grid.MetresRange().first) - units.CellSize);
  // Z up; north (row 0) at +y.
  auto top = [&](int i, int j) {
    return TVec3{grid.Across(i), across - grid.Across(j), grid.Metres(i, j)};
  };

  TStlWriter stl(sink);
  WriteHead(stl, triangles);

  // The surface, each row of cells as ForEachTriangle orders its triangles.
  WriteRowsOf<TStlRecord>(stl.Out, n - 1, 2 * (n - 1), [&](int j, TStlRecord* row) {
    for (int i = 0; i + 1 < n; ++i)
      ForEachTriangle(
          top(i, j), top(i + 1, j), top(i, j + 1), top(i + 1, j + 1),
          [&](const TVec3& p, const TVec3& q, const TVec3& r) { *row++ = TStlRecord(p, q, r); });
  });

  // The outline counter-clockwise seen from above: the south edge west to east, the east edge
  // south to north, the north edge east to west, the west edge north to south.
  std::vector<std::pair<int, int>> outline;
  for (int i = 0; i < n - 1; ++i) outline.emplace_back(i, n - 1);
  for (int j = n - 1; j > 0; --j) outline.emplace_back(n - 1, j);
  for (int i = n - 1; i > 0; --i) outline.emplace_back(i, 0);
  for (int j = 0; j < n - 1; ++j) outline.emplace_back(0, j);
  stl.Walls(outline.size(), TVec3{across / 2, across / 2, base},
            [&](std::size_t k) { return top(outline[k].first, outline[k].second); });
  stl.Out.Flush();
}

void WriteStl(const THeightField& heights, const TUnits& units, const TSimplifiedMesh& mesh,
              const TByteSink& sink) {
  const TMeshGrid cells(heights, units, 1);
  const TTinView tin(cells, units, mesh.Ground, mesh.Region);
  const std::vector<std::uint32_t> outline = tin.Outline();
  const std::uint64_t triangles = tin.Triangles() + 3 * outline.size();
  const float across = cells.Across(heights.Side() - 1);
  float low = tin.Metres(0);
  for (std::uint64_t k = 0; k < tin.Vertices(); ++k) low = std::min(low, tin.Metres(k));
  const float base = static_cast<float>(double(low) - units.CellSize);
  // Z up; north (row 0) at +y.
  auto top = [&](std::uint64_t k) {
    const TVec3 p = tin.Position(k);
    return TVec3{p.X, across - p.Z, p.Y};
  };
  const TRegion& r = mesh.Region;
  const float middle = static_cast<float>((r.X0 + (r.Side - 1) / 2.0) * units.CellSize);
  const float middleY = static_cast<float>((r.Y0 + (r.Side - 1) / 2.0) * units.CellSize);

  TStlWriter stl(sink);
  WriteHead(stl, triangles);
  for (std::uint64_t t = 0; t < tin.Triangles(); ++t) {
    const auto& [a, b, c] = tin.Triangle(t);
    stl.Triangle(top(a), top(b), top(c));
  }
  stl.Walls(outline.size(), TVec3{middle, across - middleY, base},
            [&](std::size_t k) { return top(outline[k]); });
  stl.Out.Flush();
}

}  // namespace orvane::exports
