/*
 * Computes the map's layer filters, shadows, pictures, rock erosion, drainage and mask resampling
 * by direct loops over cells and pixels. The routines don't call one another, except that
 * BlendColour does the mixing for the random colours, the layer merge, the haze and the sun. Most
 * of them change the map, field or buffer they are given, so the scan order is part of the result,
 * as is the order in which random draws are taken. Real values are rounded wherever they pass
 * through TReal48, and regrouping the arithmetic can change the last unit of a result.
 */
#include "plain_forms.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <queue>
#include <tuple>
#include <utility>
#include <vector>

#include "generate/shadows.h"
#include "generate/sun.h"
#include "model/map_options.h"
#include "model/numeric.h"
#include "render/aerial.h"
#include "render/sampling.h"

namespace orvane::plain {

// From 10 to 20 at step 1 of 4, a channel is 10 / 4 x 1 + 10 = 12.5, which truncates to 12.
TRGB BlendColour(int step, int steps, TRGB from, TRGB to) {
  if (steps <= 0) {
    // Setting both to 1 avoids the division by 0 and yields `to` in full.
    steps = 1;
    step = 1;
  }
  // Callers rely on this hold: MergeLayer passes heights above its scale, and DrawSun distances
  // beyond the glow.
  step = std::clamp(step, 0, steps);
  const auto channel = [&](int f, int t) {
    // The division comes before the multiplication, and the sum is rounded to 48 bits before it is
    // truncated. Another order could tip a channel that lies close to a whole number.
    const TReal48 v = static_cast<long double>(t - f) / steps * step + f;
    return Trunc(v);
  };
  return ClampRGB(channel(from.R, to.R), channel(from.G, to.G), channel(from.B, to.B));
}

// A draw is taken for every cell whether or not the height grows, so the generator ends in the
// same state for any Final heights. A draw equal to the height adds nothing.
void CountDrawsAbove(TMapLayer& layer, const TMapLayer& final, int passes, int bound,
                     TRandom& rng) {
  for (int pass = 0; pass < passes; ++pass)
    for (int y = GridLow; y <= GridHigh; ++y)
      for (int x = GridLow; x <= GridHigh; ++x)
        if (Random(rng, bound) > final.Height(x, y)) ++layer.Height(x, y);
}

void DrawColours(TMapLayer& layer, int steps, TRGB from, TRGB to, TRandom& rng) {
  for (int y = GridLow; y <= GridHigh; ++y)
    for (int x = GridLow; x <= GridHigh; ++x)
      layer.Colour(x, y) = plain::BlendColour(Random(rng, steps), steps, from, to);
}

// Each cell averages itself with the cells to the right, below and diagonally below. The scan
// reaches those three later, so a pass reads only values from before that pass; scanning backwards
// would feed new values in. The division drops the fraction: 1, 2, 2, 2 give 7 / 4 = 1. The
// outermost cells are read but not written.
void SmoothLayer(TMap& map, int layer, int heightPasses, int colourPasses) {
  TMapLayer& l = map.Layer(layer);
  for (int pass = 0; pass < heightPasses; ++pass)
    for (int y = GridLow + 1; y <= GridHigh - 1; ++y)
      for (int x = GridLow + 1; x <= GridHigh - 1; ++x)
        l.Height(x, y) = static_cast<std::uint16_t>(
            (l.Height(x, y) + l.Height(x + 1, y) + l.Height(x, y + 1) + l.Height(x + 1, y + 1)) /
            4);
  // Colour gets one pass more than asked for: 1 gives 2 passes and 3 gives 4, but 0 or less gives
  // none.
  const int colourPassCount = colourPasses >= 1 ? colourPasses + 1 : 0;
  for (int pass = 0; pass < colourPassCount; ++pass)
    for (int y = GridLow + 1; y <= GridHigh - 1; ++y)
      for (int x = GridLow + 1; x <= GridHigh - 1; ++x) {
        const TRGB p = l.Colour(x, y), q = l.Colour(x + 1, y), r = l.Colour(x, y + 1),
                   s = l.Colour(x + 1, y + 1);
        l.Colour(x, y) = ClampRGB((p.R + q.R + r.R + s.R) / 4, (p.G + q.G + r.G + s.G) / 4,
                                  (p.B + q.B + r.B + s.B) / 4);
      }
}

// Compares the surface (layer plus Final) with the mean surface of the right and lower neighbours.
// Both are visited later, so a cleared cell doesn't affect a later decision. With 105 here and 90
// and 95 ahead, the mean is 185 / 2 = 92 and the step 13, so a maxStep of 10 clears the cover.
void ClearSteepCover(TMap& map, int layer, int maxStep) {
  TMapLayer& l = map.Layer(layer);
  const TMapLayer& f = map.Final;
  for (int y = GridLow + 1; y <= GridHigh - 1; ++y)
    for (int x = GridLow + 1; x <= GridHigh - 1; ++x) {
      const int here = l.Height(x, y) + f.Height(x, y);
      const int ahead =
          (l.Height(x + 1, y) + f.Height(x + 1, y) + l.Height(x, y + 1) + f.Height(x, y + 1)) / 2;
      // Rises count like falls, but a rise to one neighbour and an equal fall to the other cancel
      // out in the mean.
      if (std::abs(here - ahead) > maxStep) l.Height(x, y) = 0;
    }
}

void MergeLayer(TMap& map, int layer, int scale) {
  const TMapLayer& l = map.Layer(layer);
  TMapLayer& f = map.Final;
  for (int y = GridLow; y <= GridHigh; ++y)
    for (int x = GridLow; x <= GridHigh; ++x) {
      f.Height(x, y) = static_cast<std::uint16_t>(ClampHeight(f.Height(x, y) + l.Height(x, y)));
      // The layer's height is the blend step: at 0 Final keeps its colour, at 3 with scale 4 it
      // moves three quarters of the way, and from `scale` upwards the layer's colour covers it. A
      // scale of 0 or less takes the layer's colour even where its height is 0.
      f.Colour(x, y) = plain::BlendColour(l.Height(x, y), scale, f.Colour(x, y), l.Colour(x, y));
    }
}

void ApplyShadows(TMapLayer& final, int direction, int elevation) {
  if (elevation == 90) return;
  const int drop = ShadowDrop(elevation);
  // Several rays can cross one cell. The flags ensure that it is darkened once, however many rays
  // shade it.
  std::vector<std::vector<bool>> shadowed(GridSize, std::vector<bool>(GridSize));
  // The ray sinks by `drop` per cell and restarts from any ground that reaches it. With a drop of
  // 5 and heights 100, 90, 92, the first cell is lit, the second lies below 95 and is shaded, and
  // the third reaches 90 and is lit, lifting the ray to 92. The direction must move x or y, or the
  // loop would not end.
  auto cast = [&](int x, int y) {
    int ray = final.Height(x, y);
    while (x >= GridLow + 1 && x <= GridHigh - 1 && y >= GridLow + 1 && y <= GridHigh - 1) {
      const int t = final.Height(x, y);
      ray -= drop;
      if (t >= ray)
        ray = t;
      else
        shadowed[x][y] = true;
      x += dX[direction];
      y += dY[direction];
    }
  };
  // Starting from all four sides covers every direction without choosing a side. A ray that starts
  // partway along another's path is no higher than that one there, so it adds no false shadow; one
  // that points outwards ends after its first cell.
  for (int l = GridLow + 1; l <= GridHigh - 1; ++l) {
    cast(l, GridLow + 1);
    cast(l, GridHigh - 1);
    cast(GridLow + 1, l);
    cast(GridHigh - 1, l);
  }
  const TReal48 factor = 1.4L;
  for (int y = GridLow + 1; y <= GridHigh - 1; ++y)
    for (int x = GridLow + 1; x <= GridHigh - 1; ++x)
      if (shadowed[x][y]) {
        const TRGB c = final.Colour(x, y);
        final.Colour(x, y) =
            ClampRGB(Round(c.R / factor), Round(c.G / factor), Round(c.B / factor));
      }
}

void PaintSatellite(const TMap& map, TRenderBuffer& buffer, int widest) {
  // The stride doubles until the picture fits: a side of 2049 with `widest` 1024 gives stride 2
  // and last = 1024.
  int stride = 1;
  while ((map.Side() - 1) / stride > widest) stride *= 2;
  const int last = (map.Side() - 1) / stride;
  // A wider buffer is accepted, and its columns beyond `last` keep what they held.
  if (buffer.Height() != last + 1 || buffer.Width() < last + 1) buffer.Resize(last + 1, last + 1);
  for (int x = 0; x <= last; ++x)
    for (int y = 0; y <= last; ++y) buffer[x][y] = ClampRGB(0, 0, 0);
  for (int y = 2; y <= last - 3; ++y)
    for (int x = 2; x <= last - 3; ++x)
      buffer[x][y] = SampleColour(map, x * stride * 1.0L, y * stride * 1.0L);
}

void PaintAerialLand(const TMap& map, const TTables& tables, TRenderBuffer& buffer) {
  PaintAerialLand(map, tables, buffer, DefaultAerialSize(map.Side()));
}

void PaintAerialLand(const TMap& map, const TTables& tables, TRenderBuffer& buffer,
                     TPictureSize picture) {
  const TMapScale scale = ScaleOf(map.Side());
  // k is the number of this map's cells per cell of a 512-cell map, so k x cellWidth stays 512 and
  // the world's extent doesn't depend on the map's size.
  const long double k = static_cast<long double>(scale.Fine) / scale.Coarse;
  const long double cellWidth = 512.0L / k;  // world units across one cell of this map
  const long double mapWidth = 512.0L * k;   // cells across the map
  // Adding 256 before the division rounds halves up: a height of 256 gives 13312 / 512 = 26.
  const int runLength = std::max(1, (51 * picture.Height + 256) / 512);
  const TRGB sky = tables.SnapshotPalette[ColourSky].Rgb();
  buffer.Resize(picture.Width + 1, picture.Height + 1);
  // Resize keeps the old pixels when the size is unchanged, so the sky must be laid over them
  // first.
  for (auto& column : buffer) column.fill(sky);
  const TCamera camera = MakeCamera(map, picture);
  // Small d is the far end, where the haze is almost pure sky. Going from there towards the viewer
  // lets nearer land paint over farther land.
  TReal48 d = 2.0L * k;
  do {
    const TReal48 worldY = d * cellWidth;
    const int rowWidth = ProjectPoint(camera, 262144.0L, worldY, 0).ScreenX -
                         ProjectPoint(camera, 0, worldY, 0).ScreenX;
    // One step is the number of cells that one screen column spans at this depth: 512 cells over
    // 1024 columns give 0.5. Here rowWidth must not be 0.
    const TReal48 lateralStep = mapWidth / rowWidth;
    TReal48 l = 2.0L * k;
    do {
      const int height = SampleHeight(map, l, d);
      const TProjected q = ProjectPoint(camera, l * cellWidth, worldY, height);
      // This test is the only guard on ScreenX and ScreenY before they index the buffer.
      if (q.Visible) {
        const TRGB colour =
            plain::BlendColour(Trunc(d), static_cast<int>(512 * k), sky, SampleColour(map, l, d));
        const int lastRow = std::min(q.ScreenY + runLength - 1, picture.Height);
        for (int y = q.ScreenY; y <= lastRow; ++y) buffer[q.ScreenX][y] = colour;
      }
      // The position is a running sum rounded to 48 bits at each step. Computing it as a multiple
      // of the step could sample slightly different places.
      l = l + lateralStep;
    } while (l <= 510.0L * k);
    d = d + 0.25L;
  } while (d <= 510.0L * k);
}

void DrawSun(TRenderBuffer& buffer, const TTables& tables) {
  const int width = buffer.Width() - 1;
  const int height = buffer.Height() - 1;
  const int direction = tables.SnapshotSettings[RowDirection].Value;
  int sunX = 0;
  switch (direction) {
    case 0: sunX = width / 2; break;
    case 1: sunX = width; break;
    case 7: sunX = 0; break;
    // For other directions the picture is left as it is.
    default: return;
  }
  const int elevation = tables.SnapshotSettings[RowElevation].Value;
  // The row may be negative: at elevation 45 and height 512 it is -104, above the picture, and
  // only the glow can reach in. Using floor keeps the rounding the same on both sides of 0.
  const int sunY = static_cast<int>(std::floor((256 - 8 * elevation) * height / 512.0L + 0.5L));
  const long double discRadius = 15.0L * height / 512;
  const int glowSteps = 512 * width / 1024;
  const TRGB sunlight = tables.SnapshotPalette[ColourSunlight].Rgb();
  const TRGB disc = plain::BlendColour(1, 2, ClampRGB(255, 255, 255), sunlight);
  for (int x = 0; x <= width; ++x) {
    for (int y = 0; y <= height; ++y) {
      const std::int32_t across = sunX - x;
      const std::int32_t down = sunY - y;
      const TReal48 dist = std::sqrt(static_cast<long double>(across * across + down * down));
      const TRGB p = buffer[x][y];
      // The glow starts halfway between sunlight and the pixel and fades to the pixel at
      // glowSteps. With sunlight 200 over a pixel of 100, it is 150 at the centre and 125 halfway
      // out.
      const TRGB glow = plain::BlendColour(1, 2, sunlight, p);
      buffer[x][y] = plain::BlendColour(Round(dist), glowSteps, glow, p);
      if (dist < discRadius) buffer[x][y] = disc;
    }
  }
}

void ThermalErosion(THeightField& field, float talus, int rounds) {
  const int side = field.Side;
  const int dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, -1, 1};  // west, east, up, down
  const auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < side && y < side; };
  std::vector<float> share(field.Z.size());
  for (int round = 0; round < rounds; ++round) {
    // Each round reads this copy, so the order of the cells doesn't matter and what one cell gives
    // is what its neighbours take, up to rounding.
    const THeightField before = field;
    for (int x = 0; x < side; ++x)
      for (int y = 0; y < side; ++y) {
        const float h = before.At(x, y) - talus;
        float total = 0, largest = 0;
        for (int n = 0; n < 4; ++n) {
          if (!inside(x + dx[n], y + dy[n])) continue;
          const float excess = std::max(h - before.At(x + dx[n], y + dy[n]), 0.0f);
          total += excess;
          largest = std::max(largest, excess);
        }
        // Scaling by the share limits the total given to half the largest excess. At height 10
        // with talus 1 and neighbours 5, 8, 10, 10, the excesses are 4 and 1, the share is 0.4,
        // and 1.6 + 0.4 = 2 is given. The test for a positive total avoids 0 / 0 on gentle ground.
        share[static_cast<std::size_t>(x) * static_cast<std::size_t>(side) +
              static_cast<std::size_t>(y)] = total > 0 ? 0.5f * largest / total : 0.0f;
      }
    const auto shareAt = [&](int x, int y) {
      return share[static_cast<std::size_t>(x) * static_cast<std::size_t>(side) +
                   static_cast<std::size_t>(y)];
    };
    for (int x = 0; x < side; ++x)
      for (int y = 0; y < side; ++y) {
        const float h = before.At(x, y);
        float given = 0, taken = 0;
        for (int n = 0; n < 4; ++n) {
          const int nx = x + dx[n], ny = y + dy[n];
          if (!inside(nx, ny)) continue;
          // Talus is subtracted last here but first in the share loop. In single precision the two
          // groupings can differ in the last bit, so they must stay as they are.
          given += std::max(h - before.At(nx, ny) - talus, 0.0f);
          taken += shareAt(nx, ny) * std::max(before.At(nx, ny) - h - talus, 0.0f);
        }
        field.At(x, y) = h - shareAt(x, y) * given + taken;
      }
  }
}

// Needs at least two nodes a side, and side - 1 must be a multiple of nodes - 1, or the nodes
// don't fall on the map's cells.
void LayErodedLattice(TMap& map, const THeightField& lattice, const std::uint16_t* latticeRock) {
  const int side = map.Side(), nodes = lattice.Side, k = (side - 1) / (nodes - 1);
  // Rock is overwritten cell by cell below, while later cells still need the old heights at their
  // nodes, hence the copy.
  const std::vector<std::uint16_t> rock(map.Rock.Heights(), map.Rock.Heights() + map.Rock.Cells());
  const auto at = [&](int x, int y) {
    return static_cast<std::size_t>(x) * static_cast<std::size_t>(side) + static_cast<std::size_t>(y);
  };
  const auto nodeAt = [&](int x, int y) {
    return static_cast<std::size_t>(x) * static_cast<std::size_t>(nodes) +
           static_cast<std::size_t>(y);
  };
  const auto bilinear = [](float f00, float f01, float f10, float f11, float u, float v) {
    return (1 - u) * ((1 - v) * f00 + v * f01) + u * ((1 - v) * f10 + v * f11);
  };
  float largestGain = 0;
  for (std::size_t i = 0; i < lattice.Z.size(); ++i)
    largestGain = std::max(largestGain, lattice.Z[i] - latticeRock[i]);
  map.Sediment.assign(map.Rock.Cells(), 0);
  for (int x = 0; x < side; ++x)
    for (int y = 0; y < side; ++y) {
      // The last row and column have no square of their own, so they use the one before with
      // weight 1: with k = 4 and 5 nodes, x = 16 gives nx = 3 and u = 1.
      const int nx = std::min(x / k, nodes - 2), ny = std::min(y / k, nodes - 2);
      const float u = static_cast<float>(x - nx * k) * (1.0f / static_cast<float>(k));
      const float v = static_cast<float>(y - ny * k) * (1.0f / static_cast<float>(k));
      const auto corners = [&](const auto& value) {
        return bilinear(value(nx, ny), value(nx, ny + 1), value(nx + 1, ny), value(nx + 1, ny + 1),
                        u, v);
      };
      const float eroded = corners([&](int a, int b) { return lattice.Z[nodeAt(a, b)]; });
      const float rockNodes = corners([&](int a, int b) {
        return static_cast<float>(rock[at(a * k, b * k)]);
      });
      const float gain = corners([&](int a, int b) {
        return lattice.Z[nodeAt(a, b)] - latticeRock[nodeAt(a, b)];
      });
      // This is the fine relief the lattice can't hold. Between rock nodes of 100 and 200, a cell
      // of 160 has a detail of 10; if erosion leaves the nodes at 90 and 180, it becomes 135 + 10
      // = 145.
      const float detail = static_cast<float>(rock[at(x, y)]) - rockNodes;
      const long h = std::lround(static_cast<double>(eroded) + static_cast<double>(detail));
      const auto height = static_cast<std::uint16_t>(std::clamp(h, 0L, 65535L));
      map.Rock.Heights()[at(x, y)] = height;
      map.Final.Heights()[at(x, y)] = height;
      map.Final.Colours()[at(x, y)] = height >= 1 ? map.Rock.Colours()[at(x, y)] : TRGB{};
      // A quarter of the largest gain gives 255 x 0.5 + 0.5 = 128. The cap at 1 keeps a rounding
      // excess from overflowing the byte.
      if (gain > 0 && largestGain > 0)
        map.Sediment[at(x, y)] = static_cast<std::uint8_t>(
            255.0f * std::sqrt(std::min(1.0f, gain / largestGain)) + 0.5f);
    }
}

void RouteFlow(int side, const std::uint16_t* heights, int seaLevel, TFlowRouting& routing) {
  const std::size_t cells = static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
  const auto index = [&](int x, int y) {
    return static_cast<std::size_t>(x) * static_cast<std::size_t>(side) +
           static_cast<std::size_t>(y);
  };
  const auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < side && y < side; };
  const auto sea = [&](int x, int y) { return heights[index(x, y)] < seaLevel; };
  routing.Side = side;
  routing.Link.assign(cells, DrainsOut);
  routing.Level.assign(cells, 0);
  routing.Order.clear();
  std::vector<bool> opened(cells, false);
  // (level, when opened, x, y), the smallest first.
  using TOpen = std::tuple<int, long, int, int>;
  // The count differs for each entry, so ties in level go to the earlier one and x and y never
  // decide.
  std::priority_queue<TOpen, std::vector<TOpen>, std::greater<>> open;
  long count = 0;
  // Cells are marked when queued, not when taken, so none is queued twice.
  const auto openCell = [&](int x, int y, int level, std::uint8_t link) {
    opened[index(x, y)] = true;
    routing.Level[index(x, y)] = static_cast<std::uint16_t>(level);
    routing.Link[index(x, y)] = link;
    open.emplace(level, count++, x, y);
  };
  for (int x = 0; x < side; ++x)
    for (int y = 0; y < side; ++y) {
      if (sea(x, y)) {
        // Sea counts as opened, so the flood doesn't enter it and it doesn't appear in Order.
        opened[index(x, y)] = true;
        routing.Level[index(x, y)] = heights[index(x, y)];
        continue;
      }
      // The edge test comes first because the neighbour test below reads all eight neighbours
      // without a bounds check.
      if (x == 0 || y == 0 || x == side - 1 || y == side - 1) {
        openCell(x, y, heights[index(x, y)], DrainsOut);
        continue;
      }
      for (int n = 0; n < 8; ++n)
        if (sea(x + NeighbourDx[n], y + NeighbourDy[n])) {
          openCell(x, y, heights[index(x, y)], static_cast<std::uint8_t>(n));
          break;
        }
    }
  while (!open.empty()) {
    const auto [level, when, x, y] = open.top();
    open.pop();
    // Levels leave the queue in rising order, so a land cell's receiver, whether its opener or a
    // lower neighbour, stands before it in Order. Walking Order backwards therefore meets each
    // cell before its receiver.
    routing.Order.push_back(static_cast<std::int32_t>(index(x, y)));
    for (int n = 0; n < 8; ++n) {
      const int nx = x + NeighbourDx[n], ny = y + NeighbourDy[n];
      if (!inside(nx, ny) || opened[index(nx, ny)]) continue;
      // Taking the higher value fills pits: a cell of height 30 opened from level 50 gets level
      // 50. The link 7 - n points back to the opener, which relies on the neighbour tables listing
      // opposite directions at n and 7 - n.
      openCell(nx, ny, std::max<int>(heights[index(nx, ny)], level),
               static_cast<std::uint8_t>(7 - n));
    }
  }
  const std::vector<std::uint16_t> level(routing.Level.begin(), routing.Level.end());
  for (int x = 0; x < side; ++x)
    for (int y = 0; y < side; ++y) {
      const std::size_t i = index(x, y);
      // Sea and edge cells stop here, so the cells that go on have all eight neighbours. On a
      // filled flat no drop is positive, and the link from the flood still leads out.
      if (routing.Link[i] == DrainsOut) continue;
      std::int64_t steepest = 0;
      for (int n = 0; n < 8; ++n) {
        const int drop = level[i] - level[index(x + NeighbourDx[n], y + NeighbourDy[n])];
        if (drop > 0 && Steepness(drop, n) > steepest) {
          steepest = Steepness(drop, n);
          routing.Link[i] = static_cast<std::uint8_t>(n);
        }
      }
    }
}

exports::TMaskPlanes ResampleMasks(const exports::TMaskPlanes& masks, int side, int size) {
  using exports::CoverCount;
  const double width = static_cast<double>(side) / size;
  // The cells pixel i overlaps along one axis, with their weights.
  const auto overlaps = [&](int i) {
    std::vector<std::pair<int, double>> cells;
    const double from = i * width, to = (i + 1) * width;
    // With 3 cells onto 2 pixels the width is 1.5: pixel 0 takes cell 0 with weight 2/3 and cell 1
    // with weight 1/3.
    for (int cell = static_cast<int>(from); cell < side && cell < to; ++cell) {
      const double overlap = std::min<double>(cell + 1, to) - std::max<double>(cell, from);
      if (overlap > 0) cells.push_back({cell, overlap / width});
    }
    return cells;
  };
  exports::TMaskPlanes out;
  for (auto& plane : out) plane.assign(static_cast<std::size_t>(size) * size, 0);
  for (int x = 0; x < size; ++x)
    for (int y = 0; y < size; ++y) {
      double shares[CoverCount] = {};
      for (const auto& [cx, wx] : overlaps(x))
        for (const auto& [cy, wy] : overlaps(y))
          for (int c = 0; c < CoverCount; ++c)
            shares[c] += wx * wy * masks[c][static_cast<std::size_t>(cx) * side + cy];
      int whole[CoverCount];
      double remainder[CoverCount];
      int given = 0;
      for (int c = 0; c < CoverCount; ++c) {
        // The small addend keeps a share such as 84.9999999999, a rounding error short of 85, from
        // losing a unit.
        whole[c] = static_cast<int>(std::floor(shares[c] + 1e-9));
        remainder[c] = shares[c] - whole[c];
        given += whole[c];
      }
      for (; given < 255; ++given) {
        int best = CoverCount - 1;
        // Scanning down with a strict comparison leaves ties with the higher index. Shares of
        // 100.5, 100.5 and 54 leave one unit over, which goes to the later of the two halves.
        for (int c = CoverCount - 2; c >= 0; --c)
          if (remainder[c] > remainder[best]) best = c;
        ++whole[best];
        // A value of -1 is below any real remainder, even one made slightly negative by the
        // addend, so a cover isn't picked again before the others have had their turn.
        remainder[best] = -1;
      }
      for (int c = 0; c < CoverCount; ++c)
        out[c][static_cast<std::size_t>(x) * size + y] = static_cast<std::uint8_t>(whole[c]);
    }
  return out;
}

}  // namespace orvane::plain
