#include "generate/rock.h"

#include <cstdlib>

#include "generate/filters.h"
#include "generate/grid_draws.h"
#include "model/colour.h"

namespace orvane {

int DisplacedMidpoint(const TMapLayer& rock, TRandom& rng, int xa, int ya, int xb, int yb, int xc, int yc, int xd,
                      int yd) {
  const int hA = rock[xa][ya].Height, hB = rock[xb][yb].Height;
  const int hC = rock[xc][yc].Height, hD = rock[xd][yd].Height;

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

void RaisePeaks(TMapLayer& rock, const TSettingsTable& settings, int spacing, TRandom& rng) {
  const int heightMax = settings[RowHeightMax].Value;
  const int growRate = settings[RowGrowRate].Value;
  for (;;) {
    const int x = Random(rng, 512 + spacing) / spacing * spacing;
    const int y = Random(rng, 512 + spacing) / spacing * spacing;
    int raised = rock[x][y].Height + Random(rng, growRate / 2) + growRate / 2;
    if (raised >= heightMax) raised = heightMax;
    rock[x][y].Height = static_cast<std::uint16_t>(raised);
    if (raised == heightMax) return;
  }
}

void Subdivide(TMapLayer& rock, int spacing, TRandom& rng) {
  auto set = [&](int x, int y, int xa, int ya, int xb, int yb, int xc, int yc, int xd, int yd) {
    rock[x][y].Height = static_cast<std::uint16_t>(DisplacedMidpoint(rock, rng, xa, ya, xb, yb, xc, yc, xd, yd));
  };
  for (int s = spacing, m = spacing / 2; s != 1; s /= 2, m /= 2) {
    for (int x = m; x <= 512 - m; x += s)  // centres of the lattice squares
      for (int y = m; y <= 512 - m; y += s) set(x, y, x + m, y + m, x + m, y - m, x - m, y + m, x - m, y - m);
    for (int p = m; p <= 512 - m; p += s) {  // midpoints of the border edges
      set(p, 0, p + m, 0, p - m, 0, p, m, p, m);
      set(p, 512, p + m, 512, p - m, 512, p, 512 - m, p, 512 - m);
      set(0, p, 0, p + m, 0, p - m, m, p, m, p);
      set(512, p, 512, p + m, 512, p - m, 512 - m, p, 512 - m, p);
    }
    for (int x = m; x <= 512 - m; x += s)  // halfway in X between two nodes
      for (int y = s; y <= 512 - m; y += s) set(x, y, x, y + m, x, y - m, x + m, y, x - m, y);
    for (int x = s; x <= 512 - m; x += s)  // halfway in Y between two nodes
      for (int y = m; y <= 512 - m; y += s) set(x, y, x, y + m, x, y - m, x + m, y, x - m, y);
  }
}

}  // namespace

void AddRock(TMap& map, const TTables& tables, TRandom& rng) {
  const TSettingsTable& settings = tables.SnapshotSettings;
  const TPaletteTable& palette = tables.SnapshotPalette;
  TMapLayer& rock = map.Rock;
  const int spacing = GrowScaleSpacing[settings[RowGrowScale].Value];

  const auto base = static_cast<std::uint16_t>(settings[RowHeightMin].Value);
  for (int x = GridLow; x <= GridHigh; ++x)
    for (int y = GridLow; y <= GridHigh; ++y) rock[x][y].Height = base;

  RaisePeaks(rock, settings, spacing, rng);
  Subdivide(rock, spacing, rng);

  DrawColours(rock, TBlendRamp(100, palette[ColourRock1].Rgb(), palette[ColourRock2].Rgb()), rng);

  SmoothLayer(map, LayerRock, 1, 3);
  MergeLayer(map, LayerRock, 1);
}

}  // namespace orvane
