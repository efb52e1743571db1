// The sample grid every mesh format shares: its vertices, normals and texture coordinates, the
// two triangles of each cell, and writing rows of them made on all cores. glb.cpp, obj.cpp and
// stl.cpp each write one format around it.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <future>
#include <utility>
#include <vector>

#include "export/mesh.h"
#include "export/simplify.h"
#include "system/parallel.h"
#include "system/sink.h"

namespace orvane::exports::mesh_detail {

struct TVec3 {
  float X, Y, Z;
};

// The mesh's sample grid and everything about it that every format shares.
class TMeshGrid {
 public:
  TMeshGrid(const THeightField& heights, const TUnits& units, int step)
      : heights_(heights),
        units_(units),
        lines_(MeshLines(heights.Side(), step)),
        n_(static_cast<int>(lines_.size())) {}

  int N() const { return n_; }
  int Line(int i) const { return lines_[static_cast<std::size_t>(i)]; }
  int HeightAt(int i, int j) const { return heights_.At(Line(i), Line(j)); }
  float Across(int i) const { return static_cast<float>(Line(i) * units_.CellSize); }
  float Metres(int i, int j) const { return units_.Metres(HeightAt(i, j)); }

  // The lowest and highest sampled height, in metres as written; the columns on all cores.
  std::pair<float, float> MetresRange() const {
    std::vector<std::pair<int, int>> parts(static_cast<std::size_t>(n_), {65535, 0});
    ForEachPart(n_, 64, [&](int begin, int end) {
      int lo = 65535, hi = 0;
      for (int i = begin; i < end; ++i)
        for (int j = 0; j < n_; ++j) {
          const int h = HeightAt(i, j);
          lo = std::min(lo, h);
          hi = std::max(hi, h);
        }
      parts[static_cast<std::size_t>(begin)] = {lo, hi};
    });
    int lo = 65535, hi = 0;
    for (const auto& [partLo, partHi] : parts) lo = std::min(lo, partLo), hi = std::max(hi, partHi);
    return {units_.Metres(lo), units_.Metres(hi)};
  }

  // The unit normal at vertex (i, j) in a Y-up frame (x east, z south): slopes toward the
  // neighbouring vertices of the mesh, central inside and one-sided at the edges.
  TVec3 Normal(int i, int j) const {
    const int l = std::max(i - 1, 0), r = std::min(i + 1, n_ - 1);
    const int u = std::max(j - 1, 0), d = std::min(j + 1, n_ - 1);
    const double perUnit = units_.MetresPerUnit() / units_.CellSize;
    const double east =
        r == l ? 0.0 : (HeightAt(r, j) - HeightAt(l, j)) * perUnit / (Line(r) - Line(l));
    const double south =
        d == u ? 0.0 : (HeightAt(i, d) - HeightAt(i, u)) * perUnit / (Line(d) - Line(u));
    const double length = std::sqrt(east * east + 1 + south * south);
    return TVec3{static_cast<float>(-east / length), static_cast<float>(1 / length),
                 static_cast<float>(-south / length)};
  }

  // Texture coordinates of vertex (i, j): the centre of its cell's pixel, v down the picture.
  float U(int i) const { return static_cast<float>((Line(i) + 0.5) / heights_.Side()); }
  float V(int j) const { return static_cast<float>((Line(j) + 0.5) / heights_.Side()); }

 private:
  const THeightField& heights_;
  const TUnits& units_;
  std::vector<int> lines_;
  int n_;
};

// A simplified triangulation (export/simplify.h) as the writers take it: vertex k at its cell of
// the map, positioned as the full grid's vertices, with the full grid's normal at that cell and
// texture coordinates across the region the mesh covers. The water's surface takes its heights
// from `Levels` and faces straight up.
class TTinView {
 public:
  TTinView(const TMeshGrid& cells, const TUnits& units, const TTin& tin, const TRegion& region,
           const THeightField* levels = nullptr)
      : cells_(cells), units_(units), tin_(tin), region_(region), levels_(levels) {}

  std::uint64_t Vertices() const { return tin_.Vertices.size(); }
  std::uint64_t Triangles() const { return tin_.Triangles.size(); }
  const std::array<std::uint32_t, 3>& Triangle(std::uint64_t t) const { return tin_.Triangles[t]; }
  const TTin::TCell& Cell(std::uint64_t k) const { return tin_.Vertices[k]; }

  float Across(int line) const { return static_cast<float>(line * units_.CellSize); }
  float Metres(std::uint64_t k) const {
    const TTin::TCell c = Cell(k);
    return levels_ ? units_.Metres(levels_->At(c.X, c.Y)) : cells_.Metres(c.X, c.Y);
  }
  // Y up, x east, z south, as the full grid's.
  TVec3 Position(std::uint64_t k) const {
    return TVec3{Across(Cell(k).X), Metres(k), Across(Cell(k).Y)};
  }
  TVec3 Normal(std::uint64_t k) const {
    return levels_ ? TVec3{0, 1, 0} : cells_.Normal(Cell(k).X, Cell(k).Y);
  }
  float U(std::uint64_t k) const {
    return static_cast<float>((Cell(k).X - region_.X0 + 0.5) / region_.Side);
  }
  float V(std::uint64_t k) const {
    return static_cast<float>((Cell(k).Y - region_.Y0 + 0.5) / region_.Side);
  }

  // The vertices on the region's edge, counter-clockwise seen from above: the south edge west to
  // east, the east edge south to north, the north edge east to west, the west edge north to south.
  std::vector<std::uint32_t> Outline() const;

 private:
  const TMeshGrid& cells_;
  const TUnits& units_;
  const TTin& tin_;
  TRegion region_;
  const THeightField* levels_;
};

// The two surface triangles of a cell whose corners are A B on its north row and C D on its south
// row, counter-clockwise seen from above: A C B and B C D. Every format calls this, with the
// corners as it writes them (vertex numbers, their positions), so all give the same triangles.
template <typename T, typename TF>
void ForEachTriangle(const T& a, const T& b, const T& c, const T& d, TF f) {
  f(a, c, b);
  f(b, c, d);
}

template <typename T>
inline void Put(TSinkBuffer& out, T value) {
  out.Write(&value, sizeof value);
}

// Writes rows [0, rows) of `perRow` values each, made by fill(row, values), in order: a batch of
// rows at a time is made on all cores while the batch before it is written.
// With `total`, only the first `total` values are written (the last row may hold fewer).
template <typename T, typename TFill>
void WriteRowsOf(TSinkBuffer& out, int rows, int perRow, TFill fill,
                 std::uint64_t total = ~std::uint64_t{0}) {
  constexpr int Batch = 64;
  const std::size_t width = static_cast<std::size_t>(perRow);
  std::vector<T> batches[2];
  for (std::vector<T>& batch : batches)
    batch.resize(static_cast<std::size_t>(std::min(Batch, rows)) * width);
  const auto make = [&](int first, std::vector<T>& batch) {
    ForEachItem(std::min(Batch, rows - first), [&](int r) {
      fill(first + r, batch.data() + static_cast<std::size_t>(r) * width);
    });
  };
  make(0, batches[0]);
  for (int first = 0, k = 0; first < rows; first += Batch, k ^= 1) {
    const int count = std::min(Batch, rows - first);
    std::future<void> next;
    if (first + Batch < rows)
      next = StartTask([&, first, k] { make(first + Batch, batches[k ^ 1]); });
    const std::uint64_t values =
        std::min<std::uint64_t>(static_cast<std::uint64_t>(count) * width,
                                total - std::min(total, static_cast<std::uint64_t>(first) * width));
    try {
      out.Write(batches[k].data(), static_cast<std::size_t>(values) * sizeof(T));
    } catch (...) {
      if (next.valid()) next.wait();
      throw;
    }
    if (next.valid()) next.get();
  }
}

// Writes values 0 .. count - 1, value k made by make(k), as WriteRowsOf writes rows.
template <typename T, typename TMake>
void WriteEachOf(TSinkBuffer& out, std::uint64_t count, TMake make) {
  constexpr std::uint64_t Row = 4096;
  WriteRowsOf<T>(
      out, static_cast<int>((count + Row - 1) / Row), static_cast<int>(Row),
      [&](int row, T* values) {
        const std::uint64_t first = static_cast<std::uint64_t>(row) * Row;
        for (std::uint64_t k = first; k < std::min(first + Row, count); ++k)
          values[k - first] = make(k);
      },
      count);
}

}  // namespace orvane::exports::mesh_detail
