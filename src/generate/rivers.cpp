#include "generate/rivers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <future>
#include <limits>
#include <stdexcept>
#include <vector>

#include "generate/drainage.h"
#include "system/parallel.h"

namespace orvane {

std::uint16_t DrainageFromArea(std::uint32_t area) {
  const double v =
      std::round(65535.0 * std::log2(static_cast<double>(std::max<std::uint32_t>(area, 1))) / 24.0);
  return static_cast<std::uint16_t>(std::min(v, 65535.0));
}

double LakeDepth(int lakes) { return 64.0 * std::exp2((100 - lakes) / 10.0); }
double RiverArea(int rivers) { return 20000.0 * std::exp2(-(rivers - 1) / 10.0); }
double RiverWidth(double area, double riverArea) {
  return std::min(12.0, 0.6 * std::sqrt(area / riverArea));
}
double RiverDepth(double width) { return 300.0 + 250.0 * width; }

namespace {

constexpr std::uint8_t kLake = 255, kFilled = 1;

// The cells of the depressions, in the order of their indices, and whether each keeps its water
// (kLake) or fills (kFilled). A depression is the cells at one level joined along their receivers
// to the last such cell before the spill point (its root); it keeps its water when its deepest
// cell lies at least LakeDepth(lakes) below its level, and never without lakes. Depressions hold
// few of a map's cells: they are listed, not marked in planes of the map's size.
struct TDepressions {
  std::vector<std::int32_t> Cells;
  std::vector<std::uint8_t> Kept;
};

TDepressions KeptLakes(const TFlowRouting& routing, const std::uint16_t* rock, int seaLevel,
                       int lakes) {
  const std::size_t cells = routing.Link.size();
  const auto inDepression = [&](std::size_t i) {
    return routing.Level[i] > rock[i] && rock[i] >= seaLevel && routing.Link[i] != DrainsOut;
  };
  TDepressions depressions;
  std::vector<std::int32_t>& listed = depressions.Cells;
  for (std::size_t i = 0; i < cells; ++i)
    if (inDepression(i)) listed.push_back(static_cast<std::int32_t>(i));
  // Where a depression's cell stands in the list.
  const auto place = [&](std::size_t c) {
    return static_cast<std::size_t>(
        std::lower_bound(listed.begin(), listed.end(), static_cast<std::int32_t>(c)) -
        listed.begin());
  };
  // Each listed cell's root, by its place in the list (-1 until found).
  std::vector<std::int32_t> root(listed.size(), -1);
  std::vector<std::size_t> path;
  for (std::size_t k = 0; k < listed.size(); ++k) {
    if (root[k] >= 0) continue;
    path.clear();
    std::size_t c = static_cast<std::size_t>(listed[k]), at = k;
    for (;;) {
      path.push_back(at);
      const std::size_t r = routing.Receiver(c);
      if (routing.Link[c] == DrainsOut || !inDepression(r) || routing.Level[r] != routing.Level[c])
        break;
      const std::size_t next = place(r);
      if (root[next] >= 0) {
        at = static_cast<std::size_t>(root[next]);
        break;
      }
      c = r;
      at = next;
    }
    for (std::size_t p : path) root[p] = static_cast<std::int32_t>(at);
  }
  // The depth of each depression, kept at its root.
  std::vector<int> deepest(listed.size(), 0);
  for (std::size_t k = 0; k < listed.size(); ++k) {
    const std::size_t i = static_cast<std::size_t>(listed[k]);
    int& d = deepest[static_cast<std::size_t>(root[k])];
    d = std::max(d, routing.Level[i] - rock[i]);
  }
  const double keep = lakes > LakesOff ? LakeDepth(lakes) : std::numeric_limits<double>::infinity();
  depressions.Kept.resize(listed.size());
  for (std::size_t k = 0; k < listed.size(); ++k)
    depressions.Kept[k] = deepest[static_cast<std::size_t>(root[k])] >= keep ? kLake : kFilled;
  return depressions;
}

// A cell on a river's line: where, its surface and the size of its river.
struct TLineCell {
  int X, Y;
  int Surface, Depth;
  double Reach;  // half the river's width, in cells of the map
};

TLineCell LineCell(int x, int y, int surface, double width, double cellsPerClassicCell) {
  return {x, y, surface, static_cast<int>(std::lround(RiverDepth(width))),
          0.5 * width * cellsPerClassicCell};
}

// The planes the rivers are painted into, over a region of a map `Side` cells a side. Rock is the
// rock before the stage.
struct TRiverPainter {
  TWaterRegion Region;
  int Side, SeaLevel;
  TRockWindow Rock;  // before the stage
  const std::uint16_t* Level;
  const std::uint8_t* Lake;
  std::uint8_t* River;
  std::uint16_t *Surface, *Bed;

  // The line itself: its surface, its bed cut below it. Every line cell is marked 255 in River
  // before any is painted.
  void PaintLine(const TLineCell& line) const {
    if (!Region.Contains(line.X, line.Y)) return;
    const std::size_t i = Region.Index(line.X, line.Y);
    Surface[i] = static_cast<std::uint16_t>(line.Surface);
    Bed[i] = std::min(Bed[i], static_cast<std::uint16_t>(std::max(0, line.Surface - line.Depth)));
  }

  // The banks within the reach of a line cell, in the columns [first, end) of the region: each at
  // the lowest surface of the rivers around it, its bed cut as deep. Only minima and maxima, so the
  // order of the line cells does not matter.
  void PaintBanks(const TLineCell& line, int first, int end) const {
    const int r = static_cast<int>(line.Reach);
    if (r < 1) return;
    const double reach2 = line.Reach * line.Reach;
    const int x0 = std::max({0, line.X - r, first}), x1 = std::min({Side - 1, line.X + r, end - 1});
    const int y0 = std::max({0, line.Y - r, Region.Y}),
              y1 = std::min({Side - 1, line.Y + r, Region.Y + Region.Height - 1});
    for (int bx = x0; bx <= x1; ++bx)
      for (int by = y0; by <= y1; ++by) {
        const int d2 = (bx - line.X) * (bx - line.X) + (by - line.Y) * (by - line.Y);
        if (d2 > reach2) continue;
        const std::size_t j = Region.Index(bx, by);
        if (River[j] == 255 || Lake[j] != 0 || Rock.Heights[Rock.Region.Index(bx, by)] < SeaLevel ||
            std::abs(Level[j] - line.Surface) > line.Depth)
          continue;
        const auto bankBed = static_cast<std::uint16_t>(
            std::max(0, std::min<int>(Level[j], line.Surface) - line.Depth));
        Bed[j] = std::min(Bed[j], bankBed);
        Surface[j] = River[j] == 0 ? static_cast<std::uint16_t>(line.Surface)
                                   : std::min(Surface[j], static_cast<std::uint16_t>(line.Surface));
        // The bank's share of river: 254 beside the line, less toward the edge of the width.
        const double distance = std::sqrt(static_cast<double>(d2));
        const auto share =
            static_cast<std::uint8_t>(std::lround(1 + 253 * (1 - distance / (line.Reach + 1))));
        River[j] = std::max(River[j], share);
      }
  }
};

// The rivers of the whole of a classic map (side <= GridSize) whose routing, lakes and area are
// known: the lines, their banks, and the rock cut to the beds. `rock` has its depressions filled;
// `bed` is the beds' plane, every cell at the highest height.
void PaintClassicRivers(TMap& map, const TFlowRouting& routing,
                        const TCellPlane<std::uint32_t>& area, double riverArea, int seaLevel,
                        std::uint16_t* rock, std::vector<std::uint16_t>& bed) {
  const int side = map.Side();
  const std::size_t cells = map.Rock.Cells();
  const TMapScale scale = ScaleOf(side);
  const double k = static_cast<double>(scale.Fine) / scale.Coarse;
  const double classicCellsPerCell = 1.0 / (k * k);
  const auto isRiver = [&](std::size_t i) {
    return rock[i] >= seaLevel && map.Lake[i] == 0 && area[i] * classicCellsPerCell >= riverArea;
  };
  // The river cells, marked before any is painted; painting changes none of what makes a river.
  std::vector<std::size_t> lines;
  for (std::size_t i = 0; i < cells; ++i)
    if (isRiver(i)) {
      map.River[i] = 255;
      lines.push_back(i);
    }
  const TWaterRegion whole{0, 0, side, side};
  const TRiverPainter painter{whole,
                              side,
                              seaLevel,
                              {whole, rock},
                              routing.Level.data(),
                              map.Lake.data(),
                              map.River.data(),
                              map.WaterSurface.data(),
                              bed.data()};
  for (const std::size_t i : lines) {
    const double width = RiverWidth(area[i] * classicCellsPerCell, riverArea);
    const TLineCell line =
        LineCell(static_cast<int>(i / static_cast<std::size_t>(side)),
                 static_cast<int>(i % static_cast<std::size_t>(side)), routing.Level[i], width, k);
    map.RiverCells.push_back(
        {static_cast<std::int32_t>(i),
         routing.Link[i] == DrainsOut ? -1 : static_cast<std::int32_t>(routing.Receiver(i)),
         area[i], static_cast<float>(width * k)});
    painter.PaintLine(line);
    painter.PaintBanks(line, 0, side);
  }
  for (std::size_t i = 0; i < cells; ++i) rock[i] = std::min(rock[i], bed[i]);
}

std::uint16_t DrainageOf(std::uint32_t area);  // below: DrainageFromArea by a table

// The stage on a classic map: the whole rock routed at once.
void AddClassicRiversAndLakes(TMap& map, const TMapOptions& options, int seaLevel, bool water) {
  const std::size_t cells = map.Rock.Cells();
  std::uint16_t* rock = map.Rock.Heights();
  const bool rivers = water && options.Rivers > RiversOff;
  TFlowRouting routing;
  std::vector<std::uint16_t> bed;
  // Fresh memory costs the system's zeroing of every page at its first touch, on the thread that
  // touches it: the stage's planes are made on the other core while the flood runs on this one.
  std::future<void> planesMade = StartTask([&map, &routing, &bed, cells, water, rivers] {
    routing.Link.resize(cells);
    routing.Level.resize(cells);
    map.Drainage.resize(cells);
    map.Flow.resize(cells);
    if (water) {
      map.WaterSurface.assign(cells, 0);
      map.River.assign(cells, 0);
      map.Lake.assign(cells, 0);
    }
    if (rivers) bed.assign(cells, std::numeric_limits<std::uint16_t>::max());
  });
  // With the flood's order kept, the drainage area is one pass back along it.
  RouteFlow(map.Side(), rock, seaLevel, true, routing, [&planesMade] { planesMade.get(); });
  // The drainage area reads the routing alone: it is counted on a thread of its own while the
  // lakes are found and filled. Its log scale is taken there too, or, when rivers are to be
  // painted from the area, on that thread while they are.
  const auto logScale = [&map, cells](const TCellPlane<std::uint32_t>& area) {
    for (std::size_t i = 0; i < cells; ++i) map.Drainage[i] = DrainageOf(area[i]);
  };
  std::future<TCellPlane<std::uint32_t>> counted = StartTask([&routing, &logScale, rivers] {
    TCellPlane<std::uint32_t> area = DrainageArea(routing);
    if (!rivers) logScale(area);
    return area;
  });
  // Lakes: a depression deep enough keeps its water at its spill level; the others fill up.
  const TDepressions depressions = KeptLakes(routing, rock, seaLevel, options.Lakes);
  for (std::size_t k = 0; k < depressions.Cells.size(); ++k) {
    const std::size_t i = static_cast<std::size_t>(depressions.Cells[k]);
    if (depressions.Kept[k] == kLake) {
      map.WaterSurface[i] = routing.Level[i];
      map.Lake[i] = 255;
    } else {
      rock[i] = routing.Level[i];
    }
  }
  const TCellPlane<std::uint32_t> area = counted.get();
  if (!rivers) return;
  std::future<void> logged = StartTask([&logScale, &area] { logScale(area); });
  PaintClassicRivers(map, routing, area, RiverArea(options.Rivers), seaLevel, rock, bed);
  logged.get();
}

}  // namespace

int WaterApron(int side) { return 8 * std::max(1, ScaleOf(side).Fine); }

TLatticeWater RouteLatticeWater(int side, const std::uint16_t* latticeRock,
                                const TMapOptions& options, int seaLevel) {
  TLatticeWater lattice;
  lattice.Side = side;
  lattice.Scale = ScaleOf(side).Fine;
  lattice.SeaLevel = seaLevel;
  lattice.RiverArea = options.Rivers > RiversOff ? RiverArea(options.Rivers)
                                                 : std::numeric_limits<double>::infinity();
  RouteFlow(GridSize, latticeRock, seaLevel, false, lattice.Routing);
  lattice.Area = DrainageArea(lattice.Routing);
  const TDepressions depressions = KeptLakes(lattice.Routing, latticeRock, seaLevel, options.Lakes);
  lattice.Lake.assign(lattice.Routing.Link.size(), 0);
  for (std::size_t k = 0; k < depressions.Cells.size(); ++k)
    if (depressions.Kept[k] == kLake)
      lattice.Lake[static_cast<std::size_t>(depressions.Cells[k])] = kLake;
  return lattice;
}

namespace {

// A segment: the fine cells from a node toward its lattice receiver that drain along it.
struct TSegment {
  int X = 0, Y = 0;    // the node's fine cell
  int Dx = 0, Dy = 0;  // the step along it
  int Length = 0;      // its own cells after the node: 1..Length
  std::uint8_t Link = DrainsOut;
  std::array<int, 34> Level{};  // 0: the node; Length + 1: where it runs into
  bool Lake = false;            // from a node of a lake: its cells below the level are the lake
  bool Submerged = false;       // between two nodes of a lake: all its cells are the lake
  bool Crossed = false;         // a diagonal crossing another in its lattice cell's middle
  std::size_t Node = 0;         // the node's index on the lattice
};

// A node's way over the fine cells to where it runs into: the node, then its own cells, each with
// its water's level and the neighbour it drains to (the next cell, the last one's End).
struct TPathCell {
  std::int32_t X, Y, Level;
  std::uint8_t Link;
};
struct TPath {
  std::vector<TPathCell> Cells;  // [0] the node; one cell alone where the node drains out
  std::int32_t EndX = 0, EndY = 0;
  bool Lake = false, Submerged = false;
  std::size_t Node = 0;
};

// What finding a way works in, kept from one node to the next so that no way allocates.
struct TWayScratch {
  std::vector<std::int64_t> Cost;
  std::vector<std::uint8_t> Move;
  std::vector<std::pair<int, int>> Way;  // from the receiver back
};

// Everything the refinement reads: the lattice's water and the fine rock.
class TFineWater {
 public:
  TFineWater(const TLatticeWater& lattice, const TRockWindow& rock)
      : lattice_(lattice),
        rock_(rock),
        k_(lattice.Scale),
        side_(lattice.Side),
        shift_(std::countr_zero(static_cast<unsigned>(lattice.Scale))),
        toll_(std::int64_t{std::max(1, HeightUnitsPerClassicCell / (4 * k_))} * k_ * k_) {
    // NearestWay for every set of ways and every cell of a lattice cell, looked up by the ways.
    const std::size_t n = static_cast<std::size_t>(k_ + 1);
    owners_.resize(64 * n * n);
    for (unsigned mask = 0; mask < 64; ++mask) {
      std::array<bool, 6> ways{};
      for (std::size_t w = 0; w < ways.size(); ++w) ways[w] = (mask >> w & 1) != 0;
      for (int u = 0; u <= k_; ++u)
        for (int v = 0; v <= k_; ++v)
          owners_[OwnerIndex(mask, u, v)] = static_cast<std::int8_t>(NearestWay(ways, u, v));
    }
  }

  int Scale() const { return k_; }
  int Side() const { return side_; }
  int SeaLevel() const { return lattice_.SeaLevel; }
  const TLatticeWater& Lattice() const { return lattice_; }

  int Rock(int x, int y) const { return rock_.Heights[rock_.Region.Index(x, y)]; }
  // The rock from [x, y] on along the column x (rising y).
  const std::uint16_t* RockColumn(int x, int y) const {
    return rock_.Heights + rock_.Region.Index(x, y);
  }

  static std::size_t Node(int nx, int ny) {
    return static_cast<std::size_t>(nx) * static_cast<std::size_t>(GridSize) +
           static_cast<std::size_t>(ny);
  }

  // The segment of node [nx, ny]; Length 0 and Link DrainsOut where the node drains out. Of two
  // diagonals crossing in the middle of a lattice cell, the one draining the larger lattice area
  // keeps the crossing (the rising one, with dx = dy, on a tie) unless the other's node stands
  // below its end; the other ends beside the middle and runs into it. The middle's water stands no
  // higher than either would stand there alone, nor below the keeper's end, so it never rises
  // downstream on either.
  TSegment Segment(int nx, int ny) const {
    TSegment s = Alone(nx, ny);
    if (s.Dx == 0 || s.Dy == 0) return s;
    const int cx = std::min(nx, nx + s.Dx), cy = std::min(ny, ny + s.Dy);
    const bool rising = s.Dx == s.Dy;
    // The other diagonal's ends, and whether one of them drains to the other.
    const int ax = rising ? cx + 1 : cx, ay = cy, bx = rising ? cx : cx + 1, by = cy + 1;
    int ox = ax, oy = ay;
    if (!DrainsTo(ax, ay, bx, by)) {
      if (!DrainsTo(bx, by, ax, ay)) return s;
      ox = bx;
      oy = by;
    }
    const TSegment other = Alone(ox, oy);
    const std::uint32_t mine = lattice_.Area[s.Node], theirs = lattice_.Area[other.Node];
    bool keeps = mine > theirs || (mine == theirs && rising);
    // A segment can join the other only where its node stands no lower than the other's end.
    if (keeps && other.Level[0] < End(s))
      keeps = false;
    else if (!keeps && s.Level[0] < End(other))
      keeps = true;
    const TSegment& keeper = keeps ? s : other;
    s.Crossed = true;
    const std::size_t middle = static_cast<std::size_t>(k_ / 2);
    const int level = std::max(std::min(s.Level[middle], other.Level[middle]), End(keeper));
    if (keeps) {
      for (std::size_t t = middle; t <= static_cast<std::size_t>(s.Length); ++t)
        s.Level[t] = std::min(s.Level[t], level);
      return s;
    }
    s.Length = k_ / 2 - 1;
    s.Submerged = s.Submerged && other.Submerged;
    FillLevels(s, level);
    return s;
  }

  // The way of node [nx, ny] over the fine cells to where it runs into. Two diagonals crossing in
  // a lattice cell's middle keep their segments; every other node takes the lowest way (LowWay) to
  // its lattice receiver. Its levels are set as along a segment: from its end upward, the higher of
  // the rock and the level below, never above the node's; on the sea, the sea's own rock.
  void Path(int nx, int ny, TPath& p, TWayScratch& scratch) const {
    const TSegment s = Segment(nx, ny);
    p.Cells.clear();
    p.Node = s.Node;
    p.Lake = s.Lake;
    p.Submerged = s.Submerged;
    p.EndX = s.X;
    p.EndY = s.Y;
    p.Cells.push_back({s.X, s.Y, s.Level[0], s.Link});
    if (s.Link == DrainsOut) return;
    p.EndX = s.X + (s.Length + 1) * s.Dx;
    p.EndY = s.Y + (s.Length + 1) * s.Dy;
    if (s.Crossed) {
      for (int t = 1; t <= s.Length; ++t)
        p.Cells.push_back(
            {s.X + t * s.Dx, s.Y + t * s.Dy, s.Level[static_cast<std::size_t>(t)], s.Link});
      return;
    }
    LowWay(nx, ny, s.Dx, s.Dy, p.Cells, scratch);
    int below = End(s);
    for (std::size_t t = p.Cells.size() - 1; t >= 1; --t) {
      TPathCell& c = p.Cells[t];
      const int rock = Rock(c.X, c.Y);
      c.Level = rock < lattice_.SeaLevel ? rock : std::min(s.Level[0], std::max(rock, below));
      below = c.Level;
    }
    for (std::size_t t = 0; t < p.Cells.size(); ++t) {
      const bool last = t + 1 == p.Cells.size();
      const int tx = last ? p.EndX : p.Cells[t + 1].X, ty = last ? p.EndY : p.Cells[t + 1].Y;
      p.Cells[t].Link = LinkTo(tx - p.Cells[t].X, ty - p.Cells[t].Y);
    }
  }

 private:
  static std::uint8_t LinkTo(int dx, int dy) {
    for (std::uint8_t n = 0; n < 8; ++n)
      if (NeighbourDx[n] == dx && NeighbourDy[n] == dy) return n;
    return DrainsOut;
  }

  // The ways some node of lattice cell [qx, qy] drains along, by number: 0 its side v = 0, 1 the
  // side v = k, 2 the side u = 0, 3 the side u = k, 4 the diagonal u = v, 5 the diagonal u + v = k
  // ([u, v] a cell's place from the lattice cell's corner [k qx, k qy]). None outside the map.
  std::array<bool, 6> WaysOf(int qx, int qy) const {
    std::array<bool, 6> ways{};
    if (qx < 0 || qy < 0 || qx > GridSize - 2 || qy > GridSize - 2) return ways;
    const auto joined = [&](int ax, int ay, int bx, int by) {
      return DrainsTo(ax, ay, bx, by) || DrainsTo(bx, by, ax, ay);
    };
    ways[0] = joined(qx, qy, qx + 1, qy);
    ways[1] = joined(qx, qy + 1, qx + 1, qy + 1);
    ways[2] = joined(qx, qy, qx, qy + 1);
    ways[3] = joined(qx + 1, qy, qx + 1, qy + 1);
    ways[4] = joined(qx, qy, qx + 1, qy + 1);
    ways[5] = joined(qx + 1, qy, qx, qy + 1);
    return ways;
  }

  // Which of `ways` the cell [u, v] inside a lattice cell (0 < u, v < k) belongs to: the nearest
  // straight way, if no farther than k / 2 (a diagonal first, then the lower number, on a tie);
  // -1 for none. Every cell belongs to one way at most, and a way's own straight cells to it, so
  // the ways of a lattice cell never share a cell.
  int NearestWay(const std::array<bool, 6>& ways, int u, int v) const {
    const std::int64_t k = k_, a = u, b = v;
    // Squared distances, doubled.
    const std::int64_t d[6] = {2 * b * b,         2 * (k - b) * (k - b),
                               2 * a * a,         2 * (k - a) * (k - a),
                               (a - b) * (a - b), (a + b - k) * (a + b - k)};
    int best = -1;
    for (int w : {4, 5, 0, 1, 2, 3})
      if (ways[static_cast<std::size_t>(w)] && d[w] <= k * k / 2 && (best < 0 || d[w] < d[best]))
        best = w;
    return best;
  }

  // The rock at the four nodes of lattice cell [qx, qy] (all 0 outside the lattice, where no way
  // steps), which the relief of its cells reads.
  struct TCorners {
    int X = 0, Y = 0;  // the fine cell of its first node
    std::int64_t Rock00 = 0, Rock10 = 0, Rock01 = 0, Rock11 = 0;
  };
  static bool InLattice(int qx, int qy) {
    return qx >= 0 && qy >= 0 && qx <= GridSize - 2 && qy <= GridSize - 2;
  }
  TCorners CornersOf(int qx, int qy) const {
    TCorners c{k_ * qx, k_ * qy};
    if (!InLattice(qx, qy)) return c;
    c.Rock00 = Rock(c.X, c.Y);
    c.Rock10 = Rock(c.X + k_, c.Y);
    c.Rock01 = Rock(c.X, c.Y + k_);
    c.Rock11 = Rock(c.X + k_, c.Y + k_);
    return c;
  }

  // The fine relief of cell [x, y] of lattice cell `c` (its border included), k^2 times: its rock
  // above the lattice's rock laid bilinearly between the four nodes around it (the erosion lays the
  // fine rock so: the eroded lattice between the nodes, and the fine detail). On a lattice line
  // only the line's two nodes weigh, so either lattice cell beside it gives the same.
  std::int64_t Relief(const TCorners& c, int x, int y) const {
    const std::int64_t k = k_, u = x - c.X, v = y - c.Y;
    const std::int64_t laid = (k - u) * (k - v) * c.Rock00 + u * (k - v) * c.Rock10 +
                              (k - u) * v * c.Rock01 + u * v * c.Rock11;
    return Rock(x, y) * k * k - laid;
  }

  // What a way pays for a step onto cell [x, y] of lattice cell `c`, per unit of the step's length
  // (70 straight, 99 diagonal): the cell's fine relief and a toll, so the way keeps to the low
  // ground of the fine rock and takes no detour for less than the toll's worth of height.
  std::int64_t StepCost(const TCorners& c, int x, int y) const { return Relief(c, x, y) + toll_; }

  // The lowest way from node [nx, ny] one lattice step along [dx, dy], without turning back
  // (every step makes way along the lattice step), among the cells of the lattice cells beside it
  // that belong to it (NearestWay): its cells after the node, before the receiver, appended to
  // `cells` in order.
  void LowWay(int nx, int ny, int dx, int dy, std::vector<TPathCell>& cells,
              TWayScratch& scratch) const {
    const int k = k_, x0 = k * nx, y0 = k * ny;
    constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::max();
    std::vector<std::pair<int, int>>& way = scratch.Way;
    way.clear();
    if (dx == 0 || dy == 0) {
      // Along a lattice line: a step a along it, b across it (|b| <= min(a, k - a)), into the lattice
      // cells on its two sides.
      const int fx = dy != 0 ? 1 : 0, fy = dx != 0 ? 1 : 0;
      const int qx = dx != 0 ? std::min(nx, nx + dx) : nx,
                qy = dy != 0 ? std::min(ny, ny + dy) : ny;
      const unsigned upper = MaskOf(WaysOf(qx, qy)), lower = MaskOf(WaysOf(qx - fx, qy - fy));
      const int upperWay = dx != 0 ? 0 : 2, lowerWay = dx != 0 ? 1 : 3;
      const TCorners upperCorners = CornersOf(qx, qy), lowerCorners = CornersOf(qx - fx, qy - fy);
      const TCorners& lineCorners = InLattice(qx, qy) ? upperCorners : lowerCorners;
      const auto belongs = [&](int x, int y, int b) {
        if (b == 0) return true;
        if (b > 0) return Owner(upper, x - k * qx, y - k * qy) == upperWay;
        return Owner(lower, x - k * (qx - fx), y - k * (qy - fy)) == lowerWay;
      };
      const int wide = 2 * k + 1;
      const auto at = [&](int a, int b) { return static_cast<std::size_t>(a * wide + b + k); };
      std::vector<std::int64_t>& cost = scratch.Cost;
      cost.assign(static_cast<std::size_t>((k + 1) * wide), kNone);
      std::vector<std::uint8_t>& turn = scratch.Move;  // the step across, -1, 0 or 1, as a byte
      turn.assign(cost.size(), 0);
      cost[at(0, 0)] = 0;
      for (int a = 1; a <= k; ++a) {
        const int reach = std::min(a, k - a);
        for (int b = -reach; b <= reach; ++b) {
          const int x = x0 + a * dx + b * fx, y = y0 + a * dy + b * fy;
          if (a < k && !belongs(x, y, b)) continue;
          const std::int64_t pay = StepCost(b > 0   ? upperCorners
                                            : b < 0 ? lowerCorners
                                                    : lineCorners,
                                            x, y);
          for (int db : {0, -1, 1}) {
            const int from = b - db;
            if (from < -k || from > k || cost[at(a - 1, from)] == kNone) continue;
            const std::int64_t c = cost[at(a - 1, from)] + (db != 0 ? 99 : 70) * pay;
            if (c < cost[at(a, b)]) {
              cost[at(a, b)] = c;
              turn[at(a, b)] = static_cast<std::uint8_t>(db);
            }
          }
        }
      }
      for (int a = k, b = 0; a > 1; --a) {
        b -= static_cast<std::int8_t>(turn[at(a, b)]);
        way.emplace_back(x0 + (a - 1) * dx + b * fx, y0 + (a - 1) * dy + b * fy);
      }
    } else {
      // Across a lattice cell: p steps along dx, q along dy, each step one of them or both, inside
      // the lattice cell.
      const int qx = std::min(nx, nx + dx), qy = std::min(ny, ny + dy);
      const unsigned ways = MaskOf(WaysOf(qx, qy));
      const int own = dx == dy ? 4 : 5;
      const TCorners corners = CornersOf(qx, qy);
      const auto at = [&](int p, int q) { return static_cast<std::size_t>(p * (k + 1) + q); };
      std::vector<std::int64_t>& cost = scratch.Cost;
      cost.assign(static_cast<std::size_t>((k + 1) * (k + 1)), kNone);
      std::vector<std::uint8_t>& step = scratch.Move;  // 0 both, 1 along p, 2 along q
      step.assign(cost.size(), 0);
      cost[at(0, 0)] = 0;
      for (int p = 1; p <= k; ++p)
        for (int q = 1; q <= k; ++q) {
          const int x = x0 + p * dx, y = y0 + q * dy;
          if (p == k || q == k) {
            if (p != q) continue;
          } else if (Owner(ways, x - k * qx, y - k * qy) != own) {
            continue;
          }
          const std::pair<int, int> from[3] = {{p - 1, q - 1}, {p - 1, q}, {p, q - 1}};
          const std::int64_t pay = StepCost(corners, x, y);
          for (std::uint8_t m = 0; m < 3; ++m) {
            const auto [fp, fq] = from[m];
            if (cost[at(fp, fq)] == kNone) continue;
            const std::int64_t c = cost[at(fp, fq)] + (m == 0 ? 99 : 70) * pay;
            if (c < cost[at(p, q)]) {
              cost[at(p, q)] = c;
              step[at(p, q)] = m;
            }
          }
        }
      for (int p = k, q = k;;) {
        const std::uint8_t m = step[at(p, q)];
        p -= m != 2 ? 1 : 0;
        q -= m != 1 ? 1 : 0;
        if (p == 0 && q == 0) break;
        way.emplace_back(x0 + p * dx, y0 + q * dy);
      }
    }
    for (auto c = way.rbegin(); c != way.rend(); ++c) cells.push_back({c->first, c->second, 0, 0});
  }

  // The level at the node a whole segment runs into.
  static int End(const TSegment& s) { return s.Level[static_cast<std::size_t>(s.Length + 1)]; }

  bool DrainsTo(int fx, int fy, int tx, int ty) const {
    const std::uint8_t link = lattice_.Routing.Link[Node(fx, fy)];
    return link != DrainsOut && NeighbourDx[link] == tx - fx && NeighbourDy[link] == ty - fy;
  }

  // The segment of node [nx, ny] all the way to its lattice receiver.
  TSegment Alone(int nx, int ny) const {
    TSegment s;
    s.Node = Node(nx, ny);
    s.X = k_ * nx;
    s.Y = k_ * ny;
    s.Level[0] = lattice_.Routing.Level[s.Node];
    s.Link = lattice_.Routing.Link[s.Node];
    if (s.Link == DrainsOut) return s;
    s.Dx = NeighbourDx[s.Link];
    s.Dy = NeighbourDy[s.Link];
    s.Length = k_ - 1;
    const std::size_t end = lattice_.Routing.Receiver(s.Node);
    s.Lake = lattice_.Lake[s.Node] != 0;
    s.Submerged = s.Lake && lattice_.Lake[end] != 0;
    FillLevels(s, lattice_.Routing.Level[end]);
    return s;
  }

  // Level of the fine cells of a segment: from its end upward, the higher of the rock and the level
  // below, never above the node's; on the sea, the sea's own rock.
  void FillLevels(TSegment& s, int below) const {
    s.Level[static_cast<std::size_t>(s.Length + 1)] = below;
    for (int t = s.Length; t >= 1; --t) {
      const int rock = Rock(s.X + t * s.Dx, s.Y + t * s.Dy);
      s.Level[static_cast<std::size_t>(t)] =
          rock < lattice_.SeaLevel
              ? rock
              : std::min(s.Level[0], std::max(rock, s.Level[static_cast<std::size_t>(t + 1)]));
    }
  }

  // The set of ways as bits 0..5 (WaysOf's numbers), and NearestWay of a cell for a set of ways.
  static unsigned MaskOf(const std::array<bool, 6>& ways) {
    unsigned mask = 0;
    for (std::size_t w = 0; w < ways.size(); ++w) mask |= (ways[w] ? 1u : 0u) << w;
    return mask;
  }
  std::size_t OwnerIndex(unsigned mask, int u, int v) const {
    const std::size_t n = static_cast<std::size_t>(k_ + 1);
    return (mask * n + static_cast<std::size_t>(u)) * n + static_cast<std::size_t>(v);
  }
  int Owner(unsigned mask, int u, int v) const { return owners_[OwnerIndex(mask, u, v)]; }

  const TLatticeWater& lattice_;
  const TRockWindow& rock_;
  int k_, side_;
  int shift_;          // k = 2^shift
  std::int64_t toll_;  // StepCost's toll, k^2 times
  std::vector<std::int8_t> owners_;
};

// A node's way as the table of ways keeps it (TPaths::At): its cells read one at a time.
struct TWayCell {
  std::uint16_t Level;
  std::int8_t Dx, Dy;  // from the node
  std::uint8_t Link;
};
struct TWay {
  const TWayCell* Cells = nullptr;
  std::size_t Count = 0;  // the node and its own cells
  int X = 0, Y = 0;       // the node's fine cell
  bool Lake = false, Submerged = false;
  std::size_t Node = 0;
  TPathCell Cell(std::size_t t) const {
    const TWayCell& c = Cells[t];
    return {X + c.Dx, Y + c.Dy, c.Level, c.Link};
  }
};

// The ways of the nodes in a rectangle of the lattice, each found once for every lattice cell and
// river that reads it, and kept in 6 bytes a cell (a 2049 map's whole lattice of ways in about 10
// MB), a column of nodes at a time.
class TPaths {
 public:
  TPaths(const TFineWater& fine, int nx0, int nx1, int ny0, int ny1)
      : nx0_(nx0), ny0_(ny0), k_(fine.Scale()) {
    columns_.resize(static_cast<std::size_t>(nx1 - nx0 + 1));
    ForEachRun(nx1 - nx0 + 1, 8, [&](int first, int end) {
      TPath path;
      TWayScratch scratch;
      for (int nx = nx0 + first; nx < nx0 + end; ++nx) {
        TColumn& column = columns_[static_cast<std::size_t>(nx - nx0)];
        for (int ny = ny0; ny <= ny1; ++ny) {
          fine.Path(nx, ny, path, scratch);
          column.Start.push_back(static_cast<std::uint32_t>(column.Cells.size()));
          column.Flags.push_back(
              static_cast<std::uint8_t>((path.Lake ? 1 : 0) | (path.Submerged ? 2 : 0)));
          const TPathCell& node = path.Cells[0];
          for (const TPathCell& c : path.Cells)
            column.Cells.push_back({static_cast<std::uint16_t>(c.Level),
                                    static_cast<std::int8_t>(c.X - node.X),
                                    static_cast<std::int8_t>(c.Y - node.Y), c.Link});
        }
        column.Start.push_back(static_cast<std::uint32_t>(column.Cells.size()));
        column.Cells.shrink_to_fit();
      }
    });
  }
  TWay At(int nx, int ny) const {
    const TColumn& column = columns_[static_cast<std::size_t>(nx - nx0_)];
    const auto row = static_cast<std::size_t>(ny - ny0_);
    TWay way;
    way.Cells = column.Cells.data() + column.Start[row];
    way.Count = column.Start[row + 1] - column.Start[row];
    way.X = k_ * nx;
    way.Y = k_ * ny;
    way.Lake = (column.Flags[row] & 1) != 0;
    way.Submerged = (column.Flags[row] & 2) != 0;
    way.Node = TFineWater::Node(nx, ny);
    return way;
  }

 private:
  struct TColumn {
    std::vector<TWayCell> Cells;
    std::vector<std::uint32_t> Start;
    std::vector<std::uint8_t> Flags;
  };
  int nx0_, ny0_, k_;
  std::vector<TColumn> columns_;
};

// DrainageFromArea, from a table for the small areas most cells have.
std::uint16_t DrainageOf(std::uint32_t area) {
  static const std::array<std::uint16_t, 4096> small = [] {
    std::array<std::uint16_t, 4096> table{};
    for (std::uint32_t a = 0; a < table.size(); ++a) table[a] = DrainageFromArea(a);
    return table;
  }();
  return area < small.size() ? small[area] : DrainageFromArea(area);
}

// What the flood inside one lattice cell keeps of each of its cells, on a grid with a ring of wall
// around the lattice cell so that no visit to a neighbour looks past it. The planes keep their size
// from one lattice cell to the next; the flood works on them through plain pointers (a byte stored
// through a vector would make every other vector's data be read again).
struct TCellFloodScratch {
  enum : std::uint8_t { kUnreached, kFlooded, kSeed, kOut, kWall };
  static constexpr std::uint8_t kNoFall = 0xFF;  // the link of a cell yet to flood
  std::vector<int> Rock, Level;
  std::vector<std::uint8_t> Kind, Link, Lake, Owned;
  std::vector<std::uint32_t> Area;
  std::vector<std::int32_t> Reached;  // the cells in the order the flood reached them
  std::vector<std::uint8_t> Donors;   // flooded cells draining into each (CountAreasDownhill)
  std::size_t ReachedCount = 0;
  // The open cells from the head on, each a key (level, then the order it was opened, then the
  // cell), kept in rising order: the flood takes the lowest, and opens cells mostly at the highest
  // levels yet, so a new key seldom moves far. Every cell is opened once at most.
  std::vector<std::uint64_t> Open;
};

// The cells of lattice cell [sx, sy] (its corner at [k sx, k sy] and the k + 1 x k + 1 cells to
// [k sx + k, k sy + k]) the cell owns: all but its far column and row, which belong to the next
// lattice cell, except at the map's far edges.
class TLatticeCellFlood {
 public:
  TLatticeCellFlood(const TFineWater& fine, const TPaths& paths, int sx, int sy,
                    TCellFloodScratch& scratch, bool shortcut)
      : fine_(fine),
        paths_(paths),
        k_(fine.Scale()),
        n_(k_ + 1),
        m_(k_ + 3),
        x0_(k_ * sx),
        y0_(k_ * sy),
        ownX_(sx == GridSize - 2 ? n_ : k_),
        ownY_(sy == GridSize - 2 ? n_ : k_),
        s_(scratch) {
    for (int n = 0; n < 8; ++n) offset_[n] = NeighbourDx[n] * m_ + NeighbourDy[n];
    const std::size_t cells = static_cast<std::size_t>(m_) * static_cast<std::size_t>(m_);
    // The ring of wall is never flooded and nothing drains into it: of its cells only the kind,
    // the level and whether owned are read.
    s_.Level.assign(cells, std::numeric_limits<int>::max());  // no wall is ever lower
    s_.Kind.assign(cells, TCellFloodScratch::kWall);
    s_.Owned.assign(cells, 0);
    for (auto* plane : {&s_.Link, &s_.Lake}) plane->resize(cells);
    s_.Rock.resize(cells);
    s_.Area.resize(cells);
    s_.Donors.resize(cells);
    s_.Reached.resize(cells);
    s_.ReachedCount = 0;
    s_.Open.resize(cells);
    int* rock = s_.Rock.data();
    int* level = s_.Level.data();
    std::uint8_t* kind = s_.Kind.data();
    std::uint8_t* link = s_.Link.data();
    std::uint8_t* lake = s_.Lake.data();
    std::uint32_t* area = s_.Area.data();
    std::uint8_t* owned = s_.Owned.data();
    // The sea and the map's edge drain out.
    const int sea = fine_.SeaLevel(), last = fine_.Side() - 1;
    for (int lx = 0; lx < n_; ++lx) {
      const int x = x0_ + lx;
      const std::uint16_t* column = fine_.RockColumn(x, y0_);
      for (int ly = 0; ly < n_; ++ly) {
        const std::size_t a = At(lx, ly);
        const int y = y0_ + ly;
        const int height = column[ly];
        const bool out = height < sea || x == 0 || y == 0 || x == last || y == last;
        const bool own = lx < ownX_ && ly < ownY_;
        rock[a] = height;
        // The next lattice cells' own cells are not this one's to route: water leaves this
        // lattice cell only through a seed, whose level every lattice cell around it sees alike.
        // So they are wall unless seeded.
        kind[a] = out   ? TCellFloodScratch::kOut
                  : own ? TCellFloodScratch::kUnreached
                        : TCellFloodScratch::kWall;
        // An unreached cell's level is its rock until the flood reaches it.
        level[a] = out || own ? height : std::numeric_limits<int>::max();
        link[a] = out ? DrainsOut : TCellFloodScratch::kNoFall;
        lake[a] = 0;
        area[a] = 1;
        owned[a] = own;
      }
    }
    SeedNodesAndSegments(sx, sy);
    std::uint8_t unreached = 0;
    for (int lx = 0; lx < ownX_; ++lx) {
      const std::uint8_t* column = kind + At(lx, 0);
      for (int ly = 0; ly < ownY_; ++ly) unreached |= column[ly] == TCellFloodScratch::kUnreached;
    }
    if (unreached == 0) return;  // all sea, edge and seeds: nothing to flood
    if (shortcut && FallsEverywhere()) {
      CountAreasDownhill();
      return;
    }
    Flood();
    TakeSteepestWays();
    CountAreas();
  }

  // Writes the cells it owns that lie in `region`.
  void Write(TRegionWater& out) const {
    const TWaterRegion& region = out.Region;
    const int lx0 = std::max(0, region.X - x0_),
              lx1 = std::min(ownX_, region.X + region.Width - x0_);
    const int ly0 = std::max(0, region.Y - y0_),
              ly1 = std::min(ownY_, region.Y + region.Height - y0_);
    if (ly0 >= ly1) return;
    const int* rockOf = s_.Rock.data();
    const int* levelOf = s_.Level.data();
    const std::uint8_t* linkOf = s_.Link.data();
    const std::uint8_t* lakeOf = s_.Lake.data();
    const std::uint32_t* areaOf = s_.Area.data();
    for (int lx = lx0; lx < lx1; ++lx) {
      const std::size_t i0 = region.Index(x0_ + lx, y0_ + ly0);
      std::uint8_t* link = out.Link.data() + i0;
      std::uint8_t* lakes = out.Lake.data() + i0;
      std::uint16_t* level = out.Level.data() + i0;
      std::uint16_t* surface = out.WaterSurface.data() + i0;
      std::uint16_t* drainage = out.Drainage.data() + i0;
      std::uint16_t* rock = out.Rock.data() + i0;
      for (int ly = ly0; ly < ly1; ++ly) {
        const std::size_t a = At(lx, ly);
        const auto i = static_cast<std::size_t>(ly - ly0);
        const bool lake = lakeOf[a] != 0;
        const int cellLevel = levelOf[a];
        link[i] = linkOf[a];
        level[i] = static_cast<std::uint16_t>(cellLevel);
        lakes[i] = lake ? 255 : 0;
        if (lake) surface[i] = static_cast<std::uint16_t>(cellLevel);
        drainage[i] = DrainageOf(areaOf[a]);
        // Under a lake the floor stays (breached below the water where a lake's segment crosses
        // higher rock); elsewhere a pit is filled and a segment's rock breached.
        rock[i] = static_cast<std::uint16_t>(lake ? std::min(rockOf[a], cellLevel - 1) : cellLevel);
      }
    }
  }

 private:
  std::size_t At(int lx, int ly) const {
    return static_cast<std::size_t>(lx + 1) * static_cast<std::size_t>(m_) +
           static_cast<std::size_t>(ly + 1);
  }
  bool Inside(int lx, int ly) const { return lx >= 0 && ly >= 0 && lx < n_ && ly < n_; }

  void Seed(std::size_t a, std::uint8_t kind, int level, std::uint8_t link, bool lake,
            std::uint32_t area) {
    s_.Kind[a] = kind;
    s_.Level[a] = level;
    s_.Link[a] = link;
    s_.Lake[a] = lake;
    s_.Area[a] = area;
  }

  // The four nodes at the corners, and the cells of their ways that lie in this lattice cell.
  // Not yet the sea, the edge or a seed: a cell to flood, or one of the next lattice cells'.
  bool Seedable(std::size_t a) const {
    return s_.Kind[a] == TCellFloodScratch::kUnreached || s_.Kind[a] == TCellFloodScratch::kWall;
  }

  void SeedNodesAndSegments(int sx, int sy) {
    const TLatticeWater& lattice = fine_.Lattice();
    const auto k2 = static_cast<std::uint32_t>(k_) * static_cast<std::uint32_t>(k_);
    for (int cx = 0; cx <= 1; ++cx)
      for (int cy = 0; cy <= 1; ++cy) {
        const TWay p = paths_.At(sx + cx, sy + cy);
        const std::uint32_t area = lattice.Area[p.Node] * k2;
        const std::size_t node = At(cx * k_, cy * k_);
        if (Seedable(node))
          Seed(node, TCellFloodScratch::kSeed, p.Cells[0].Level, p.Cells[0].Link,
               lattice.Lake[p.Node] != 0, area);
        for (std::size_t t = 1; t < p.Count; ++t) {
          const TPathCell c = p.Cell(t);
          const int lx = c.X - x0_, ly = c.Y - y0_;
          if (!Inside(lx, ly)) continue;  // in the lattice cell beside this one
          const std::size_t a = At(lx, ly);
          if (Seedable(a))
            Seed(a, TCellFloodScratch::kSeed, c.Level, c.Link,
                 p.Submerged || (p.Lake && s_.Rock[a] < c.Level), area);
        }
      }
  }

  static std::uint64_t Key(int level, std::uint32_t order, std::size_t a) {
    return static_cast<std::uint64_t>(level) << 40 | static_cast<std::uint64_t>(order) << 20 | a;
  }

  // From the lowest open cell upward, first in first out on a level: a cell is reached from the
  // neighbour that reached it, at the higher of its rock and that neighbour's level; water reached
  // from a lake below the lake's level is that lake.
  void Flood() {
    const int* rock = s_.Rock.data();
    int* level = s_.Level.data();
    std::uint8_t* kind = s_.Kind.data();
    std::uint8_t* link = s_.Link.data();
    std::uint8_t* lake = s_.Lake.data();
    std::int32_t* reached = s_.Reached.data();
    std::uint64_t* open = s_.Open.data();
    const std::size_t cells = s_.Kind.size();
    std::uint32_t order = 0;
    std::size_t head = 0, end = 0, count = 0;
    for (std::size_t a = 0; a < cells; ++a)
      if (kind[a] == TCellFloodScratch::kSeed || kind[a] == TCellFloodScratch::kOut)
        open[end++] = Key(level[a], order++, a);
    std::sort(open, open + end);
    while (head < end) {
      const std::size_t c = open[head++] & 0xFFFFF;
      reached[count++] = static_cast<std::int32_t>(c);
      const int from = level[c];
      const bool fromLake = lake[c] != 0;
      for (int n = 0; n < 8; ++n) {
        const std::size_t a = c + static_cast<std::size_t>(offset_[n]);
        if (kind[a] != TCellFloodScratch::kUnreached) continue;
        const int cellLevel = std::max(rock[a], from);
        kind[a] = TCellFloodScratch::kFlooded;
        level[a] = cellLevel;
        link[a] = static_cast<std::uint8_t>(7 - n);
        lake[a] = fromLake && rock[a] < cellLevel;
        const std::uint64_t key = Key(cellLevel, order++, a);
        std::size_t at = end++;
        for (; at > head && open[at - 1] > key; --at) open[at] = open[at - 1];
        open[at] = key;
      }
    }
    s_.ReachedCount = count;
  }

  // A flooded cell standing above a neighbour drains by the steepest descent there (D8): of the
  // steepest falls, the first in neighbour order. Each cell reads only the flood's levels, so the
  // cells are taken column by column.
  void TakeSteepestWays() {
    const int* level = s_.Level.data();
    for (int lx = 0; lx < ownX_; ++lx) {
      const std::size_t a = At(lx, 0);
      SteepestFalls(level + a - m_, level + a, level + a + m_, s_.Kind.data() + a,
                    TCellFloodScratch::kFlooded, ownY_, s_.Link.data() + a);
    }
  }

  // Whether every cell still to flood stands above a neighbour: above its rock, or above the level
  // of a seed, the sea or the edge. Then from any of them a way of falls leads down to a seed, so
  // the flood would leave each at its own rock (its level is the lowest of the highest points of
  // all ways to a seed, and no way is lower than the cell itself) and every link would be the
  // steepest fall over those levels. So the levels and falls are made here without the flood and
  // the cells marked flooded; if not, they stay unreached for the flood, which sets the level and
  // link of every cell it reaches (some links set here meanwhile are overwritten).
  bool FallsEverywhere() {
    int* level = s_.Level.data();
    std::uint8_t* kind = s_.Kind.data();
    std::uint8_t* link = s_.Link.data();
    std::uint8_t none = 0;
    for (int lx = 0; lx < ownX_; ++lx) {
      const std::size_t a = At(lx, 0);
      SteepestFalls(level + a - m_, level + a, level + a + m_, kind + a,
                    TCellFloodScratch::kUnreached, ownY_, link + a);
      for (int ly = 0; ly < ownY_; ++ly)
        none |= link[a + static_cast<std::size_t>(ly)] == TCellFloodScratch::kNoFall;
      if (none != 0) return false;  // a pit or a flat: the flood decides
    }
    for (int lx = 0; lx < ownX_; ++lx) {
      std::uint8_t* column = kind + At(lx, 0);
      for (int ly = 0; ly < ownY_; ++ly)
        if (column[ly] == TCellFloodScratch::kUnreached) column[ly] = TCellFloodScratch::kFlooded;
    }
    return true;
  }

  // CountAreas without the flood's order: each flooded cell passes its area on once every flooded
  // cell draining into it has (whole numbers, so the same counts in any such order).
  void CountAreasDownhill() {
    const std::uint8_t* kind = s_.Kind.data();
    const std::uint8_t* link = s_.Link.data();
    const std::uint8_t* owned = s_.Owned.data();
    std::uint32_t* area = s_.Area.data();
    std::uint8_t* donors = s_.Donors.data();
    std::int32_t* ready = s_.Reached.data();
    std::fill(s_.Donors.begin(), s_.Donors.end(), std::uint8_t{0});
    // Every flooded cell is owned; a seed's or the sea's link is never followed.
    for (int lx = 0; lx < ownX_; ++lx)
      for (int ly = 0; ly < ownY_; ++ly) {
        const std::size_t a = At(lx, ly);
        if (kind[a] == TCellFloodScratch::kFlooded)
          ++donors[a + static_cast<std::size_t>(offset_[link[a]])];
      }
    std::size_t count = 0;
    for (int lx = 0; lx < ownX_; ++lx)
      for (int ly = 0; ly < ownY_; ++ly) {
        const std::size_t a = At(lx, ly);
        if (kind[a] == TCellFloodScratch::kFlooded && donors[a] == 0)
          ready[count++] = static_cast<std::int32_t>(a);
      }
    while (count > 0) {
      const auto a = static_cast<std::size_t>(ready[--count]);
      const std::size_t to = a + static_cast<std::size_t>(offset_[link[a]]);
      if (kind[to] == TCellFloodScratch::kFlooded) {
        area[to] += area[a];
        if (--donors[to] == 0) ready[count++] = static_cast<std::int32_t>(to);
      } else if (owned[to] && kind[to] != TCellFloodScratch::kSeed) {
        area[to] += area[a];
      }
    }
  }

  // The owned flooded cells pass their area on to the owned flooded cells and the sea they drain
  // to, the last reached first (each cell drains to one reached before it).
  void CountAreas() {
    const std::uint8_t* kind = s_.Kind.data();
    const std::uint8_t* link = s_.Link.data();
    const std::uint8_t* owned = s_.Owned.data();
    std::uint32_t* area = s_.Area.data();
    const std::int32_t* reached = s_.Reached.data();
    for (std::size_t r = s_.ReachedCount; r-- > 0;) {
      const auto a = static_cast<std::size_t>(reached[r]);
      if (kind[a] != TCellFloodScratch::kFlooded || !owned[a]) continue;
      const std::size_t to = a + static_cast<std::size_t>(offset_[link[a]]);
      if (owned[to] && kind[to] != TCellFloodScratch::kSeed) area[to] += area[a];
    }
  }

  const TFineWater& fine_;
  const TPaths& paths_;
  int k_, n_, m_, x0_, y0_, ownX_, ownY_;
  std::ptrdiff_t offset_[8];
  TCellFloodScratch& s_;
};

// The lines of the rivers with a cell within reach of `region` (and their records for the export).
struct TRiverLines {
  std::vector<TLineCell> Lines;
  std::vector<TMap::TRiverCell> Records;
};

// The nodes whose ways may pass within a river's reach (6k cells) of `first` .. `first + count - 1`
// (one axis): a node's way keeps within a lattice step of it.
std::pair<int, int> NodesNear(int first, int count, int k) {
  const int reach = 6 * k;
  const int low = first - reach - k, high = first + count - 1 + reach + k;
  return {std::max(0, low <= 0 ? 0 : (low + k - 1) / k), std::min(GridSize - 1, high / k)};
}

TRiverLines RiverLinesNear(const TFineWater& fine, const TPaths& paths,
                           const TWaterRegion& region) {
  TRiverLines rivers;
  const TLatticeWater& lattice = fine.Lattice();
  const int k = fine.Scale(), side = fine.Side();
  const auto [nx0, nx1] = NodesNear(region.X, region.Width, k);
  const auto [ny0, ny1] = NodesNear(region.Y, region.Height, k);
  const auto index = [&](int x, int y) {
    return static_cast<std::int32_t>(static_cast<std::size_t>(x) * static_cast<std::size_t>(side) +
                                     static_cast<std::size_t>(y));
  };
  for (int nx = nx0; nx <= nx1; ++nx)
    for (int ny = ny0; ny <= ny1; ++ny) {
      const std::size_t node = TFineWater::Node(nx, ny);
      const double area = lattice.Area[node];
      if (area < lattice.RiverArea) continue;
      // A lake's river begins where its outflow leaves the lake's water.
      const TWay p = paths.At(nx, ny);
      if (p.Submerged) continue;
      const double width = RiverWidth(area, lattice.RiverArea);
      const std::uint32_t cells = lattice.Area[node] * static_cast<std::uint32_t>(k * k);
      for (std::size_t t = 0; t < p.Count; ++t) {
        const TPathCell c = p.Cell(t);
        const int rock = fine.Rock(c.X, c.Y);
        if (rock < lattice.SeaLevel) break;
        if (p.Lake && rock < c.Level) continue;
        rivers.Lines.push_back(LineCell(c.X, c.Y, c.Level, width, k));
        const std::int32_t receiver =
            c.Link == DrainsOut ? -1 : index(c.X + NeighbourDx[c.Link], c.Y + NeighbourDy[c.Link]);
        rivers.Records.push_back({index(c.X, c.Y), receiver, cells, static_cast<float>(width * k)});
      }
    }
  return rivers;
}

// The rivers of `region`: the lines, their banks, and the rock cut to their beds.
void PaintRegionRivers(const TFineWater& fine, const TPaths& paths, const TRockWindow& rock,
                       TRegionWater& out) {
  const TWaterRegion& region = out.Region;
  TRiverLines rivers = RiverLinesNear(fine, paths, region);
  for (const TLineCell& line : rivers.Lines)
    if (region.Contains(line.X, line.Y)) out.River[region.Index(line.X, line.Y)] = 255;
  std::vector<std::uint16_t> bed(out.Rock.size(), std::numeric_limits<std::uint16_t>::max());
  const TRiverPainter painter{
      region,          fine.Side(),      fine.SeaLevel(),         rock,      out.Level.data(),
      out.Lake.data(), out.River.data(), out.WaterSurface.data(), bed.data()};
  for (const TLineCell& line : rivers.Lines) painter.PaintLine(line);
  ForEachPart(region.Width, 64, [&](int first, int end) {
    for (const TLineCell& line : rivers.Lines)
      painter.PaintBanks(line, region.X + first, region.X + end);
  });
  for (std::size_t i = 0; i < bed.size(); ++i) out.Rock[i] = std::min(out.Rock[i], bed[i]);
  for (const TMap::TRiverCell& record : rivers.Records) {
    const auto cell = static_cast<std::size_t>(record.Cell);
    const int x = static_cast<int>(cell / static_cast<std::size_t>(fine.Side())),
              y = static_cast<int>(cell % static_cast<std::size_t>(fine.Side()));
    if (region.Contains(x, y)) out.RiverCells.push_back(record);
  }
  std::sort(out.RiverCells.begin(), out.RiverCells.end(),
            [](const TMap::TRiverCell& a, const TMap::TRiverCell& b) { return a.Cell < b.Cell; });
}

}  // namespace

namespace {

// RegionWater, with the shortcut for lattice cells that fall everywhere (FallsEverywhere) taken or
// every lattice cell flooded.
TRegionWater RegionWaterOf(const TLatticeWater& lattice, const TRockWindow& rock,
                           const TWaterRegion& region, bool shortcut) {
  const int side = lattice.Side, k = lattice.Scale, apron = WaterApron(side);
  const TWaterRegion& window = rock.Region;
  const auto covers = [&](int from, int count, int windowFrom, int windowCount) {
    return windowFrom <= std::max(0, from - apron) &&
           windowFrom + windowCount >= std::min(side, from + count + apron);
  };
  if (k < 2 || k > 32 || !std::has_single_bit(static_cast<unsigned>(k)) || region.Width < 1 ||
      region.Height < 1 || region.X < 0 || region.Y < 0 || region.X + region.Width > side ||
      region.Y + region.Height > side || !covers(region.X, region.Width, window.X, window.Width) ||
      !covers(region.Y, region.Height, window.Y, window.Height))
    throw std::invalid_argument("RegionWater: the rock must cover the region and its apron");
  const TFineWater fine(lattice, rock);
  TRegionWater out;
  out.Region = region;
  const std::size_t cells =
      static_cast<std::size_t>(region.Width) * static_cast<std::size_t>(region.Height);
  // The region's planes are fresh memory, which the system zeroes a page at a time where it is
  // first touched: they are made on a thread of their own while the ways are found.
  std::future<void> planesMade = StartTask([&out, cells] {
    for (auto* plane : {&out.Rock, &out.Drainage, &out.Level, &out.WaterSurface})
      plane->assign(cells, 0);
    for (auto* plane : {&out.River, &out.Lake, &out.Link}) plane->assign(cells, 0);
  });
  // The lattice cells owning the region's cells, a column of them at a time.
  const auto owner = [&](int x) { return std::min(x / k, GridSize - 2); };
  const int sx0 = owner(region.X), sx1 = owner(region.X + region.Width - 1);
  const int sy0 = owner(region.Y), sy1 = owner(region.Y + region.Height - 1);
  // Every way a lattice cell of the region or a river near it reads.
  const auto [nx0, nx1] = NodesNear(region.X, region.Width, k);
  const auto [ny0, ny1] = NodesNear(region.Y, region.Height, k);
  const TPaths paths(fine, nx0, nx1, ny0, ny1);
  planesMade.get();
  ForEachRun(sx1 - sx0 + 1, 8, [&](int first, int end) {
    TCellFloodScratch scratch;
    for (int sx = sx0 + first; sx < sx0 + end; ++sx)
      for (int sy = sy0; sy <= sy1; ++sy)
        TLatticeCellFlood(fine, paths, sx, sy, scratch, shortcut).Write(out);
  });
  if (std::isfinite(lattice.RiverArea)) PaintRegionRivers(fine, paths, rock, out);
  return out;
}

}  // namespace

TRegionWater RegionWater(const TLatticeWater& lattice, const TRockWindow& rock,
                         const TWaterRegion& region) {
  return RegionWaterOf(lattice, rock, region, true);
}

TRegionWater RegionWaterFloodingEveryCell(const TLatticeWater& lattice, const TRockWindow& rock,
                                          const TWaterRegion& region) {
  return RegionWaterOf(lattice, rock, region, false);
}

namespace {

// The stage's end: the Flow plane from the drainage, and Final takes the rock's new heights.
void LayWaterOnFinal(TMap& map) {
  const std::size_t cells = map.Rock.Cells();
  map.Flow.resize(cells);
  for (std::size_t i = 0; i < cells; ++i)
    map.Flow[i] = static_cast<std::uint8_t>(map.Drainage[i] >> 8);
  const std::uint16_t* rock = map.Rock.Heights();
  std::uint16_t* finalHeights = map.Final.Heights();
  TRGB* finalColours = map.Final.Colours();
  for (std::size_t i = 0; i < cells; ++i) {
    finalHeights[i] = rock[i];
    if (rock[i] < 1) finalColours[i] = TRGB{};
  }
}

// The stage on a map finer than the classic one: the lattice routed, the whole map refined.
void AddFineRiversAndLakes(TMap& map, const TMapOptions& options, int seaLevel, bool water) {
  const int side = map.Side(), k = ScaleOf(side).Fine;
  std::uint16_t* rock = map.Rock.Heights();
  std::vector<std::uint16_t> nodes(static_cast<std::size_t>(GridSize) * GridSize);
  for (int nx = 0; nx < GridSize; ++nx)
    for (int ny = 0; ny < GridSize; ++ny)
      nodes[TFineWater::Node(nx, ny)] =
          rock[static_cast<std::size_t>(k * nx) * static_cast<std::size_t>(side) +
               static_cast<std::size_t>(k * ny)];
  const TLatticeWater lattice = RouteLatticeWater(side, nodes.data(), options, seaLevel);
  const TWaterRegion whole{0, 0, side, side};
  TRegionWater out = RegionWater(lattice, {whole, rock}, whole);
  std::copy(out.Rock.begin(), out.Rock.end(), rock);
  map.Drainage = std::move(out.Drainage);
  if (!water) return;
  map.WaterSurface = std::move(out.WaterSurface);
  map.River = std::move(out.River);
  map.Lake = std::move(out.Lake);
  map.RiverCells = std::move(out.RiverCells);
}

}  // namespace

void AddRiversAndLakes(TMap& map, const TMapOptions& options, int seaLevel) {
  if (options.Rivers <= RiversOff && options.Lakes <= LakesOff &&
      options.ErosionStrength <= ErosionOff)
    return;
  const bool water = options.Rivers > RiversOff || options.Lakes > LakesOff;
  if (map.Side() > GridSize) {
    // The region's planes become the map's: none are made beside them, which at 4097 would hold
    // 67 MB more at the stage's peak.
    AddFineRiversAndLakes(map, options, seaLevel, water);
  } else {
    AddClassicRiversAndLakes(map, options, seaLevel, water);
  }
  LayWaterOnFinal(map);
  // The last of New Map's stages to route the flow: the planes it and the erosion dropped go back.
  ReleasePlaneBlocks();
}

void AddRiversAndLakesInWindow(TMap& map, const TMapOptions& options, int seaLevel,
                               const std::uint16_t* latticeNodes, const TWaterRegion& region) {
  if (options.Rivers <= RiversOff && options.Lakes <= LakesOff &&
      options.ErosionStrength <= ErosionOff)
    return;
  const TMapWindow& window = map.Window();
  const std::size_t cells = map.Rock.Cells();
  const bool water = options.Rivers > RiversOff || options.Lakes > LakesOff;
  const TLatticeWater lattice = RouteLatticeWater(window.Side, latticeNodes, options, seaLevel);
  const int side = map.Side();
  const TWaterRegion held{window.X0, window.Y0, side, side};
  std::uint16_t* rock = map.Rock.Heights();
  const TRegionWater out = RegionWater(lattice, {held, rock}, region);
  map.Drainage.assign(cells, 0);
  if (water) {
    map.WaterSurface.assign(cells, 0);
    map.River.assign(cells, 0);
    map.Lake.assign(cells, 0);
  }
  for (int x = region.X; x < region.X + region.Width; ++x)
    for (int y = region.Y; y < region.Y + region.Height; ++y) {
      const std::size_t from = region.Index(x, y), to = held.Index(x, y);
      rock[to] = out.Rock[from];
      map.Drainage[to] = out.Drainage[from];
      if (!water) continue;
      map.WaterSurface[to] = out.WaterSurface[from];
      map.River[to] = out.River[from];
      map.Lake[to] = out.Lake[from];
    }
  if (water) map.RiverCells = out.RiverCells;
  LayWaterOnFinal(map);
  ReleasePlaneBlocks();
}

void ClearCoverUnderWater(TMap& map) {
  if (map.WaterSurface.empty()) return;
  const std::size_t cells = map.Rock.Cells();
  const std::uint8_t* river = map.River.data();
  const std::uint8_t* lake = map.Lake.data();
  // Water covers few cells: a run of cells without any is passed over in one vector loop.
  constexpr std::size_t kRun = 64;
  for (std::size_t run = 0; run < cells; run += kRun) {
    const std::size_t end = std::min(cells, run + kRun);
    std::uint8_t any = 0;
    for (std::size_t i = run; i < end; ++i) any |= river[i] | lake[i];
    if (any == 0) continue;
    for (std::size_t i = run; i < end; ++i) {
      if (river[i] == 0 && lake[i] == 0) continue;
      for (TMapLayer* cover : {&map.Foliage, &map.Sand, &map.Snow}) {
        cover->Heights()[i] = 0;
        cover->Colours()[i] = TRGB{};
      }
      map.Final.Heights()[i] = map.Rock.Heights()[i];
      map.Final.Colours()[i] = map.Rock.Heights()[i] >= 1 ? map.Rock.Colours()[i] : TRGB{};
    }
  }
}

}  // namespace orvane
