// Wavefront OBJ: the vertices, texture coordinates, normals and faces as text (numbers in their
// shortest exact form), and the material file (.mtl) that names the colour texture.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "export/mesh.h"
#include "export/mesh_grid.h"

namespace orvane::exports {

using namespace mesh_detail;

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
    for (int r = 0; r < count; ++r)
      out.Write(texts[static_cast<std::size_t>(r)].data(),
                texts[static_cast<std::size_t>(r)].size());
  }
}

// One face line: vertex, texture coordinate and normal share their numbers (from 1).
void Face(TText& to, std::uint64_t p, std::uint64_t q, std::uint64_t r) {
  to << "f " << p << '/' << p << '/' << p << ' ' << q << '/' << q << '/' << q << ' ' << r << '/'
     << r << '/' << r << '\n';
}

// The head: what the file holds (`size`: its vertices), its material library and its object.
void Head(TSinkBuffer& out, const std::string& size, const std::string& mtlFile) {
  std::string head;
  TText(head) << "# Orvane 2 terrain: " << size << ", metres, Y up, x east, -z north\n"
              << "mtllib " << mtlFile << "\n"
              << "o Terrain\n";
  out.Write(head.data(), head.size());
}

void UseMaterial(TSinkBuffer& out) {
  const char* use = "usemtl terrain\n";
  out.Write(use, std::strlen(use));
}

// Writes one line for each of `count` items, made by line(k, text), a few thousand at a time.
template <typename TLine>
void WriteLines(TSinkBuffer& out, std::uint64_t count, TLine line) {
  constexpr std::uint64_t Chunk = 4096;
  WriteRows(out, static_cast<int>((count + Chunk - 1) / Chunk), [&](int chunk, TText& to) {
    const std::uint64_t first = std::uint64_t(chunk) * Chunk;
    for (std::uint64_t k = first; k < std::min(count, first + Chunk); ++k) line(k, to);
  });
}

}  // namespace

void WriteObj(const THeightField& heights, const TUnits& units, int step,
              const std::string& mtlFile, const TByteSink& sink) {
  CheckHolds(heights.Window(), TRegion{0, 0, heights.Side()}, "a full grid mesh");
  const TMeshGrid grid(heights, units, step);
  const int n = grid.N();
  TSinkBuffer out(sink);
  Head(out, std::to_string(n) + " x " + std::to_string(n) + " vertices", mtlFile);
  WriteRows(out, n, [&](int j, TText& to) {
    for (int i = 0; i < n; ++i)
      to << "v " << grid.Across(i) << ' ' << grid.Metres(i, j) << ' ' << grid.Across(j) << '\n';
  });
  // OBJ's v runs up the picture.
  WriteRows(out, n, [&](int j, TText& to) {
    for (int i = 0; i < n; ++i)
      to << "vt " << grid.U(i) << ' ' << static_cast<float>(1 - static_cast<double>(grid.V(j)))
         << '\n';
  });
  WriteRows(out, n, [&](int j, TText& to) {
    for (int i = 0; i < n; ++i) {
      const TVec3 v = grid.Normal(i, j);
      to << "vn " << v.X << ' ' << v.Y << ' ' << v.Z << '\n';
    }
  });
  UseMaterial(out);
  // The faces of each row of cells, as ForEachTriangle orders them.
  WriteRows(out, n - 1, [&](int j, TText& to) {
    for (int i = 0; i + 1 < n; ++i) {
      const std::uint64_t a = std::uint64_t(j) * n + i + 1, b = a + 1, c = a + n, d = c + 1;
      ForEachTriangle(a, b, c, d, [&](std::uint64_t p, std::uint64_t q, std::uint64_t r) {
        Face(to, p, q, r);
      });
    }
  });
  out.Flush();
}

void WriteObj(const THeightField& heights, const TUnits& units, const TSimplifiedMesh& mesh,
              const std::string& mtlFile, const TByteSink& sink) {
  const TMeshGrid cells(heights, units, 1);
  const TTinView tin(cells, units, mesh.Ground, mesh.Region);
  TSinkBuffer out(sink);
  Head(out,
       std::to_string(tin.Vertices()) + " vertices, " + std::to_string(tin.Triangles()) +
           " triangles",
       mtlFile);
  WriteLines(out, tin.Vertices(), [&](std::uint64_t k, TText& to) {
    const TVec3 p = tin.Position(k);
    to << "v " << p.X << ' ' << p.Y << ' ' << p.Z << '\n';
  });
  WriteLines(out, tin.Vertices(), [&](std::uint64_t k, TText& to) {
    to << "vt " << tin.U(k) << ' ' << static_cast<float>(1 - static_cast<double>(tin.V(k))) << '\n';
  });
  WriteLines(out, tin.Vertices(), [&](std::uint64_t k, TText& to) {
    const TVec3 v = tin.Normal(k);
    to << "vn " << v.X << ' ' << v.Y << ' ' << v.Z << '\n';
  });
  UseMaterial(out);
  WriteLines(out, tin.Triangles(), [&](std::uint64_t t, TText& to) {
    const auto& [p, q, r] = tin.Triangle(t);
    Face(to, std::uint64_t(p) + 1, std::uint64_t(q) + 1, std::uint64_t(r) + 1);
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

}  // namespace orvane::exports
