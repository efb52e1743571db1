#include "export/mesh.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "picture/png_stream.h"
#include "system/parallel.h"

namespace orvane::exports {

static_assert(std::endian::native == std::endian::little, "glTF and STL store their numbers little-endian");

std::vector<int> MeshLines(int side, int step) {
  if (step < 1) throw std::invalid_argument("the mesh step must be 1 or more");
  std::vector<int> lines;
  for (int v = 0; v < side - 1; v += step) lines.push_back(v);
  lines.push_back(side - 1);
  return lines;
}

TMeshSize SurfaceSize(int side, int step) {
  const std::uint64_t n = MeshLines(side, step).size();
  return TMeshSize{n * n, 2 * (n - 1) * (n - 1)};
}

TMeshSize SolidSize(int side, int step) {
  const std::uint64_t n = MeshLines(side, step).size();
  // Surface; two triangles for each of the 4 (n - 1) wall pieces; one base triangle under each.
  return TMeshSize{0, 2 * (n - 1) * (n - 1) + 12 * (n - 1)};
}

void WriteColourPng(const TMap& map, const TRegion& region, const TByteSink& sink) {
  const int side = region.Side;
  TPngStream png(sink, side, side, 8, 2, TPngCompression{1, TPngCompression::Sub, 3});
  constexpr int Band = 32;
  std::vector<std::uint8_t> band(static_cast<std::size_t>(Band) * side * 3);
  for (int top = 0; top < side; top += Band) {
    const int rows = std::min(Band, side - top);
    for (int column = 0; column < side; ++column) {
      const TRGB* colours = map.Final.ColourColumn(region.X0 + column) + region.Y0 + top;
      for (int r = 0; r < rows; ++r) {
        std::uint8_t* out = &band[(static_cast<std::size_t>(r) * side + column) * 3];
        out[0] = colours[r].R;
        out[1] = colours[r].G;
        out[2] = colours[r].B;
      }
    }
    for (int r = 0; r < rows; ++r) png.WriteRow(&band[static_cast<std::size_t>(r) * side * 3]);
  }
  png.Finish();
}

namespace {

struct TVec3 {
  float X, Y, Z;
};

// The mesh's sample grid and everything about it that every format shares.
class TMeshGrid {
 public:
  TMeshGrid(const TMap& map, const TUnits& units, int step)
      : map_(map), units_(units), lines_(MeshLines(map.Side(), step)), n_(static_cast<int>(lines_.size())) {}

  int N() const { return n_; }
  int Line(int i) const { return lines_[static_cast<std::size_t>(i)]; }
  int HeightAt(int i, int j) const { return map_.Final.Height(Line(i), Line(j)); }
  float Across(int i) const { return static_cast<float>(Line(i) * units_.CellSize); }
  float Metres(int i, int j) const { return units_.Metres(HeightAt(i, j)); }

  // The lowest and highest sampled height, in metres as written.
  std::pair<float, float> MetresRange() const {
    int lo = 65535, hi = 0;
    for (int i = 0; i < n_; ++i)
      for (int j = 0; j < n_; ++j) {
        const int h = HeightAt(i, j);
        lo = std::min(lo, h);
        hi = std::max(hi, h);
      }
    return {units_.Metres(lo), units_.Metres(hi)};
  }

  // The unit normal at vertex (i, j) in a Y-up frame (x east, z south): slopes toward the
  // neighbouring vertices of the mesh, central inside and one-sided at the edges.
  TVec3 Normal(int i, int j) const {
    const int l = std::max(i - 1, 0), r = std::min(i + 1, n_ - 1);
    const int u = std::max(j - 1, 0), d = std::min(j + 1, n_ - 1);
    const double perUnit = units_.MetresPerUnit() / units_.CellSize;
    const double east = r == l ? 0.0 : (HeightAt(r, j) - HeightAt(l, j)) * perUnit / (Line(r) - Line(l));
    const double south = d == u ? 0.0 : (HeightAt(i, d) - HeightAt(i, u)) * perUnit / (Line(d) - Line(u));
    const double length = std::sqrt(east * east + 1 + south * south);
    return TVec3{static_cast<float>(-east / length), static_cast<float>(1 / length),
                 static_cast<float>(-south / length)};
  }

  // Texture coordinates of vertex (i, j): the centre of its cell's pixel, v down the picture.
  float U(int i) const { return static_cast<float>((Line(i) + 0.5) / map_.Side()); }
  float V(int j) const { return static_cast<float>((Line(j) + 0.5) / map_.Side()); }

  // Calls f(a, b, c) with the vertex numbers (j n + i) of every surface triangle, counter-clockwise
  // seen from above: cell quad A B / C D gives A C B and B C D.
  template <typename TF>
  void ForEachTriangle(TF f) const {
    for (int j = 0; j + 1 < n_; ++j)
      for (int i = 0; i + 1 < n_; ++i) {
        const std::uint32_t a = static_cast<std::uint32_t>(j) * n_ + i, b = a + 1, c = a + n_, d = c + 1;
        f(a, c, b);
        f(b, c, d);
      }
  }

 private:
  const TMap& map_;
  const TUnits& units_;
  std::vector<int> lines_;
  int n_;
};

template <typename T>
void Put(TSinkBuffer& out, T value) {
  out.Write(&value, sizeof value);
}

// Writes rows [0, rows) of `perRow` values each, made by fill(row, values), in order: a batch of
// rows at a time is made on all cores, then written.
template <typename T, typename TFill>
void WriteRowsOf(TSinkBuffer& out, int rows, int perRow, TFill fill) {
  constexpr int Batch = 64;
  const std::size_t width = static_cast<std::size_t>(perRow);
  std::vector<T> batch(static_cast<std::size_t>(std::min(Batch, rows)) * width);
  for (int first = 0; first < rows; first += Batch) {
    const int count = std::min(Batch, rows - first);
    ForEachItem(count, [&](int r) { fill(first + r, batch.data() + static_cast<std::size_t>(r) * width); });
    out.Write(batch.data(), static_cast<std::size_t>(count) * width * sizeof(T));
  }
}

}  // namespace

void WriteGlb(const TMap& map, const TUnits& units, int step, const TByteSink& sink) {
  const TMeshGrid grid(map, units, step);
  const int n = grid.N();
  const std::uint64_t vertices = std::uint64_t(n) * n;
  const std::uint64_t indices = 3 * SurfaceSize(map.Side(), step).Triangles;

  // The JSON chunk comes first and names every length, so the texture is encoded before anything
  // is written; the vertex data follows as it is computed.
  TMemorySink texture;
  WriteColourPng(map, WholeMap(map), texture.Sink());
  auto pad4 = [](std::uint64_t size) { return (size + 3) / 4 * 4; };
  const std::uint64_t positionsAt = 0, normalsAt = vertices * 12, uvsAt = normalsAt + vertices * 12,
                      indicesAt = uvsAt + vertices * 8, imageAt = indicesAt + indices * 4,
                      binLength = pad4(imageAt + texture.Bytes.size());
  const auto [low, high] = grid.MetresRange();
  const float across = grid.Across(n - 1);

  using nlohmann::json;
  constexpr int ArrayBuffer = 34962, ElementArrayBuffer = 34963, Float = 5126, UnsignedInt = 5125;
  auto view = [](std::uint64_t offset, std::uint64_t length, int target) {
    json v = {{"buffer", 0}, {"byteOffset", offset}, {"byteLength", length}};
    if (target != 0) v["target"] = target;
    return v;
  };
  json gltf = {
      {"asset", {{"version", "2.0"}, {"generator", "Orvane 2"}}},
      {"scene", 0},
      {"scenes", {{{"nodes", {0}}}}},
      {"nodes", {{{"mesh", 0}, {"name", "Terrain"}}}},
      {"meshes",
       {{{"name", "Terrain"},
         {"primitives",
          {{{"attributes", {{"POSITION", 0}, {"NORMAL", 1}, {"TEXCOORD_0", 2}}},
            {"indices", 3},
            {"material", 0},
            {"mode", 4}}}}}}},
      {"materials",
       {{{"name", "Terrain"},
         {"pbrMetallicRoughness",
          {{"baseColorTexture", {{"index", 0}}}, {"metallicFactor", 0.0}, {"roughnessFactor", 1.0}}}}}},
      {"textures", {{{"sampler", 0}, {"source", 0}}}},
      {"samplers", {{{"magFilter", 9729}, {"minFilter", 9987}, {"wrapS", 33071}, {"wrapT", 33071}}}},
      {"images", {{{"bufferView", 4}, {"mimeType", "image/png"}}}},
      {"buffers", {{{"byteLength", binLength}}}},
      {"bufferViews",
       {view(positionsAt, vertices * 12, ArrayBuffer), view(normalsAt, vertices * 12, ArrayBuffer),
        view(uvsAt, vertices * 8, ArrayBuffer), view(indicesAt, indices * 4, ElementArrayBuffer),
        view(imageAt, texture.Bytes.size(), 0)}},
      {"accessors",
       {{{"bufferView", 0},
         {"componentType", Float},
         {"count", vertices},
         {"type", "VEC3"},
         {"min", {0.0f, low, 0.0f}},
         {"max", {across, high, across}}},
        {{"bufferView", 1}, {"componentType", Float}, {"count", vertices}, {"type", "VEC3"}},
        {{"bufferView", 2}, {"componentType", Float}, {"count", vertices}, {"type", "VEC2"}},
        {{"bufferView", 3}, {"componentType", UnsignedInt}, {"count", indices}, {"type", "SCALAR"}}}},
  };
  std::string text = gltf.dump();
  text.resize(pad4(text.size()), ' ');
  const std::uint64_t total = 12 + 8 + text.size() + 8 + binLength;
  if (total > std::numeric_limits<std::uint32_t>::max() || vertices > std::numeric_limits<std::uint32_t>::max())
    throw std::runtime_error("The mesh is too large for a .glb file; use a larger mesh step");

  TSinkBuffer out(sink);
  Put(out, std::uint32_t{0x46546C67});  // "glTF"
  Put(out, std::uint32_t{2});
  Put(out, static_cast<std::uint32_t>(total));
  Put(out, static_cast<std::uint32_t>(text.size()));
  Put(out, std::uint32_t{0x4E4F534A});  // "JSON"
  out.Write(text.data(), text.size());
  Put(out, static_cast<std::uint32_t>(binLength));
  Put(out, std::uint32_t{0x004E4942});  // "BIN\0"

  WriteRowsOf<float>(out, n, 3 * n, [&](int j, float* row) {
    for (int i = 0; i < n; ++i, row += 3) {
      row[0] = grid.Across(i);
      row[1] = grid.Metres(i, j);
      row[2] = grid.Across(j);
    }
  });
  WriteRowsOf<TVec3>(out, n, n, [&](int j, TVec3* row) {
    for (int i = 0; i < n; ++i) row[i] = grid.Normal(i, j);
  });
  WriteRowsOf<float>(out, n, 2 * n, [&](int j, float* row) {
    for (int i = 0; i < n; ++i, row += 2) {
      row[0] = grid.U(i);
      row[1] = grid.V(j);
    }
  });
  // The triangles of each row of cells, as ForEachTriangle orders them.
  WriteRowsOf<std::uint32_t>(out, n - 1, 6 * (n - 1), [&](int j, std::uint32_t* row) {
    for (int i = 0; i + 1 < n; ++i, row += 6) {
      const std::uint32_t a = static_cast<std::uint32_t>(j) * n + i, b = a + 1, c = a + n, d = c + 1;
      row[0] = a, row[1] = c, row[2] = b;
      row[3] = b, row[4] = c, row[5] = d;
    }
  });
  out.Write(texture.Bytes.data(), texture.Bytes.size());
  const char zeros[3] = {};
  out.Write(zeros, binLength - imageAt - texture.Bytes.size());
  out.Flush();
}

namespace {

// Text output for OBJ: numbers in their shortest exact form.
class TText {
 public:
  // Text grows in `out`, which keeps its room between uses: cleared, not freed.
  explicit TText(std::string& out) : out_(out) {}
  ~TText() { out_.resize(size_); }
  TText(const TText&) = delete;
  TText& operator=(const TText&) = delete;

  TText& operator<<(std::string_view text) {
    std::memcpy(Room(text.size()), text.data(), text.size());
    size_ += text.size();
    return *this;
  }
  TText& operator<<(char c) {
    *Room(1) = c;
    ++size_;
    return *this;
  }
  TText& operator<<(float value) { return Number(value); }
  TText& operator<<(std::uint64_t value) { return Number(value); }

 private:
  // At least n bytes of room after the text so far. The string is sized to its room, and to the
  // text alone when done.
  char* Room(std::size_t n) {
    if (size_ + n > out_.size()) out_.resize(std::max(2 * out_.size(), size_ + n + 4096));
    return out_.data() + size_;
  }
  template <typename T>
  TText& Number(T value) {
    constexpr std::size_t Longest = 32;
    char* at = Room(Longest);
    size_ = static_cast<std::size_t>(std::to_chars(at, at + Longest, value).ptr - out_.data());
    return *this;
  }
  std::string& out_;
  std::size_t size_ = 0;
};

// Writes the text of rows [0, rows), each made by format(row, text), in order: a batch of rows
// at a time is made on all cores, then written.
template <typename TFormat>
void WriteRows(TSinkBuffer& out, int rows, TFormat format) {
  constexpr int Batch = 64;
  std::vector<std::string> texts(static_cast<std::size_t>(std::min(Batch, rows)));
  for (int first = 0; first < rows; first += Batch) {
    const int count = std::min(Batch, rows - first);
    ForEachItem(count, [&](int r) {
      std::string& text = texts[static_cast<std::size_t>(r)];
      text.resize(text.capacity());  // its room from the last batch, written over
      TText to(text);
      format(first + r, to);
    });
    for (int r = 0; r < count; ++r) out.Write(texts[static_cast<std::size_t>(r)].data(), texts[static_cast<std::size_t>(r)].size());
  }
}

}  // namespace

void WriteObj(const TMap& map, const TUnits& units, int step, const std::string& mtlFile, const TByteSink& sink) {
  const TMeshGrid grid(map, units, step);
  const int n = grid.N();
  TSinkBuffer out(sink);
  std::string head;
  TText(head) << "# Orvane 2 terrain: " << std::uint64_t(n) << " x " << std::uint64_t(n)
              << " vertices, metres, Y up, x east, -z north\n"
              << "mtllib " << mtlFile << "\n"
              << "o Terrain\n";
  out.Write(head.data(), head.size());
  WriteRows(out, n, [&](int j, TText& to) {
    for (int i = 0; i < n; ++i) to << "v " << grid.Across(i) << ' ' << grid.Metres(i, j) << ' ' << grid.Across(j) << '\n';
  });
  // OBJ's v runs up the picture.
  WriteRows(out, n, [&](int j, TText& to) {
    for (int i = 0; i < n; ++i) to << "vt " << grid.U(i) << ' ' << static_cast<float>(1 - static_cast<double>(grid.V(j))) << '\n';
  });
  WriteRows(out, n, [&](int j, TText& to) {
    for (int i = 0; i < n; ++i) {
      const TVec3 v = grid.Normal(i, j);
      to << "vn " << v.X << ' ' << v.Y << ' ' << v.Z << '\n';
    }
  });
  const char* use = "usemtl terrain\n";
  out.Write(use, std::strlen(use));
  // The faces of each row of cells, as ForEachTriangle orders them.
  WriteRows(out, n - 1, [&](int j, TText& to) {
    for (int i = 0; i + 1 < n; ++i) {
      const std::uint64_t a = std::uint64_t(j) * n + i + 1, b = a + 1, c = a + n, d = c + 1;
      for (const auto& [p, q, r] : {std::array{a, c, b}, std::array{b, c, d}}) {
        to << "f " << p << '/' << p << '/' << p << ' ' << q << '/' << q << '/' << q << ' ' << r << '/' << r << '/' << r << '\n';
      }
    }
  });
  out.Flush();
}

void WriteMtl(const std::string& textureFile, const TByteSink& sink) {
  std::string text;
  TText(text) << "# Orvane 2 terrain material\n"
              << "newmtl terrain\n"
              << "Ka 0 0 0\n"
              << "Kd 1 1 1\n"
              << "Ks 0 0 0\n"
              << "d 1\n"
              << "illum 1\n"
              << "map_Kd " << textureFile << "\n";
  sink(text.data(), text.size());
}

namespace {

// One triangle as STL stores it: its unit normal, its corners, and two bytes of nothing.
struct TStlRecord {
  std::array<unsigned char, 50> Bytes;
  TStlRecord() = default;
  TStlRecord(const TVec3& a, const TVec3& b, const TVec3& c) {
    const double ux = double(b.X) - a.X, uy = double(b.Y) - a.Y, uz = double(b.Z) - a.Z;
    const double vx = double(c.X) - a.X, vy = double(c.Y) - a.Y, vz = double(c.Z) - a.Z;
    double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (length > 0) nx /= length, ny /= length, nz /= length;
    const float record[12] = {float(nx), float(ny), float(nz), a.X, a.Y, a.Z, b.X, b.Y, b.Z, c.X, c.Y, c.Z};
    std::memcpy(Bytes.data(), record, sizeof record);
    Bytes[48] = Bytes[49] = 0;
  }
};
static_assert(sizeof(TStlRecord) == 50);

struct TStlWriter {
  TSinkBuffer Out;
  explicit TStlWriter(const TByteSink& sink) : Out(sink) {}

  void Triangle(const TVec3& a, const TVec3& b, const TVec3& c) {
    const TStlRecord record(a, b, c);
    Out.Write(record.Bytes.data(), record.Bytes.size());
  }
};

}  // namespace

void WriteStl(const TMap& map, const TUnits& units, int step, const TByteSink& sink) {
  const TMeshGrid grid(map, units, step);
  const int n = grid.N();
  const std::uint64_t triangles = SolidSize(map.Side(), step).Triangles;
  if (triangles > std::numeric_limits<std::uint32_t>::max())
    throw std::runtime_error("The mesh is too large for an STL file; use a larger mesh step");
  const float across = grid.Across(n - 1);
  const float base = static_cast<float>(double(grid.MetresRange().first) - units.CellSize);
  // Z up; north (row 0) at +y.
  auto top = [&](int i, int j) { return TVec3{grid.Across(i), across - grid.Across(j), grid.Metres(i, j)}; };
  auto bottom = [&](int i, int j) { return TVec3{grid.Across(i), across - grid.Across(j), base}; };

  TStlWriter stl(sink);
  char header[80] = {};
  std::strncpy(header, "Orvane 2 terrain: binary STL, closed solid, metres, Z up, x east, y north", sizeof header);
  stl.Out.Write(header, sizeof header);
  Put(stl.Out, static_cast<std::uint32_t>(triangles));

  // The surface, each row of cells as ForEachTriangle orders its triangles.
  WriteRowsOf<TStlRecord>(stl.Out, n - 1, 2 * (n - 1), [&](int j, TStlRecord* row) {
    for (int i = 0; i + 1 < n; ++i) {
      const TVec3 a = top(i, j), b = top(i + 1, j), c = top(i, j + 1), d = top(i + 1, j + 1);
      *row++ = TStlRecord(a, c, b);
      *row++ = TStlRecord(b, c, d);
    }
  });

  // The outline counter-clockwise seen from above: the south edge west to east, the east edge
  // south to north, the north edge east to west, the west edge north to south.
  std::vector<std::pair<int, int>> outline;
  for (int i = 0; i < n - 1; ++i) outline.emplace_back(i, n - 1);
  for (int j = n - 1; j > 0; --j) outline.emplace_back(n - 1, j);
  for (int i = n - 1; i > 0; --i) outline.emplace_back(i, 0);
  for (int j = 0; j < n - 1; ++j) outline.emplace_back(0, j);
  const TVec3 centre{across / 2, across / 2, base};
  for (std::size_t k = 0; k < outline.size(); ++k) {
    const auto [pi, pj] = outline[k];
    const auto [qi, qj] = outline[(k + 1) % outline.size()];
    const TVec3 pt = top(pi, pj), qt = top(qi, qj), pb = bottom(pi, pj), qb = bottom(qi, qj);
    stl.Triangle(pt, pb, qb);  // the wall, facing out
    stl.Triangle(pt, qb, qt);
    stl.Triangle(centre, qb, pb);  // the base, facing down
  }
  stl.Out.Flush();
}

}  // namespace orvane::exports
