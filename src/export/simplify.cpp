#include "export/simplify.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <map>
#include <numeric>
#include <stdexcept>

#include "system/parallel.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

}  // namespace

namespace simplify_detail {

namespace {

// The triangle's cells as the scans walk them: its box within the block's inside, and each corner's
// weight w (twice the area of the triangle that the cell makes with the other two corners), whole
// numbers that are 0 or more inside and change by G from one column to the next and by S from one
// row to the next. The plane's height at a cell is (w0 z0 + w1 z1 + w2 z2) / Area.
struct TScanSetup {
  int X0, X1, Y0, Y1;
  std::array<std::int64_t, 3> W, G, S;  // W at the box's first cell (X0, Y0)
  std::int64_t Plane, PlaneG, PlaneS;   // the plane's numerator at (X0, Y0), and its steps

  TScanSetup(const TBlockCells& block, const TScanTriangle& t) {
    const auto [a, b, c] = t.Corners;
    X0 = std::max({std::min({a.X, b.X, c.X}), block.Low.X + 1});
    X1 = std::min({std::max({a.X, b.X, c.X}), block.High.X - 1});
    Y0 = std::max({std::min({a.Y, b.Y, c.Y}), block.Low.Y + 1});
    Y1 = std::min({std::max({a.Y, b.Y, c.Y}), block.High.Y - 1});
    const auto orient = [](TScanPoint p, TScanPoint q, TScanPoint r) {
      return std::int64_t(q.X - p.X) * (r.Y - p.Y) - std::int64_t(q.Y - p.Y) * (r.X - p.X);
    };
    const TScanPoint start{X0, Y0};
    W = {orient(b, c, start), orient(c, a, start), orient(a, b, start)};
    G = {b.Y - c.Y, c.Y - a.Y, a.Y - b.Y};
    S = {c.X - b.X, a.X - c.X, b.X - a.X};
    const auto dot = [&](const std::array<std::int64_t, 3>& v) {
      return v[0] * t.Heights[0] + v[1] * t.Heights[1] + v[2] * t.Heights[2];
    };
    Plane = dot(W), PlaneG = dot(G), PlaneS = dot(S);
  }

  // Column x's heights, indexed by the map's row.
  const std::uint16_t* Column(const TBlockCells& block, int x) const {
    return block.Heights + Index(x - block.Low.X) * Index(block.Rows) - block.Low.Y;
  }
};

}  // namespace

TFarthestCell FarthestCellPlain(const TBlockCells& block, const TScanTriangle& t) {
  const TScanSetup scan(block, t);
  TFarthestCell far;
  std::array<std::int64_t, 3> w = scan.W;
  std::int64_t column = scan.Plane;
  for (int x = scan.X0; x <= scan.X1; ++x, column += scan.PlaneG) {
    // The cells of the column where every weight w + s (y - Y0) is 0 or more.
    std::int64_t first = scan.Y0, last = scan.Y1;
    for (std::size_t k = 0; k < 3; ++k) {
      const std::int64_t s = scan.S[k], wk = w[k];
      if (s > 0 && wk < 0) first = std::max(first, scan.Y0 + (-wk + s - 1) / s);
      if (s < 0) last = std::min(last, wk < 0 ? scan.Y0 - 1 : scan.Y0 + wk / -s);
      if (s == 0 && wk < 0) last = scan.Y0 - 1;
      w[k] += scan.G[k];
    }
    const std::uint16_t* heights = scan.Column(block, x);
    std::int64_t plane = column + scan.PlaneS * (first - scan.Y0);
    for (std::int64_t y = first; y <= last; ++y, plane += scan.PlaneS) {
      const std::int64_t error = std::llabs(plane - t.Area * heights[y]);
      if (error > far.Error) far = TFarthestCell{{x, int(y)}, error};
    }
  }
  return far;
}

namespace {

// floor(v / D) for a fixed D > 0 while v grows by a fixed step: Q and the remainder R (0 <= R < D)
// follow v without a division.
struct TFloorStep {
  std::int64_t Q = 0, R = 0, D = 1, StepQ = 0, StepR = 0;

  static std::int64_t FloorDiv(std::int64_t v, std::int64_t d) {
    const std::int64_t q = v / d;
    return q * d > v ? q - 1 : q;
  }
  TFloorStep() = default;
  TFloorStep(std::int64_t v, std::int64_t d, std::int64_t step)
      : Q(FloorDiv(v, d)), R(v - Q * d), D(d), StepQ(FloorDiv(step, d)), StepR(step - StepQ * d) {}
  void Next() {
    R += StepR;
    const std::int64_t carry = R >= D;
    R -= D & -carry;
    Q += StepQ + carry;
  }
};

// Rows [first, last] of column x, the plane's numerator `plane` at the first and growing by `step`
// a row: when a cell lies farther than `far`, `far` becomes the first of the farthest. Eight rows
// at a time, the rows past `last` left out by a mask (`heights` may be read up to 7 rows past it).
// The numbers stay below 2^53, so doubles hold them exactly.
inline void ScanColumn(const std::uint16_t* heights, int x, int first, int last, std::int64_t plane,
                       std::int64_t step, std::int64_t area, TFarthestCell& far) {
#if defined(__SSE2__)
  const __m128d areas = _mm_set1_pd(double(area)), step2 = _mm_set1_pd(2.0 * double(step)),
                step8 = _mm_set1_pd(8.0 * double(step));
  const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
  const __m128d lane01 = _mm_set_pd(1, 0), lane23 = _mm_set_pd(3, 2), lane45 = _mm_set_pd(5, 4),
                lane67 = _mm_set_pd(7, 6);
  const __m128i zero = _mm_setzero_si128();
  __m128d p01 = _mm_set_pd(double(plane + step), double(plane));
  __m128d p23 = _mm_add_pd(p01, step2), p45 = _mm_add_pd(p23, step2), p67 = _mm_add_pd(p45, step2);
  for (int y = first; y <= last; y += 8) {
    const __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i*>(heights + y));
    const __m128i lo = _mm_unpacklo_epi16(h, zero), hi = _mm_unpackhi_epi16(h, zero);
    const __m128d left = _mm_set1_pd(double(last - y));
    const auto error = [&](__m128d p, __m128i h32, __m128d lane) {
      const __m128d e =
          _mm_and_pd(magnitude, _mm_sub_pd(p, _mm_mul_pd(areas, _mm_cvtepi32_pd(h32))));
      return _mm_and_pd(e, _mm_cmple_pd(lane, left));  // 0 past the last row
    };
    const __m128d e01 = error(p01, lo, lane01),
                  e23 = error(p23, _mm_shuffle_epi32(lo, 0xEE), lane23),
                  e45 = error(p45, hi, lane45),
                  e67 = error(p67, _mm_shuffle_epi32(hi, 0xEE), lane67);
    __m128d m = _mm_max_pd(_mm_max_pd(e01, e23), _mm_max_pd(e45, e67));
    m = _mm_max_pd(m, _mm_unpackhi_pd(m, m));
    if (_mm_cvtsd_f64(m) > double(far.Error)) {
      // The first row as far. Rows past the last give 0, the most only when every row of the
      // group does, and then the group's first row, which is never past the last, wins.
      m = _mm_unpacklo_pd(m, m);
      const int at =
          _mm_movemask_pd(_mm_cmpeq_pd(e01, m)) | _mm_movemask_pd(_mm_cmpeq_pd(e23, m)) << 2 |
          _mm_movemask_pd(_mm_cmpeq_pd(e45, m)) << 4 | _mm_movemask_pd(_mm_cmpeq_pd(e67, m)) << 6;
      far = TFarthestCell{{x, y + std::countr_zero(unsigned(at))}, std::int64_t(_mm_cvtsd_f64(m))};
    }
    p01 = _mm_add_pd(p01, step8), p23 = _mm_add_pd(p23, step8);
    p45 = _mm_add_pd(p45, step8), p67 = _mm_add_pd(p67, step8);
  }
#else
  for (int y = first; y <= last; ++y, plane += step) {
    const std::int64_t error = std::llabs(plane - area * heights[y]);
    if (error > far.Error) far = TFarthestCell{{x, y}, error};
  }
#endif
}

}  // namespace

TFarthestCell FarthestCell(const TBlockCells& block, const TScanTriangle& t) {
  const TScanSetup scan(block, t);
  // Each edge bounds the column's rows from below (S > 0: y >= Y0 - floor(w / S)), from above
  // (S < 0: y <= Y0 + floor(w / -S)), or, upright (S = 0), keeps all of them or none (w < 0). At
  // most one edge stands upright, and the others bound from both sides.
  TFloorStep below[2], above[2];
  int belowCount = 0, aboveCount = 0, upright = -1;
  for (std::size_t k = 0; k < 3; ++k) {
    const std::int64_t s = scan.S[k];
    if (s > 0) below[belowCount++] = TFloorStep(scan.W[k], s, scan.G[k]);
    if (s < 0) above[aboveCount++] = TFloorStep(scan.W[k], -s, scan.G[k]);
    if (s == 0) upright = int(k);
  }
  std::int64_t uprightW = upright < 0 ? 0 : scan.W[Index(upright)];
  const std::int64_t uprightG = upright < 0 ? 0 : scan.G[Index(upright)];
  TFarthestCell far;
  std::int64_t column = scan.Plane;
  for (int x = scan.X0; x <= scan.X1; ++x, column += scan.PlaneG, uprightW += uprightG) {
    std::int64_t first = scan.Y0, last = scan.Y1;
    for (int k = 0; k < belowCount; ++k) {
      first = std::max(first, scan.Y0 - below[k].Q);
      below[k].Next();
    }
    for (int k = 0; k < aboveCount; ++k) {
      last = std::min(last, scan.Y0 + above[k].Q);
      above[k].Next();
    }
    if (first > last || uprightW < 0) continue;
    ScanColumn(scan.Column(block, x), x, int(first), int(last),
               column + scan.PlaneS * (first - scan.Y0), scan.PlaneS, t.Area, far);
  }
  return far;
}

}  // namespace simplify_detail

namespace {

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
        block_(Index(high.X - low.X + 1) * Index(rows_) + simplify_detail::BlockCellsPadding) {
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

  // The cell inside triangle t, not on the block's border, farthest from the triangle's plane.
  void FindCandidate(int t) {
    using namespace simplify_detail;
    const auto corner = [&](int e) {
      const TPoint p = Corner(e);
      return TScanPoint{p.X, p.Y};
    };
    const TScanTriangle triangle{
        {corner(3 * t), corner(3 * t + 1), corner(3 * t + 2)},
        {heights_[Index(corner_[Index(3 * t)])], heights_[Index(corner_[Index(3 * t + 1)])],
         heights_[Index(corner_[Index(3 * t + 2)])]},
        Orient(Corner(3 * t), Corner(3 * t + 1), Corner(3 * t + 2))};
    const TFarthestCell far = FarthestCell(
        TBlockCells{block_.data(), rows_, {low_.X, low_.Y}, {high_.X, high_.Y}}, triangle);
    candidate_[Index(t)] =
        TCandidate{TPoint{far.At.X, far.At.Y},
                   far.Error < 0 ? -1.0 : double(far.Error) / double(triangle.Area)};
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

// The blocks' triangulations as one, each cell that blocks share one vertex, for blocks within
// rows y0 .. y0 + rows - 1: the cells are gathered row by row and each row's few put in order and
// made unique (the rows on all cores), then each block's triangles renumbered (the blocks on all
// cores).
TTin Join(const std::vector<TBlockTin>& blocks, int y0, int rows) {
  const auto row = [y0](TPoint p) { return Index(p.Y - y0); };
  std::vector<std::size_t> start(Index(rows) + 1, 0);  // each row's cells in xs
  for (const TBlockTin& block : blocks)
    for (TPoint p : block.Points) ++start[row(p) + 1];
  for (std::size_t r = 0; r < Index(rows); ++r) start[r + 1] += start[r];
  std::vector<int> xs(start.back());
  std::vector<std::size_t> filled(start.begin(), start.end() - 1);
  for (const TBlockTin& block : blocks)
    for (TPoint p : block.Points) xs[filled[row(p)]++] = p.X;
  std::vector<std::size_t> unique(Index(rows));  // the row's cells, each once
  ForEachPart(rows, 64, [&](int begin, int end) {
    for (std::size_t r = Index(begin); r < Index(end); ++r) {
      const auto first = xs.begin() + static_cast<std::ptrdiff_t>(start[r]),
                 last = xs.begin() + static_cast<std::ptrdiff_t>(start[r + 1]);
      std::sort(first, last);
      unique[r] = static_cast<std::size_t>(std::unique(first, last) - first);
    }
  });
  std::vector<std::size_t> number(Index(rows) + 1, 0);  // of each row's first cell
  for (std::size_t r = 0; r < Index(rows); ++r) number[r + 1] = number[r] + unique[r];
  TTin tin;
  tin.Vertices.resize(number.back());
  ForEachPart(rows, 64, [&](int begin, int end) {
    for (std::size_t r = Index(begin); r < Index(end); ++r)
      for (std::size_t i = 0; i < unique[r]; ++i)
        tin.Vertices[number[r] + i] = TTin::TCell{xs[start[r] + i], y0 + static_cast<int>(r)};
  });
  std::vector<std::size_t> at(blocks.size() + 1, 0);  // each block's first triangle
  for (std::size_t b = 0; b < blocks.size(); ++b) at[b + 1] = at[b] + blocks[b].Triangles.size();
  tin.Triangles.resize(at.back());
  ForEachItem(static_cast<int>(blocks.size()), [&](int b) {
    const TBlockTin& block = blocks[Index(b)];
    std::vector<std::uint32_t> vertex;
    vertex.reserve(block.Points.size());
    for (TPoint p : block.Points) {
      const auto first = xs.begin() + static_cast<std::ptrdiff_t>(start[row(p)]);
      const auto last = first + static_cast<std::ptrdiff_t>(unique[row(p)]);
      vertex.push_back(static_cast<std::uint32_t>(
          number[row(p)] + static_cast<std::size_t>(std::lower_bound(first, last, p.X) - first)));
    }
    auto* out = tin.Triangles.data() + at[Index(b)];
    for (const auto& [p, q, r] : block.Triangles)
      *out++ = {vertex[Index(p)], vertex[Index(q)], vertex[Index(r)]};
  });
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
  return Join(blocks, region.Y0, region.Side);
}

}  // namespace orvane::exports
