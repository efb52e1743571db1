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

}  // namespace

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
  RaiseRockRelief(rock, tables.SnapshotSettings, rng);
  ShapeEdges(rock, edges);

  DrawColours(rock, TBlendRamp(100, palette[ColourRock1].Rgb(), palette[ColourRock2].Rgb()), rng);

  SmoothLayer(map, LayerRock, 1, 3);
  MergeLayer(map, LayerRock, 1);
}

}  // namespace orvane
