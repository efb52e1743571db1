#include "generate/erosion.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numeric>

#include "system/parallel.h"
#include "model/random.h"

namespace orvane {

namespace {

// A classic cell is 256 height units wide; a cell of a map of scale k is 256 / k.
constexpr double kClassicCellHeight = 256.0;

struct TSample {
  float Height;
  float GradientX;
  float GradientY;
};

// The bilinear surface at (x, y), 0 <= x, y < side - 1, and its slope within the cell.
TSample Sample(const THeightField& field, float x, float y) {
  const int cx = static_cast<int>(x), cy = static_cast<int>(y);
  const float u = x - static_cast<float>(cx), v = y - static_cast<float>(cy);
  const float h00 = field.At(cx, cy), h10 = field.At(cx + 1, cy);
  const float h01 = field.At(cx, cy + 1), h11 = field.At(cx + 1, cy + 1);
  const float gx = (h10 - h00) * (1 - v) + (h11 - h01) * v;
  const float gy = (h01 - h00) * (1 - u) + (h11 - h10) * u;
  const float h = h00 * (1 - u) * (1 - v) + h10 * u * (1 - v) + h01 * (1 - u) * v + h11 * u * v;
  return {h, gx, gy};
}

// Lays `amount` on the four corners of the cell holding (x, y), by bilinear weights.
void Lay(THeightField& field, float x, float y, float amount, TErosionTraces* traces) {
  const int cx = static_cast<int>(x), cy = static_cast<int>(y);
  const float u = x - static_cast<float>(cx), v = y - static_cast<float>(cy);
  const int xs[4] = {cx, cx + 1, cx, cx + 1}, ys[4] = {cy, cy, cy + 1, cy + 1};
  const float ws[4] = {(1 - u) * (1 - v), u * (1 - v), (1 - u) * v, u * v};
  for (int i = 0; i < 4; ++i) {
    field.At(xs[i], ys[i]) += amount * ws[i];
    if (traces != nullptr)
      traces->Deposit[static_cast<std::size_t>(xs[i]) * static_cast<std::size_t>(field.Side) + static_cast<std::size_t>(ys[i])] +=
          amount * ws[i];
  }
}

}  // namespace

namespace {

// The cells a droplet takes sediment from: those closer than the radius to its cell, weighted by
// how much closer.
struct TBrush {
  explicit TBrush(int radius) {
    for (int dx = -radius; dx <= radius; ++dx)
      for (int dy = -radius; dy <= radius; ++dy) {
        const float d = std::sqrt(static_cast<float>(dx * dx + dy * dy));
        if (d >= static_cast<float>(radius)) continue;
        Cells.push_back({dx, dy, static_cast<float>(radius) - d});
        Total += static_cast<float>(radius) - d;
      }
    Radius = radius;
  }
  struct TCell {
    int Dx, Dy;
    float Weight;
  };
  std::vector<TCell> Cells;
  float Total = 0;
  int Radius = 0;
};

void Droplet(THeightField& field, float x, float y, const TDropletRules& rules, const TBrush& brush,
             TErosionTraces* traces, TErosionTotals& totals) {
  const int side = field.Side;
  float dirX = 0, dirY = 0, speed = 1, water = 1, sediment = 0;
  for (int life = 0; life < rules.Lifetime; ++life) {
    const int cx = static_cast<int>(x), cy = static_cast<int>(y);
    if (traces != nullptr) traces->Flow[static_cast<std::size_t>(cx) * static_cast<std::size_t>(side) + static_cast<std::size_t>(cy)] += 1;
    const TSample here = Sample(field, x, y);
    dirX = dirX * rules.Inertia - here.GradientX * (1 - rules.Inertia);
    dirY = dirY * rules.Inertia - here.GradientY * (1 - rules.Inertia);
    const float length = std::sqrt(dirX * dirX + dirY * dirY);
    if (length == 0) break;  // level ground: the droplet stays and sinks in
    dirX /= length;
    dirY /= length;
    const float nx = x + dirX, ny = y + dirY;
    if (!(nx >= 0 && ny >= 0 && nx < static_cast<float>(side - 1) && ny < static_cast<float>(side - 1))) {
      totals.LeftMap += sediment;  // carried across the border
      return;
    }
    const float drop = Sample(field, nx, ny).Height - here.Height;
    const float capacity = std::max(-drop * speed * water * rules.Capacity, rules.MinCapacity);
    if (sediment > capacity || drop > 0) {
      // Climbing, it fills the hole behind it (no more than it holds); slowing, it drops a share of
      // its surplus.
      const float amount = drop > 0 ? std::min(drop, sediment) : (sediment - capacity) * rules.Deposit;
      sediment -= amount;
      Lay(field, x, y, amount, traces);
      totals.Deposited += amount;
    } else {
      // Taking up sediment from the cells around, never more than the drop, never below zero.
      const float want = std::min((capacity - sediment) * rules.Erode, -drop);
      const bool inside = cx >= brush.Radius && cy >= brush.Radius && cx < side - brush.Radius && cy < side - brush.Radius;
      float weights = brush.Total;
      if (!inside) {
        weights = 0;
        for (const TBrush::TCell& b : brush.Cells) {
          const int bx = cx + b.Dx, by = cy + b.Dy;
          if (bx >= 0 && by >= 0 && bx < side && by < side) weights += b.Weight;
        }
      }
      const float perWeight = want / weights;
      float taken = 0;
      for (const TBrush::TCell& b : brush.Cells) {
        const int bx = cx + b.Dx, by = cy + b.Dy;
        if (!inside && !(bx >= 0 && by >= 0 && bx < side && by < side)) continue;
        float& cell = field.At(bx, by);
        const float share = std::min(cell, perWeight * b.Weight);
        cell -= share;
        taken += share;
      }
      sediment += taken;
      totals.Removed += taken;
    }
    speed = std::sqrt(std::max(0.0f, speed * speed - drop * rules.Gravity));
    water *= 1 - rules.Evaporate;
    x = nx;
    y = ny;
  }
  // Its life over, the droplet lays down what it still carries where it stands.
  Lay(field, x, y, sediment, traces);
  totals.Deposited += sediment;
}

}  // namespace

void RunDroplet(THeightField& field, float x, float y, const TDropletRules& rules, TErosionTraces* traces,
                TErosionTotals& totals) {
  Droplet(field, x, y, rules, TBrush(rules.Radius), traces, totals);
}

TErosionTotals HydraulicErosion(THeightField& field, const TDropletRules& rules, double dropletsPerCell,
                                std::uint32_t seed, TErosionTraces& traces, const TErosionProgress& progress) {
  // A droplet ends at most Lifetime cells from where it started and reaches Radius cells beyond
  // that; tiles twice that wide keep the droplets of two tiles of one colour apart.
  const int reach = rules.Lifetime + rules.Radius + 2;
  const int tile = 2 * reach + 1;
  const int span = field.Side - 1;  // droplets start in [0, side - 1)
  const int tiles = (span + tile - 1) / tile;

  // Each tile's droplets and the state its first draw reads: two draws per droplet, tiles in row
  // order, whatever order they run in.
  std::vector<int> droplets(static_cast<std::size_t>(tiles) * static_cast<std::size_t>(tiles));
  std::vector<std::uint64_t> drawsBefore(droplets.size() + 1, 0);
  for (int ty = 0; ty < tiles; ++ty)
    for (int tx = 0; tx < tiles; ++tx) {
      const int width = std::min(tile, span - tx * tile), height = std::min(tile, span - ty * tile);
      const std::size_t t = static_cast<std::size_t>(ty) * static_cast<std::size_t>(tiles) + static_cast<std::size_t>(tx);
      droplets[t] = static_cast<int>(std::llround(dropletsPerCell * width * height));
      drawsBefore[t + 1] = drawsBefore[t] + 2 * static_cast<std::uint64_t>(droplets[t]);
    }

  std::vector<TErosionTotals> tileTotals(droplets.size());
  const TBrush brush(rules.Radius);
  const auto runTile = [&](int tx, int ty) {
    const std::size_t t = static_cast<std::size_t>(ty) * static_cast<std::size_t>(tiles) + static_cast<std::size_t>(tx);
    TRandom rng{RandomJump(drawsBefore[t]).Apply(seed)};
    const float x0 = static_cast<float>(tx * tile), y0 = static_cast<float>(ty * tile);
    const float width = static_cast<float>(std::min(tile, span - tx * tile));
    const float height = static_cast<float>(std::min(tile, span - ty * tile));
    for (int d = 0; d < droplets[t]; ++d) {
      const float u = static_cast<float>(Random(rng, 65536)) / 65536.0f;
      const float v = static_cast<float>(Random(rng, 65536)) / 65536.0f;
      Droplet(field, x0 + u * width, y0 + v * height, rules, brush, &traces, tileTotals[t]);
    }
  };
  std::atomic<std::size_t> tilesDone{0};
  for (int phase = 0; phase < 4; ++phase) {
    std::vector<std::pair<int, int>> ofPhase;
    for (int ty = phase / 2; ty < tiles; ty += 2)
      for (int tx = phase % 2; tx < tiles; tx += 2) ofPhase.emplace_back(tx, ty);
    ForEachItem(
        static_cast<int>(ofPhase.size()),
        [&](int i) {
          runTile(ofPhase[static_cast<std::size_t>(i)].first, ofPhase[static_cast<std::size_t>(i)].second);
          tilesDone.fetch_add(1, std::memory_order_relaxed);
        },
        [&] {
          if (progress) progress(static_cast<double>(tilesDone.load(std::memory_order_relaxed)) / static_cast<double>(droplets.size()));
        });
  }
  TErosionTotals totals;
  for (const TErosionTotals& t : tileTotals) {
    totals.Removed += t.Removed;
    totals.Deposited += t.Deposited;
    totals.LeftMap += t.LeftMap;
  }
  return totals;
}

void ThermalErosion(THeightField& field, float talus, int iterations, const TErosionProgress& progress) {
  const int side = field.Side;
  const std::size_t stride = static_cast<std::size_t>(side);
  TFloatPlane next(field.Z.size());
  for (int round = 0; round < iterations; ++round) {
    const float* z = field.Z.data();
    // A cell with no neighbour on a side stands in for it: its excess over itself is -talus, taken
    // as 0, and adding 0 leaves every sum as it is. So every cell takes the same branch-free steps,
    // and the columns' interiors run in vector registers.
    const auto column = [&](int x) { return z + static_cast<std::size_t>(std::clamp(x, 0, side - 1)) * stride; };
    // Each cell's excess over its lower neighbours: the share of it that goes per unit of excess.
    const auto shareColumn = [&](int x, float* share) {
      const float *c = column(x), *w = column(x - 1), *e = column(x + 1);
      const auto cell = [&](int y, int up, int down) {
        const float h = c[y] - talus;
        const float toW = std::max(h - w[y], 0.0f), toE = std::max(h - e[y], 0.0f);
        const float toU = std::max(h - c[up], 0.0f), toD = std::max(h - c[down], 0.0f);
        const float total = toW + toE + toU + toD;
        const float largest = std::max(std::max(std::max(toW, toE), toU), toD);
        share[y] = total > 0 ? 0.5f * largest / total : 0.0f;
      };
      cell(0, 0, std::min(1, side - 1));
      for (int y = 1; y < side - 1; ++y) cell(y, y - 1, y + 1);
      if (side > 1) cell(side - 1, side - 2, side - 1);
    };
    // What each cell gives and what its higher neighbours give it, all from the field before; the
    // shares of three columns at a time, each part working out those beside its own again.
    ForEachPart(side, 257, [&](int first, int end) {
      std::vector<float> shares(3 * stride);
      float* west = shares.data();
      float* here = west + stride;
      float* east = here + stride;
      shareColumn(first - 1, west);
      shareColumn(first, here);
      for (int x = first; x < end; ++x) {
        shareColumn(x + 1, east);
        const float *c = column(x), *w = column(x - 1), *e = column(x + 1);
        // A missing neighbour's share is the cell's own: it meets an excess of 0 there.
        const float* shareW = x > 0 ? west : here;
        const float* shareE = x < side - 1 ? east : here;
        float* out = next.data() + static_cast<std::size_t>(x) * stride;
        const auto cell = [&](int y, int up, int down) {
          const float h = c[y];
          const float given = std::max(h - w[y] - talus, 0.0f) + std::max(h - e[y] - talus, 0.0f) +
                              std::max(h - c[up] - talus, 0.0f) + std::max(h - c[down] - talus, 0.0f);
          const float taken = shareW[y] * std::max(w[y] - h - talus, 0.0f) + shareE[y] * std::max(e[y] - h - talus, 0.0f) +
                              here[up] * std::max(c[up] - h - talus, 0.0f) + here[down] * std::max(c[down] - h - talus, 0.0f);
          out[y] = h - here[y] * given + taken;
        };
        cell(0, 0, std::min(1, side - 1));
        for (int y = 1; y < side - 1; ++y) cell(y, y - 1, y + 1);
        if (side > 1) cell(side - 1, side - 2, side - 1);
        std::swap(west, here);
        std::swap(here, east);
      }
    });
    field.Z.swap(next);
    if (progress) progress(static_cast<double>(round + 1) / iterations);
  }
}

void SmoothField(THeightField& field) {
  const int side = field.Side;
  for (int x = 1; x < side - 1; ++x)
    for (int y = 1; y < side - 1; ++y)
      field.At(x, y) = (field.At(x, y) + field.At(x + 1, y) + field.At(x, y + 1) + field.At(x + 1, y + 1)) / 4;
}

void FillPits(THeightField& field) {
  // A pit's neighbours are all higher than it, so none of them is a pit, and raising a pit no
  // higher than its lowest neighbour makes no new one: the pits are found first, then raised.
  const int side = field.Side;
  const int parts = std::max(1, std::min(WorkerCount(), side - 2));
  std::vector<std::vector<std::pair<std::size_t, float>>> raised(static_cast<std::size_t>(parts));
  ForEachItem(parts, [&](int part) {
    const int first = 1 + static_cast<int>(static_cast<long long>(side - 2) * part / parts);
    const int end = 1 + static_cast<int>(static_cast<long long>(side - 2) * (part + 1) / parts);
    for (int x = first; x < end; ++x)
      for (int y = 1; y < side - 1; ++y) {
        float lowest = field.At(x - 1, y - 1);
        for (int dx = -1; dx <= 1; ++dx)
          for (int dy = -1; dy <= 1; ++dy)
            if (dx != 0 || dy != 0) lowest = std::min(lowest, field.At(x + dx, y + dy));
        if (field.At(x, y) < lowest)
          raised[static_cast<std::size_t>(part)].emplace_back(
              static_cast<std::size_t>(x) * static_cast<std::size_t>(side) + static_cast<std::size_t>(y), lowest);
      }
  });
  for (const auto& part : raised)
    for (const auto& [i, height] : part) field.Z[i] = height;
}

namespace {

// 0..255 by the square root of the value over the largest, so that faint traces still show.
std::vector<std::uint8_t> TracePlane(const TFloatPlane& values, int side) {
  const float largest = values.empty() ? 0.0f : *std::max_element(values.begin(), values.end());
  std::vector<std::uint8_t> plane(values.size(), 0);
  if (largest <= 0) return plane;
  const float scale = 1 / largest;
  const std::size_t stride = static_cast<std::size_t>(side);
  ForEachPart(side, 257, [&](int first, int end) {
    for (std::size_t i = first * stride; i < end * stride; ++i)
      plane[i] = static_cast<std::uint8_t>(255.0f * std::sqrt(std::max(0.0f, values[i]) * scale) + 0.5f);
  });
  return plane;
}

}  // namespace

TErosionTotals ErodeRock(TMap& map, const TMapOptions& options, std::uint32_t seed,
                         const TErosionProgress& progress) {
  if (options.ErosionStrength <= ErosionOff) return {};
  const int side = map.Side();
  const TMapScale scale = ScaleOf(side);
  const double k = static_cast<double>(scale.Fine) / scale.Coarse;
  const double unit = kClassicCellHeight / k;  // height units per cell width of this map

  THeightField field{side, TFloatPlane(map.Rock.Cells())};
  const std::uint16_t* rock = map.Rock.Heights();
  for (std::size_t i = 0; i < field.Z.size(); ++i) field.Z[i] = static_cast<float>(rock[i] / unit);

  // Distances scale with the map: a droplet runs as far over the land at every size (its lifetime
  // in cells is k times the classic one). Droplets per cell fall with k, so that the paths cover
  // the land as densely at every size and the cost grows with the cells alone; the brush stays one
  // cell wide at every size, as finer maps show finer channels.
  TDropletRules rules;
  rules.Lifetime = std::max(1, static_cast<int>(std::lround(rules.Lifetime * k)));
  const double dropletsPerCell = 0.003 * options.ErosionStrength / k;
  TErosionTraces traces{TFloatPlane(field.Z.size(), 0.0f), TFloatPlane(field.Z.size(), 0.0f)};
  // Its own stream, from the map's seed: the later stages' draws are left as they are.
  const std::uint32_t stream = seed * 0x9E3779B1U + 0x7F4A7C15U;
  // The droplets take most of the time: they have the first nine tenths of the progress.
  const TErosionTotals totals = HydraulicErosion(field, rules, dropletsPerCell, stream, traces, [&](double done) {
    if (progress) progress(0.9 * done);
  });
  if (progress) progress(0.9);

  // Rockfall: a few rounds take the steepest steps down toward the talus slope.
  const float talus = static_cast<float>(std::tan(options.TalusDegrees * 3.14159265358979323846 / 180.0));
  ThermalErosion(field, talus, 4, [&](double done) {
    if (progress) progress(0.9 + 0.1 * done);
  });
  // Droplets leave single-cell pits where their brushes take and their deposits lay; the rock's own
  // smoothing takes them away again.
  SmoothField(field);
  // The last of the sediment settles in the single-cell hollows left between the droplets' paths.
  FillPits(field);

  // Stored back once, rounded and held to 16 bits; Final takes the eroded rock as the rock's merge
  // onto empty ground gives it: the height, and the rock's colour wherever there is rock.
  std::uint16_t* heights = map.Rock.Heights();
  std::uint16_t* finalHeights = map.Final.Heights();
  const TRGB* colours = map.Rock.Colours();
  TRGB* finalColours = map.Final.Colours();
  for (std::size_t i = 0; i < field.Z.size(); ++i) {
    const long h = std::lround(static_cast<double>(field.Z[i]) * unit);
    heights[i] = static_cast<std::uint16_t>(std::clamp(h, 0L, 65535L));
    finalHeights[i] = heights[i];
    finalColours[i] = heights[i] >= 1 ? colours[i] : TRGB{};
  }
  map.Flow = TracePlane(traces.Flow, side);
  map.Sediment = TracePlane(traces.Deposit, side);
  return totals;
}

}  // namespace orvane
