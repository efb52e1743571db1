#include "export/simplify.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <numeric>
#include <stdexcept>

#include "system/parallel.h"

namespace orvane::exports {

namespace {

struct TPoint {
  int X, Y;
};

// Twice the signed area of a b c: positive when they turn one way (as the block's triangles do),
// zero on a line.
std::int64_t Orient(TPoint a, TPoint b, TPoint c) {
  return std::int64_t(b.X - a.X) * (c.Y - a.Y) - std::int64_t(b.Y - a.Y) * (c.X - a.X);
}

// True when d lies strictly inside the circle through a, b and c (Orient(a, b, c) > 0). Exact for
// the distances of one block.
bool InCircle(TPoint a, TPoint b, TPoint c, TPoint d) {
  const std::int64_t ax = a.X - d.X, ay = a.Y - d.Y, bx = b.X - d.X, by = b.Y - d.Y, cx = c.X - d.X,
                     cy = c.Y - d.Y;
  const std::int64_t a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
  return ax * (by * c2 - b2 * cy) - ay * (bx * c2 - b2 * cx) + a2 * (bx * cy - by * cx) > 0;
}

std::size_t Index(int i) { return static_cast<std::size_t>(i); }

int Next(int e) { return e % 3 == 2 ? e - 2 : e + 1; }
int Prev(int e) { return e % 3 == 0 ? e + 2 : e - 1; }

// The cells strictly between a and b (on one row or one column, a before b) that the line keeps:
// splitting at the cell farthest from the straight line between kept cells, while one lies more
// than maxError from it. The result depends only on the heights along the line.
void SimplifyLine(const THeightField& grid, TPoint a, TPoint b, double maxError,
                  std::vector<TPoint>& kept) {
  const int dx = b.X > a.X ? 1 : 0, dy = b.Y > a.Y ? 1 : 0;
  const auto at = [&](int k) { return TPoint{a.X + k * dx, a.Y + k * dy}; };
  const auto height = [&](int k) { return std::int64_t(grid.At(a.X + k * dx, a.Y + k * dy)); };
  std::vector<std::pair<int, int>> spans{{0, (b.X - a.X) + (b.Y - a.Y)}};
  while (!spans.empty()) {
    const auto [i, j] = spans.back();
    spans.pop_back();
    std::int64_t worst = -1;
    int split = 0;
    for (int k = i + 1; k < j; ++k) {
      const std::int64_t error =
          std::llabs(height(i) * (j - k) + height(j) * (k - i) - (j - i) * height(k));
      if (error > worst) worst = error, split = k;
    }
    if (worst < 0 || double(worst) <= maxError * (j - i)) continue;
    kept.push_back(at(split));
    spans.emplace_back(i, split);
    spans.emplace_back(split, j);
  }
}

// The lines of the lattice across [first, last]: both ends and every multiple of `cells` between.
std::vector<int> LatticeLines(int first, int last, int cells) {
  std::vector<int> lines{first};
  for (int v = (first / cells + 1) * cells; v < last; v += cells) lines.push_back(v);
  lines.push_back(last);
  return lines;
}

// One block of the lattice: its border lines simplified on their own, then the cells inside added
// one at a time, the farthest from the surface first, into a Delaunay triangulation kept as
// triangles of three half-edges (half-edge e of triangle e / 3 runs from corner e to corner Next(e);
// its twin runs the other way in the neighbouring triangle, -1 on the border).
class TBlockMesher {
 public:
  TBlockMesher(const THeightField& grid, TPoint low, TPoint high, double maxError)
      : grid_(grid),
        low_(low),
        high_(high),
        maxError_(maxError),
        rows_(high.Y - low.Y + 1),
        block_(Index(high.X - low.X + 1) * Index(rows_)) {
    // The block's own copy of its heights, its columns one after another: the scans that find
    // the candidates read it over and over, and it is far smaller than the map's columns.
    for (int x = low.X; x <= high.X; ++x)
      std::copy_n(grid.Cells(x, low.Y), rows_, block_.begin() + Index(x - low.X) * Index(rows_));
  }

  void Run() {
    Start();
    Flush();
    while (!heap_.empty()) {
      const int t = heap_.front().Triangle;
      Unqueue(t);
      Insert(t);
      Flush();
    }
  }

  const std::vector<TPoint>& Points() const { return points_; }
  int Triangles() const { return static_cast<int>(version_.size()); }
  int PointOf(int e) const { return corner_[Index(e)]; }
  TPoint Corner(int e) const { return points_[Index(PointOf(e))]; }

 private:
  struct TCandidate {
    TPoint At{};
    double Error = -1;  // height units; below 0: no cell inside
  };
  // A triangle in the queue: the farthest candidate first, of two as far the lower triangle.
  struct TQueued {
    double Error;
    int Triangle;
    bool Before(const TQueued& other) const {
      return Error != other.Error ? Error > other.Error : Triangle < other.Triangle;
    }
  };

  // The two triangles of the block's corners, then its border lines' cells.
  void Start() {
    const TPoint corners[] = {low_, {high_.X, low_.Y}, high_, {low_.X, high_.Y}};
    for (TPoint p : corners) AddPoint(p);
    const int t0 = NewTriangle(), t1 = NewTriangle();
    SetTriangle(t0, 0, 1, 2);
    SetTriangle(t1, 0, 2, 3);
    Link(3 * t0, -1), Link(3 * t0 + 1, -1), Link(3 * t1 + 1, -1), Link(3 * t1 + 2, -1);
    Link(3 * t0 + 2, 3 * t1);
    std::vector<TPoint> border;
    SimplifyLine(grid_, corners[0], corners[1], maxError_, border);
    SimplifyLine(grid_, corners[3], corners[2], maxError_, border);
    SimplifyLine(grid_, corners[0], corners[3], maxError_, border);
    SimplifyLine(grid_, corners[1], corners[2], maxError_, border);
    for (TPoint p : border) InsertOnBorder(p);
  }

  int AddPoint(TPoint p) {
    points_.push_back(p);
    heights_.push_back(block_[Index(p.X - low_.X) * Index(rows_) + Index(p.Y - low_.Y)]);
    borderFrom_.push_back(-1);
    return static_cast<int>(points_.size()) - 1;
  }

  // Where a cell of the block's border lies along it, counted from the low corner the way the
  // border half-edges run (counter-clockwise, as the block's triangles turn).
  int AlongBorder(TPoint p) const {
    const int w = high_.X - low_.X, h = high_.Y - low_.Y;
    if (p.Y == low_.Y) return p.X - low_.X;
    if (p.X == high_.X) return w + (p.Y - low_.Y);
    if (p.Y == high_.Y) return w + h + (high_.X - p.X);
    return 2 * w + h + (high_.Y - p.Y);
  }

  int NewTriangle() {
    corner_.resize(corner_.size() + 3);
    twin_.resize(twin_.size() + 3, -1);
    candidate_.emplace_back();
    version_.push_back(0);
    found_.push_back(~0u);
    place_.push_back(-1);
    return static_cast<int>(version_.size()) - 1;
  }

  // Triangle t is now a b c (its twins are set by Link); its candidate is found again.
  void SetTriangle(int t, int a, int b, int c) {
    corner_[Index(3 * t)] = a, corner_[Index(3 * t + 1)] = b, corner_[Index(3 * t + 2)] = c;
    ++version_[Index(t)];
    pending_.push_back(t);
  }

  void Link(int e, int f) {
    twin_[Index(e)] = f;
    if (f >= 0)
      twin_[Index(f)] = e;
    else
      borderFrom_[Index(corner_[Index(e)])] = e;  // every move of a border half-edge passes here
  }

  // A border cell: it lies on the one border half-edge it splits, the one from the border vertex
  // before it. The vertices so far are kept in their order along the border, so each cell finds
  // its edge at once instead of by a scan of every half-edge (which stays as the fallback, and
  // fails as before when no edge holds the cell).
  void InsertOnBorder(TPoint p) {
    if (onBorder_.empty())
      for (int n = 0; n < static_cast<int>(points_.size()); ++n)
        onBorder_.emplace(AlongBorder(points_[Index(n)]), n);
    const int along = AlongBorder(p);
    if (auto after = onBorder_.lower_bound(along); after != onBorder_.begin()) {
      const int e = borderFrom_[Index(std::prev(after)->second)];
      if (e >= 0 && twin_[Index(e)] < 0 && SplitsBorderEdge(e, p)) {
        const int n = AddPoint(p);
        onBorder_.emplace(along, n);
        SplitEdge(e, n);
        return;
      }
    }
    for (int e = 0; e < static_cast<int>(twin_.size()); ++e) {
      if (twin_[Index(e)] >= 0 || !SplitsBorderEdge(e, p)) continue;
      const int n = AddPoint(p);
      onBorder_.emplace(along, n);
      SplitEdge(e, n);
      return;
    }
    throw std::logic_error("a border cell lies on no border edge");
  }

  // True when p lies on half-edge e strictly between its ends.
  bool SplitsBorderEdge(int e, TPoint p) const {
    const TPoint a = Corner(e), b = Corner(Next(e));
    const bool between =
        std::int64_t(p.X - a.X) * (p.X - b.X) + std::int64_t(p.Y - a.Y) * (p.Y - b.Y) < 0;
    return Orient(a, b, p) == 0 && between;
  }

  // Adds triangle t's candidate: inside it, or on one of its edges.
  void Insert(int t) {
    const TPoint p = candidate_[Index(t)].At;
    const int n = AddPoint(p);
    for (int e = 3 * t; e < 3 * t + 3; ++e)
      if (Orient(Corner(e), Corner(Next(e)), p) == 0) return SplitEdge(e, n);
    SplitInside(t, n);
  }

  // Triangle t (p0 p1 p2) becomes p0 p1 n, p1 p2 n and p2 p0 n.
  void SplitInside(int t, int n) {
    const int p0 = corner_[Index(3 * t)], p1 = corner_[Index(3 * t + 1)],
              p2 = corner_[Index(3 * t + 2)];
    const int h0 = twin_[Index(3 * t)], h1 = twin_[Index(3 * t + 1)], h2 = twin_[Index(3 * t + 2)];
    const int t1 = NewTriangle(), t2 = NewTriangle();
    SetTriangle(t, p0, p1, n);
    SetTriangle(t1, p1, p2, n);
    SetTriangle(t2, p2, p0, n);
    Link(3 * t, h0), Link(3 * t1, h1), Link(3 * t2, h2);
    Link(3 * t + 1, 3 * t1 + 2), Link(3 * t1 + 1, 3 * t2 + 2), Link(3 * t2 + 1, 3 * t + 2);
    for (int s : {t, t1, t2}) Legalize(3 * s);
  }

  // Half-edge e (a to b, c opposite) gets n on it: its triangle becomes b c n and c a n, and the
  // triangle across it (b a d) becomes a d n and d b n.
  void SplitEdge(int e, int n) {
    const int t = e / 3, f = twin_[Index(e)];
    const int a = corner_[Index(e)], b = corner_[Index(Next(e))], c = corner_[Index(Prev(e))];
    const int hbc = twin_[Index(Next(e))], hca = twin_[Index(Prev(e))];
    const int t1 = NewTriangle();
    SetTriangle(t, b, c, n);
    SetTriangle(t1, c, a, n);
    Link(3 * t, hbc), Link(3 * t1, hca);
    Link(3 * t + 1, 3 * t1 + 2);
    if (f < 0) {
      Link(3 * t + 2, -1), Link(3 * t1 + 1, -1);
      for (int s : {t, t1}) Legalize(3 * s);
      return;
    }
    const int u = f / 3, d = corner_[Index(Prev(f))];
    const int had = twin_[Index(Next(f))], hdb = twin_[Index(Prev(f))];
    const int u1 = NewTriangle();
    SetTriangle(u, a, d, n);
    SetTriangle(u1, d, b, n);
    Link(3 * u, had), Link(3 * u1, hdb);
    Link(3 * t1 + 1, 3 * u + 2), Link(3 * u + 1, 3 * u1 + 2), Link(3 * u1 + 1, 3 * t + 2);
    for (int s : {t, t1, u, u1}) Legalize(3 * s);
  }

  // Half-edge e runs from a to b in triangle a b c, c the newest point; when the point d across it
  // lies inside the circle through a b c, the edge is flipped to c d and the two edges that now
  // face c are checked in turn.
  void Legalize(int e) {
    const int f = twin_[Index(e)];
    if (f < 0) return;
    const int a = corner_[Index(e)], b = corner_[Index(Next(e))], c = corner_[Index(Prev(e))],
              d = corner_[Index(Prev(f))];
    if (!InCircle(points_[Index(a)], points_[Index(b)], points_[Index(c)], points_[Index(d)]))
      return;
    const int t = e / 3, u = f / 3;
    const int had = twin_[Index(Next(f))], hdb = twin_[Index(Prev(f))], hbc = twin_[Index(Next(e))],
              hca = twin_[Index(Prev(e))];
    SetTriangle(t, a, d, c);
    SetTriangle(u, d, b, c);
    Link(3 * t, had), Link(3 * t + 2, hca), Link(3 * u, hdb), Link(3 * u + 1, hbc);
    Link(3 * t + 1, 3 * u + 2);
    Legalize(3 * t);
    Legalize(3 * u);
  }

  // Finds the candidate of every triangle changed since the last time, and queues those farther
  // than the bound.
  void Flush() {
    for (int t : pending_) {
      const std::uint32_t version = version_[Index(t)];
      if (found_[Index(t)] == version) continue;
      found_[Index(t)] = version;
      FindCandidate(t);
      const double error = candidate_[Index(t)].Error;
      if (error > maxError_)
        Queue(TQueued{error, t});
      else if (place_[Index(t)] >= 0)
        Unqueue(t);
    }
    pending_.clear();
  }

  // The queue is a binary heap of the triangles whose candidates lie beyond the bound, each at
  // most once (place_ holds where, -1 when not queued): a triangle found again moves to its new
  // place instead of leaving a stale entry behind.
  void Queue(TQueued q) {
    int i = place_[Index(q.Triangle)];
    if (i < 0) {
      i = static_cast<int>(heap_.size());
      heap_.push_back(q);
    }
    Settle(i, q);
  }

  void Unqueue(int t) {
    const int i = place_[Index(t)];
    place_[Index(t)] = -1;
    const TQueued last = heap_.back();
    heap_.pop_back();
    if (i < static_cast<int>(heap_.size())) Settle(i, last);
  }

  // Puts q at heap place i (a hole), then moves it up or down to where it belongs.
  void Settle(int i, TQueued q) {
    while (i > 0 && q.Before(heap_[Index((i - 1) / 2)])) {
      const int up = (i - 1) / 2;
      Place(i, heap_[Index(up)]);
      i = up;
    }
    const int size = static_cast<int>(heap_.size());
    for (;;) {
      int child = 2 * i + 1;
      if (child >= size) break;
      if (child + 1 < size && heap_[Index(child + 1)].Before(heap_[Index(child)])) ++child;
      if (!heap_[Index(child)].Before(q)) break;
      Place(i, heap_[Index(child)]);
      i = child;
    }
    Place(i, q);
  }

  void Place(int i, TQueued q) {
    heap_[Index(i)] = q;
    place_[Index(q.Triangle)] = i;
  }

  // The cell inside triangle t, not on the block's border, farthest from the triangle's plane. The
  // plane's height at p is (w0 za + w1 zb + w2 zc) / area with w the corners' weights, whole
  // numbers that change by a fixed step from one cell of a column to the next; each column is
  // scanned over the cells where all three are 0 or more.
  void FindCandidate(int t) {
    const TPoint a = Corner(3 * t), b = Corner(3 * t + 1), c = Corner(3 * t + 2);
    const std::int64_t za = heights_[Index(corner_[Index(3 * t)])],
                       zb = heights_[Index(corner_[Index(3 * t + 1)])],
                       zc = heights_[Index(corner_[Index(3 * t + 2)])];
    const std::int64_t area = Orient(a, b, c);
    const int x0 = std::max({std::min({a.X, b.X, c.X}), low_.X + 1});
    const int x1 = std::min({std::max({a.X, b.X, c.X}), high_.X - 1});
    const int y0 = std::max({std::min({a.Y, b.Y, c.Y}), low_.Y + 1});
    const int y1 = std::min({std::max({a.Y, b.Y, c.Y}), high_.Y - 1});
    const std::int64_t s0 = c.X - b.X, s1 = a.X - c.X, s2 = b.X - a.X;
    const std::int64_t step = s0 * za + s1 * zb + s2 * zc;  // of the plane's numerator
    std::int64_t worst = -1;
    TPoint at{};
    // The corners' weights at the column's cell y0, and their change from one column to the next.
    const TPoint start{x0, y0};
    std::int64_t w0 = Orient(b, c, start), w1 = Orient(c, a, start), w2 = Orient(a, b, start);
    const std::int64_t g0 = b.Y - c.Y, g1 = c.Y - a.Y, g2 = a.Y - b.Y;
    for (int x = x0; x <= x1; ++x, w0 += g0, w1 += g1, w2 += g2) {
      int first = y0, last = y1;
      Narrow(w0, s0, y0, first, last);
      Narrow(w1, s1, y0, first, last);
      Narrow(w2, s2, y0, first, last);
      const std::uint16_t* column = block_.data() + Index(x - low_.X) * Index(rows_);
      std::int64_t plane = w0 * za + w1 * zb + w2 * zc + step * (first - y0);
      for (int y = first; y <= last; ++y, plane += step) {
        const std::int64_t error = std::llabs(plane - area * column[y - low_.Y]);
        if (error > worst) worst = error, at = TPoint{x, y};
      }
    }
    candidate_[Index(t)] = TCandidate{at, worst < 0 ? -1.0 : double(worst) / double(area)};
  }

  // Narrows [first, last] to the cells y of a column where w + s (y - y0) is 0 or more. Both fit
  // 32 bits, whose division is the faster: |w| is at most twice the square of a block's side, and
  // a block's side stays below 2^15, as the circle test needs.
  static void Narrow(std::int64_t w64, std::int64_t s64, int y0, int& first, int& last) {
    const auto w = static_cast<std::int32_t>(w64), s = static_cast<std::int32_t>(s64);
    if (s > 0 && w < 0) first = std::max(first, y0 + (-w + s - 1) / s);
    if (s < 0) last = std::min(last, w < 0 ? y0 - 1 : y0 + w / -s);
    if (s == 0 && w < 0) last = y0 - 1;
  }

  const THeightField& grid_;
  TPoint low_, high_;
  double maxError_;
  int rows_;
  std::vector<std::uint16_t> block_;  // heights of the block's cells, column by column
  std::vector<TPoint> points_;
  std::vector<int> heights_;
  std::vector<int> corner_, twin_;
  std::vector<int> borderFrom_;  // of each point, the border half-edge from it (-1: none yet)
  std::map<int, int> onBorder_;  // the border's points by AlongBorder, while it is laid
  std::vector<TCandidate> candidate_;
  std::vector<std::uint32_t> version_, found_;
  std::vector<int> pending_;
  std::vector<TQueued> heap_;
  std::vector<int> place_;  // of each triangle, its place in heap_ (-1: not queued)
};

// One block's triangulation: its points (map cells) and triangles (numbers of its points, turned
// as the mesh turns them: the block's turn the other way, its y running south).
struct TBlockTin {
  std::vector<TPoint> Points;
  std::vector<std::array<int, 3>> Triangles;
};

TBlockTin MeshBlock(const THeightField& grid, TPoint low, TPoint high, double maxError) {
  TBlockMesher mesher(grid, low, high, maxError);
  mesher.Run();
  TBlockTin block{mesher.Points(), {}};
  block.Triangles.reserve(static_cast<std::size_t>(mesher.Triangles()));
  for (int t = 0; t < mesher.Triangles(); ++t)
    block.Triangles.push_back(
        {mesher.PointOf(3 * t), mesher.PointOf(3 * t + 2), mesher.PointOf(3 * t + 1)});
  return block;
}

// The blocks' triangulations as one, each cell that blocks share one vertex.
TTin Join(const std::vector<TBlockTin>& blocks, int side) {
  const auto key = [side](TPoint p) { return std::uint64_t(p.Y) * std::uint64_t(side) + p.X; };
  std::vector<std::uint64_t> keys;
  for (const TBlockTin& block : blocks)
    for (TPoint p : block.Points) keys.push_back(key(p));
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  TTin tin;
  tin.Vertices.reserve(keys.size());
  for (std::uint64_t k : keys)
    tin.Vertices.push_back(TTin::TCell{static_cast<std::int32_t>(k % std::uint64_t(side)),
                                       static_cast<std::int32_t>(k / std::uint64_t(side))});
  for (const TBlockTin& block : blocks) {
    std::vector<std::uint32_t> number;
    number.reserve(block.Points.size());
    for (TPoint p : block.Points)
      number.push_back(static_cast<std::uint32_t>(
          std::lower_bound(keys.begin(), keys.end(), key(p)) - keys.begin()));
    for (const auto& [a, b, c] : block.Triangles)
      tin.Triangles.push_back({number[Index(a)], number[Index(b)], number[Index(c)]});
  }
  return tin;
}

}  // namespace

int MeshBlockCells(int side, int tiles) { return std::gcd(512, (side - 1) / tiles); }

TTin SimplifyHeights(const THeightField& grid, const TRegion& region, double maxError,
                     int blockCells) {
  if (region.Side < 2) throw std::invalid_argument("a mesh needs at least 2 x 2 cells");
  if (blockCells < 1) throw std::invalid_argument("the mesh's blocks need at least one cell");
  CheckHolds(grid.Window(), region, "a simplified mesh");
  const int last = region.Side - 1;
  const std::vector<int> xs = LatticeLines(region.X0, region.X0 + last, blockCells);
  const std::vector<int> ys = LatticeLines(region.Y0, region.Y0 + last, blockCells);
  const int across = static_cast<int>(xs.size()) - 1, down = static_cast<int>(ys.size()) - 1;
  std::vector<TBlockTin> blocks(Index(across * down));
  ForEachItem(across * down, [&](int k) {
    const int i = k % across, j = k / across;
    blocks[Index(k)] = MeshBlock(grid, TPoint{xs[Index(i)], ys[Index(j)]},
                                 TPoint{xs[Index(i + 1)], ys[Index(j + 1)]}, maxError);
  });
  return Join(blocks, grid.Side());
}

}  // namespace orvane::exports
