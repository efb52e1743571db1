#include "export/units.h"

#include "model/map_options.h"

namespace orvane::exports {

double DefaultHeightScale(int side, double cellSize) {
  const double k = (side - 1) / 512.0;  // cells of this map to a classic cell
  return 65535.0 / HeightUnitsPerClassicCell * cellSize * k;
}

}  // namespace orvane::exports
