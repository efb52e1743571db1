#include "export/units.h"

namespace orvane::exports {

double DefaultHeightScale(int side, double cellSize) {
  constexpr double ClassicUnitsPerCell = 512;  // the aerial view's width of a classic cell
  const double k = (side - 1) / 512.0;         // cells of this map to a classic cell
  return 65535.0 / ClassicUnitsPerCell * cellSize * k;
}

}  // namespace orvane::exports
