#include "ui/terrain_mesh.h"

#include <algorithm>
#include <cmath>

#include "export/masks.h"
#include "export/unlit.h"
#include "generate/sun.h"
#include "model/map_options.h"
#include "render/aerial.h"

namespace orvane::ui {

double TTerrainData::CellsPerUnit() const {
  const TMapScale scale = ScaleOf(Side);
  return static_cast<double>(scale.Fine) / scale.Coarse;
}

std::optional<double> TTerrainData::GroundAt(double x, double z, double exaggeration) const {
  const double k = CellsPerUnit();
  const double cx = x * k, cy = z * k;
  const int high = Side - 1;
  if (!(cx >= 0 && cy >= 0 && cx <= high && cy <= high)) return std::nullopt;
  const int x0 = std::min(static_cast<int>(cx), high - 1),
            y0 = std::min(static_cast<int>(cy), high - 1);
  const double u = cx - x0, v = cy - y0;
  auto h = [&](int i, int j) {
    return static_cast<double>(Heights[static_cast<std::size_t>(i) * Side + j]);
  };
  const double height = (h(x0, y0) * (1 - u) + h(x0 + 1, y0) * u) * (1 - v) +
                        (h(x0, y0 + 1) * (1 - u) + h(x0 + 1, y0 + 1) * u) * v;
  return height * exaggeration / aerial_camera::CellWidth;
}

TVec3 SunDirection(int direction, int elevation) {
  const double e = elevation * 3.14159265358979323846 / 180;
  const TVec3 along = Normalised(
      TVec3{static_cast<double>(-dX[direction]), 0, static_cast<double>(-dY[direction])});
  return Normalised(TVec3{along.X * std::cos(e), std::sin(e), along.Z * std::cos(e)});
}

std::vector<std::uint8_t> SunlitCells(const std::uint16_t* heights, int side, int direction,
                                      int elevation) {
  std::vector<std::uint8_t> lit(static_cast<std::size_t>(side) * side, 255);
  if (elevation >= 90) return lit;
  const int sx = dX[direction], sy = dY[direction];
  // The ray drops tan(elevation) x 256 height units per classic cell, along the light's step (a
  // diagonal step is longer).
  const TMapScale scale = ScaleOf(side);
  const double stepCells = std::sqrt(static_cast<double>(sx * sx + sy * sy));
  const double drop = std::tan(elevation * 3.14159265358979323846 / 180) * 256.0 * stepCells *
                      scale.Coarse / scale.Fine;
  // Cells in the order the light reaches them: a ray's height at a cell is the higher of its height
  // one step back less the drop and the land there. Columns go along X; the last column's rays are kept.
  std::vector<double> previous(static_cast<std::size_t>(side), -1e9),
      current(static_cast<std::size_t>(side));
  const int firstX = sx >= 0 ? 0 : side - 1, stepX = sx >= 0 ? 1 : -1;
  const int firstY = sy >= 0 ? 0 : side - 1, stepYOrder = sy >= 0 ? 1 : -1;
  for (int n = 0, x = firstX; n < side; ++n, x += stepX) {
    const std::uint16_t* column = heights + static_cast<std::size_t>(x) * side;
    std::uint8_t* out = lit.data() + static_cast<std::size_t>(x) * side;
    for (int m = 0, y = firstY; m < side; ++m, y += stepYOrder) {
      const int py = y - sy;
      double ray = -1e9;
      if (py >= 0 && py < side)
        ray = (sx == 0 ? current[static_cast<std::size_t>(py)]
                       : previous[static_cast<std::size_t>(py)]) -
              drop;
      if (sx != 0 && n == 0) ray = -1e9;
      const double h = column[y];
      if (h < ray) out[y] = 0;
      current[static_cast<std::size_t>(y)] = std::max(ray, h);
    }
    std::swap(previous, current);
  }
  return lit;
}

std::vector<std::uint32_t> HalveColours(const std::vector<std::uint32_t>& colours, int side) {
  const int half = std::max(1, side / 2);
  std::vector<std::uint32_t> out(static_cast<std::size_t>(half) * half);
  constexpr int weight[3] = {1, 2, 1};
  for (int t = 0; t < half; ++t)
    for (int s = 0; s < half; ++s) {
      std::uint32_t sum[4] = {0, 0, 0, 0};
      for (int b = -1; b <= 1; ++b)
        for (int a = -1; a <= 1; ++a) {
          const int ss = std::clamp(2 * s + a, 0, side - 1),
                    tt = std::clamp(2 * t + b, 0, side - 1);
          const std::uint32_t v = colours[static_cast<std::size_t>(tt) * side + ss];
          const int w = weight[a + 1] * weight[b + 1];
          for (int c = 0; c < 4; ++c) sum[c] += w * ((v >> (8 * c)) & 0xFF);
        }
      std::uint32_t v = 0;
      for (int c = 0; c < 4; ++c) v |= ((sum[c] + 8) / 16) << (8 * c);
      out[static_cast<std::size_t>(t) * half + s] = v;
    }
  return out;
}

std::uint8_t EncodeSlope(double slope) {
  const double a = std::atan(slope / 256.0) / (3.14159265358979323846 / 2);
  return static_cast<std::uint8_t>(std::lround(127.5 + 127.5 * a));
}

double DecodeSlope(std::uint8_t code) {
  const double a = std::clamp(code / 127.5 - 1, -0.995, 0.995);
  return 256.0 * std::tan(a * (3.14159265358979323846 / 2));
}

namespace {

// The texture's smaller levels, down to one texel.
std::vector<std::vector<std::uint32_t>> SmallerLevels(const std::vector<std::uint32_t>& texels,
                                                      int side) {
  std::vector<std::vector<std::uint32_t>> levels;
  for (int level = side; level > 1; level /= 2) {
    std::vector<std::uint32_t> half = HalveColours(levels.empty() ? texels : levels.back(), level);
    levels.push_back(std::move(half));
  }
  return levels;
}

}  // namespace

TTerrainData MakeTerrainData(const TMap& map, const TTables& tables, int maxSide) {
  TTerrainData data;
  // Above maxSide the view draws a coarser copy: every `step`th cell of the map, the same land
  // in fewer cells, with the colours averaged over the cells each one stands for.
  const int mapSide = map.Side();
  const int step = mapSide > maxSide ? (mapSide - 1) / (maxSide - 1) : 1;
  const int side = (mapSide - 1) / step + 1;
  data.Side = side;
  const std::size_t cells = static_cast<std::size_t>(side) * side;
  auto sample = [&](const std::uint16_t* plane) {
    std::vector<std::uint16_t> out(cells);
    for (int x = 0; x < side; ++x)
      for (int y = 0; y < side; ++y)
        out[static_cast<std::size_t>(x) * side + y] =
            plane[static_cast<std::size_t>(x) * step * mapSide + static_cast<std::size_t>(y) * step];
    return out;
  };
  data.Heights = sample(map.Final.Heights());
  std::vector<TRGB> unlit = exports::UnlitColours(map, tables);
  if (step > 1) {
    // The mean of the step x step cells around each sampled one (fewer at the map's edges).
    std::vector<TRGB> coarse(cells);
    for (int x = 0; x < side; ++x)
      for (int y = 0; y < side; ++y) {
        int sum[3] = {0, 0, 0}, n = 0;
        for (int cx = std::max(0, x * step - step / 2);
             cx < std::min(mapSide, x * step - step / 2 + step); ++cx)
          for (int cy = std::max(0, y * step - step / 2);
               cy < std::min(mapSide, y * step - step / 2 + step); ++cy) {
            const TRGB c = unlit[static_cast<std::size_t>(cx) * mapSide + cy];
            sum[0] += c.R, sum[1] += c.G, sum[2] += c.B, ++n;
          }
        coarse[static_cast<std::size_t>(x) * side + y] =
            TRGB{static_cast<std::uint8_t>((sum[0] + n / 2) / n),
                 static_cast<std::uint8_t>((sum[1] + n / 2) / n),
                 static_cast<std::uint8_t>((sum[2] + n / 2) / n)};
      }
    unlit = std::move(coarse);
  }
  const exports::TMergeScales scales = exports::MergeScales(tables);
  const std::vector<std::uint16_t> waterCells = sample(map.Water.Heights());
  const std::uint16_t* water = waterCells.data();
  data.Colours.resize(cells);
  for (std::size_t i = 0; i < cells; ++i) {
    const int share =
        scales.Water <= 0 ? (water[i] > 0 ? 255 : 0) : std::min(255, water[i] * 255 / scales.Water);
    data.Colours[i] =
        static_cast<std::uint32_t>(unlit[i].R) | static_cast<std::uint32_t>(unlit[i].G) << 8 |
        static_cast<std::uint32_t>(unlit[i].B) << 16 | static_cast<std::uint32_t>(share) << 24;
  }
  data.SmallerColours = SmallerLevels(data.Colours, side);
  data.Direction = tables.SnapshotSettings[RowDirection].Value;
  data.Elevation = tables.SnapshotSettings[RowElevation].Value;
  const std::vector<std::uint8_t> light =
      SunlitCells(data.Heights.data(), side, data.Direction, data.Elevation);
  // Slopes per classic cell (a cell of the map of scale k is 1/k of one), from the neighbours on
  // either side (held on the map at its edges).
  const TMapScale scale = ScaleOf(side);
  const double perClassic = static_cast<double>(scale.Fine) / scale.Coarse / 2;
  // Every difference of two heights has its byte, worked out once.
  std::vector<std::uint8_t> code(2 * 65535 + 1);
  for (int d = -65535; d <= 65535; ++d)
    code[static_cast<std::size_t>(d + 65535)] = EncodeSlope(d * perClassic);
  data.Surface.resize(cells);
  const std::uint16_t* h = data.Heights.data();
  for (int x = 0; x < side; ++x)
    for (int y = 0; y < side; ++y) {
      const std::size_t i = static_cast<std::size_t>(x) * side + y;
      const auto at = [&](int cx, int cy) {
        return static_cast<int>(h[static_cast<std::size_t>(std::clamp(cx, 0, side - 1)) * side +
                                  std::clamp(cy, 0, side - 1)]);
      };
      const int dx = at(x + 1, y) - at(x - 1, y), dy = at(x, y + 1) - at(x, y - 1);
      data.Surface[i] = static_cast<std::uint32_t>(code[static_cast<std::size_t>(dx + 65535)]) |
                        static_cast<std::uint32_t>(code[static_cast<std::size_t>(dy + 65535)])
                            << 8 |
                        static_cast<std::uint32_t>(light[i]) << 16;
    }
  data.SmallerSurface = SmallerLevels(data.Surface, side);
  // The level of detail follows the shape of the land; a tree, one cell wide, is detail that only
  // the nearest level draws.
  std::vector<std::uint16_t> shape(data.Heights);
  const std::vector<std::uint16_t> foliageCells = sample(map.Foliage.Heights());
  const std::uint16_t* foliage = foliageCells.data();
  for (std::size_t i = 0; i < cells; ++i)
    if (foliage[i] >= exports::TreeHeightMin)
      shape[i] = static_cast<std::uint16_t>(shape[i] - std::min<int>(shape[i], foliage[i]));
  data.Lod = BuildTerrainLod(data.Heights.data(), side, shape.data());
  data.Sky = tables.SnapshotPalette[ColourSky].Rgb();
  data.Sunlight = tables.SnapshotPalette[ColourSunlight].Rgb();
  data.StartGround =
      map.Final.Height(ScaleOf(mapSide).Cells(aerial_camera::CameraCellX), map.High());
  return data;
}

}  // namespace orvane::ui
