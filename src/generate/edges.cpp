/*
 * Lowers the rock by distance from the map's centre: each cell's place becomes classic cells, then
 * a fixed-point share that multiplies its height in place, so a second call would lower the land
 * again.
 */
#include "generate/edges.h"

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

constexpr double ClassicHalfSide = 256.0;
constexpr double FullFrom = 0.45;  // distances from the centre, in half sides
constexpr double NoneFrom = 0.95;
constexpr std::uint32_t WholeShare = 65536;

}  // namespace

std::uint32_t IslandShare(double classicX, double classicY) {
  const double u = (classicX - ClassicHalfSide) / ClassicHalfSide;
  const double v = (classicY - ClassicHalfSide) / ClassicHalfSide;
  const double distance = std::sqrt(u * u + v * v);
  // At distance 0.7, t is 0.25 / 0.5 = 0.5 and the share 32768; unclamped, t would leave 0..1.
  const double t = std::clamp((NoneFrom - distance) / (NoneFrom - FullFrom), 0.0, 1.0);
  const double smooth = t * t * (3.0 - 2.0 * t);
  return static_cast<std::uint32_t>(std::lround(smooth * WholeShare));
}

void ShapeEdges(TMapLayer& rock, TEdges edges, const TMapWindow& windowAsked) {
  if (edges == TEdges::Open) return;
  const TMapWindow window =
      windowAsked.Side == 0 ? TMapWindow{0, 0, rock.Side()} : windowAsked;
  // From the whole map's side, not the layer's, so a window's cells keep their whole-map shares.
  const TMapScale scale = ScaleOf(window.Side);
  // A cell's place in classic cells; exact, as Fine and Coarse are powers of two.
  const auto classic = [&](int cell) {
    return static_cast<double>(cell) * scale.Coarse / scale.Fine;
  };
  for (int x = 0; x < rock.Side(); ++x) {
    const double cx = classic(window.X0 + x);
    for (int y = 0; y < rock.Side(); ++y) {
      const std::uint32_t share = IslandShare(cx, classic(window.Y0 + y));
      std::uint16_t& height = rock.Height(x, y);
      // Fits 32 unsigned bits: at most 65535 x 65536 + 32768, just under 2^32.
      height = static_cast<std::uint16_t>((height * share + WholeShare / 2) / WholeShare);
    }
  }
}

}  // namespace orvane
