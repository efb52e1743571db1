#include "generate/rock.h"

#include <algorithm>
#include <cstdlib>

#include "generate/edges.h"
#include "generate/filters.h"
#include "generate/grid_draws.h"
#include "model/colour.h"
#include "model/map_options.h"
#include "system/parallel.h"

namespace orvane {

int DisplacedMidpoint(const TMapLayer& rock, TRandom& rng, int xa, int ya, int xb, int yb, int xc,
                      int yc, int xd, int yd) {
  const int hA = rock.Height(xa, ya), hB = rock.Height(xb, yb);
  const int hC = rock.Height(xc, yc), hD = rock.Height(xd, yd);

  const int spanAD = std::abs(hA - hD) / 2;
  const int valueAD = (hA + hD) / 2 - spanAD + Random(rng, 2 * spanAD);
  const int spanBC = std::abs(hB - hC) / 2;
  const int valueBC = (hB + hC) / 2 + spanBC - Random(rng, 2 * spanBC);

  const int mid = (valueAD + valueBC) / 2;
  const int span = std::abs(valueAD - valueBC) / 2;
  const int down = Random(rng, span);
  const int up = Random(rng, span);
  return (2 * mid - down + up) / 2;
}

namespace {

constexpr int kDrawsPerMidpoint = 4;

void RaisePeaks(TMapLayer& rock, const TSettingsTable& settings, int spacing, TRandom& rng) {
  const int high = rock.High();
  const int heightMax = settings[RowHeightMax].Value;
  const int growRate = settings[RowGrowRate].Value;
  for (;;) {
    const int x = Random(rng, high + spacing) / spacing * spacing;
    const int y = Random(rng, high + spacing) / spacing * spacing;
    int raised = rock.Height(x, y) + Random(rng, growRate / 2) + growRate / 2;
    if (raised >= heightMax) raised = heightMax;
    rock.Height(x, y) = static_cast<std::uint16_t>(raised);
    if (raised == heightMax) return;
  }
}

// The calls of one sub-pass are independent of each other (each reads only cells set before the
// sub-pass) and make four draws each, so the calls from index c on start from the sequence jumped
// 4c draws ahead: large sub-passes are split over the cores, in parts of whole outer steps, and
// give the values and leave the state that one call after another would.
constexpr int kCallsWorthSplitting = 100000;

// Runs `call(i, j, rng)` for i in 0..outer-1 (outer loop) and j in 0..inner-1 (inner loop).
template <typename Call>
void SubPass(int outer, int inner, TRandom& rng, Call&& call) {
  const std::uint32_t start = rng.RandSeed;
  const auto callsBefore = [inner](int i) {
    return static_cast<std::uint64_t>(i) * static_cast<std::uint64_t>(inner);
  };
  const int worth = inner > 0 ? (kCallsWorthSplitting + inner - 1) / inner : outer + 1;
  ForEachPart(outer, worth, [&](int first, int end) {
    TRandom part{RandomJump(kDrawsPerMidpoint * callsBefore(first)).Apply(start)};
    for (int i = first; i < end; ++i)
      for (int j = 0; j < inner; ++j) call(i, j, part);
  });
  rng.RandSeed = RandomJump(kDrawsPerMidpoint * callsBefore(outer)).Apply(start);
}

void Subdivide(TMapLayer& rock, int spacing, TRandom& rng) {
  const int high = rock.High();
  auto set = [&](TRandom& r, int x, int y, int xa, int ya, int xb, int yb, int xc, int yc, int xd,
                 int yd) {
    rock.Height(x, y) =
        static_cast<std::uint16_t>(DisplacedMidpoint(rock, r, xa, ya, xb, yb, xc, yc, xd, yd));
  };
  for (int s = spacing, m = spacing / 2; s != 1; s /= 2, m /= 2) {
    const int n = high / s;  // lattice squares along a side
    // Centres of the lattice squares: X from m, Y from m.
    SubPass(n, n, rng, [&](int i, int j, TRandom& r) {
      const int x = m + i * s, y = m + j * s;
      set(r, x, y, x + m, y + m, x + m, y - m, x - m, y + m, x - m, y - m);
    });
    // Midpoints of the border edges, four per P from m.
    SubPass(n, 4, rng, [&](int i, int j, TRandom& r) {
      const int p = m + i * s;
      switch (j) {
        case 0: set(r, p, 0, p + m, 0, p - m, 0, p, m, p, m); break;
        case 1: set(r, p, high, p + m, high, p - m, high, p, high - m, p, high - m); break;
        case 2: set(r, 0, p, 0, p + m, 0, p - m, m, p, m, p); break;
        default: set(r, high, p, high, p + m, high, p - m, high - m, p, high - m, p); break;
      }
    });
    // Halfway in X between two nodes: X from m, Y from s.
    SubPass(n, n - 1, rng, [&](int i, int j, TRandom& r) {
      const int x = m + i * s, y = s + j * s;
      set(r, x, y, x, y + m, x, y - m, x + m, y, x - m, y);
    });
    // Halfway in Y between two nodes: X from s, Y from m.
    SubPass(n - 1, n, rng, [&](int i, int j, TRandom& r) {
      const int x = s + i * s, y = m + j * s;
      set(r, x, y, x, y + m, x, y - m, x + m, y, x - m, y);
    });
  }
}

// The fine levels of a window of a map of scale k >= 2 (TMapWindow): the midpoints at spacing k
// and below, whose draws follow the classic levels'. A call's draws are found by jumping the
// sequence to it; a call is made where its cell and the four it reads lie in the window, so the
// window's cells further than 2k from its inner edges are the whole map's (each level of half m
// reads m away, and its second sub-passes read the first's).
class TWindowSubdivision {
 public:
  TWindowSubdivision(TMapLayer& rock, const TMapWindow& window)
      : rock_(rock), window_(window), high_(window.Side - 1) {}

  void Level(int s, TRandom& rng) {
    const int m = s / 2, n = high_ / s;
    // Centres: the corners lie diagonally, m away.
    Grid(n, n, m, m, s, m, true, rng);
    Border(n, m, s, rng);
    Grid(n, n - 1, m, s, s, m, false, rng);  // halfway in X between two nodes
    Grid(n - 1, n, s, m, s, m, false, rng);  // halfway in Y between two nodes
  }

 private:
  bool Holds(int x, int y) const {
    const int side = rock_.Side();
    return x >= window_.X0 && y >= window_.Y0 && x < window_.X0 + side && y < window_.Y0 + side;
  }
  void Set(TRandom& r, int x, int y, int xa, int ya, int xb, int yb, int xc, int yc, int xd,
           int yd) {
    const int ox = window_.X0, oy = window_.Y0;
    rock_.Height(x - ox, y - oy) = static_cast<std::uint16_t>(DisplacedMidpoint(
        rock_, r, xa - ox, ya - oy, xb - ox, yb - oy, xc - ox, yc - oy, xd - ox, yd - oy));
  }

  // The calls (i, j) of a sub-pass over cells [x0 + i s, y0 + j s], reading `m` away: diagonally
  // (A = +m +m, B = +m -m, C = -m +m, D = -m -m) or across (A = +Y, B = -Y, C = +X, D = -X).
  void Grid(int outer, int inner, int x0, int y0, int s, int m, bool diagonal, TRandom& rng) {
    const std::uint32_t start = rng.RandSeed;
    rng.RandSeed = RandomJump(std::uint64_t{kDrawsPerMidpoint} * static_cast<std::uint64_t>(outer) *
                              static_cast<std::uint64_t>(std::max(inner, 0)))
                       .Apply(start);
    if (outer <= 0 || inner <= 0) return;
    const int side = rock_.Side();
    // The indices whose cell and readings lie in [low, low + side).
    const auto range = [&](int origin, int low, int count, int& first, int& last) {
      const int from = low + m - origin, to = low + side - 1 - m - origin;
      first = std::max(0, from <= 0 ? 0 : (from + s - 1) / s);
      last = std::min(count - 1, to < 0 ? -1 : to / s);
    };
    int iFirst, iLast, jFirst, jLast;
    range(x0, window_.X0, outer, iFirst, iLast);
    range(y0, window_.Y0, inner, jFirst, jLast);
    if (iFirst > iLast || jFirst > jLast) return;
    ForEachPart(iLast - iFirst + 1, 64, [&](int first, int end) {
      for (int i = iFirst + first; i < iFirst + end; ++i) {
        TRandom r{RandomJump(std::uint64_t{kDrawsPerMidpoint} *
                             (static_cast<std::uint64_t>(i) * static_cast<std::uint64_t>(inner) +
                              static_cast<std::uint64_t>(jFirst)))
                      .Apply(start)};
        const int x = x0 + i * s;
        for (int j = jFirst; j <= jLast; ++j) {
          const int y = y0 + j * s;
          if (diagonal)
            Set(r, x, y, x + m, y + m, x + m, y - m, x - m, y + m, x - m, y - m);
          else
            Set(r, x, y, x, y + m, x, y - m, x + m, y, x - m, y);
        }
      }
    });
  }

  // Midpoints of the map's border edges, four per P from m, as Subdivide makes them.
  void Border(int n, int m, int s, TRandom& rng) {
    const int high = high_;
    for (int i = 0; i < n; ++i) {
      const int p = m + i * s;
      const int cells[4][10] = {
          {p, 0, p + m, 0, p - m, 0, p, m, p, m},
          {p, high, p + m, high, p - m, high, p, high - m, p, high - m},
          {0, p, 0, p + m, 0, p - m, m, p, m, p},
          {high, p, high, p + m, high, p - m, high - m, p, high - m, p}};
      for (const auto& c : cells) {
        bool inside = true;
        for (int e = 0; e < 10; e += 2) inside = inside && Holds(c[e], c[e + 1]);
        if (inside)
          Set(rng, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9]);
        else
          SkipDraws(rng, kDrawsPerMidpoint);
      }
    }
  }

  TMapLayer& rock_;
  TMapWindow window_;
  int high_;
};

}  // namespace

void RaiseWindowRelief(TMapLayer& rock, const TMapWindow& window, const TSettingsTable& settings,
                       TRandom& rng) {
  const TMapScale scale = ScaleOf(window.Side);
  const int k = scale.Fine;
  // The classic levels, with the classic draws: the classic map's relief on the lattice nodes.
  TMap classic(GridSize);
  RaiseRockRelief(classic.Rock, settings, rng);
  const auto base = static_cast<std::uint16_t>(settings[RowHeightMin].Value);
  std::fill_n(rock.Heights(), rock.Cells(), base);
  const int side = rock.Side();
  for (int x = 0; x < side; ++x) {
    if ((window.X0 + x) % k != 0) continue;
    for (int y = (k - window.Y0 % k) % k; y < side; y += k)
      rock.Height(x, y) = classic.Rock.Height((window.X0 + x) / k, (window.Y0 + y) / k);
  }
  TWindowSubdivision subdivision(rock, window);
  for (int s = k; s >= 2; s /= 2) subdivision.Level(s, rng);
}

void RaiseRockRelief(TMapLayer& rock, const TSettingsTable& settings, TRandom& rng) {
  const int spacing = ScaleOf(rock.Side()).Cells(GrowScaleSpacing[settings[RowGrowScale].Value]);
  const auto base = static_cast<std::uint16_t>(settings[RowHeightMin].Value);
  std::fill_n(rock.Heights(), rock.Cells(), base);
  RaisePeaks(rock, settings, spacing, rng);
  Subdivide(rock, spacing, rng);
}

void AddRock(TMap& map, const TTables& tables, TRandom& rng, TEdges edges) {
  const TPaletteTable& palette = tables.SnapshotPalette;
  TMapLayer& rock = map.Rock;
  if (map.IsWhole())
    RaiseRockRelief(rock, tables.SnapshotSettings, rng);
  else
    RaiseWindowRelief(rock, map.Window(), tables.SnapshotSettings, rng);
  ShapeEdges(rock, edges, map.Window());

  DrawColours(rock, TBlendRamp(100, palette[ColourRock1].Rgb(), palette[ColourRock2].Rgb()), rng,
              map.Window());

  SmoothLayer(map, LayerRock, 1, 3);
  MergeLayer(map, LayerRock, 1);
}

}  // namespace orvane
