#include "ui/terrain_lod.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <queue>
#include <stdexcept>

#include "render/aerial.h"
#include "system/parallel.h"

namespace orvane::ui {

namespace {

constexpr int kNodeCells0 = PatchQuads * NodePatches;  // cells across a node of level 0

// The value of rank `rank` (from the least) among `values`, which it may reorder: the same value
// std::nth_element gives. A large set is first narrowed by a histogram of the values' top bits
// (non-negative floats order as their bits do).
float ValueOfRank(float* values, std::size_t count, std::size_t rank, std::vector<std::uint32_t>& bins) {
  if (count - rank <= 256) {
    // Near the top: the count - rank largest values kept in order, most values passed over at a
    // glance.
    const std::size_t keep = count - rank;
    float top[256];
    std::size_t kept = 0;
    for (std::size_t k = 0; k < count; ++k) {
      const float v = values[k];
      if (kept == keep && v <= top[0]) continue;
      std::size_t at = kept < keep ? kept++ : 0;
      if (at == 0 && kept == keep && keep > 0) {
        // Full: the least goes, v takes its place moving up.
        while (at + 1 < keep && top[at + 1] < v) top[at] = top[at + 1], ++at;
      } else {
        while (at > 0 && top[at - 1] > v) top[at] = top[at - 1], --at;
      }
      top[at] = v;
    }
    return top[0];
  }
  if (count < 65536) {
    std::nth_element(values, values + rank, values + count);
    return values[rank];
  }
  bins.assign(65536, 0);
  auto bin = [](float v) { return std::bit_cast<std::uint32_t>(v) >> 16; };
  for (std::size_t k = 0; k < count; ++k) ++bins[bin(values[k])];
  std::size_t below = 0;
  std::uint32_t b = 0;
  while (below + bins[b] <= rank) below += bins[b++];
  std::size_t kept = 0;
  for (std::size_t k = 0; k < count; ++k)
    if (bin(values[k]) == b) values[kept++] = values[k];
  std::nth_element(values, values + (rank - below), values + kept);
  return values[rank - below];
}

// For the mesh of level + 1 (vertices 2 << level cells apart; quads split along the diagonal from
// each quad's first corner to its last, as the patches' triangles are), each node's error: the
// height difference between the land and the mesh that all but ErrorShareAllowed of the node's
// cells keep within (its cells with those on its edges; the nodes of `level`, n x n of them, node
// (i, j) at j x n + i).
std::vector<float> NodeErrors(const std::uint16_t* h, int side, int level, int n) {
  std::vector<float> errors(static_cast<std::size_t>(n) * n, 0.0f);
  const int last = side - 1, shift = level + 1, spacing = 1 << shift;
  const int nodeCells = kNodeCells0 << level;
  const double step = 1.0 / spacing;
  // The nodes' columns in parts, each node measured whole by one thread: the same on any number.
  ForEachPart(n, 2, [&](int firstColumn, int endColumn) {
    std::vector<float> cellErrors(static_cast<std::size_t>(nodeCells + 1) * (nodeCells + 1));
    std::vector<std::uint32_t> bins;
    for (int i = firstColumn; i < endColumn; ++i)
      for (int j = 0; j < n; ++j) {
        float* out = cellErrors.data();
        std::size_t count = 0;
        const int y0 = j * nodeCells, y1 = std::min(last, (j + 1) * nodeCells);
        for (int x = i * nodeCells; x <= std::min(last, (i + 1) * nodeCells); ++x) {
          const int qx = std::min(x >> shift << shift, last - spacing);
          const std::uint16_t* c0 = h + static_cast<std::size_t>(qx) * side;
          const std::uint16_t* c1 = c0 + static_cast<std::size_t>(spacing) * side;
          const std::uint16_t* column = h + static_cast<std::size_t>(x) * side;
          const double u = (x - qx) * step;
          // The cells of each quad along the column at once (the last quad takes the map's last
          // cell too).
          for (int y = y0; y <= y1;) {
            const int qy = std::min(y >> shift << shift, last - spacing);
            const int end = qy == last - spacing ? y1 : std::min(y1, qy + spacing - 1);
            const double h00 = c0[qy], h10 = c1[qy], h01 = c0[qy + spacing],
                         h11 = c1[qy + spacing];
            // Up to the diagonal (v <= u) the quad's first triangle, beyond it the second.
            const int split = std::min(end, qy + (x - qx));
            for (; y <= split; ++y) {
              const double v = (y - qy) * step;
              out[count++] = static_cast<float>(
                  std::abs(column[y] - (h00 + u * (h10 - h00) + v * (h11 - h10))));
            }
            for (; y <= end; ++y) {
              const double v = (y - qy) * step;
              out[count++] = static_cast<float>(
                  std::abs(column[y] - (h00 + v * (h01 - h00) + u * (h11 - h01))));
            }
          }
        }
        const auto allowed =
            static_cast<std::size_t>(static_cast<double>(count) * ErrorShareAllowed);
        errors[static_cast<std::size_t>(j) * n + i] =
            ValueOfRank(out, count, count - 1 - allowed, bins);
      }
  });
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
    ForEachPart(n, 2, [&](int firstColumn, int endColumn) {
      for (int i = firstColumn; i < endColumn; ++i)
        for (int j = 0; j < n; ++j) {
          std::uint16_t low = 65535, high = 0;
          for (int x = i * kNodeCells0; x <= (i + 1) * kNodeCells0; ++x) {
            const std::uint16_t* column = heights + static_cast<std::size_t>(x) * side;
            for (int y = j * kNodeCells0; y <= (j + 1) * kNodeCells0; ++y) {
              low = std::min(low, column[y]);
              high = std::max(high, column[y]);
            }
          }
          lo[static_cast<std::size_t>(j) * n + i] = low;
          hi[static_cast<std::size_t>(j) * n + i] = high;
        }
    });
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
        NodeErrors(shape, side, l, lod.NodesAcross[l]);
  // The selection's errors: a node's at least MorphRatio times each of its quarters'.
  lod.SplitError = lod.NodeError;
  for (int l = 1; l + 1 < lod.Levels; ++l) {
    const int n = lod.NodesAcross[l], m = lod.NodesAcross[l - 1];
    auto& errors = lod.SplitError[static_cast<std::size_t>(l)];
    const auto& quarters = lod.SplitError[static_cast<std::size_t>(l - 1)];
    for (int j = 0; j < m; ++j)
      for (int i = 0; i < m; ++i) {
        float& e = errors[static_cast<std::size_t>(j / 2) * n + i / 2];
        e = std::max(e, static_cast<float>(MorphRatio * quarters[static_cast<std::size_t>(j) * m + i]));
      }
  }
  return lod;
}

namespace {

double HeightUnits(const TLodView& view) { return view.Exaggeration / aerial_camera::CellWidth; }

// The morph of a patch whose parent square's error shows as `ratio` times the inner tolerance.
float MorphOf(double ratio) {
  return static_cast<float>(std::clamp((MorphRatio - ratio) / (MorphRatio - 1), 0.0, 1.0));
}

}  // namespace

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

double Distance(const TBox& box, TVec3 p) {
  auto d = [](double v, double lo, double hi) { return v < lo ? lo - v : (v > hi ? v - hi : 0.0); };
  const double dx = d(p.X, box.Low.X, box.High.X), dy = d(p.Y, box.Low.Y, box.High.Y),
               dz = d(p.Z, box.Low.Z, box.High.Z);
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The squares of the quadtree as patches see them: the square of a patch of level l, (a, b) in
// units of its side, is the node (a, b) of level l - 1 (level 0's squares are quarters of the level 0
// nodes, measured by their node's box).
struct TSquares {
  const TTerrainLod& Lod;
  const TLodView& View;
  TVec3 Eye;
  // The inner tolerance: the morph may add up to MorphExcess of it.
  double Inner;

  TBox Box(int level, int a, int b) const {
    const int node = std::max(level - 1, 0);
    const int shift = level == 0 ? 1 : 0;
    const std::size_t k =
        static_cast<std::size_t>(b >> shift) * Lod.NodesAcross[static_cast<std::size_t>(node)] +
        (a >> shift);
    const double h = HeightUnits(View), cells = PatchQuads << level;
    return {{a * cells / View.CellsPerUnit, Lod.MinHeight[static_cast<std::size_t>(node)][k] * h,
             b * cells / View.CellsPerUnit},
            {(a + 1) * cells / View.CellsPerUnit,
             Lod.MaxHeight[static_cast<std::size_t>(node)][k] * h,
             (b + 1) * cells / View.CellsPerUnit}};
  }
  // The error (`split`: the selection's) of drawing square (a, b) as one patch of `level`, in
  // pixels at its nearest point; none at level 0, which draws every cell.
  double Pixels(int level, int a, int b, bool split) const {
    if (level == 0) return 0;
    const auto& errors = (split ? Lod.SplitError : Lod.NodeError)[static_cast<std::size_t>(level - 1)];
    const double error =
        errors[static_cast<std::size_t>(b) * Lod.NodesAcross[static_cast<std::size_t>(level - 1)] + a];
    if (error == 0) return 0;
    const double d = Distance(Box(level, a, b), Eye);
    return d > 0 ? error * HeightUnits(View) * View.FocalPixels / d
                 : std::numeric_limits<double>::infinity();
  }
  // The morph of a patch of `level` at square (a, b): by its parent square's error.
  float Morph(int level, int a, int b) const {
    if (level + 1 >= Lod.Levels) return 0;
    return MorphOf(Pixels(level + 1, a / 2, b / 2, true) / Inner);
  }
};

// The most a morphing patch's error can exceed the inner tolerance by: (1 - m) x own + m x parent's,
// with the own at most the parent's / MorphRatio and m = MorphOf(parent's), is largest at a
// parent's ratio of (MorphRatio + 1) / 2.
double MorphExcess() {
  const double k = MorphRatio, r = (k + 1) / 2, m = (k - r) / (k - 1);
  return r * (m + (1 - m) / k);
}

}  // namespace

std::vector<TLodPatch> SelectPatches(const TTerrainLod& lod, const TLodView& view, TVec3 eye,
                                     const TFrustum& frustum) {
  std::vector<TLodPatch> out;
  const TSquares squares{lod, view, eye, view.Tolerance / MorphExcess()};
  const int top = lod.Levels - 1;
  // Each square in the frustum: one patch where its error shows at most the tolerance, its
  // quarters otherwise.
  auto visit = [&](auto&& self, int level, int a, int b) -> void {
    if (Outside(frustum, squares.Box(level, a, b))) return;
    if (level > 0 && squares.Pixels(level, a, b, true) > squares.Inner) {
      for (int q = 0; q < 4; ++q) self(self, level - 1, 2 * a + (q & 1), 2 * b + (q >> 1));
      return;
    }
    TLodPatch patch;
    patch.X = a * (PatchQuads << level);
    patch.Y = b * (PatchQuads << level);
    patch.Level = level;
    patch.Morph = squares.Morph(level, a, b);
    out.push_back(patch);
  };
  for (int b = 0; b < NodePatches; ++b)
    for (int a = 0; a < NodePatches; ++a) visit(visit, top, a, b);
  // The patch drawn over each square of a level-0 patch's size, then what lies beyond each edge.
  const int across = (lod.Side - 1) / PatchQuads;
  std::vector<int> drawn(static_cast<std::size_t>(across) * across, -1);
  for (std::size_t k = 0; k < out.size(); ++k) {
    const TLodPatch& p = out[k];
    const int a = p.X / PatchQuads, b = p.Y / PatchQuads, n = 1 << p.Level;
    for (int v = b; v < b + n; ++v)
      std::fill_n(drawn.begin() + static_cast<std::ptrdiff_t>(v) * across + a, n,
                  static_cast<int>(k));
  }
  auto patchAt = [&](int a, int b) -> const TLodPatch* {
    if (a < 0 || b < 0 || a >= across || b >= across) return nullptr;
    const int k = drawn[static_cast<std::size_t>(b) * across + a];
    return k < 0 ? nullptr : &out[static_cast<std::size_t>(k)];
  };
  for (TLodPatch& p : out) {
    const int a = p.X / PatchQuads, b = p.Y / PatchQuads, n = 1 << p.Level;
    const TLodPatch* beyond[4] = {patchAt(a - 1, b), patchAt(a + n, b), patchAt(a, b - 1),
                                  patchAt(a, b + n)};
    for (std::size_t e = 0; e < 4; ++e) {
      p.Beyond[e] = p.Level;
      p.EdgeMorph[e] = p.Morph;
      if (beyond[e] == nullptr || beyond[e]->Level < p.Level) continue;
      if (beyond[e]->Level > p.Level) {
        p.Beyond[e] = beyond[e]->Level;
        p.EdgeMorph[e] = beyond[e]->Morph;
      } else {
        p.EdgeMorph[e] = std::max(p.Morph, beyond[e]->Morph);
      }
    }
  }
  return out;
}

double ToleranceForBudget(const TTerrainLod& lod, const TLodView& view, TVec3 eye,
                          const TFrustum& frustum, int triangles) {
  const TSquares squares{lod, view, eye, 1.0};
  struct TSquare {
    double Pixels;
    int Level, A, B;
    bool operator<(const TSquare& o) const { return Pixels < o.Pixels; }
  };
  std::priority_queue<TSquare> next;
  long long drawn = 0;
  auto add = [&](int level, int a, int b) {
    if (Outside(frustum, squares.Box(level, a, b))) return;
    drawn += TrianglesPerPatch;
    if (level > 0) next.push({squares.Pixels(level, a, b, true), level, a, b});
  };
  const int top = lod.Levels - 1;
  for (int b = 0; b < NodePatches; ++b)
    for (int a = 0; a < NodePatches; ++a) add(top, a, b);
  const double excess = MorphExcess();
  while (!next.empty()) {
    const TSquare s = next.top();
    // Everything left shows within the tolerance: it is the answer.
    if (s.Pixels * excess <= view.Tolerance) return view.Tolerance;
    const long long before = drawn;
    std::vector<TSquare> quarters;
    int inside = 0;
    for (int q = 0; q < 4; ++q) {
      const int a = 2 * s.A + (q & 1), b = 2 * s.B + (q >> 1);
      if (Outside(frustum, squares.Box(s.Level - 1, a, b))) continue;
      ++inside;
      if (s.Level - 1 > 0)
        quarters.push_back({squares.Pixels(s.Level - 1, a, b, true), s.Level - 1, a, b});
    }
    if (before + (inside - 1) * TrianglesPerPatch > triangles) {
      // The tolerance at which this square stays whole: its inner part not below its error.
      double tolerance = s.Pixels * excess;
      while (tolerance / excess < s.Pixels)
        tolerance = std::nextafter(tolerance, std::numeric_limits<double>::infinity());
      return tolerance;
    }
    next.pop();
    drawn += (inside - 1) * TrianglesPerPatch;
    for (const TSquare& q : quarters) next.push(q);
  }
  return view.Tolerance;
}

double LodErrorPixels(const TTerrainLod& lod, const TLodView& view,
                      const std::vector<TLodPatch>& patches, TVec3 eye) {
  const TSquares squares{lod, view, eye, 1.0};
  double worst = 0;
  for (const TLodPatch& p : patches) {
    const int cells = PatchQuads << p.Level, a = p.X / cells, b = p.Y / cells;
    const double own = squares.Pixels(p.Level, a, b, false);
    const double parent = p.Level + 1 < lod.Levels ? squares.Pixels(p.Level + 1, a / 2, b / 2, false) : own;
    worst = std::max(worst, (1 - p.Morph) * own + p.Morph * parent);
  }
  return worst;
}

namespace {

// A vertex of `level` at cell (x, y) on a patch's edge that finer patches meet, as the patch draws
// it with the edge's `morph`: an odd one sinks onto the middle of the edge (its neighbours on the
// edge are drawn where they are).
double MorphedHeight(int level, int x, int y, double morph, TCellHeight height, const void* land) {
  const int s = 1 << level;
  const double h = height(land, x, y);
  const int ax = ((x >> level) & 1) * s, ay = ((y >> level) & 1) * s;
  if (ax == 0 && ay == 0) return h;
  const double coarse = 0.5 * (height(land, x - ax, y - ay) + height(land, x + ax, y + ay));
  return h + morph * (coarse - h);
}

}  // namespace

double DrawnHeight(const TLodPatch& patch, int i, int j, TCellHeight height, const void* land) {
  const int x = patch.X + (i << patch.Level), y = patch.Y + (j << patch.Level);
  // On an edge beside a coarser patch: between that patch's vertices on the edge.
  int beyond = patch.Level;
  bool alongY = false;
  float morph = patch.Morph;
  const int edge = i == 0 ? 0 : i == PatchQuads ? 1 : j == 0 ? 2 : j == PatchQuads ? 3 : -1;
  if (edge >= 0) morph = patch.EdgeMorph[static_cast<std::size_t>(edge)];
  int from = -1;
  if (i == 0 && patch.Beyond[0] > beyond) beyond = patch.Beyond[0], alongY = true, from = 0;
  if (i == PatchQuads && patch.Beyond[1] > beyond) beyond = patch.Beyond[1], alongY = true, from = 1;
  if (j == 0 && patch.Beyond[2] > beyond) beyond = patch.Beyond[2], alongY = false, from = 2;
  if (j == PatchQuads && patch.Beyond[3] > beyond) beyond = patch.Beyond[3], alongY = false, from = 3;
  if (beyond == patch.Level) {
    // An odd vertex sinks toward the middle of the edge or diagonal it splits, between the two
    // vertices as this patch draws them (one may lie on a coarser neighbour's edge): where the
    // patch has sunk whole, it is its parent's mesh as the parent would draw it.
    const double h = height(land, x, y);
    const int ai = i & 1, aj = j & 1;
    if (ai == 0 && aj == 0) return h;
    const double coarse = 0.5 * (DrawnHeight(patch, i - ai, j - aj, height, land) +
                                 DrawnHeight(patch, i + ai, j + aj, height, land));
    return h + morph * (coarse - h);
  }
  morph = patch.EdgeMorph[static_cast<std::size_t>(from)];
  const int s = 1 << beyond;
  const int along = alongY ? y : x;
  const int first = along / s * s;
  const double t = static_cast<double>(along - first) / s;
  const double a = alongY ? MorphedHeight(beyond, x, first, morph, height, land)
                          : MorphedHeight(beyond, first, y, morph, height, land);
  if (t == 0) return a;
  const double b = alongY ? MorphedHeight(beyond, x, first + s, morph, height, land)
                          : MorphedHeight(beyond, first + s, y, morph, height, land);
  return a + t * (b - a);
}

bool UndersideInView(const TTerrainLod& lod, const TLodView& view, TVec3 eye,
                     const TFrustum& frustum) {
  // The frustum without its near plane: its sides meet at the eye.
  TFrustum sides = frustum;
  sides[4] = sides[5];
  const double h = HeightUnits(view);
  const double size = (lod.Side - 1) / view.CellsPerUnit;
  const double piece = kNodeCells0 / view.CellsPerUnit;
  const int n = lod.NodesAcross[0];
  const auto& lowest = lod.MinHeight.back();
  const double low = std::min(eye.Y, *std::min_element(lowest.begin(), lowest.end()) * h);
  // The side of the land along an edge, a level-0 node at a time: what a ray could pass under.
  auto seen = [&](bool alongZ, double at, int fixed) {
    for (int k = 0; k < n; ++k) {
      const int i = alongZ ? fixed : k, j = alongZ ? k : fixed;
      const double high = lod.MaxHeight[0][static_cast<std::size_t>(j) * n + i] * h;
      const TBox box = alongZ ? TBox{{at, low, k * piece}, {at, high, (k + 1) * piece}}
                              : TBox{{k * piece, low, at}, {(k + 1) * piece, high, at}};
      if (!Outside(sides, box)) return true;
    }
    return false;
  };
  return (eye.X < 0 && seen(true, 0, 0)) || (eye.X > size && seen(true, size, n - 1)) ||
         (eye.Z < 0 && seen(false, 0, 0)) || (eye.Z > size && seen(false, size, n - 1));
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

}  // namespace orvane::ui
