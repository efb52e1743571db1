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
constexpr auto kBeyondFiner = static_cast<float>(1.0 / (MorphEnd - MorphShare) * 1.01);

// For the mesh of spacing `spacing` (quads of that many cells split along the diagonal from each
// quad's first corner to its last, as the patches' triangles are), each node's error: the height
// difference between the land and the mesh that all but ErrorShareAllowed of the node's cells keep
// within (its cells with those on its edges; nodes `nodeCells` wide, n x n of them, node (i, j) at
// j x n + i).
std::vector<float> NodeErrors(const std::uint16_t* h, int side, int spacing, int nodeCells, int n) {
  std::vector<float> errors(static_cast<std::size_t>(n) * n, 0.0f);
  const int last = side - 1;
  const double step = 1.0 / spacing;
  std::vector<float> cellErrors;
  cellErrors.reserve(static_cast<std::size_t>(nodeCells + 1) * (nodeCells + 1));
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      cellErrors.clear();
      for (int x = i * nodeCells; x <= std::min(last, (i + 1) * nodeCells); ++x) {
        const int qx = std::min(x / spacing * spacing, last - spacing);
        const std::uint16_t* c0 = h + static_cast<std::size_t>(qx) * side;
        const std::uint16_t* c1 = c0 + static_cast<std::size_t>(spacing) * side;
        const std::uint16_t* column = h + static_cast<std::size_t>(x) * side;
        const double u = (x - qx) * step;
        for (int y = j * nodeCells; y <= std::min(last, (j + 1) * nodeCells); ++y) {
          const int qy = std::min(y / spacing * spacing, last - spacing);
          const double h00 = c0[qy], h10 = c1[qy], h01 = c0[qy + spacing],
                       h11 = c1[qy + spacing];
          const double v = (y - qy) * step;
          const double mesh = u >= v ? h00 + u * (h10 - h00) + v * (h11 - h10)
                                     : h00 + v * (h01 - h00) + u * (h11 - h01);
          cellErrors.push_back(static_cast<float>(std::abs(column[y] - mesh)));
        }
      }
      const std::size_t count = cellErrors.size();
      const auto allowed = static_cast<std::size_t>(static_cast<double>(count) * ErrorShareAllowed);
      const auto kept = cellErrors.begin() + static_cast<std::ptrdiff_t>(count - 1 - allowed);
      std::nth_element(cellErrors.begin(), kept, cellErrors.end());
      errors[static_cast<std::size_t>(j) * n + i] = *kept;
    }
  return errors;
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
  // Each node's error, for every level but the last (which has no coarser level).
  lod.NodeError.resize(static_cast<std::size_t>(lod.Levels - 1));
  for (int l = 0; l + 1 < lod.Levels; ++l)
    lod.NodeError[static_cast<std::size_t>(l)] =
        NodeErrors(shape, side, 2 << l, kNodeCells0 << l, lod.NodesAcross[l]);
  return lod;
}

TLodRanges LodRanges(const TTerrainLod& lod, const TLodView& view) {
  TLodRanges ranges;
  const double unitsPerHeight = view.Exaggeration / aerial_camera::CellWidth;
  for (int l = 0; l + 1 < lod.Levels; ++l) {
    const int n = lod.NodesAcross[static_cast<std::size_t>(l)], m = n + 1;
    std::vector<float> corners(static_cast<std::size_t>(m) * m, 0.0f);
    auto corner = [&](int i, int j) -> float& {
      return corners[static_cast<std::size_t>(j) * m + i];
    };
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        const std::size_t k = static_cast<std::size_t>(j) * n + i;
        // Nearer than this, the next level's error shows as more than the tolerance (the morph
        // may add a fiftieth: it ends a little before the range).
        const auto range =
            static_cast<float>(lod.NodeError[static_cast<std::size_t>(l)][k] * unitsPerHeight *
                               view.FocalPixels / (view.Tolerance * MorphEnd));
        for (int b = 0; b < 2; ++b)
          for (int a = 0; a < 2; ++a) corner(i + a, j + b) = std::max(corner(i + a, j + b), range);
      }
    if (l > 0) {
      // Far enough beyond the finer level's range everywhere that a patch is whole (not yet
      // morphing) where the finer level takes over: each corner at least 1 / (MorphEnd -
      // MorphShare) times every finer corner of the nodes around it.
      const auto& finer = ranges.Corners.back();
      const int fm = 2 * n + 1;
      for (int j = 0; j < m; ++j)
        for (int i = 0; i < m; ++i) {
          float most = 0;
          for (int fj = std::max(0, 2 * j - 2); fj <= std::min(fm - 1, 2 * j + 2); ++fj)
            for (int fi = std::max(0, 2 * i - 2); fi <= std::min(fm - 1, 2 * i + 2); ++fi)
              most = std::max(most, finer[static_cast<std::size_t>(fj) * fm + fi]);
          corner(i, j) = std::max(corner(i, j), most * kBeyondFiner);
        }
    }
    ranges.Corners.push_back(std::move(corners));
  }
  return ranges;
}

double TLodRanges::At(const TTerrainLod& lod, int level, double x, double y) const {
  if (level + 1 >= lod.Levels) return std::numeric_limits<double>::infinity();
  const int n = lod.NodesAcross[static_cast<std::size_t>(level)], m = n + 1;
  const double cells = kNodeCells0 << level;
  const double fx = x / cells, fy = y / cells;
  const int i = std::clamp(static_cast<int>(std::floor(fx)), 0, n - 1),
            j = std::clamp(static_cast<int>(std::floor(fy)), 0, n - 1);
  const double u = fx - i, v = fy - j;
  const auto& c = Corners[static_cast<std::size_t>(level)];
  auto at = [&](int a, int b) {
    return static_cast<double>(c[static_cast<std::size_t>(j + b) * m + i + a]);
  };
  return (at(0, 0) * (1 - u) + at(1, 0) * u) * (1 - v) + (at(0, 1) * (1 - u) + at(1, 1) * u) * v;
}

double TLodRanges::Largest(const TTerrainLod& lod, int level, int i, int j) const {
  if (level + 1 >= lod.Levels) return std::numeric_limits<double>::infinity();
  const int m = lod.NodesAcross[static_cast<std::size_t>(level)] + 1;
  const auto& c = Corners[static_cast<std::size_t>(level)];
  auto at = [&](int a, int b) { return c[static_cast<std::size_t>(j + b) * m + i + a]; };
  return std::max(std::max(at(0, 0), at(1, 0)), std::max(at(0, 1), at(1, 1)));
}

namespace {

double MorphAt(const TTerrainLod& lod, const TLodRanges& ranges, const TLodView& view, int level,
               int x, int y, double height, TVec3 eye) {
  const double range = ranges.At(lod, level, x, y);
  if (!std::isfinite(range)) return 0;
  const TVec3 p{x / view.CellsPerUnit, height * view.Exaggeration / aerial_camera::CellWidth,
                y / view.CellsPerUnit};
  const double q = Length(p - eye) / range;
  return std::clamp((q - (MorphEnd - MorphShare)) / MorphShare, 0.0, 1.0);
}

// A vertex of `level` at cell (x, y) as its patch draws it: an odd one sinks onto the middle of the
// edge or diagonal it splits.
double MorphedHeight(const TTerrainLod& lod, const TLodRanges& ranges, const TLodView& view,
                     int level, int x, int y, TVec3 eye, TCellHeight height, const void* land) {
  const int s = 1 << level;
  const double h = height(land, x, y);
  const int ax = ((x >> level) & 1) * s, ay = ((y >> level) & 1) * s;
  const double coarse = 0.5 * (height(land, x - ax, y - ay) + height(land, x + ax, y + ay));
  return h + MorphAt(lod, ranges, view, level, x, y, h, eye) * (coarse - h);
}

}  // namespace

double DrawnHeight(const TTerrainLod& lod, const TLodRanges& ranges, const TLodView& view,
                   const TLodPatch& patch, int i, int j, TVec3 eye, TCellHeight height,
                   const void* land) {
  const int x = patch.X + (i << patch.Level), y = patch.Y + (j << patch.Level);
  // On an edge beside a coarser patch: between that patch's vertices on the edge.
  int beyond = patch.Level;
  bool alongY = false;
  if (i == 0 && patch.Beyond[0] > beyond) beyond = patch.Beyond[0], alongY = true;
  if (i == PatchQuads && patch.Beyond[1] > beyond) beyond = patch.Beyond[1], alongY = true;
  if (j == 0 && patch.Beyond[2] > beyond) beyond = patch.Beyond[2], alongY = false;
  if (j == PatchQuads && patch.Beyond[3] > beyond) beyond = patch.Beyond[3], alongY = false;
  if (beyond == patch.Level)
    return MorphedHeight(lod, ranges, view, patch.Level, x, y, eye, height, land);
  const int s = 1 << beyond;
  const int along = alongY ? y : x;
  const int first = along / s * s;
  const double t = static_cast<double>(along - first) / s;
  const double a = alongY ? MorphedHeight(lod, ranges, view, beyond, x, first, eye, height, land)
                          : MorphedHeight(lod, ranges, view, beyond, first, y, eye, height, land);
  if (t == 0) return a;
  const double b = alongY ? MorphedHeight(lod, ranges, view, beyond, x, first + s, eye, height, land)
                          : MorphedHeight(lod, ranges, view, beyond, first + s, y, eye, height, land);
  return a + t * (b - a);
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
  const TLodRanges& Ranges;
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
    // Each quarter reaching into the finer level's range is visited at that level; the others are
    // drawn here, a patch each.
    for (int b = 0; b < 2; ++b)
      for (int a = 0; a < 2; ++a) {
        const int ci = 2 * i + a, cj = 2 * j + b;
        const TBox child =
            Box(level - 1, ci, cj, cells / 2, x0 + a * cells / 2, y0 + b * cells / 2);
        const double inner = Ranges.Largest(Lod, level - 1, ci, cj);
        if (DistanceSquared(child, Eye) < inner * inner)
          Visit(level - 1, ci, cj);
        else if (!Outside(Frustum, child))
          Out.push_back({x0 + a * patchCells, y0 + b * patchCells, level});
      }
  }
};

}  // namespace

std::vector<TLodPatch> SelectPatches(const TTerrainLod& lod, const TLodView& view,
                                     const TLodRanges& ranges, TVec3 eye,
                                     const TFrustum& frustum) {
  std::vector<TLodPatch> out;
  TSelector selector{lod, view, ranges, eye, frustum, out};
  const int top = lod.Levels - 1;
  for (int j = 0; j < lod.NodesAcross[top]; ++j)
    for (int i = 0; i < lod.NodesAcross[top]; ++i) selector.Visit(top, i, j);
  // The level drawn over each square of a level-0 patch's size, then what lies beyond each edge.
  const int across = (lod.Side - 1) / PatchQuads;
  std::vector<signed char> drawn(static_cast<std::size_t>(across) * across, -1);
  for (const TLodPatch& p : out) {
    const int a = p.X / PatchQuads, b = p.Y / PatchQuads, n = 1 << p.Level;
    for (int v = b; v < b + n; ++v)
      std::fill_n(drawn.begin() + static_cast<std::ptrdiff_t>(v) * across + a, n,
                  static_cast<signed char>(p.Level));
  }
  auto levelAt = [&](int a, int b) {
    if (a < 0 || b < 0 || a >= across || b >= across) return -1;
    return static_cast<int>(drawn[static_cast<std::size_t>(b) * across + a]);
  };
  for (TLodPatch& p : out) {
    const int a = p.X / PatchQuads, b = p.Y / PatchQuads, n = 1 << p.Level;
    const int beyond[4] = {levelAt(a - 1, b), levelAt(a + n, b), levelAt(a, b - 1),
                           levelAt(a, b + n)};
    for (int k = 0; k < 4; ++k) p.Beyond[static_cast<std::size_t>(k)] = std::max(p.Level, beyond[k]);
  }
  return out;
}

}  // namespace orvane::ui
