#include "ui/terrain_lod.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "render/aerial.h"

namespace orvane::ui {

namespace {

constexpr int kNodeCells0 = PatchQuads * NodePatches;  // cells across a node of level 0

// Counts, for the mesh of level l (quads of 2^l cells split along the diagonal from each quad's
// first corner to its last, as the patches' triangles are), how far each cell off its vertices lies
// from it: counts[e] cells are within e (rounded up) height units.
void CountErrors(const std::uint16_t* h, int side, int spacing,
                 std::vector<std::uint32_t>& counts) {
  std::fill(counts.begin(), counts.end(), 0u);
  const double step = 1.0 / spacing;
  for (int x0 = 0; x0 + spacing < side; x0 += spacing)
    for (int y0 = 0; y0 + spacing < side; y0 += spacing) {
      const std::uint16_t* c0 = h + static_cast<std::size_t>(x0) * side;
      const std::uint16_t* c1 = c0 + static_cast<std::size_t>(spacing) * side;
      const double h00 = c0[y0], h10 = c1[y0], h01 = c0[y0 + spacing], h11 = c1[y0 + spacing];
      // The quad's cells without its last row and column (the next quads hold those).
      for (int i = 0; i < spacing; ++i) {
        const std::uint16_t* column = h + static_cast<std::size_t>(x0 + i) * side + y0;
        const double u = i * step;
        for (int j = 0; j < spacing; ++j) {
          if (i == 0 && j == 0) continue;
          const double v = j * step;
          const double mesh = u >= v ? h00 + u * (h10 - h00) + v * (h11 - h10)
                                     : h00 + v * (h01 - h00) + u * (h11 - h01);
          const double e = std::abs(column[j] - mesh);
          ++counts[static_cast<std::size_t>(std::min(65535.0, std::ceil(e)))];
        }
      }
    }
}

}  // namespace

TTerrainLod BuildTerrainLod(const std::uint16_t* heights, int side, const std::uint16_t* shape) {
  if (shape == nullptr) shape = heights;
  const int cells = side - 1;
  if (cells < kNodeCells0 || (cells & (cells - 1)) != 0)
    throw std::invalid_argument("not a map side for the 3D view");
  TTerrainLod lod;
  lod.Side = side;
  for (int across = cells / kNodeCells0; across >= 1; across /= 2)
    lod.NodesAcross.push_back(across);
  lod.Levels = static_cast<int>(lod.NodesAcross.size());
  lod.MinHeight.resize(lod.Levels);
  lod.MaxHeight.resize(lod.Levels);
  // Level 0 from the cells, each node with its last row and column (shared with the next node).
  {
    const int n = lod.NodesAcross[0];
    auto& lo = lod.MinHeight[0];
    auto& hi = lod.MaxHeight[0];
    lo.assign(static_cast<std::size_t>(n) * n, 65535);
    hi.assign(static_cast<std::size_t>(n) * n, 0);
    for (int x = 0; x < side; ++x) {
      const std::uint16_t* column = heights + static_cast<std::size_t>(x) * side;
      const int i0 = std::min(x / kNodeCells0, n - 1),
                i1 = x % kNodeCells0 == 0 && x > 0 ? x / kNodeCells0 - 1 : i0;
      for (int y = 0; y < side; ++y) {
        const int j0 = std::min(y / kNodeCells0, n - 1),
                  j1 = y % kNodeCells0 == 0 && y > 0 ? y / kNodeCells0 - 1 : j0;
        const std::uint16_t v = column[y];
        for (int i : {i0, i1})
          for (int j : {j0, j1}) {
            const std::size_t k = static_cast<std::size_t>(j) * n + i;
            lo[k] = std::min(lo[k], v);
            hi[k] = std::max(hi[k], v);
          }
      }
    }
  }
  for (int l = 1; l < lod.Levels; ++l) {
    const int n = lod.NodesAcross[l], m = lod.NodesAcross[l - 1];
    lod.MinHeight[l].assign(static_cast<std::size_t>(n) * n, 65535);
    lod.MaxHeight[l].assign(static_cast<std::size_t>(n) * n, 0);
    for (int j = 0; j < m; ++j)
      for (int i = 0; i < m; ++i) {
        const std::size_t child = static_cast<std::size_t>(j) * m + i,
                          parent = static_cast<std::size_t>(j / 2) * n + i / 2;
        lod.MinHeight[l][parent] = std::min(lod.MinHeight[l][parent], lod.MinHeight[l - 1][child]);
        lod.MaxHeight[l][parent] = std::max(lod.MaxHeight[l][parent], lod.MaxHeight[l - 1][child]);
      }
  }
  // Each level's error, and one more level above the last, which is what the last one morphs into.
  lod.Errors.assign(lod.Levels + 1, 0.0);
  std::vector<std::uint32_t> counts(65536);
  for (int l = 1; l <= lod.Levels; ++l) {
    CountErrors(shape, side, 1 << l, counts);
    std::size_t total = 0;
    for (std::uint32_t c : counts) total += c;
    // The error that all but ErrorShareAllowed of the cells keep within.
    const auto allowed = static_cast<std::size_t>(static_cast<double>(total) * ErrorShareAllowed);
    std::size_t above = 0;
    int e = 65535;
    while (e > 0 && above + counts[static_cast<std::size_t>(e)] <= allowed)
      above += counts[static_cast<std::size_t>(e--)];
    lod.Errors[l] = std::max(lod.Errors[l - 1], static_cast<double>(e));
  }
  return lod;
}

std::vector<double> LodRanges(const TTerrainLod& lod, const TLodView& view) {
  std::vector<double> ranges(lod.Levels);
  const double unitsPerHeight = view.Exaggeration / aerial_camera::CellWidth;
  for (int l = 0; l < lod.Levels; ++l) {
    // Level l + 1's error seen from the range is the tolerance: nearer, level l is needed.
    const double byError = lod.Errors[l + 1] * unitsPerHeight * view.FocalPixels / view.Tolerance;
    // A node must fit well inside its level's span, so that neighbours differ by one level at most.
    const double nodeUnits = kNodeCells0 * static_cast<double>(1 << l) / view.CellsPerUnit;
    double least = 2.0 * nodeUnits * std::sqrt(2.0);
    if (l > 0) least = std::max(least, 2.0 * ranges[l - 1]);
    ranges[l] = std::max(byError, least);
  }
  ranges.back() = std::numeric_limits<double>::infinity();
  return ranges;
}

TFrustum FrustumOf(const TMat4& m) {
  auto row = [&](int r) { return std::array<double, 4>{m[r], m[4 + r], m[8 + r], m[12 + r]}; };
  const auto r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  TFrustum f{};
  for (int k = 0; k < 4; ++k) {
    f[0][k] = r3[k] + r0[k];
    f[1][k] = r3[k] - r0[k];
    f[2][k] = r3[k] + r1[k];
    f[3][k] = r3[k] - r1[k];
    f[4][k] = r3[k] + r2[k];
    f[5][k] = r3[k] - r2[k];
  }
  return f;
}

namespace {

struct TBox {
  TVec3 Low, High;
};

bool Outside(const TFrustum& frustum, const TBox& box) {
  for (const auto& p : frustum) {
    const TVec3 corner{p[0] >= 0 ? box.High.X : box.Low.X, p[1] >= 0 ? box.High.Y : box.Low.Y,
                       p[2] >= 0 ? box.High.Z : box.Low.Z};
    if (p[0] * corner.X + p[1] * corner.Y + p[2] * corner.Z + p[3] < 0) return true;
  }
  return false;
}

double DistanceSquared(const TBox& box, TVec3 p) {
  auto d = [](double v, double lo, double hi) { return v < lo ? lo - v : (v > hi ? v - hi : 0.0); };
  const double dx = d(p.X, box.Low.X, box.High.X), dy = d(p.Y, box.Low.Y, box.High.Y),
               dz = d(p.Z, box.Low.Z, box.High.Z);
  return dx * dx + dy * dy + dz * dz;
}

struct TSelector {
  const TTerrainLod& Lod;
  const TLodView& View;
  const std::vector<double>& Ranges;
  TVec3 Eye;
  const TFrustum& Frustum;
  std::vector<TLodPatch>& Out;

  TBox Box(int level, int i, int j, int cellsAcross, int x0, int y0) const {
    const std::size_t k = static_cast<std::size_t>(j) * Lod.NodesAcross[level] + i;
    const double h = View.Exaggeration / aerial_camera::CellWidth;
    return {{x0 / View.CellsPerUnit, Lod.MinHeight[level][k] * h, y0 / View.CellsPerUnit},
            {(x0 + cellsAcross) / View.CellsPerUnit, Lod.MaxHeight[level][k] * h,
             (y0 + cellsAcross) / View.CellsPerUnit}};
  }

  // Node (i, j) of `level`, known to lie (partly) within the level's range.
  void Visit(int level, int i, int j) {
    const int cells = kNodeCells0 << level;
    const int x0 = i * cells, y0 = j * cells;
    const TBox box = Box(level, i, j, cells, x0, y0);
    if (Outside(Frustum, box)) return;
    const int patchCells = PatchQuads << level;
    if (level == 0) {
      for (int b = 0; b < NodePatches; ++b)
        for (int a = 0; a < NodePatches; ++a)
          Out.push_back({x0 + a * patchCells, y0 + b * patchCells, 0});
      return;
    }
    const double inner = Ranges[level - 1];
    // Each quarter reaching into the finer level's range is visited at that level; the others are
    // drawn here, a patch each.
    for (int b = 0; b < 2; ++b)
      for (int a = 0; a < 2; ++a) {
        const int ci = 2 * i + a, cj = 2 * j + b;
        const TBox child =
            Box(level - 1, ci, cj, cells / 2, x0 + a * cells / 2, y0 + b * cells / 2);
        if (DistanceSquared(child, Eye) < inner * inner)
          Visit(level - 1, ci, cj);
        else if (!Outside(Frustum, child))
          Out.push_back({x0 + a * patchCells, y0 + b * patchCells, level});
      }
  }
};

}  // namespace

std::vector<TLodPatch> SelectPatches(const TTerrainLod& lod, const TLodView& view,
                                     const std::vector<double>& ranges, TVec3 eye,
                                     const TFrustum& frustum) {
  std::vector<TLodPatch> out;
  TSelector selector{lod, view, ranges, eye, frustum, out};
  const int top = lod.Levels - 1;
  for (int j = 0; j < lod.NodesAcross[top]; ++j)
    for (int i = 0; i < lod.NodesAcross[top]; ++i) selector.Visit(top, i, j);
  return out;
}

}  // namespace orvane::ui
